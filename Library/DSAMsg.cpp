/*
 * Remembers, per message, whether the user ticked "don't show again", storing the flag through
 * QSettings. A message's text is reduced to an identifier of ASCII letters and digits. Locate
 * turns a storage path and that identifier into an organisation, an application and a settings
 * group, falling back to DSADefaultStorage when the storage is blank. DSAIdentsGetState and
 * DSAIdentsSetState read and write the group's DontShow value. DSAMessageDlg skips the dialog and
 * returns the default result when the flag is set; otherwise it shows the message and stores the
 * checkbox answer.
 */
#include "Library/DSAMsg.h"

#include "Library/quenbyExceptions.h"

#include <QSettings>
#include <optional>

namespace {

struct TDSALocation {
  QString Organisation;
  QString Application;
  QString Group;  // the identifier's group, with the storage's sub-keys before it
};

// The QSettings location of an identifier in a storage; nothing when either is blank.
std::optional<TDSALocation> Locate(const QString& storage, const QString& identifier) {
  // For example, storage "Software\Org\App\Msgs" and identifier "Hello, world!" give organisation
  // Org, application App and group "Msgs/Helloworld". A path holding just "Org" uses Org for both
  // names, and the group is the identifier alone.
  const QString ident = DSAIdentifier(identifier);
  QString path = storage.isEmpty() ? QString::fromLatin1(DSADefaultStorage) : storage;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (QString& part : parts) part = part.trimmed();
  // Parts that are blank after trimming, such as the middle of "Org/ /App", are dropped.
  parts.removeAll(QString());
  if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0) parts.removeFirst();
  if (parts.isEmpty() || ident.isEmpty()) return std::nullopt;

  TDSALocation location;
  location.Organisation = parts.takeFirst();
  location.Application = parts.isEmpty() ? location.Organisation : parts.takeFirst();
  parts.append(ident);
  location.Group = parts.join(QLatin1Char('/'));
  return location;
}

}  // namespace

// Keeps only ASCII letters and digits, so "Save changes?" becomes "Savechanges". Texts that differ
// only in other characters share one identifier, and text with none of these characters gives an
// empty one.
QString DSAIdentifier(const QString& text) {
  QString ident;
  ident.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) ident.append(c);
  }
  return ident;
}

bool DSAIdentsGetState(const QString& storage, const QString& identifier) {
  const std::optional<TDSALocation> location = Locate(storage, identifier);
  if (!location) throw Exception(QStringLiteral("DSAIdentsGetState storage specifier blank"));
  QSettings settings(location->Organisation, location->Application);
  // When the settings cannot be read, the message is shown.
  if (settings.status() != QSettings::NoError) return true;
  const QVariant value = settings.value(location->Group + QStringLiteral("/DontShow"));
  if (!value.isValid()) return true;
  // "true" hides the message and "false" shows it. A nonzero integer such as "1" hides it, while
  // "0" or unparseable text such as "yes" shows it.
  const QString text = value.toString().trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return false;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  const int number = text.toInt(&ok);
  return !ok || number == 0;
}

void DSAIdentsSetState(const QString& storage, const QString& identifier, bool show) {
  const std::optional<TDSALocation> location = Locate(storage, identifier);
  if (!location) throw Exception(QStringLiteral("DSAIdentsSetState storage specifier blank"));
  QSettings settings(location->Organisation, location->Application);
  // The setting stores the negation of `show` under DontShow, which is the value DSAIdentsGetState
  // reads back.
  settings.setValue(location->Group + QStringLiteral("/DontShow"), !show);
  settings.sync();  // a failure to write is ignored: the message is simply shown again
}

TModalResult DSAMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, TModalResult defaultResult,
                           int helpContext) {
  const QString ident = DSAIdentifier(text);
  const bool remembered = !ident.isEmpty();
  // Text with an empty identifier is never looked up or stored, and its dialog has no checkbox.
  if (remembered && !DSAIdentsGetState(QString(), ident)) return defaultResult;

  TMessageRequest request;
  request.Text = text;
  request.Type = type;
  request.Buttons = buttons;
  request.DefaultResult = defaultResult;
  request.ShowDontShowCheckBox = remembered;
  request.HelpContext = helpContext;
  const TMessageAnswer answer = Dialogs().ShowMessage(request);
  // The checkbox answer is written every time a remembered message is shown.
  if (remembered) DSAIdentsSetState(QString(), ident, !answer.DontShowChecked);
  return answer.Result;
}
