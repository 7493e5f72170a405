#pragma once
// The base of a read-only installation configuration file in INI form. Every Read... opens the
// file afresh; a missing file, section or key gives the default. Section and key names are
// matched without regard to case, as the INI functions of the program's first platform did.

#include <QString>

class TConfig {
public:
  TConfig() = default;
  virtual ~TConfig() = default;
  TConfig(const TConfig&) = delete;
  TConfig& operator=(const TConfig&) = delete;

  // The file read by Read...; the base class answers "-".
  virtual QString ConfigFileName() const;
  // Fills the fields of a derived configuration; the derived constructor calls it.
  virtual void Load() {}

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  // An integer value; a value that is not a whole number gives the default.
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
  // An integer value where non-zero is true.
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

  // The value of key in section of the INI file fileName, when there is one.
  static bool ReadIniValue(const QString& fileName, const QString& section, const QString& key, QString& value);
};
