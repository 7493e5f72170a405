/*
 * Holds an INI file in memory as a vector of sections. Each section keeps its lines in order and
 * maps the Fold form of a key to the position of its first line; a second map finds a section's
 * position the same way. Loading decodes the bytes and parses them line by line, while reads and
 * writes go through the maps. Saving sorts the sections by name and replaces the file in one step
 * through QSaveFile.
 */
#include "Library/quenbyMemIniFile.h"

#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <numeric>

TFastMemIniFile::TFastMemIniFile(const QString& fileName, bool load) : FFileName(fileName) {
  // A missing file, an empty name or load false leave the object empty. Only a file that exists
  // but cannot be opened raises.
  if (!load || fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
  SetBytes(file.readAll());
}

const TFastMemIniFile::TSection* TFastMemIniFile::Find(const QString& section) const {
  const auto it = FSectionIndex.constFind(Fold(section));
  // The map holds vector positions rather than pointers, so it stays valid while the vector grows.
  return it == FSectionIndex.cend() ? nullptr : &FSections[size_t(*it)];
}

TFastMemIniFile::TSection& TFastMemIniFile::FindOrAdd(const QString& section) {
  const QString folded = Fold(section);
  const auto it = FSectionIndex.constFind(folded);
  if (it != FSectionIndex.cend()) return FSections[size_t(*it)];
  FSectionIndex.insert(folded, int(FSections.size()));
  FSections.push_back(TSection{section, {}, {}});
  // The reference points into the vector and is invalid after the next section is added.
  return FSections.back();
}

void TFastMemIniFile::AddLine(TSection& section, const QString& key, const QString& value) {
  const QString folded = Fold(key);
  // With duplicate keys the index keeps the first line. Reads and writes see that first line,
  // while ReadSection lists every one.
  if (!section.KeyIndex.contains(folded)) section.KeyIndex.insert(folded, int(section.Lines.size()));
  section.Lines.append(qMakePair(key, value));
}

bool TFastMemIniFile::SectionExists(const QString& section) const { return Find(section) != nullptr; }

bool TFastMemIniFile::ValueExists(const QString& section, const QString& key) const {
  const TSection* s = Find(section);
  return s && s->KeyIndex.contains(Fold(key));
}

QString TFastMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const TSection* s = Find(section);
  if (!s) return defaultValue;
  const auto it = s->KeyIndex.constFind(Fold(key));
  return it == s->KeyIndex.cend() ? defaultValue : s->Lines.at(*it).second;
}

int TFastMemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  const TSection* s = Find(section);
  if (!s) return defaultValue;
  const auto it = s->KeyIndex.constFind(Fold(key));
  if (it == s->KeyIndex.cend()) return defaultValue;
  int value = 0;
  // A value that does not parse, such as "abc", gives the default, just as a missing key does.
  return TryStrToInt(s->Lines.at(*it).second, value) ? value : defaultValue;
}

bool TFastMemIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  // Any nonzero number is true, so "2" and "-1" both read as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TFastMemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  TSection& s = FindOrAdd(section);
  const auto it = s.KeyIndex.constFind(Fold(key));
  // Only the first line of a duplicated key is overwritten.
  if (it != s.KeyIndex.cend()) s.Lines[*it].second = value;
  else AddLine(s, key, value);
}

void TFastMemIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TFastMemIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TFastMemIniFile::ReadSections() const {
  QStringList names;
  names.reserve(qsizetype(FSections.size()));
  for (const TSection& s : FSections) names.append(s.Name);
  return names;
}

QStringList TFastMemIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  if (const TSection* s = Find(section))
    for (const auto& line : s->Lines) keys.append(line.first);
  return keys;
}

void TFastMemIniFile::EraseSection(const QString& section) {
  const auto it = FSectionIndex.constFind(Fold(section));
  if (it == FSectionIndex.cend()) return;
  FSections.erase(FSections.begin() + *it);
  FSectionIndex.clear();
  // Erasing shifts every later section down one place, so the whole index is rebuilt from the
  // remaining names.
  for (size_t i = 0; i < FSections.size(); ++i) FSectionIndex.insert(Fold(FSections[i].Name), int(i));
}

