#include "Source/Utils/AliasText_Prj.h"

#include <QRegularExpression>

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The last word of a key text (so that a connection string quoted inside a message is found
// as well).
QStringView LastWord(QStringView key) {
  key = key.trimmed();
  qsizetype start = key.size();
  while (start > 0 && IsWordChar(key[start - 1])) --start;
  return key.mid(start);
}

// The end (exclusive) of a value that starts at pos: a braced value up to and including its
// closing brace ("}}" inside stands for one "}"), otherwise up to the next ";" or the end.
// braceStart, braceEnd: where the braced content lies (-1 when the value is not braced).
qsizetype ValueEnd(const QString& text, qsizetype pos, qsizetype& braceStart, qsizetype& braceEnd) {
  braceStart = braceEnd = -1;
  const qsizetype n = text.size();
  qsizetype p = pos;
  while (p < n && text[p] == QLatin1Char(' ')) ++p;
  if (p < n && text[p] == QLatin1Char('{')) {
    ++p;
    braceStart = p;
    while (p < n) {
      if (text[p] == QLatin1Char('}')) {
        if (p + 1 < n && text[p + 1] == QLatin1Char('}')) {
          p += 2;
          continue;
        }
        braceEnd = p;
        ++p;
        // Blanks after the closing brace belong to the value; anything else runs to the ";".
        while (p < n && text[p] != QLatin1Char(';')) ++p;
        return p;
      }
      ++p;
    }
    braceEnd = n;
    return n;  // an unclosed brace runs to the end
  }
  while (p < n && text[p] != QLatin1Char(';')) ++p;
  return p;
}

// Whether a "key=" begins at pos (blanks allowed before the "=").
bool KeyStartsAt(QStringView text, qsizetype pos) {
  qsizetype p = pos;
  while (p < text.size() && IsWordChar(text[p])) ++p;
  if (p == pos) return false;
  while (p < text.size() && text[p] == QLatin1Char(' ')) ++p;
  return p < text.size() && text[p] == QLatin1Char('=');
}

// The options inside a braced value: "key=value" parts separated by ";" or blanks (the client
// library's form is blank-separated). A value runs to the next separator that is followed by
// another "key=", so a secret with a blank or a ";" in it is masked whole; a value in single
// quotes ends at its closing quote ("\'" inside stands for a quote).
QString MaskInnerOptions(QStringView text) {
  auto isSeparator = [](QChar c) { return c == QLatin1Char(';') || c.isSpace(); };
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  qsizetype p = 0;
  while (p < n) {
    const qsizetype eq = text.indexOf(QLatin1Char('='), p);
    if (eq < 0) {
      out += text.mid(p);
      break;
    }
    out += text.mid(p, eq + 1 - p);
    const bool secret = IsSecretConnectionKey(LastWord(text.mid(p, eq - p)));
    qsizetype end = eq + 1;
    while (end < n && text[end] == QLatin1Char(' ')) ++end;
    if (end < n && text[end] == QLatin1Char('\'')) {
      ++end;
      while (end < n && text[end] != QLatin1Char('\'')) end += text[end] == QLatin1Char('\\') ? 2 : 1;
      end = qMin(end + 1, n);
    }
    for (; end < n; ++end) {
      if (!isSeparator(text[end])) continue;
      qsizetype next = end;
      while (next < n && isSeparator(text[next])) ++next;
      if (next >= n || KeyStartsAt(text, next)) break;
    }
    if (secret) out += QLatin1String("***");
    else out += text.mid(eq + 1, end - eq - 1);
    p = end;
  }
  return out;
}

// The password of every libpq connection URI in the text ("postgresql://user:secret@host/db",
// "postgres://...?password=secret") replaced by "***": the one after the user name and the value
// of every query parameter whose key names a secret.
QString MaskUriPasswords(const QString& text) {
  static const QRegularExpression uri(QStringLiteral(R"(postgres(?:ql)?://[^\s"']*)"), QRegularExpression::CaseInsensitiveOption);
  if (!text.contains(QLatin1String("://"))) return text;
  QString out;
  qsizetype done = 0;
  for (auto it = uri.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(done, m.capturedStart() - done);
    const QString whole = m.captured();
    const qsizetype start = whole.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = start;
    while (authorityEnd < whole.size() && !QStringLiteral("/?#").contains(whole[authorityEnd])) ++authorityEnd;
    const qsizetype at = whole.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    QString masked = whole.left(start);
    if (at >= start) {
      const qsizetype colon = whole.indexOf(QLatin1Char(':'), start);
      if (colon >= 0 && colon < at) masked += whole.mid(start, colon + 1 - start) + QLatin1String("***");
      else masked += whole.mid(start, at - start);
      masked += whole.mid(at, authorityEnd - at);
    } else {
      masked += whole.mid(start, authorityEnd - start);
    }
    const qsizetype query = whole.indexOf(QLatin1Char('?'), authorityEnd);
    masked += whole.mid(authorityEnd, query < 0 ? -1 : query - authorityEnd);
    if (query >= 0) {
      masked += QLatin1Char('?');
      QStringList params = whole.mid(query + 1).split(QLatin1Char('&'));
      for (QString& param : params) {
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq > 0 && IsSecretConnectionKey(QStringView(param).left(eq))) param = param.left(eq + 1) + QLatin1String("***");
      }
      masked += params.join(QLatin1Char('&'));
    }
    out += masked;
    done = m.capturedEnd();
  }
  out += QStringView(text).mid(done);
  return out;
}

}  // namespace

bool IsSecretConnectionKey(QStringView key) {
  for (const char* word : {"pass", "pwd", "secret", "token", "key"})
    if (key.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
  return false;
}

QString MaskAliasPasswords(const QString& text) {
  // A SQLite file alias is a path, not a connection string.
  if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) return text;
  const QString alias = MaskUriPasswords(text);
  if (!alias.contains(QLatin1Char('='))) return alias;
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
    qsizetype braceStart = -1, braceEnd = -1;
    const qsizetype end = ValueEnd(alias, eq + 1, braceStart, braceEnd);
    out += QStringView(alias).mid(pos, eq + 1 - pos);
    if (IsSecretConnectionKey(LastWord(key))) {
      out += QLatin1String("***");
    } else if (braceStart >= 0) {
      out += QStringView(alias).mid(eq + 1, braceStart - eq - 1);
      out += MaskInnerOptions(QStringView(alias).mid(braceStart, braceEnd - braceStart));
      out += QStringView(alias).mid(braceEnd, end - braceEnd);
    } else {
      out += QStringView(alias).mid(eq + 1, end - eq - 1);
    }
    if (end < n) out += QLatin1Char(';');
    pos = end + 1;
  }
  return out;
}

bool AliasHoldsSecret(const QString& alias) { return MaskAliasPasswords(alias) != alias; }
