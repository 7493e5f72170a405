#include "Source/Data/TextBytes_RV.h"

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
    // The length of the sequence and the bounds of its second byte (which rule out overlong
    // forms, surrogates and code points above U+10FFFF).
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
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
    bool valid = length > 0 && i + length <= size;
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char c = p[i + k];
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) valid = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    if (!valid) {
      *out++ = char16_t(0xDC00 + b);  // the byte kept: U+DC80..U+DCFF
      ++i;
      continue;
    }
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

QString Utf8BytesToString(QByteArrayView bytes) {
  QString s(bytes.size(), Qt::Uninitialized);
  char16_t* begin = reinterpret_cast<char16_t*>(s.data());
  s.truncate(DecodeUtf8Bytes(bytes.data(), bytes.size(), begin) - begin);
  return s;
}

QByteArray StringToUtf8Bytes(QStringView text) {
  QByteArray out;
  out.reserve(text.size() * 3);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      const char32_t cp = QChar::surrogateToUcs4(c, text[++i].unicode());
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else if (IsKeptByte(c)) {
      out += char(c - 0xDC00);
    } else {  // another lone surrogate, as WTF-8 writes it
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool NeedsTextBytes(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == 0) return true;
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