void TFastMemIniFile::Clear() {
  FSections.clear();
  FSectionIndex.clear();
}

void TFastMemIniFile::SetBytes(const QByteArray& bytes) {
  Clear();
  ParseText(TqbEssentials::DecodeText(bytes));
}

void TFastMemIniFile::ParseText(const QString& text) {
  TSection* current = nullptr;
  const qsizetype n = text.size();
  qsizetype start = 0;
  while (start < n) {
    qsizetype end = start;
    while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n')) ++end;
    const QStringView line = QStringView(text).mid(start, end - start);
    // One line break: CR LF, CR or LF.
    if (end >= n) start = n;
    else if (text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n')) start = end + 2;
    else start = end + 1;
    // Lines that start with ';' are comments. Keys and values are kept untrimmed.
    if (line.isEmpty() || line.front() == QLatin1Char(';')) continue;
    if (line.size() >= 2 && line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
      // A repeated header such as a second "[A]" continues the existing section instead of adding
      // another.
      current = &FindOrAdd(line.mid(1, line.size() - 2).toString());
      continue;
    }
    // Lines before the first header belong to no section and are dropped.
    if (!current) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without '=' is kept as a value with an empty key.
    if (eq < 0) AddLine(*current, QString(), line.toString());
    else AddLine(*current, line.left(eq).toString(), line.mid(eq + 1).toString());
  }
}

QByteArray TFastMemIniFile::ToBytes() const {
  std::vector<size_t> order(FSections.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Sections are sorted through a list of positions, so the stored order is untouched. The stable
  // sort keeps names that compare equal ignoring case in the order they were added.
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    return QString::compare(FSections[a].Name, FSections[b].Name, Qt::CaseInsensitive) < 0;
  });
  QString text;
  for (size_t i : order) {
    const TSection& s = FSections[i];
    text += QLatin1Char('[') + s.Name + QLatin1String("]\r\n");
    for (const auto& line : s.Lines) text += line.first + QLatin1Char('=') + line.second + QLatin1String("\r\n");
    // A blank line follows each section. The output uses CR LF line breaks and has no byte order
    // mark.
    text += QLatin1String("\r\n");
  }
  return text.toUtf8();
}

void TFastMemIniFile::UpdateFile() const {
  QSaveFile file(FFileName);
  const QByteArray bytes = ToBytes();
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EInOutError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(FFileName), file.errorString()));
}

bool TFastMemIniFile::TryStrToInt(const QString& text, int& value) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  bool hex = false;
  if (i < n && text.at(i) == QLatin1Char('$')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
             (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
    hex = true;
    i += 2;
  }
  // Empty text, or a sign or hex prefix with no digits after it (such as "+" or "0x"), fails.
  if (i >= n) return false;
  quint64 number = 0;
  for (; i < n; ++i) {
    const QChar c = text.at(i);
    int digit;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digit = c.unicode() - '0';
    else if (hex && c >= QLatin1Char('a') && c <= QLatin1Char('f')) digit = c.unicode() - 'a' + 10;
    else if (hex && c >= QLatin1Char('A') && c <= QLatin1Char('F')) digit = c.unicode() - 'A' + 10;
    else return false;
    number = number * (hex ? 16 : 10) + quint64(digit);
    // The check runs after each digit, so the quint64 never overflows.
    if (number > 0xFFFFFFFFull) return false;
  }
  qint64 result;
  if (hex) {
    // Hex keeps the 32-bit pattern, so "$FFFFFFFF" gives -1. For "-$80000000" the negated value is
    // 2147483648, which is out of range and fails.
    result = qint64(qint32(quint32(number)));
    if (negative) result = -result;
    if (result > INT32_MAX || result < INT32_MIN) return false;
  } else {
    result = negative ? -qint64(number) : qint64(number);
    // Decimal accepts -2147483648 but fails on 2147483648.
    if (result > INT32_MAX || result < INT32_MIN) return false;
  }
  value = int(result);
  return true;
}
