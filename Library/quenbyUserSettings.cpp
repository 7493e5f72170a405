/*
 * Turns a company and product name into a QSettings store and reads and writes values under
 * "<section>/<name>" keys, giving the caller's default for missing or unreadable values. The
 * constructor builds the store from LocationSteps, every access goes through Key, and Flush or the
 * destructor writes changes to disk.
 */
#include "Library/quenbyUserSettings.h"

// Backslashes become "/" before the split, so "Quenbix\" + "Rowvane/Sub" gives
// "Quenbix//Rowvane/Sub". Skipping empty parts then yields the steps Quenbix, Rowvane and Sub.
QStringList TqbUserSettings::LocationSteps(const QString& companyName, const QString& productName) {
  QString path = companyName + QLatin1Char('/') + productName;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

TqbUserSettings::TqbUserSettings(const QString& companyName, const QString& productName) {
  QStringList steps = LocationSteps(companyName, productName);
  // Two empty names give no step at all, and FSettings stays null, which is what Valid() reports.
  if (steps.isEmpty()) return;
  const QString organisation = steps.takeFirst();
  const QString application = steps.isEmpty() ? organisation : steps.takeFirst();
  FSettings = std::make_unique<QSettings>(organisation, application);
  // Third and later steps are joined into one group path, so every key used later is relative to
  // that group.
  if (!steps.isEmpty()) FSettings->beginGroup(steps.join(QLatin1Char('/')));
}

TqbUserSettings::~TqbUserSettings() {
  if (FSettings) FSettings->sync();
}

QString TqbUserSettings::Key(const QString& section, const QString& name) {
  // With an empty section the name alone is the key.
  return section.isEmpty() ? name : section + QLatin1Char('/') + name;
}

bool TqbUserSettings::ReadBool(const QString& section, const QString& name, bool defaultValue) {
  const QVariant value = FSettings->value(Key(section, name));
  if (!value.isValid()) return defaultValue;
  // Stored as "true"/"false"; a number counts as true when it is not zero.
  const QString text = value.toString().trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  // Text such as "yes" is neither word nor number and gives the default; "0" gives false and "2"
  // gives true.
  const int number = text.toInt(&ok);
  return ok ? number != 0 : defaultValue;
}

int TqbUserSettings::ReadInteger(const QString& section, const QString& name, int defaultValue) {
  const QVariant value = FSettings->value(Key(section, name));
  if (!value.isValid()) return defaultValue;
  bool ok = false;
  // Surrounding blanks are ignored, so " 42 " reads as 42. "4.5" and a stored "true" give the
  // default.
  const int number = value.toString().trimmed().toInt(&ok);
  return ok ? number : defaultValue;
}

QString TqbUserSettings::ReadString(const QString& section, const QString& name, const QString& defaultValue) {
  const QVariant value = FSettings->value(Key(section, name));
  return value.isValid() ? value.toString() : defaultValue;
}

void TqbUserSettings::WriteBool(const QString& section, const QString& name, bool value) {
  FSettings->setValue(Key(section, name), value);
}

void TqbUserSettings::WriteInteger(const QString& section, const QString& name, int value) {
  FSettings->setValue(Key(section, name), value);
}

void TqbUserSettings::WriteString(const QString& section, const QString& name, const QString& value) {
  FSettings->setValue(Key(section, name), value);
}

bool TqbUserSettings::Flush() {
  FSettings->sync();
  return FSettings->status() == QSettings::NoError;
}
