/*
 * Writes and reads the tab-separated text form of an in-memory table. Save walks the table's base
 * order and streams each row's cells as UTF-8 bytes into a QSaveFile, flushing about every
 * megabyte, so the file on disk is replaced only when commit succeeds. Load reads the whole file,
 * checks the header and field lines through TReader, and fills a staging table with a
 * TMemDataWriter. Only after END has been seen does it copy the staging rows into the target with
 * CopyFromDataSet. The two escaping helpers, one into a QString for field lines and one straight
 * into UTF-8 bytes for row cells, must escape alike so that Unescape reverses either.
 */
#include "Source/Data/MemDataText_RV.h"

#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemDataImpl_RV.h"

#include <QFile>
#include <QSaveFile>
#include <charconv>
#include <cstdio>

namespace {

// The first cell of the header line; Load rejects any other text here, and the version cell must
// match Version exactly.
const char* const Magic = "ROWVANE-MEMDATA";
const char* const Version = "1";

// Escapes backslash, TAB, LF and CR so that a cell can never contain a separator. A well-formed
// surrogate pair is copied as it is, while a lone surrogate becomes a backslash, 'u' and four
// lowercase hex digits, since it could not be carried through UTF-8.
void AppendEscaped(QString& out, QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case '\\': out += QLatin1String("\\\\"); break;
      case '\t': out += QLatin1String("\\t"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      default:
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
          out += c;
          out += text[++i];
        } else if (c.isSurrogate()) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else out += c;
    }
  }
}

