#pragma once
// Column storage of the in-memory table. A column is a list of chunks of up to 16K rows; a chunk
// holds one typed vector, a null mask that is only allocated once the chunk receives a NULL, and
// for text one arena with an offset and a length per row. A text arena holds Latin-1 (one byte a
// character) until a text outside Latin-1 reaches the chunk; the chunk then turns to UTF-8, the
// form most database text comes in, and to UTF-16 only for a text that UTF-8 cannot carry (a kept
// byte of text that was not valid UTF-8, or another lone surrogate). Chunks are shared through
// std::shared_ptr: a column copied for another table (Detached) copies the chunk list only, and a
// write copies just the chunk it lands in, so the first edit after a load costs O(chunk).

#include "Source/Data/DataTypes_RV.h"
#include "Source/Data/TextBytes_RV.h"

#include <QByteArray>
#include <QAnyStringView>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVarLengthArray>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// One typed value outside a column: a Locate key, an edit buffer cell, a converted QVariant.
// Only the member of the column's storage kind is meaningful.
struct TCellValue {
  bool Null = true;
  qint64 Int = 0;
  double Dbl = 0;
  bool Bool = false;
  QString Text;  // skText and skDecimal
  TTimeStamp Stamp;
  QByteArray Bytes;
};

// Converts a QVariant to a value of the storage kind. An invalid or null QVariant is NULL; an
// empty text is NULL for every kind but text. Returns false (with a reason) when the value has
// no meaning in that kind ("abc" for a number).
bool VariantToCell(const QVariant& value, TStorageKind kind, TCellValue& out, QString* error = nullptr);
// The QVariant of a value as the table hands it out for a field type (see MemData_RV.h).
QVariant CellToVariant(const TCellValue& cell, TStorageKind kind, TFieldType type);
// Display text: numbers plainly, Booleans "True"/"False", date-times as ISO text, blobs "(BLOB)".
QString CellToDisplayText(const TCellValue& cell, TStorageKind kind, TFieldType type);

// How a text chunk holds its texts; see above.
enum TTextForm : quint8 { tfLatin1, tfUtf8, tfUtf16 };

// Calls f with the text as a QLatin1StringView or a QStringView, as the text is held; UTF-8 views
// are decoded first, into a buffer (on the stack up to 256 units) that lives for the call only.
// The UTF-8 views a column hands out are valid UTF-8.
template <typename F>
decltype(auto) VisitText(QAnyStringView text, F&& f) {
  return text.visit([&](auto v) -> decltype(auto) {
    if constexpr (std::is_same_v<decltype(v), QUtf8StringView>) {
      QVarLengthArray<char16_t, 256> decoded(v.size());
      const char16_t* end = DecodeUtf8Bytes(v.data(), v.size(), decoded.data());
      return f(QStringView(decoded.constData(), end - decoded.constData()));
    } else {
      return f(v);
    }
  });
}
// Calls f with the text as a QStringView, a Latin-1 text widened into a buffer (on the stack up to
// 256 characters) that lives for the call only.
template <typename F>
decltype(auto) WithUtf16(QAnyStringView text, F&& f) {
  return VisitText(text, [&](auto v) -> decltype(auto) {
    if constexpr (std::is_same_v<decltype(v), QLatin1StringView>) {
      QVarLengthArray<char16_t, 256> wide(v.size());
      for (qsizetype i = 0; i < v.size(); ++i) wide[i] = char16_t(uchar(v.data()[i]));
      return f(QStringView(wide.constData(), wide.size()));
    } else {
      return f(v);
    }
  });
}

// Doubles as the shortest text that reads back as the same number ("-0", "inf", "nan" included).
QString DoubleToText(double value);
bool TextToDouble(QStringView text, double& out);
// Exact decimal text: optional sign, digits, optional point and digits (at least one digit), or
// one of the numbers that are not finite as databases with such decimals write them: "NaN",
// "Infinity", "-Infinity".
bool IsDecimalText(QStringView text);
bool IsNonFiniteDecimalText(QStringView text);
// "NaN", "Infinity" or "-Infinity" for the ways drivers write those numbers ("nan", "-inf",
// "+Infinity", ...), blanks around allowed; empty for any other text.
QLatin1StringView NonFiniteDecimalText(QStringView text);
// Equality of stored doubles: by value (-0 equals 0), and a not-a-number equals another one, as
// the databases that store it compare it, so that a row holding one is not different forever.
inline bool SameDouble(double a, double b) { return a == b || (a != a && b != b); }
// Typed equality of two values of one kind; ci applies to text only.
bool CellValuesEqual(const TCellValue& a, const TCellValue& b, TStorageKind kind, bool caseInsensitive);
size_t CellValueHash(const TCellValue& value, TStorageKind kind, bool caseInsensitive);

