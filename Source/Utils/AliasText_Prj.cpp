#include "Source/Utils/AliasText_Prj.h"

namespace {

// The key is the last word before the "=" (so that a connection string quoted inside a message
// is found as well).
bool IsPasswordKey(QStringView key) {
  key = key.trimmed();
  qsizetype start = key.size();
  while (start > 0 && (key[start - 1].isLetterOrNumber() || key[start - 1] == QLatin1Char('_'))) --start;
  key = key.mid(start);
  return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
         key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// The end (exclusive) of a value that starts at pos: a braced value up to and including its
// closing brace ("}}" inside stands for one "}"), otherwise up to the next ";" or the end.
qsizetype ValueEnd(const QString& text, qsizetype pos) {
  const qsizetype n = text.size();
  qsizetype p = pos;
  while (p < n && text[p] == QLatin1Char(' ')) ++p;
  if (p < n && text[p] == QLatin1Char('{')) {
    ++p;
    while (p < n) {
      if (text[p] == QLatin1Char('}')) {
        if (p + 1 < n && text[p + 1] == QLatin1Char('}')) {
          p += 2;
          continue;
        }
        ++p;
        // Blanks after the closing brace belong to the value; anything else runs to the ";".
        while (p < n && text[p] != QLatin1Char(';')) ++p;
        return p;
      }
      ++p;
    }
    return n;  // an unclosed brace runs to the end
  }
  while (p < n && text[p] != QLatin1Char(';')) ++p;
  return p;
}

}  // namespace

QString MaskAliasPasswords(const QString& alias) {
  if (!alias.contains(QLatin1Char('='))) return alias;
  // A SQLite file alias is a path, not a connection string.
  if (alias.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) return alias;
  QString out;
  out.reserve(alias.size());
  const qsizetype n = alias.size();
  qsizetype pos = 0;
  while (pos < n) {
    const qsizetype eq = alias.indexOf(QLatin1Char('='), pos);
    const qsizetype semi = alias.indexOf(QLatin1Char(';'), pos);
    if (eq < 0 || (semi >= 0 && semi < eq)) {
      // A part without "=": copy it with its ";".
      const qsizetype end = semi < 0 ? n : semi + 1;
      out += QStringView(alias).mid(pos, end - pos);
      pos = end;
      continue;
    }
    const QStringView key = QStringView(alias).mid(pos, eq - pos);
    const qsizetype end = ValueEnd(alias, eq + 1);
    out += QStringView(alias).mid(pos, eq + 1 - pos);
    if (IsPasswordKey(key))
      out += QLatin1String("***");
    else
      out += QStringView(alias).mid(eq + 1, end - eq - 1);
    if (end < n) out += QLatin1Char(';');
    pos = end + 1;
  }
  return out;
}
