/*
 * Cuts SQL script text into statements and strips comments from them, following syntax flags that
 * ForDbms picks from the driver's DBMS name. SpanAt reads the text at a position as one span: a
 * plain character, a quoted literal or name, a comment, or a code comment that stays.
 * FindStatementEnd and StatementCode both walk the text span by span, so a ";" or a comment marker
 * inside a quoted span is never seen. StatementFirstLine shortens the sent code for messages.
 */
#include "Source/System/ExtraObjects/ScriptSplit_Prj.h"

namespace {

enum TSpanKind { spCode, spQuoted, spComment, spCodeComment };

struct TSpan {
  TSpanKind Kind = spCode;
  qsizetype End = 0;  // one past the span's last character
};

inline bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The end of a span opened by the quote character at 'open': a doubled quote stays inside; with
// backslash escapes a backslash takes the next character along.
qsizetype QuotedEnd(QStringView t, qsizetype open, QChar close, bool doubled, bool backslash) {
  const qsizetype n = t.size();
  for (qsizetype i = open + 1; i < n; ++i) {
    const QChar c = t[i];
    if (backslash && c == QLatin1Char('\\')) {
      // A backslash as the last character pushes i to n, so the loop ends and the span runs to the
      // end.
      ++i;
    } else if (c == close) {
      if (doubled && i + 1 < n && t[i + 1] == close) {
        ++i;
        continue;
      }
      return i + 1;
    }
  }
  // An unclosed quote takes the rest of the text, so no later ";" can end the statement.
  return n;
}

// The tag of a dollar quote starting at i ("$$" or "$tag$"), or an empty view when none starts there.
QStringView DollarTag(QStringView t, qsizetype i) {
  // For "$abc$" the scan stops at the second "$" and returns the five characters; for "$$" the
  // loop never runs and the tag is "$$".
  if (i > 0 && IsNameChar(t[i - 1])) return {};  // part of a name (a$b)
  qsizetype j = i + 1;
  if (j < t.size() && t[j].isDigit()) return {};  // a positional parameter ($1)
  while (j < t.size() && t[j] != QLatin1Char('$')) {
    if (!(t[j].isLetterOrNumber() || t[j] == QLatin1Char('_'))) return {};
    ++j;
  }
  // Without a closing "$" nothing here is a tag.
  if (j >= t.size()) return {};
  return t.mid(i, j - i + 1);
}

qsizetype BlockCommentEnd(QStringView t, qsizetype open, bool nested) {
  const qsizetype n = t.size();
  int depth = 1;
  for (qsizetype i = open + 2; i + 1 < n; ++i) {
    if (t[i] == QLatin1Char('*') && t[i + 1] == QLatin1Char('/')) {
      if (--depth == 0) return i + 2;
      ++i;
    } else if (nested && t[i] == QLatin1Char('/') && t[i + 1] == QLatin1Char('*')) {
      ++depth;
      ++i;
    }
  }
  // An unclosed comment runs to the end of the text.
  return n;
}

// Returns the first CR or LF at or after from, or the size; the line break is left outside a line
// comment.
qsizetype LineEnd(QStringView t, qsizetype from) {
  const qsizetype n = t.size();
  for (qsizetype i = from; i < n; ++i)
    if (t[i] == QLatin1Char('\n') || t[i] == QLatin1Char('\r')) return i;
  return n;
}

// The span that starts at i.
TSpan SpanAt(QStringView t, qsizetype i, const TScriptSyntax& s) {
  const qsizetype n = t.size();
  const QChar c = t[i];
  const QChar next = i + 1 < n ? t[i + 1] : QChar();
  switch (c.unicode()) {
    case '\'': {
      // PostgreSQL's E'...' takes backslash escapes.
      const bool escapeString = s.DollarQuotes && i > 0 && (t[i - 1] == QLatin1Char('E') || t[i - 1] == QLatin1Char('e')) &&
                                (i < 2 || !IsNameChar(t[i - 2]));
      return {spQuoted, QuotedEnd(t, i, c, true, s.BackslashEscapes || escapeString)};
    }
    case '"': return {spQuoted, QuotedEnd(t, i, c, true, s.BackslashEscapes)};
    case '`':
      if (s.Backticks) return {spQuoted, QuotedEnd(t, i, c, true, false)};
      break;
    case '[':
      // doubled is false, so the first "]" always closes the bracketed name.
      if (s.Brackets) return {spQuoted, QuotedEnd(t, i, QLatin1Char(']'), false, false)};
      break;
    case '$':
      if (s.DollarQuotes) {
        const QStringView tag = DollarTag(t, i);
        if (!tag.isEmpty()) {
          // An opening tag with no matching closing tag quotes the rest of the text.
          const qsizetype close = t.indexOf(tag, i + tag.size());
          return {spQuoted, close < 0 ? n : close + tag.size()};
        }
      }
      break;
    case '-':
      // Under DashCommentNeedsBlank, "--" opens a comment only before a blank, control character
      // or the end of the text, so "a--1" stays code.
      if (next == QLatin1Char('-') && (!s.DashCommentNeedsBlank || i + 2 >= n || t[i + 2].unicode() <= 32))
        return {spComment, LineEnd(t, i + 2)};
      break;
    case '#':
      if (s.HashComments) return {spComment, LineEnd(t, i + 1)};
      break;
    case '/':
      if (next == QLatin1Char('*')) {
        const bool code = s.CodeComments && i + 2 < n && (t[i + 2] == QLatin1Char('!') || t[i + 2] == QLatin1Char('+'));
        return {code ? spCodeComment : spComment, BlockCommentEnd(t, i, s.NestedComments)};
      }
      break;
    default: break;
  }
  // Any other character is a one-character code span.
  return {spCode, i + 1};
}

bool IsBlank(QChar c) { return c.unicode() <= 32; }

}  // namespace