class TMemColumn {
public:
  static constexpr int ChunkBits = 14;
  static constexpr int ChunkRows = 1 << ChunkBits;
  static constexpr int ChunkMask = ChunkRows - 1;

  explicit TMemColumn(TStorageKind kind);
  // A column of the row numbers start, start + 1, ... (the RecId column); no storage is used
  // while values keep following on.
  static std::shared_ptr<TMemColumn> MakeSequence(qint64 start, int count);
  // A copy for a table about to write to a shared column: the chunks stay shared until written.
  std::shared_ptr<TMemColumn> Detached() const;

  TStorageKind Kind() const { return FKind; }
  int Count() const { return FCount; }
  bool HasNulls() const { return FAnyNulls; }
  bool IsNull(int row) const {
    if (!FAnyNulls) return false;
    const TChunk& c = C(row);
    const int i = row & ChunkMask;
    return !c.Nulls.empty() && ((c.Nulls[size_t(i) >> 6] >> (i & 63)) & 1u);
  }

  qint64 Int64(int row) const { return FSeq ? FSeqStart + row : C(row).Ints[size_t(row & ChunkMask)]; }
  double Double(int row) const { return C(row).Doubles[size_t(row & ChunkMask)]; }
  bool Bool(int row) const { return C(row).Bools[size_t(row & ChunkMask)] != 0; }
  // The text of a row, Latin-1, UTF-8 or UTF-16 as its chunk holds it.
  QAnyStringView Text(int row) const {
    const TChunk& c = C(row);
    const size_t i = size_t(row & ChunkMask);
    const quint32 at = c.Offsets[i];
    const qsizetype n = qsizetype(TextEnd(c, i) - at);
    switch (c.Form) {
      case tfLatin1: return QLatin1StringView(c.Narrow.data() + at, n);
      case tfUtf8: return QUtf8StringView(c.Narrow.data() + at, n);
      case tfUtf16: break;
    }
    return QStringView(c.Arena.data() + at, n);
  }
  // How the chunk of the row holds its texts.
  TTextForm TextForm(int row) const { return C(row).Form; }
  const TTimeStamp& Stamp(int row) const { return C(row).Stamps[size_t(row & ChunkMask)]; }
  const QByteArray& Bytes(int row) const { return C(row).Blobs[size_t(row & ChunkMask)]; }
  TCellValue Cell(int row) const;
  // Warms the cache for reading a cell of the row.
  void PrefetchCell(int row) const {
    if (FSeq) return;
    const TChunk& c = C(row);
    const size_t i = size_t(row & ChunkMask);
    switch (FKind) {
      case skInt64: __builtin_prefetch(c.Ints.data() + i); break;
      case skDouble: __builtin_prefetch(c.Doubles.data() + i); break;
      case skText:
      case skDecimal:
        __builtin_prefetch(c.Offsets.data() + i);
        if (!c.Lengths.empty()) __builtin_prefetch(c.Lengths.data() + i);
        break;
      case skTimeStamp: __builtin_prefetch(c.Stamps.data() + i); break;
      default: break;
    }
  }

  // Warms the cache for the characters of a text cell, once its offset is at hand (PrefetchCell
  // some time before).
  void PrefetchTextChars(int row) const {
    const TChunk& c = C(row);
    const quint32 at = c.Offsets[size_t(row & ChunkMask)];
    if (c.Form == tfUtf16) __builtin_prefetch(c.Arena.data() + at);
    else __builtin_prefetch(c.Narrow.data() + at);
  }

  // Room for this many rows in all (a hint: chunks are reserved as they are started).
  void Reserve(int rows);
  void AppendNull();
  void AppendNulls(int count);
  void AppendInt64(qint64 value);
  void AppendDouble(double value);
  void AppendBool(bool value);
  void AppendText(QAnyStringView value);
  // Text given as UTF-8: kept as it is in a UTF-8 chunk, decoded into a Latin-1 one when its
  // characters fit; bytes that are not valid UTF-8 are kept as TextBytes_RV.h describes, in a
  // chunk turned to UTF-16.
  void AppendUtf8(const char* data, qsizetype size);
  void AppendStamp(const TTimeStamp& value);
  void AppendBytes(QByteArrayView value);
  void AppendCell(const TCellValue& value);
  // Appends the text of a row (not NULL) of a text or decimal column: a UTF-8 text going to a
  // UTF-8 chunk is copied as it is, without being read again.
  void AppendTextOf(const TMemColumn& source, int row);
  // Appends the given rows of a column of the same kind.
  void AppendRows(const TMemColumn& source, const int* rows, int count);
  // Appends every row of a column of the same kind: when this column ends at a chunk border its
  // chunks are shared, not copied (each is copied only when either column writes to it).
  void AppendColumn(const TMemColumn& source);
  void Truncate(int count);

  void SetNull(int row);
  void SetCell(int row, const TCellValue& value);
  void SetBool(int row, bool value);

