/*
 * Converts between raw text bytes and QString so that no byte is lost: decoding turns each valid
 * UTF-8 sequence into its UTF-16 units and each other byte into a kept-byte unit, and encoding
 * reverses both. DecodeUtf8Bytes and ScanUtf8Bytes both judge validity through SequenceAt, so a
 * scan reports Valid exactly when decoding would keep no byte. Utf8BytesToString and
 * StringToUtf8Bytes size their buffer for the worst case, then truncate to the end pointer the
 * decoder or encoder returns.
 */
#include "Source/Data/TextBytes_RV.h"

namespace {

// The length of the valid UTF-8 sequence at p[i] (a lead byte of 0x80 or more) with its code point
// in cp, or 0 when the byte starts no valid sequence. The bounds of the second byte rule out
// overlong forms, surrogates and code points above U+10FFFF.
inline int SequenceAt(const unsigned char* p, qsizetype i, qsizetype size, char32_t& cp) {
  const unsigned char b = p[i];
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Example: bytes 0xC3 0xA9 give length 2 and cp 0x03, and the loop then makes (0x03 << 6) | 0x29
  // = U+00E9.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  }
  // A sequence cut off by the end of the data counts as invalid, so each of its bytes is kept on
  // its own.
  if (length == 0 || i + length > size) return 0;
  for (int k = 1; k < length; ++k) {
    const unsigned char c = p[i + k];
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return length;
}

}  // namespace

char16_t* DecodeUtf8Bytes(const char* data, qsizetype size, char16_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  qsizetype i = 0;
  while (i < size) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      *out++ = b;
      ++i;
      continue;
    }
    char32_t cp = 0;
    const int length = SequenceAt(p, i, size, cp);
    if (length == 0) {
      *out++ = char16_t(0xDC00 + b);  // the byte kept: U+DC80..U+DCFF
      ++i;
      continue;
    }
    // Code points from U+10000 need a surrogate pair, so four input bytes give two units.
    if (cp >= 0x10000) {
      *out++ = QChar::highSurrogate(cp);
      *out++ = QChar::lowSurrogate(cp);
    } else {
      *out++ = char16_t(cp);
    }
    i += length;
  }
  return out;
}

TUtf8Scan ScanUtf8Bytes(const char* data, qsizetype size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  TUtf8Scan scan;
  qsizetype i = 0;
  for (;;) {
    // ASCII eight bytes at a time up to the next byte of 0x80 or more.
    for (; i + 8 <= size; i += 8) {
      quint64 word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
    }
    while (i < size && p[i] < 0x80) ++i;
    if (i == size) return scan;
    scan.Ascii = false;
    char32_t cp = 0;
    const int length = SequenceAt(p, i, size, cp);
    if (length == 0) {
      scan.Valid = false;
      scan.Latin1 = false;
      return scan;
    }
    // Latin1 stays true only for two-byte sequences led by 0xC2 or 0xC3.
    if (cp > 0xFF) scan.Latin1 = false;
    i += length;
  }
}

char* EncodeUtf8(QStringView text, char* out) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      *out++ = char(c);
    } else if (c < 0x800) {
      *out++ = char(0xC0 | (c >> 6));
      *out++ = char(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      const char32_t cp = QChar::surrogateToUcs4(c, text[++i].unicode());
      *out++ = char(0xF0 | (cp >> 18));
      *out++ = char(0x80 | ((cp >> 12) & 0x3F));
      *out++ = char(0x80 | ((cp >> 6) & 0x3F));
      *out++ = char(0x80 | (cp & 0x3F));
    } else if (IsKeptByte(c)) {
      *out++ = char(c - 0xDC00);
    } else {  // another lone surrogate, as WTF-8 writes it
      *out++ = char(0xE0 | (c >> 12));
      *out++ = char(0x80 | ((c >> 6) & 0x3F));
      *out++ = char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

QString Utf8BytesToString(QByteArrayView bytes) {
  QString s(bytes.size(), Qt::Uninitialized);
  char16_t* begin = reinterpret_cast<char16_t*>(s.data());
  s.truncate(DecodeUtf8Bytes(bytes.data(), bytes.size(), begin) - begin);
  return s;
}

QByteArray StringToUtf8Bytes(QStringView text) {
  // No unit needs more than three bytes; a surrogate pair takes four bytes for two units.
  QByteArray out(text.size() * 3, Qt::Uninitialized);
  out.truncate(EncodeUtf8(text, out.data()) - out.data());
  return out;
}

bool NeedsTextBytes(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == 0) return true;
    // A valid pair is skipped whole; any other surrogate cannot go into a literal.
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        ++i;
        continue;
      }
      return true;
    }
  }
  return false;
}
