#pragma once
// The current user's settings store of a company's product: the place where window layouts,
// dialog options and similar choices are kept between runs.
//
// A location is named like a registry key below "Software": the company name, a separator and
// the product name, where "\" and "/" both separate steps and a run of them counts as one. The
// first step is the QSettings organisation, the second the application (the first again when
// there is only one), and further steps become groups inside the application's store, so
// "Quenbix" + "Rowvane" is QSettings("Quenbix", "Rowvane") in its native format.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

class TqbUserSettings {
public:
  // The steps of the location "<companyName>\<productName>", separators reduced.
  static QStringList LocationSteps(const QString& companyName, const QString& productName);

  // Opens the store; Valid() is false (and Settings() must not be used) when the location has
  // no step at all.
  TqbUserSettings(const QString& companyName, const QString& productName);
  ~TqbUserSettings();
  TqbUserSettings(const TqbUserSettings&) = delete;
  TqbUserSettings& operator=(const TqbUserSettings&) = delete;

  bool Valid() const { return FSettings != nullptr; }
  // Positioned at the location: keys are "<section>/<value>".
  QSettings& Settings() { return *FSettings; }
  const QSettings& Settings() const { return *FSettings; }

  // A value of a section; the default when it is missing or not of the kind asked for.
  bool ReadBool(const QString& section, const QString& name, bool defaultValue);
  int ReadInteger(const QString& section, const QString& name, int defaultValue);
  QString ReadString(const QString& section, const QString& name, const QString& defaultValue);
  void WriteBool(const QString& section, const QString& name, bool value);
  void WriteInteger(const QString& section, const QString& name, int value);
  void WriteString(const QString& section, const QString& name, const QString& value);
  // Writes what was changed to disk; false when that failed.
  bool Flush();

  // "<section>/<name>"
  static QString Key(const QString& section, const QString& name);

private:
  std::unique_ptr<QSettings> FSettings;
};