// Reverses AppendEscaped; false on an unknown escape.
bool Unescape(QStringView cell, QString& out) {
  // out is cleared first so the caller can reuse one buffer cell after cell, as Load does with a
  // single QString.
  out.clear();
  out.reserve(cell.size());
  for (qsizetype i = 0; i < cell.size(); ++i) {
    const QChar c = cell[i];
    if (c != QLatin1Char('\\')) {
      out += c;
      continue;
    }
    // A backslash as the last character of the cell is an error, not a literal backslash.
    if (++i >= cell.size()) return false;
    switch (cell[i].unicode()) {
      case '\\': out += QLatin1Char('\\'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case 'u': {
        // Four characters must follow the 'u': with the 'u' at index i, the last hex digit sits at
        // i + 4, which has to be below the size.
        if (i + 4 >= cell.size()) return false;
        bool ok = false;
        const uint code = cell.sliced(i + 1, 4).toUInt(&ok, 16);
        if (!ok) return false;
        // Any four hex digits are accepted and become one UTF-16 unit, so the lone surrogates
        // AppendEscaped wrote come back unchanged.
        out += QChar(char16_t(code));
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// Row cells are written straight into UTF-8 bytes: no string per cell.
void AppendNumber(QByteArray& out, qint64 value) {
  // 24 bytes hold any qint64 in decimal, which needs at most 20 characters with the sign, so
  // to_chars cannot run out of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr - buffer);
}

// The shortest text that reads back as the same double ("-0", "inf", "-inf", "nan").
void AppendDouble(QByteArray& out, double value) {
  // std::to_chars without a precision writes the shortest form that reads back as the same double;
  // 32 bytes cover the longest such text.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr - buffer);
}

// Writes exactly digits decimal digits, zero-padded on the left: value 7 with digits 2 gives "07".
// digits may not exceed the 10-byte buffer.
void AppendDigits(QByteArray& out, unsigned value, int digits) {
  char buffer[10];
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = char('0' + value % 10);
    value /= 10;
  }
  out.append(buffer, digits);
}

// "yyyy-MM-dd HH:mm:ss" and the fraction without trailing zeros, as TTimeStamp::FromIsoText reads.
void AppendStamp(QByteArray& out, const TTimeStamp& ts) {
  // A negative year gets a leading minus sign followed by four digits of its magnitude.
  if (ts.Year < 0) out += '-';
  AppendDigits(out, unsigned(qAbs(int(ts.Year))), 4);
  out += '-';
  AppendDigits(out, ts.Month, 2);
  out += '-';
  AppendDigits(out, ts.Day, 2);
  out += ' ';
  AppendDigits(out, ts.Hour, 2);
  out += ':';
  AppendDigits(out, ts.Minute, 2);
  out += ':';
  AppendDigits(out, ts.Second, 2);
  // Fraction is treated as nine digits, that is nanoseconds. Trailing zeros are stripped:
  // 120000000 loses seven zeros and is written as ".12". A zero fraction writes no dot at all.
  if (ts.Fraction != 0) {
    unsigned fraction = ts.Fraction;
    int digits = 9;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    out += '.';
    AppendDigits(out, fraction, digits);
  }
  // An instant carries an explicit zero offset, which is how FromIsoText tells it apart from a
  // local stamp.
  if (ts.Instant) out += "+00:00";
}

template <typename V>
void AppendEscapedUtf8Of(QByteArray& out, V text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += char(c);
      }
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      // The pair combines into one code point above 0xFFFF, which always needs the four-byte form.
      const char32_t cp = QChar::surrogateToUcs4(c, text[++i].unicode());
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else if (QChar::isSurrogate(c)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
      out += buffer;
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
}

// Row text arrives as a QAnyStringView; VisitText passes it on as a view that AppendEscapedUtf8Of
// can index unit by unit.
void AppendEscapedUtf8(QByteArray& out, QAnyStringView text) {
  VisitText(text, [&](auto v) { AppendEscapedUtf8Of(out, v); });
}

// One letter per set flag. An empty string means no flag is set, and Load tests each letter with
// contains, so the order of the letters does not matter.
QString FieldFlags(const TField& f) {
  QString flags;
  if (f.Required) flags += QLatin1Char('R');
  if (f.AutoIncrement) flags += QLatin1Char('A');
  if (f.ReadOnly) flags += QLatin1Char('O');
  if (!f.Visible) flags += QLatin1Char('H');
  return flags;
}

// One FIELD line as read from the file, held until the staging table is built from it.
struct TFileField {
  QString Name;
  TFieldType Type = ftUnknown;
  int Size = 0, Precision = 0, Scale = 0, Tag = 0, DisplayWidth = 0;
  QString Flags, DisplayLabel;
};

// Walks the file data line by line, counting lines for its messages, and raises EInOutError naming
// the file and the line.
class TReader {
public:
  // data is held by reference and must outlive the reader. A leading UTF-8 byte order mark (three
  // bytes) is skipped.
  TReader(const QString& fileName, const QByteArray& data) : FFileName(fileName), FData(data) {
    if (FData.startsWith("\xEF\xBB\xBF")) FPos = 3;
  }

  // Without an explicit line, the line read last is reported.
  [[noreturn]] void Fail(const QString& what, int line = 0) const {
    throw EInOutError(
        QStringLiteral("Damaged table file \"%1\", line %2: %3").arg(FFileName).arg(line > 0 ? line : FLine).arg(what));
  }

  // The next line split into cells; false at the end of the file.
  bool NextLine(QList<QStringView>& cells) {
    if (FPos >= FData.size()) return false;
    // The last line may lack its LF; it then runs to the end of the data.
    qsizetype end = FData.indexOf('\n', FPos);
    if (end < 0) end = FData.size();
    qsizetype stop = end;
    if (stop > FPos && FData[stop - 1] == '\r') --stop;  // tolerates CR LF line ends
    // The line is decoded into FText and the cells are views into it, so the cells from one call
    // stay valid only until the next NextLine.
    FText = QString::fromUtf8(FData.constData() + FPos, stop - FPos);
    FPos = end + 1;
    ++FLine;
    cells = QStringView(FText).split(QLatin1Char('\t'));
    return true;
  }

  QList<QStringView> ExpectLine(const char* what) {
    QList<QStringView> cells;
    // A missing line is reported as the one after the last line read.
    if (!NextLine(cells)) Fail(QStringLiteral("the file ends where %1 was expected").arg(QLatin1String(what)), FLine + 1);
    return cells;
  }

  int Int(QStringView text, const char* what) const {
    bool ok = false;
    // toInt rejects empty text and anything that is not a whole decimal int.
    const int v = text.toInt(&ok);
    if (!ok) Fail(QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(what), text.toString()));
    return v;
  }

private:
  QString FFileName;
  const QByteArray& FData;
  qsizetype FPos = 0;
  int FLine = 0;
  QString FText;
};

}  // namespace

// Writes RecId and every stored field; calculated and lookup fields are left out. Rows are taken
// in base order, so neither the filter nor the sort changes what is written, and a closed table
// writes its fields with zero rows.
void TMemDataText::Save(const TMemData& table, const QString& fileName) {
  TMemData::TImpl& d = *table.d;
  std::vector<int> fields;
  for (int f = 0; f < d.FieldCount(); ++f)
    if (f == 0 || d.Fields[size_t(f)]->FieldKind == fkData) fields.push_back(f);
  QString text;
  text += QLatin1String(Magic) + QLatin1Char('\t') + QLatin1String(Version) + QLatin1Char('\n');
  for (int f : fields) {
    const TField& field = *d.Fields[size_t(f)];
    text += QLatin1String("FIELD\t");
    AppendEscaped(text, field.FieldName);
    text += QStringLiteral("\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t")
                .arg(int(field.DataType))
                .arg(field.Size)
                .arg(field.Precision)
                .arg(field.Scale)
                .arg(FieldFlags(field))
                .arg(field.Tag)
                .arg(field.DisplayWidth);
    AppendEscaped(text, field.DisplayLabel);
    text += QLatin1Char('\n');
  }
  const int rows = d.Active ? d.BaseCount() : 0;
  text += QStringLiteral("ROWS\t%1\n").arg(rows);

  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw EInOutError(QStringLiteral("Cannot write table file \"%1\": %2").arg(fileName, file.errorString()));
  // The field lines are built as a QString and converted once; row cells are then appended as
  // bytes after them.
  QByteArray bytes = text.toUtf8();
  bytes.reserve(1 << 21);
  bool written = true;
  // Once a write falls short, no further rows are written.
  for (int i = 0; i < rows && written; ++i) {
    const int p = d.BaseAt(i);
    for (size_t k = 0; k < fields.size(); ++k) {
      if (k > 0) bytes += '\t';
      const TMemColumn& c = *d.Columns[size_t(fields[k])];
      if (c.IsNull(p)) {
        bytes += "\\N";
        continue;
      }
      switch (c.Kind()) {
        case skInt64: AppendNumber(bytes, c.Int64(p)); break;
        case skDouble: AppendDouble(bytes, c.Double(p)); break;
        case skBool: bytes += c.Bool(p) ? '1' : '0'; break;
        case skText:
        case skDecimal: AppendEscapedUtf8(bytes, c.Text(p)); break;
        case skTimeStamp: AppendStamp(bytes, c.Stamp(p)); break;
        case skBlob: bytes += c.Bytes(p).toBase64(); break;
        case skNone: break;
      }
    }
    bytes += '\n';
    // Flushes once the buffer passes 1 MiB, then keeps its capacity for the next rows.
    if (bytes.size() > 1 << 20) {
      written = file.write(bytes) == bytes.size();
      bytes.resize(0);
    }
  }
  bytes += "END\n";
  // After a failed write, the rest is skipped and the outcome is left to commit, which replaces
  // the file only on success.
  if (written) file.write(bytes);
  if (!file.commit()) throw EInOutError(QStringLiteral("Cannot write table file \"%1\": %2").arg(fileName, file.errorString()));
}

// The target changes only after the whole file has been read and checked, so damage anywhere
// raises EInOutError before the table is touched. Rows are added to whatever the table already
// holds, matched by field name, and the RecIds in the file are not kept.
void TMemDataText::Load(TMemData& table, const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot read table file \"%1\": %2").arg(fileName, file.errorString()));
  const QByteArray data = file.readAll();
  file.close();
  TReader reader(fileName, data);

  QList<QStringView> cells = reader.ExpectLine("the header");
  // The header must be exactly two cells: the magic word and the version.
  if (cells.size() != 2 || cells[0] != QLatin1String(Magic)) reader.Fail(QStringLiteral("this is no table file"));
  if (cells[1] != QLatin1String(Version)) reader.Fail(QStringLiteral("unknown format version %1").arg(cells[1].toString()));

  // Fields, then the rows, all into a staging table; the target only sees a complete file.
  std::vector<TFileField> fields;
  int rowCount = -1;
  // Field lines repeat until the ROWS line; its break leaves the loop with rowCount set.
  while (rowCount < 0) {
    cells = reader.ExpectLine("a field or the row count");
    if (cells[0] == QLatin1String("ROWS") && cells.size() == 2) {
      rowCount = reader.Int(cells[1], "row count");
      if (rowCount < 0) reader.Fail(QStringLiteral("negative row count"));
      break;
    }
    // A FIELD line has exactly ten cells: the tag, the name and eight attributes.
    if (cells[0] != QLatin1String("FIELD") || cells.size() != 10) reader.Fail(QStringLiteral("a field line was expected"));
    TFileField f;
    if (!Unescape(cells[1], f.Name) || f.Name.isEmpty()) reader.Fail(QStringLiteral("bad field name"));
    const int type = reader.Int(cells[2], "field type");
    // The type code must be in range and storable, so AddField on the staging table cannot refuse
    // it.
    if (type < 0 || type >= FieldTypeCount || !CanStoreFieldType(TFieldType(type)))
      reader.Fail(QStringLiteral("field type %1 cannot be stored").arg(type));
    f.Type = TFieldType(type);
    f.Size = reader.Int(cells[3], "size");
    f.Precision = reader.Int(cells[4], "precision");
    f.Scale = reader.Int(cells[5], "scale");
    f.Flags = cells[6].toString();
    f.Tag = reader.Int(cells[7], "tag");
    f.DisplayWidth = reader.Int(cells[8], "display width");
    if (!Unescape(cells[9], f.DisplayLabel)) reader.Fail(QStringLiteral("bad display label"));
    // Names are compared case-insensitively, as FindField does, so names that differ only in case
    // are rejected.
    for (const TFileField& other : fields)
      if (other.Name.compare(f.Name, Qt::CaseInsensitive) == 0) reader.Fail(QStringLiteral("field %1 appears twice").arg(f.Name));
    fields.push_back(f);
  }
  // RecId must come first. It is not added to the staging table, which has its own RecId.
  if (fields.empty() || fields[0].Name != QLatin1String("RecId")) reader.Fail(QStringLiteral("the first field must be RecId"));

  // Sets the attributes that AddField does not take; name, type and size go through AddField
  // itself.
  auto applyDefinition = [](const TFileField& from, TField& to) {
    to.Precision = from.Precision;
    to.Scale = from.Scale;
    to.Required = from.Flags.contains(QLatin1Char('R'));
    to.AutoIncrement = from.Flags.contains(QLatin1Char('A'));
    to.ReadOnly = from.Flags.contains(QLatin1Char('O'));
    to.Visible = !from.Flags.contains(QLatin1Char('H'));
    to.Tag = from.Tag;
    to.DisplayWidth = from.DisplayWidth;
    to.DisplayLabel = from.DisplayLabel;
  };

  // The staging table takes the target's name, so any message it raises names the same table.
  TMemData staging(table.Name());
  for (size_t i = 1; i < fields.size(); ++i)
    applyDefinition(fields[i], staging.AddField(fields[i].Name, fields[i].Type, fields[i].Size));
  staging.Open();
  {
    // The writer's destructor, at the end of this block, publishes the rows to the staging table
    // before END is checked.
    TMemDataWriter writer(staging, rowCount);
    QString text;
    for (int r = 0; r < rowCount; ++r) {
      cells = reader.ExpectLine("a row");
      if (cells.size() != qsizetype(fields.size()))
        reader.Fail(QStringLiteral("%1 values where %2 were expected").arg(cells.size()).arg(fields.size()));
      writer.BeginRow();
      bool ok = false;
      // The RecId cell must be a positive integer but is otherwise ignored, because the writer
      // numbers rows itself.
      const qint64 recId = cells[0].toLongLong(&ok);
      if (!ok || recId <= 0) reader.Fail(QStringLiteral("bad RecId \"%1\"").arg(cells[0].toString()));
      for (int f = 1; f < int(fields.size()); ++f) {
        const QStringView cell = cells[f];
        // \N stands for NULL; an empty cell in a text field is an empty text.
        if (cell == QLatin1String("\\N")) {
          writer.SetNull(f);
          continue;
        }
        const TFieldType type = fields[size_t(f)].Type;
        const auto bad = [&]() {
          reader.Fail(QStringLiteral("bad %1 value \"%2\" in field %3")
                          .arg(FieldTypeName(type), cell.left(40).toString(), fields[size_t(f)].Name));
        };
        switch (StorageKindOf(type)) {
          case skInt64: {
            const qint64 v = cell.toLongLong(&ok);
            if (!ok) bad();
            writer.SetInt64(f, v);
            break;
          }
          case skDouble: {
            double v = 0;
            if (!TextToDouble(cell, v)) bad();
            writer.SetDouble(f, v);
            break;
          }
          case skBool:
            if (cell != QLatin1String("1") && cell != QLatin1String("0")) bad();
            writer.SetBool(f, cell == QLatin1String("1"));
            break;
          case skText:
          case skDecimal:
            // text is reused across cells; Unescape clears it each time.
            if (!Unescape(cell, text)) bad();
            writer.SetText(f, text);
            break;
          case skTimeStamp: {
            TTimeStamp ts;
            if (!TTimeStamp::FromIsoText(cell, ts)) bad();
            writer.SetTimeStamp(f, ts);
            break;
          }
          case skBlob: {
            // Decoding is strict: any character outside base64 fails the row instead of being
            // skipped.
            const auto decoded = QByteArray::fromBase64Encoding(cell.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) bad();
            writer.SetBytes(f, *decoded);
            break;
          }
          case skNone: bad();
        }
      }
      writer.EndRow();
    }
  }
  cells = reader.ExpectLine("END");
  if (cells.size() != 1 || cells[0] != QLatin1String("END")) reader.Fail(QStringLiteral("END was expected"));
  // After END, only one empty line is tolerated, as in a file ending with two LFs.
  if (reader.NextLine(cells) && !(cells.size() == 1 && cells[0].isEmpty())) reader.Fail(QStringLiteral("text after END"));

  // A table that has no fields of its own takes the file's.
  if (table.FieldCount() == 1)
    for (size_t i = 1; i < fields.size(); ++i)
      applyDefinition(fields[i], table.AddField(fields[i].Name, fields[i].Type, fields[i].Size));
  // Target fields with no namesake in the file become NULL, and file fields the target lacks are
  // dropped.
  table.CopyFromDataSet(staging);
}