// The checks run in order and the first match wins; any other name keeps the default flags.
TScriptSyntax TScriptSyntax::ForDbms(const QString& dbmsName) {
  TScriptSyntax s;
  const QString name = dbmsName.toLower();
  if (name.startsWith(QLatin1String("sqlite"))) {
    s.Backticks = true;
    s.Brackets = true;
  } else if (name.contains(QLatin1String("postgres"))) {
    s.NestedComments = true;
    s.DollarQuotes = true;
  } else if (name.contains(QLatin1String("mysql")) || name.contains(QLatin1String("mariadb"))) {
    s.Backticks = true;
    s.HashComments = true;
    s.DashCommentNeedsBlank = true;
    s.BackslashEscapes = true;
    s.CodeComments = true;
  } else if (name.contains(QLatin1String("sql server"))) {
    s.Brackets = true;
    s.NestedComments = true;
  }
  return s;
}

qsizetype FindStatementEnd(QStringView text, const TScriptSyntax& syntax) {
  for (qsizetype i = 0; i < text.size();) {
    // Returns the offset just past the ";"; 0 means no ";" ends a statement in this text.
    if (text[i] == QLatin1Char(';')) return i + 1;
    i = SpanAt(text, i, syntax).End;
  }
  return 0;
}

QString StatementCode(QStringView text, const TScriptSyntax& syntax) {
  QString out;
  out.reserve(text.size());
  bool gap = false;  // a comment stood here: one blank, unless blanks are next to it anyway
  for (qsizetype i = 0; i < text.size();) {
    const TSpan span = SpanAt(text, i, syntax);
    if (span.Kind == spComment) {
      gap = true;
    } else {
      if (gap && !out.isEmpty() && !IsBlank(out.back()) && !IsBlank(text[i])) out += QLatin1Char(' ');
      gap = false;
      out += text.mid(i, span.End - i);
    }
    i = span.End;
  }
  qsizetype begin = 0, end = out.size();
  while (begin < end && IsBlank(out[begin])) ++begin;
  while (end > begin && IsBlank(out[end - 1])) --end;
  return out.mid(begin, end - begin);
}

QString StatementFirstLine(QStringView code, qsizetype maxChars) {
  code = code.trimmed();
  const qsizetype lineEnd = LineEnd(code, 0);
  const QStringView line = code.left(lineEnd).trimmed();
  // The length limit is checked first: a cut line gets "..." even when more lines follow;
  // otherwise "UPDATE t\nSET x=1" gives "UPDATE t ...".
  if (line.size() > maxChars) return line.left(maxChars).toString() + QStringLiteral("...");
  return lineEnd < code.size() ? line.toString() + QStringLiteral(" ...") : line.toString();
}
