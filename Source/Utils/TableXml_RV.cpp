/*
 * Writes chosen rows and columns of a TMemData as the XML laid out in the header. Both
 * WriteTableXml overloads end in the positional one. It checks every field and row position before
 * touching the disk, resolves the path with TargetFile, then streams the document through TXmlOut
 * into TReplaceFile's temporary file. Commit renames that file over the target only once every
 * byte is written and the file is closed. WriteCell chooses each value's spelling from the field's
 * storage kind, and TextElement falls back to base64 for text XML cannot carry.
 */
#include "Source/Utils/TableXml_RV.h"

#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/TextBytes_RV.h"
#include "Source/Utils/ReplaceFile_Prj.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// Gives the header's "kind" attribute. Timestamps are told apart as date, time or datetime by the
// field's data type, and any storage kind not listed here is written as text.
const char* KindName(TStorageKind kind, TFieldType type) {
  switch (kind) {
    case skInt64: return "integer";
    case skDouble: return "float";
    case skBool: return "boolean";
    case skDecimal: return "decimal";
    case skTimeStamp: return type == ftDate ? "date" : type == ftTime ? "time" : "datetime";
    case skBlob: return "binary";
    default: return "text";
  }
}

// Whether XML 1.0 can carry the character (a carriage return is written as a reference).
bool IsXmlChar(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  // Below U+0020, only tab, line feed and carriage return are XML 1.0 characters.
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
  if (c == 0xFFFE || c == 0xFFFF) return false;
  // A surrogate half is allowed only as part of a pair, and IsLoneSurrogateAt judges that at
  // position i.
  return !IsLoneSurrogateAt(text, i);
}

bool IsXmlText(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (!IsXmlChar(text, i)) return false;
  return true;
}

// The file's text, gathered in a buffer that goes to the file a block at a time.
class TXmlOut {
public:
  // The spare room past BlockSize is there because FlushIfFull runs only after a whole row, so the
  // buffer can pass BlockSize before it is written.
  TXmlOut(QFile& file, const QString& fileName) : FFile(file), FFileName(fileName) { FBuf.reserve(BlockSize + 4096); }

  void Raw(const char* text) { FBuf.append(text); }
  void Raw(const char* text, qsizetype size) { FBuf.append(text, size); }

  // Escaped character data (the text holds only characters XML can carry).
  void Escaped(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      // Encodes UTF-16 to UTF-8 by hand. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
      // 0x80|(0xE9&0x3F) = 0xA9.
      const char16_t c = text[i].unicode();
      switch (c) {
        case u'<': Raw("&lt;"); break;
        case u'>': Raw("&gt;"); break;
        case u'&': Raw("&amp;"); break;
        case u'"': Raw("&quot;"); break;
        // A literal carriage return would become a line feed under XML line-end handling, so it
        // goes out as a character reference.
        case u'\r': Raw("&#13;"); break;
        default:
          if (c < 0x80) {
            FBuf.append(char(c));
          } else if (c < 0x800) {
            FBuf.append(char(0xC0 | (c >> 6)));
            FBuf.append(char(0x80 | (c & 0x3F)));
          } else if (QChar::isHighSurrogate(c)) {  // paired: the caller checked
            // ++i also consumes the low surrogate. U+1F600 gives the four bytes F0 9F 98 80.
            const char32_t cp = QChar::surrogateToUcs4(c, text[++i].unicode());
            FBuf.append(char(0xF0 | (cp >> 18)));
            FBuf.append(char(0x80 | ((cp >> 12) & 0x3F)));
            FBuf.append(char(0x80 | ((cp >> 6) & 0x3F)));
            FBuf.append(char(0x80 | (cp & 0x3F)));
          } else {
            // Any other code unit from U+0800 up takes three bytes.
            FBuf.append(char(0xE0 | (c >> 12)));
            FBuf.append(char(0x80 | ((c >> 6) & 0x3F)));
            FBuf.append(char(0x80 | (c & 0x3F)));
          }
      }
    }
  }

  // An element named tag (with the attributes attrs, starting with a blank) holding text: as
  // characters when XML can carry them, else the text's bytes in base64.
  void TextElement(const char* tag, const char* attrs, QStringView text) {
    Raw("<");
    Raw(tag);
    Raw(attrs);
    // The whole text is tested first, so one character XML cannot carry sends the entire value to
    // base64, not just that character.
    if (IsXmlText(text)) {
      Raw(">");
      Escaped(text);
    } else {
      Raw(" encoding=\"base64\">");
      FBuf.append(StringToUtf8Bytes(text).toBase64());
    }
    Raw("</");
    Raw(tag);
    Raw(">");
  }

  void FlushIfFull() {
    if (FBuf.size() >= BlockSize) Flush();
  }
  void Flush() {
    // A short write counts as failure. The buffer is cleared only after a full write, and the
    // message names the user's file rather than the temporary one.
    if (!FBuf.isEmpty() && FFile.write(FBuf) != FBuf.size())
      throw ERVNonFatalError(QStringLiteral("Cannot write the file \"%1\": %2").arg(FFileName, FFile.errorString()));
    FBuf.clear();
  }