  // Typed equality and hash of a cell against a value of this column's kind (NULL never equal).
  bool CellEquals(int row, const TCellValue& value, bool caseInsensitive) const;
  // The same against a cell of another column of the same kind.
  bool CellEqualsRow(int row, const TMemColumn& other, int otherRow, bool caseInsensitive) const;
  // The same for two cells of text or decimal columns that are not NULL, exactly (not
  // case-insensitively): texts held alike are compared by their bytes (each form has one way to
  // write a text); the same bytes are the same text and the same number, other bytes another text
  // but maybe the same decimal. Texts held in two forms go by their characters.
  bool TextCellsEqual(int row, const TMemColumn& other, int otherRow) const {
    const TTextSpan u = TextSpan(row), v = other.TextSpan(otherRow);
    if (u.Form == v.Form) {
      if (u.Size == v.Size && (u.Size == 0 || std::memcmp(u.Data, v.Data, size_t(u.Size) << (u.Form == tfUtf16 ? 1 : 0)) == 0))
        return true;
      if (FKind == skText) return false;
    }
    return TextCellsEqualByCharacters(row, other, otherRow);
  }
  size_t CellHash(int row, bool caseInsensitive) const;
  // Order for sorting: NULL first, then by value (text case-insensitively, then exactly).
  int CompareRows(int a, int b) const;

  size_t MemoryBytes() const;

private:
  struct TChunk {
    int Count = 0;
    std::vector<quint64> Nulls;  // ChunkRows bits once the chunk has a NULL, else empty
    std::vector<qint64> Ints;
    std::vector<double> Doubles;
    std::vector<quint8> Bools;
    // Texts: row i is Narrow[Offsets[i], end) while the form is Latin-1 or UTF-8, Arena[...]
    // once it is UTF-16. While the rows' texts lie in the arena one after the other (as loading
    // appends them) Lengths stays empty and a text ends where the next one starts; the first
    // edit of a text in the chunk fills Lengths, a compaction empties it again. Offsets and
    // lengths count the arena's elements (bytes, or UTF-16 units).
    TTextForm Form = tfLatin1;
    std::vector<char> Narrow;
    std::vector<char16_t> Arena;
    std::vector<quint32> Offsets;
    std::vector<quint32> Lengths;
    qint64 Garbage = 0;  // arena characters no row refers to any more
    std::vector<TTimeStamp> Stamps;
    std::vector<QByteArray> Blobs;
  };

  // The text of a row as it is held: Latin-1 or UTF-8 bytes, or UTF-16 units. Texts held alike
  // are equal exactly when these bytes are.
  struct TTextSpan {
    const char* Data;
    quint32 Size;  // elements of the arena
    TTextForm Form;
  };
  TTextSpan TextSpan(int row) const {
    const TChunk& c = C(row);
    const size_t i = size_t(row & ChunkMask);
    const quint32 at = c.Offsets[i];
    const quint32 n = TextEnd(c, i) - at;
    if (c.Form != tfUtf16) return {c.Narrow.data() + at, n, c.Form};
    return {reinterpret_cast<const char*>(c.Arena.data() + at), n, tfUtf16};
  }
  const TChunk& C(int row) const { return *FChunks[size_t(row) >> ChunkBits]; }
  static quint32 TextEnd(const TChunk& c, size_t i) {
    if (!c.Lengths.empty()) return c.Offsets[i] + c.Lengths[i];
    return i + 1 < size_t(c.Count) ? c.Offsets[i + 1] : quint32(ArenaSize(c));
  }
  static size_t ArenaSize(const TChunk& c) { return c.Form == tfUtf16 ? c.Arena.size() : c.Narrow.size(); }
  // Turns the chunk to a form that holds more (Latin-1 to UTF-8 or UTF-16, UTF-8 to UTF-16);
  // the texts are laid out again in row order, Lengths emptied.
  static void Recode(TChunk& c, TTextForm form);
  static void Unpack(TChunk& c);  // fills Lengths
  bool TextCellsEqualByCharacters(int row, const TMemColumn& other, int otherRow) const;
  TChunk& WritableChunk(int row);
  TChunk& Tail();  // the chunk the next row goes to, writable
  // The same, turned to a form that holds the text (see Recode), with arena room for length more
  // elements of that form.
  TChunk& TextTail(size_t length, TTextForm form);
  void PushText(TChunk& c, size_t at, size_t length);
  void StartChunk();
  void FinishTail();
  void MarkNull(TChunk& c, int i);
  void Materialize();
  static void CompactArena(TChunk& c);
  void PushDefault(TChunk& c);

  TStorageKind FKind;
  int FCount = 0;
  bool FAnyNulls = false;
  bool FSeq = false;
  qint64 FSeqStart = 0;
  int FReserveRows = 0;
  size_t FArenaHint = 0;  // arena size of the last full chunk
  std::vector<std::shared_ptr<TChunk>> FChunks;
};
