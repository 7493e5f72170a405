#pragma once
// The file formats the program's save dialogs offer, and the dialog filter texts made from them.
// One shared instance (Instance), made on first use; tests may make their own.
//
// The formats are a table with the fields Short (the extension without dot), DisplayText,
// RowvaneNativeFormatBoolean, ImageFormatBoolean and SameAsNext, in the order the dialogs list
// them: SQL text files, text files, XML files. The script's save dialog offers the "image"
// formats (the two script formats).

#include <QString>
#include <memory>

class TMemData;

class TExtCollection {
public:
  TExtCollection();
  ~TExtCollection();
  TExtCollection(const TExtCollection&) = delete;
  TExtCollection& operator=(const TExtCollection&) = delete;

  static TExtCollection& Instance();

  TMemData& Formats() const { return *FFormats; }

  // The dialog filter of the formats: every format, or only those with ImageFormatBoolean set.
  // One entry "Display text (*.A)|*.A" per format; a format with SameAsNext set shares the entry
  // of the next one ("Display text (*.A;*.B)|*.A;*.B", the first format's display text). With
  // allFormatsEntry, "All Formats|*.A;*.B;|" comes first, with every pattern of the entries.
  QString FilterList(bool imageFormatsOnly, bool allFormatsEntry) const;
  // The script files: "SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT".
  QString ScriptFilter() const { return FilterList(true, false); }
  // "XML files (XML)|*.XML".
  static QString XMLFilter();
  // The extension with its dot (".XML") of the first pattern of the one-based entry of a
  // filter; empty when the filter has no such entry or the pattern no extension.
  static QString FilterEntryExtension(const QString& filter, int entry);

private:
  std::unique_ptr<TMemData> FFormats;
};
