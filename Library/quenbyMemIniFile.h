#pragma once
// TFastMemIniFile: an INI-style file held wholly in memory.
//
// Reading: the file is taken line by line (CR LF, LF or CR), without trimming. Empty lines and
// lines that begin with ";" are skipped; a line "[name]" opens a section; lines before the first
// section are ignored; any other line is split at its first "=" into key and value (a line
// without "=" has an empty key). Section and key names match without regard to letter case, the
// first occurrence of a key wins, values are kept as they stand. A section header that appears
// twice continues the section opened first.
//
// Writing: sections in ascending order of their names (case-insensitive, so "Nodes1" <
// "Nodes10" < "Nodes2" and "Nodes0" < "Nodes0 Object0"), keys in the order they were first
// written, each section followed by one empty line; every line ends with CR LF. The text is
// written as UTF-8 and read as UTF-8, or as Windows-1252 when the bytes are not valid UTF-8.
// UpdateFile writes a temporary file beside the target and puts it in place only when it is
// complete, so a failed write leaves the previous file as it was.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TFastMemIniFile {
public:
  // Loads fileName when it exists (and load is true); otherwise the file starts empty. An
  // existing file that cannot be read raises EInOutError.
  explicit TFastMemIniFile(const QString& fileName, bool load = true);

  QString FileName() const { return FFileName; }

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  // The value as an integer (decimal, or hexadecimal after "$" or "0x"); defaultValue when the key
  // is missing or its text is no 32-bit integer.
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
  // ReadInteger(section, key, defaultValue) != 0.
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

  // Replaces the value of the key's first occurrence, or appends the key to the section
  // (creating the section when needed).
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);

  // Section names in the order they were first met; the keys of one section in file order.
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;
  void EraseSection(const QString& section);
  // Drops every section.
  void Clear();

  // Replaces the contents by the text of a file image (as the constructor reads a file).
  void SetBytes(const QByteArray& bytes);
  // The file image UpdateFile writes.
  QByteArray ToBytes() const;
  // Writes the file image to FileName; raises EInOutError when the file cannot be written.
  void UpdateFile() const;

  // Integer text as ReadInteger reads it: optional leading blanks, an optional sign, then
  // decimal digits, or hexadecimal digits after "$" or "0x"; the whole text must be used and
  // the number must fit 32 bits (hexadecimal up to FFFFFFFF, taken as two's complement).
  static bool TryStrToInt(const QString& text, int& value);

private:
  struct TSection {
    QString Name;
    QList<QPair<QString, QString>> Lines;  // key, value
    QHash<QString, int> KeyIndex;  // folded key -> first line with it
  };

  static QString Fold(const QString& name) { return name.toCaseFolded(); }
  const TSection* Find(const QString& section) const;
  TSection& FindOrAdd(const QString& section);
  static void AddLine(TSection& section, const QString& key, const QString& value);
  void ParseText(const QString& text);

  QString FFileName;
  std::vector<TSection> FSections;
  QHash<QString, int> FSectionIndex;  // folded name -> position in FSections
};
