/*
 * Answers the program's folders with "/" as the separator and turns file bytes into text.
 * ProgramFolder first takes the test override held in a function-local static, else the
 * executable's folder; ProgramFolderWithSlash builds on it. The environment folders read a
 * variable and fall back along the XDG data home chain. Relative paths are resolved against a base
 * by counting "../" steps. Text is decoded as UTF-8, with a one-character-per-byte fallback.
 */
#include "Library/quenbyEssentials.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// Built on first use; an empty string means no override is set.
QString& ProgramFolderOverride() {
  static QString folder;
  return folder;
}

QString WithSlash(const QString& folder) {
  if (folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

// An unset and an empty variable both give an empty string, which callers take as the cue for
// their next fallback. A value is decoded with the local 8-bit encoding and its separators are
// turned into "/".
QString EnvironmentFolder(const char* name) {
  const QByteArray value = qgetenv(name);
  if (value.isEmpty()) return QString();
  return QDir::fromNativeSeparators(QFile::decodeName(value));
}

// Three fallbacks in order: the variable, then Qt's generic data location, then ".local/share"
// under the home folder.
QString XdgDataHome() {
  QString folder = EnvironmentFolder("XDG_DATA_HOME");
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QLatin1String("/.local/share");
  return folder;
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString TqbEssentials::ApplicationTitle() {
  const QString name = QCoreApplication::applicationName();
  if (name.isEmpty()) return QStringLiteral("Rowvane");
  // Without an explicit name Qt answers the executable's file name.
  if (QCoreApplication::instance()) {
    const QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty() && name == QFileInfo(arguments.first()).fileName()) return QStringLiteral("Rowvane");
  }
  return name;
}

QString TqbEssentials::ProgramFolder(int levelsUp) {
  QString folder = ProgramFolderOverride();
  if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
  folder = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  // Each level cuts at the last "/". "/opt/app/bin" with levelsUp 1 gives "/opt/app", and "/bin"
  // gives "/". "C:/app" with levelsUp 2 becomes "C:" and then empty, and the loop stops there.
  for (int i = 0; i < levelsUp; ++i) {
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) {
      folder = slash == 0 ? QStringLiteral("/") : QString();
      break;
    }
    folder.truncate(slash);
  }
  return folder;
}

QString TqbEssentials::ProgramFolderWithSlash() { return WithSlash(ProgramFolder()); }

void TqbEssentials::SetProgramFolderForTests(const QString& folder) { ProgramFolderOverride() = folder; }

QString TqbEssentials::AppDataFolder() {
  QString base = EnvironmentFolder("APPDATA");
  if (base.isEmpty()) base = XdgDataHome();
  return WithSlash(base) + QLatin1String("Rowvane/");
}

QString TqbEssentials::TempFolder() { return WithSlash(QDir::tempPath()); }

QString TqbEssentials::LocalAppDataFolder() {
  QString folder = EnvironmentFolder("LOCALAPPDATA");
  if (folder.isEmpty()) folder = XdgDataHome();
  return WithSlash(folder);
}

QString TqbEssentials::DesktopFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  return WithSlash(folder);
}

QString TqbEssentials::ResolveRelativePath(const QString& base, const QString& path) {
  // Paths written on Windows use "\"; both separators are accepted.
  QString unified = path;
  unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // For an absolute path the caller's own text is returned, not its "/" form.
  if (QDir::isAbsolutePath(unified)) return path;

  QString folder = base;
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);

  const QString up = QStringLiteral("../");
  int rest = 0;
  // Trace with base "C:/x/y" and path "../../z.txt". The "../" at 0 cuts the base to "C:/x" and
  // the one at 3 cuts it to "C:", so rest is 6 and the result is "C:/z.txt". Climbing past the
  // root leaves "/" or an empty folder; with an empty folder the bare remainder is returned.
  for (int at = unified.indexOf(up); at >= 0; at = unified.indexOf(up, at + up.size())) {
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) folder.truncate(slash);
    else if (slash == 0) folder = QStringLiteral("/");
    else folder.clear();
    rest = at + up.size();
  }
  if (folder.isEmpty()) return unified.mid(rest);
  return WithSlash(folder) + unified.mid(rest);
}

bool TqbEssentials::IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

QString TqbEssentials::DecodeText(const QByteArray& bytes) {
  QByteArray data = bytes;
  // Left in place, the byte order mark would decode to a leading U+FEFF character.
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  // Any invalid sequence anywhere in the input sets hasError, and the whole UTF-8 result is then
  // discarded.
  if (!utf8.hasError()) return text;
  // The fallback maps each byte to exactly one character, so the text has as many characters as
  // there are bytes. Bytes 0x80..0x9F come from the table, and every other byte keeps its Latin-1
  // code.
  text.resize(data.size());
  for (qsizetype i = 0; i < data.size(); ++i) {
    const uchar c = uchar(data.at(i));
    text[i] = (c >= 0x80 && c <= 0x9F) ? QChar(Cp1252High[c - 0x80]) : QChar(c);
  }
  return text;
}
