/*
 * Reads single values from an INI-form file without any cache. Each ReadString, ReadInteger or
 * ReadBool passes the derived class's ConfigFileName to ReadIniValue, which rescans the whole file
 * and falls back to the default on any miss.
 */
#include "Library/quenbyConfig.h"

#include "Library/quenbyEssentials.h"

#include <QFile>

// "-" names no real file, so the base class always gives defaults.
QString TConfig::ConfigFileName() const { return QStringLiteral("-"); }

bool TConfig::ReadIniValue(const QString& fileName, const QString& section, const QString& key, QString& value) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString text = TqbEssentials::DecodeText(file.readAll());
  bool inSection = false;
  // Lines are split on '\n' and trimmed, which also drops a trailing '\r'.
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      // A header without ']' is skipped and leaves the current section as it was.
      if (close < 0) continue;
      inSection = line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    // Keys before the first header, or in other sections, are ignored.
    if (!inSection) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
    QStringView found = line.mid(equals + 1).trimmed();
    // A value in matching quotes loses them.
    if (found.size() >= 2 && (found.front() == QLatin1Char('"') || found.front() == QLatin1Char('\'')) &&
        found.back() == found.front())
      found = found.mid(1, found.size() - 2);
    value = found.toString();
    // The first matching key wins. For example, Name = "a b" yields a b.
    return true;
  }
  return false;
}

QString TConfig::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  QString value;
  return ReadIniValue(ConfigFileName(), section, key, value) ? value : defaultValue;
}

int TConfig::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  QString value;
  if (!ReadIniValue(ConfigFileName(), section, key, value)) return defaultValue;
  bool ok = false;
  int number = value.toInt(&ok);
  // Hex is tried only after decimal fails: "$10" and "0x10" both give 16, while "1A" gives the
  // default.
  if (!ok && value.startsWith(QLatin1Char('$'))) number = value.mid(1).toInt(&ok, 16);
  if (!ok && value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) number = value.mid(2).toInt(&ok, 16);
  return ok ? number : defaultValue;
}

bool TConfig::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  // The default goes through the same path as 1 or 0; a non-numeric text such as "yes" gives the
  // default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}
