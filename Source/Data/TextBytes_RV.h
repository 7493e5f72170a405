#pragma once
// Text whose bytes are not all valid UTF-8. A database can hold such text (SQLite keeps whatever
// bytes it is given), and two such texts differ exactly when their bytes do. Decoding keeps every
// byte: a byte that does not start a valid UTF-8 sequence becomes the lone low surrogate
// U+DC80 + (byte - 0x80), which valid UTF-8 never yields. The text then compares by its UTF-16
// units as the bytes compare, needs no room of its own, and encodes back to the same bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstring>

// Decodes size bytes into out, which has room for size units (no byte gives more than one unit
// but a four-byte sequence, which gives two); returns the end.
char16_t* DecodeUtf8Bytes(const char* data, qsizetype size, char16_t* out);
QString Utf8BytesToString(QByteArrayView bytes);
// What the bytes hold, read as DecodeUtf8Bytes reads them: whether they are all valid UTF-8, all
// ASCII, and valid UTF-8 of characters below U+0100 only.
struct TUtf8Scan {
  bool Valid = true;
  bool Ascii = true;
  bool Latin1 = true;
};
TUtf8Scan ScanUtf8Bytes(const char* data, qsizetype size);
// The bytes a text was decoded from: valid characters in UTF-8, each kept byte as itself (another
// lone surrogate as WTF-8 writes it). EncodeUtf8 writes them to out, which has room for three
// bytes a unit, and returns the end.
char* EncodeUtf8(QStringView text, char* out);
QByteArray StringToUtf8Bytes(QStringView text);

// A kept byte, or another lone surrogate.
inline bool IsLoneSurrogateAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (c < 0xD800 || c > 0xDFFF) return false;
  if (c <= 0xDBFF) return !(i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()));
  return !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
}
inline bool IsKeptByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Whether a text cannot go into a statement as a quoted literal: it holds a zero character
// (which ends the statement text for some databases) or a kept byte (or another lone
// surrogate, which UTF-8 cannot carry).
bool NeedsTextBytes(QStringView text);
inline bool NeedsTextBytes(QLatin1StringView text) {
  return text.size() > 0 && std::memchr(text.data(), 0, size_t(text.size())) != nullptr;
}