private:
  static constexpr qsizetype BlockSize = 1 << 16;
  QFile& FFile;
  QString FFileName;  // the name the user gave, for messages
  QByteArray FBuf;
};

void WriteCell(TXmlOut& out, const TMemData& table, int row, int field) {
  // A NULL is marked by the attribute alone, so empty text (an empty <c></c>) stays distinct from
  // it.
  if (table.IsNullAt(row, field)) {
    out.Raw("<c null=\"true\"/>");
    return;
  }
  const TField& f = table.Fields(field);
  char buf[64];
  switch (f.StorageKind()) {
    case skInt64: {
      // A 64-bit integer needs at most 20 characters ("-9223372036854775808"), so it always fits
      // the 64-byte buffer.
      const auto end = std::to_chars(buf, buf + sizeof buf, table.Int64At(row, field)).ptr;
      out.Raw("<c>");
      out.Raw(buf, end - buf);
      out.Raw("</c>");
      return;
    }
    case skDouble: {
      const double value = table.DoubleAt(row, field);
      out.Raw("<c>");
      // NaN and the infinities get the header's spellings. Finite values use the shortest
      // round-trip form of to_chars, such as "1.5" or "1e+300".
      if (std::isnan(value)) out.Raw("NaN");
      else if (std::isinf(value)) out.Raw(value < 0 ? "-INF" : "INF");
      else out.Raw(buf, std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
      out.Raw("</c>");
      return;
    }
    case skBool: out.Raw(table.BoolAt(row, field) ? "<c>true</c>" : "<c>false</c>"); return;
    case skTimeStamp: {
      char16_t iso[TTimeStamp::IsoTextMax];
      // WriteIsoText fills UTF-16 characters and returns their end. The field's DataType decides
      // between the date, time and datetime forms.
      const char16_t* end = table.TimeStampAt(row, field).WriteIsoText(iso, f.DataType);
      out.Raw("<c>");
      char* b = buf;
      for (const char16_t* p = iso; p != end; ++p) *b++ = char(*p);  // ISO text is ASCII
      out.Raw(buf, b - buf);
      out.Raw("</c>");
      return;
    }
    case skBlob:
      out.Raw("<c encoding=\"base64\">");
      out.Raw(table.BytesAt(row, field).toBase64().constData());
      out.Raw("</c>");
      return;
    default:  // text and decimals
      // Decimals come here too, so their exact stored text is written without passing through a
      // double.
      WithUtf16(table.TextAt(row, field), [&](QStringView text) { out.TextElement("c", "", text); });
      return;
  }
}

// The file to write for path: path itself, or the file a link names. Raises for anything else.
QString TargetFile(const QString& path) {
  if (path.isEmpty()) throw ERVNonFatalError(QStringLiteral("No file name is given for the XML file."));
  const QByteArray name = QFile::encodeName(path);
  struct stat link {};
  // lstat looks at the path itself, not through a link, so a link can be told apart from what it
  // names. A missing path (ENOENT) is a new file to create.
  if (::lstat(name.constData(), &link) != 0) {
    if (errno == ENOENT) return path;  // a new file
    throw ERVNonFatalError(
        QStringLiteral("Cannot write the file \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  }
  struct stat target {};
  // For a link, stat follows it. Failure means the link names nothing that exists, and the link is
  // refused rather than replaced.
  if (S_ISLNK(link.st_mode) && ::stat(name.constData(), &target) != 0)
    throw ERVNonFatalError(QStringLiteral("\"%1\" is a link to nothing; it is left alone.").arg(path));
  const struct stat& what = S_ISLNK(link.st_mode) ? target : link;
  if (S_ISDIR(what.st_mode)) throw ERVNonFatalError(QStringLiteral("\"%1\" is a folder, not a file.").arg(path));
  if (!S_ISREG(what.st_mode)) throw ERVNonFatalError(QStringLiteral("\"%1\" is not a regular file; it is left alone.").arg(path));
  // A link resolves to its target's canonical path so that the rename in Commit replaces the
  // target file. A rename onto the link's own path would replace the link with a plain file.
  return S_ISLNK(link.st_mode) ? QFileInfo(path).canonicalFilePath() : path;
}

}  // namespace

void WriteTableXml(const TMemData& table, const std::vector<int>& rowPositions, const QStringList& fieldNames,
                   const QString& path) {
  // Names are resolved to positions first, so an unknown name raises before any file is touched.
  std::vector<int> fields;
  fields.reserve(size_t(fieldNames.size()));
  for (const QString& name : fieldNames) {
    const TField* f = table.FindField(name);
    if (!f) throw ERVNonFatalError(QStringLiteral("The table has no field \"%1\".").arg(name));
    fields.push_back(f->Index());
  }
  WriteTableXml(table, rowPositions, fields, path);
}

void WriteTableXml(const TMemData& table, const std::vector<int>& rowPositions, const std::vector<int>& fields,
                   const QString& path) {
  for (const int field : fields)
    if (field < 0 || field >= table.FieldCount())
      throw ERVNonFatalError(QStringLiteral("The table has no field number %1.").arg(field));
  // An inactive table counts as having no rows, so any row position then raises.
  const int rowCount = table.Active() ? table.RecordCount() : 0;
  for (const int row : rowPositions)
    if (row < 0 || row >= rowCount)
      throw ERVNonFatalError(QStringLiteral("Row %1 is not a row of the table (it has %2 rows).").arg(row).arg(rowCount));

  // The path is resolved before TReplaceFile is made, so the temporary file sits in the target's
  // own folder and the final rename stays within that folder.
  const QString fileName = TargetFile(path);
  try {
    TReplaceFile replace(fileName);
    QFile file(replace.TempName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw ERVNonFatalError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
    TXmlOut out(file, fileName);
    // The columns and rows counts come from the inputs before any row is written, so a row
    // position given twice is counted twice.
    out.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table format=\"rowvane-table\" version=\"1\" columns=\"");
    out.Raw(QByteArray::number(qsizetype(fields.size())).constData());
    out.Raw("\" rows=\"");
    out.Raw(QByteArray::number(qsizetype(rowPositions.size())).constData());
    out.Raw("\">\n <columns>\n");
    for (const int field : fields) {
      const TField& f = table.Fields(field);
      const QByteArray attrs =
          " type=\"" + FieldTypeName(f.DataType).toLatin1() + "\" kind=\"" + KindName(f.StorageKind(), f.DataType) + "\"";
      out.Raw("  ");
      out.TextElement("column", attrs.constData(), f.FieldName);
      out.Raw("\n");
    }
    out.Raw(" </columns>\n <rows>\n");
    for (const int row : rowPositions) {
      out.Raw("  <row>");
      for (const int field : fields) WriteCell(out, table, row, field);
      out.Raw("</row>\n");
      out.FlushIfFull();
    }
    out.Raw(" </rows>\n</table>\n");
    out.Flush();
    // The comma operator runs close only when flush succeeded, and error() then reports a failure
    // from close. This way a failed final write is caught before Commit renames a short file into
    // place.
    if (!file.flush() || (file.close(), file.error() != QFileDevice::NoError))
      throw ERVNonFatalError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
    // Commit(false) gives the file the mode of the file it replaces, or the default mode for a new
    // one. If anything above threw, the destructor of replace removes the temporary file instead.
    replace.Commit(false);
  } catch (const ERVNonFatalError&) {
    throw;
  } catch (const Exception& e) {  // the temporary file or the rename
    throw ERVNonFatalError(e.Message());
  }
}
