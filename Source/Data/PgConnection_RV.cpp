/*
 * Connects to PostgreSQL through libpq and turns query results and catalogue reads into in-memory
 * tables. TPgConnection opens the session, runs statements, turns failed results into
 * EDatabaseError with the password masked out, and tracks one user transaction in FTransaction.
 * Reading goes through TPgRead: Describe prepares the text to learn its columns, then rows come by
 * COPY TO STDOUT, by single-row mode, or from one held result when the text has several
 * statements. RunQuery drains a read into one table, while TPgRowStream hands the rows out in
 * batches. The catalogue readers query pg_catalog for the current schema and fill the schema
 * tables.
 */
#include "Source/Data/PgConnection_RV.h"

#include "Library/quenbyJobProgress.h"
#include "Source/Data/PgReader_RV.h"

#include <QHash>
#include <QRegularExpression>
#include <libpq-fe.h>

#include <algorithm>
#include <climits>
#include <limits>

namespace {

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// Empty when there is no result or the field is absent. The SQLSTATE checks compare against
// non-empty codes, so a missing result never matches them.
QString ResultField(const PGresult* r, int code) {
  const char* text = r ? PQresultErrorField(r, code) : nullptr;
  return text ? QString::fromUtf8(text) : QString();
}

// A query that COPY can wrap: one statement that starts with SELECT, WITH, VALUES or TABLE, its
// closing semicolons and blanks taken off. Empty for any other.
QString CopyableQuery(const QString& sql) {
  // Walks back over trailing blanks and semicolons, so "SELECT 1; ;\n" keeps "SELECT 1".
  qsizetype end = sql.size();
  while (end > 0 && (sql[end - 1].isSpace() || sql[end - 1] == QLatin1Char(';'))) --end;
  const QString body = sql.left(end);
  // A semicolon left inside the body means several statements, or one inside a literal. Either way
  // the text is refused, so COPY never receives text it could not wrap.
  if (body.contains(QLatin1Char(';'))) return QString();
  qsizetype i = 0;
  const qsizetype n = body.size();
  for (;;) {
    while (i < n && (body[i].isSpace() || body[i] == QLatin1Char('('))) ++i;
    if (i + 1 < n && body[i] == QLatin1Char('-') && body[i + 1] == QLatin1Char('-')) {
      while (i < n && body[i] != QLatin1Char('\n')) ++i;
    } else if (i + 1 < n && body[i] == QLatin1Char('/') && body[i + 1] == QLatin1Char('*')) {
      const qsizetype close = body.indexOf(QLatin1String("*/"), i + 2);
      // An unclosed block comment makes the text not copyable.
      if (close < 0) return QString();
      i = close + 2;
    } else {
      break;
    }
  }
  // The first word is letters only, and toUpper makes the match case-insensitive. "select1" yields
  // "SELECT" and passes.
  qsizetype j = i;
  while (j < n && body[j].isLetter()) ++j;
  const QString word = body.mid(i, j - i).toUpper();
  if (word != QLatin1String("SELECT") && word != QLatin1String("WITH") && word != QLatin1String("VALUES") &&
      word != QLatin1String("TABLE"))
    return QString();
  // The body keeps its parentheses and comments, so "(select 1)" is wrapped as it stands.
  return body;
}

// Doubles each backslash and escapes each single quote with a backslash, inside single quotes, the
// quoting a libpq connection-string value takes. For example, my'svc becomes 'my\'svc'.
QString Quoted(const QString& value) {
  QString out = value;
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  out.replace(QLatin1Char('\''), QLatin1String("\\'"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

}  // namespace

// ---- One read of a query's rows ----

// Describes a query, then reads its rows: through COPY ... TO STDOUT (binary when every column
// has a binary decoding, else text), or for a query COPY cannot wrap as an ordinary result a row
// at a time. A read-only connection reads in a read-only transaction of its own that is rolled
// back at the end. A read left unfinished is cancelled and drained: the connection stays usable.
class TPgRead {
public:
  TPgRead(TPgConnection& db, const QString& sql);
  ~TPgRead();
  TPgRead(const TPgRead&) = delete;
  TPgRead& operator=(const TPgRead&) = delete;

  const std::vector<TPgColumn>& Columns() const { return FColumns; }
  // Reads up to maxRows rows into the writer's table; returns how many.
  qint64 ReadRows(TMemDataWriter& w, qint64 maxRows);
  bool Ended() const { return FState == stEnded; }
  bool Whole() const { return FState == stResult; }  // the rows of several statements, held whole

private:
  // The state only moves forward: stIdle to stCopy, stRows or stResult, then to stEnded. Abandon
  // and the readers rely on it to know whether the server still has rows to send.
  enum TState { stIdle, stCopy, stRows, stResult, stEnded };
  void Start();
  // Several statements: run as they are; the rows of the first one that returns rows, whole.
  void StartStatements();
  qint64 ReadHeldRows(TMemDataWriter& w, qint64 maxRows);
  bool StartCopy(const QString& query);
  void StartRows();
  qint64 ReadCopy(TMemDataWriter& w, qint64 maxRows);
  qint64 ReadResultRows(TMemDataWriter& w, qint64 maxRows);
  void Progress(qint64 rows);
  // Takes the results that end the statement, raising the first error among them.
  void Finish();
  void Abandon() noexcept;
  void EndOwnTransaction() noexcept;
  void Run(const char* sql);

  TPgConnection& FDb;
  // Copied from the connection at construction, so the connection must stay open and unchanged
  // while the read lives.
  PGconn* FConn;
  QString FSql;
  std::vector<TPgColumn> FColumns;
  std::unique_ptr<TPgValueWriter> FValues;
  std::unique_ptr<TPgCopyParser> FParser;
  TState FState = stIdle;
  // True while this read's own BEGIN READ ONLY is open. It is cleared before ROLLBACK is sent, so
  // that rollback is sent once.
  bool FOwnTransaction = false;
  qint64 FRows = 0;
  TPgConnection::TResult FHeld{nullptr, PQclear};  // the rows of several statements
  // The index of the next row of FHeld to hand out.
  int FHeldRow = 0;
};

// Describe runs before any BEGIN of this read's own, so a text that cannot be prepared fails
// before a transaction is opened. Binary COPY is chosen only when no column is pvOther. A single
// pvOther column switches the whole read to text.
TPgRead::TPgRead(TPgConnection& db, const QString& sql) : FDb(db), FConn(db.FConn), FSql(sql) {
  try {
    bool severalStatements = false;
    FColumns = db.Describe(sql, &severalStatements);
    if (db.Access() == daReadOnly && !db.FTransaction) {
      Run("BEGIN READ ONLY");
      FOwnTransaction = true;
    }
    if (severalStatements) {
      StartStatements();
      return;
    }
    bool binary = true;
    for (const TPgColumn& c : FColumns)
      if (c.Kind == pvOther) binary = false;
    FValues = std::make_unique<TPgValueWriter>(FColumns, binary);
    FParser = std::make_unique<TPgCopyParser>(*FValues, int(FColumns.size()));
    Start();
  } catch (...) {
    // A failed start leaves no COPY in progress and no transaction of its own open, so the
    // connection can take the next statement.
    Abandon();
    EndOwnTransaction();
    throw;
  }
}

TPgRead::~TPgRead() {
  Abandon();
  EndOwnTransaction();
}

// Runs a fixed command. Any status but COMMAND_OK, or no result at all, is raised with the command
// as the statement text.
void TPgRead::Run(const char* sql) {
  TPgConnection::TResult r(PQexec(FConn, sql), PQclear);
  if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) FDb.Raise(r.get(), QString::fromLatin1(sql));
}

void TPgRead::Start() {
  // COPY aborts a transaction when it cannot wrap the query: inside the user's transaction the
  // rows are read as an ordinary result.
  const QString query = FDb.FTransaction ? QString() : CopyableQuery(FSql);
  // An empty query means COPY cannot wrap it, and so does a StartCopy that returns false. In both
  // cases the rows are read as an ordinary result.
  if (!query.isEmpty() && StartCopy(query)) return;
  StartRows();
}

bool TPgRead::StartCopy(const QString& query) {
  // The newline before the closing parenthesis ends any trailing line comment, which would
  // otherwise swallow it. For example, "select 1 -- x" would comment out the ")".
  const QString copy = QStringLiteral("COPY (%1\n) TO STDOUT (FORMAT %2)")
                           .arg(query, FValues->Binary() ? QLatin1String("binary") : QLatin1String("text"));
  TPgConnection::TResult r(PQexec(FConn, Utf8(copy).constData()), PQclear);
  // The rows now arrive through ReadCopy.
  if (r && PQresultStatus(r.get()) == PGRES_COPY_OUT) {
    FState = stCopy;
    return true;
  }
  // A statement COPY does not take (a syntax COPY refuses, a data-modifying query without
  // RETURNING) is read as an ordinary result; any other error is the query's own.
  const QString state = ResultField(r.get(), PG_DIAG_SQLSTATE);
  // Only SQLSTATE classes 42 (syntax error or access rule violation) and 0A (feature not
  // supported) fall back to an ordinary read. A missing result has an empty state, so it is
  // raised.
  if (!state.startsWith(QLatin1String("42")) && !state.startsWith(QLatin1String("0A"))) FDb.Raise(r.get(), FSql);
  // The failed COPY aborted the read-only transaction, so it is rolled back and a new one begun
  // before the query runs a second way.
  if (FOwnTransaction) {
    Run("ROLLBACK");
    FOwnTransaction = false;
    Run("BEGIN READ ONLY");
    FOwnTransaction = true;
  }
  return false;
}

void TPgRead::StartStatements() {
  // PQsendQuery takes several statements in one text. Every result is taken before anything is
  // raised, so the connection is idle again when the error propagates.
  if (!PQsendQuery(FConn, Utf8(FSql).constData())) FDb.Raise(nullptr, FSql);
  TPgConnection::TResult error(nullptr, PQclear);
  while (PGresult* r = PQgetResult(FConn)) {
    const ExecStatusType status = PQresultStatus(r);
    // The first row set is kept, unless an error came before it. Only the first error is kept, and
    // every other result is freed.
    if (!FHeld && !error && status == PGRES_TUPLES_OK) FHeld.reset(r);
    else if (!error && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) error.reset(r);
    else PQclear(r);
  }
  if (error) FDb.Raise(error.get(), FSql);
  // Every statement ran, but none returned rows.
  if (!FHeld) throw EDatabaseError(QStringLiteral("The statement does not return a result set"));
  FColumns = FDb.DescribeResult(FHeld.get());
  // Text decoding, because the held result was requested in text format.
  FValues = std::make_unique<TPgValueWriter>(FColumns, false);
  FState = stResult;
}

// Hands out up to maxRows rows, starting at FHeldRow, and passes a null value as nullptr with
// length 0. With 250 rows and maxRows 100, three calls read 100, 100 and 50. The third call ends
// the read, frees the result and rolls back the read's own transaction. With 0 rows, the first
// call ends the read at once.
qint64 TPgRead::ReadHeldRows(TMemDataWriter& w, qint64 maxRows) {
  const PGresult* r = FHeld.get();
  const int rows = PQntuples(r);
  qint64 read = 0;
  for (; read < maxRows && FHeldRow < rows; ++read, ++FHeldRow) {
    w.BeginRow();
    for (int i = 0; i < int(FColumns.size()); ++i) {
      if (PQgetisnull(r, FHeldRow, i)) FValues->Write(w, i, nullptr, 0);
      else FValues->Write(w, i, PQgetvalue(r, FHeldRow, i), PQgetlength(r, FHeldRow, i));
    }
    w.EndRow();
    Progress(1);
  }
  if (FHeldRow >= rows) {
    FHeld.reset();
    FState = stEnded;
    EndOwnTransaction();
  }
  return read;
}

void TPgRead::StartRows() {
  const QByteArray sql = Utf8(FSql);
  // With zero parameters this still uses the extended protocol, which takes a single statement.
  // The last argument asks for binary results when every column has a binary decoding.
  if (!PQsendQueryParams(FConn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, FValues->Binary() ? 1 : 0))
    FDb.Raise(nullptr, FSql);
  // The state is set before single-row mode is requested, so that if the request fails, Abandon
  // still cancels and drains the query that was already sent.
  FState = stRows;
  if (!PQsetSingleRowMode(FConn)) {
    Abandon();
    throw EDatabaseError(QStringLiteral("The query's rows cannot be read one at a time"));
  }
}

void TPgRead::Progress(qint64 rows) {
  // Reports only when the running total crosses a multiple of ReadReportRows. With a step of N,
  // adding 30 rows to a total of N − 10 reports once, with the new total.
  const qint64 before = FRows / ReadReportRows;
  FRows += rows;
  // From whichever thread reads: the thread's progress hears it, else the process's.
  if (FRows / ReadReportRows != before) ReportJobProgress(QStringLiteral("rows read"), FRows);
}

// Dispatches on the state. A read that is idle or ended returns 0, so a caller can loop until
// Ended().
qint64 TPgRead::ReadRows(TMemDataWriter& w, qint64 maxRows) {
  try {
    if (FState == stCopy) return ReadCopy(w, maxRows);
    if (FState == stRows) return ReadResultRows(w, maxRows);
    if (FState == stResult) return ReadHeldRows(w, maxRows);
    return 0;
  } catch (...) {
    // Any failure abandons the read and ends its own transaction before the error propagates,
    // leaving the connection free for the next statement.
    Abandon();
    EndOwnTransaction();
    throw;
  }
}

qint64 TPgRead::ReadCopy(TMemDataWriter& w, qint64 maxRows) {
  qint64 read = 0;
  while (read < maxRows && FState == stCopy) {
    char* buffer = nullptr;
    // Blocks until one COPY data message arrives. A positive n is its length, -1 means the COPY is
    // done, and any other value is an error, which is raised with the connection's message.
    const int n = PQgetCopyData(FConn, &buffer, 0);
    if (n > 0) {
      // The buffer belongs to libpq and is released with PQfreemem once the parser has consumed
      // it.
      std::unique_ptr<char, void (*)(void*)> owned(buffer, PQfreemem);
      // The parser writes whole rows into the writer and returns how many it finished; that count
      // drives both the limit and the progress.
      const int rows = FParser->Parse(buffer, n, w);
      read += rows;
      Progress(rows);
    } else if (n == -1) {
      // Finish sets stEnded, which ends the loop.
      Finish();
    } else {
      FDb.Raise(nullptr, FSql);
    }
  }
  return read;
}

qint64 TPgRead::ReadResultRows(TMemDataWriter& w, qint64 maxRows) {
  qint64 read = 0;
  while (read < maxRows && FState == stRows) {
    // In single-row mode, each PGRES_SINGLE_TUPLE result holds exactly one row, at index 0. A
    // final PGRES_TUPLES_OK with no rows closes the set, and then a null result follows.
    TPgConnection::TResult r(PQgetResult(FConn), PQclear);
    // A null result means every result has been taken. The read ends, and its own transaction is
    // rolled back.
    if (!r) {
      FState = stEnded;
      EndOwnTransaction();
      break;
    }
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_SINGLE_TUPLE) {
      w.BeginRow();
      for (int i = 0; i < int(FColumns.size()); ++i) {
        if (PQgetisnull(r.get(), 0, i)) FValues->Write(w, i, nullptr, 0);
        else FValues->Write(w, i, PQgetvalue(r.get(), 0, i), PQgetlength(r.get(), 0, i));
      }
      w.EndRow();
      ++read;
      Progress(1);
    } else if (status == PGRES_TUPLES_OK) {
      continue;  // the end; the next result is none
    } else {
      // The error; the results after it are taken before it is raised.
      while (PGresult* rest = PQgetResult(FConn)) PQclear(rest);
      // The state is set before Raise so that Abandon, called from the catch in ReadRows, finds
      // nothing left to drain.
      FState = stEnded;
      FDb.Raise(r.get(), FSql);
    }
  }
  return read;
}

// After a COPY, PGRES_COMMAND_OK is the COPY's success. Any other status is kept as the first
// error, and all results are drained before it is raised. On an error, EndOwnTransaction is not
// reached here; the catch in ReadRows ends the transaction instead.
void TPgRead::Finish() {
  TPgConnection::TResult first(nullptr, PQclear);
  while (PGresult* r = PQgetResult(FConn)) {
    if (!first && PQresultStatus(r) != PGRES_COMMAND_OK) first.reset(r);
    else PQclear(r);
  }
  FState = stEnded;
  if (first) FDb.Raise(first.get(), FSql);
  EndOwnTransaction();
}

// Calling this twice is harmless: the second call finds stEnded. Only stCopy and stRows have
// server work still pending.
void TPgRead::Abandon() noexcept {
  if (FState == stCopy || FState == stRows) {
    // Outside the user's transaction the server is told to stop; inside it the rest is read and
    // dropped, as a cancelled statement would abort the transaction.
    if (!FDb.FTransaction) {
      if (PGcancel* cancel = PQgetCancel(FConn)) {
        // The cancel's own error text is discarded. If the cancel fails, draining still reads the
        // rest to its end.
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
      }
    }
    // COPY data must be taken before the results that follow it. The error result a cancel
    // produces is freed with the others.
    if (FState == stCopy) {
      char* buffer = nullptr;
      int n;
      while ((n = PQgetCopyData(FConn, &buffer, 0)) > 0) PQfreemem(buffer);
    }
    while (PGresult* r = PQgetResult(FConn)) PQclear(r);
  }
  // Frees a held row set in every state.
  FHeld.reset();
  FState = stEnded;
}

// Sends ROLLBACK at most once per BEGIN. The outcome is ignored because this runs from destructors
// and error paths, which must not throw.
void TPgRead::EndOwnTransaction() noexcept {
  if (!FOwnTransaction) return;
  FOwnTransaction = false;
  if (PGresult* r = PQexec(FConn, "ROLLBACK")) PQclear(r);
}

// ---- The stream ----

namespace {

// Serves a TPgRead in batches. The template is built once from the described columns, and each
// batch is a new table shaped by it.
class TPgRowStream : public TRowStream {
public:
  explicit TPgRowStream(std::unique_ptr<TPgRead> read) : FRead(std::move(read)) { FTemplate = CreatePgTable(FRead->Columns()); }
  // Once the read has ended, ReadRows returns 0, so Next returns an empty table.
  std::unique_ptr<TMemData> Next(int maxRows) override {
    std::unique_ptr<TMemData> table = FTemplate->Clone(QString(), false);
    table->Open();
    {
      // The writer is scoped so it is finished before First() positions the table.
      TMemDataWriter writer(*table, maxRows);
      // A maxRows below 1 still reads one row, so each call makes progress.
      FRead->ReadRows(writer, qMax(1, maxRows));
    }
    table->First();
    return table;
  }

private:
  std::unique_ptr<TPgRead> FRead;
  std::unique_ptr<TMemData> FTemplate;
};

}  // namespace

// ---- TPgConnection ----

TPgConnection::TPgConnection(const QString& conninfo, TDbAccess access) : TDbConnection(access), FConnInfo(conninfo) {}

TPgConnection::~TPgConnection() { Disconnect(); }

// The "postgres:" test also matches both URI prefixes. All comparisons ignore case.
bool TPgConnection::IsPgAlias(const QString& alias) {
  return alias.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
         alias.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) ||
         alias.startsWith(QLatin1String("postgres:"), Qt::CaseInsensitive);
}

// URIs pass through trimmed. "postgres: sales " becomes service='sales'. Any other alias is taken
// as a libpq connection string as it stands.
QString TPgConnection::ConnInfoForAlias(const QString& alias) {
  if (alias.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
      alias.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
    return alias.trimmed();
  static const QLatin1String servicePrefix("postgres:");
  if (alias.startsWith(servicePrefix, Qt::CaseInsensitive))
    return QStringLiteral("service=") + Quoted(alias.mid(servicePrefix.size()).trimmed());
  return alias;
}

// Empty secrets are skipped because replacing an empty string would insert the mask between every
// pair of characters. Longer secrets come first, as FindSecrets orders them.
QString TPgConnection::Masked(QString text) const {
  for (const QString& secret : FSecrets)
    if (!secret.isEmpty()) text.replace(secret, QLatin1String("***"));
  return text;
}

// The password of the connection string as libpq reads it, and as it is written in a URI
// (percent-encoded, after the user name or as the "password" parameter).
void TPgConnection::FindSecrets(const QByteArray& conninfo) {
  FSecrets.clear();
  char* parseError = nullptr;
  if (PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &parseError)) {
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (o->val && qstrcmp(o->keyword, "password") == 0) FSecrets << QString::fromUtf8(o->val);
    PQconninfoFree(options);
  }
  if (parseError) PQfreemem(parseError);
  static const QRegularExpression uriPassword(QStringLiteral(R"(^postgres(?:ql)?://[^:/?#@]*:([^/?#]*)@)"),
                                              QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression parameter(QStringLiteral(R"([?&]password=([^&]*))"), QRegularExpression::CaseInsensitiveOption);
  // A pattern that does not match captures an empty string, which removeAll drops.
  FSecrets << uriPassword.match(FConnInfo).captured(1) << parameter.match(FConnInfo).captured(1);
  FSecrets.removeAll(QString());
  // The longest first, so that a password that holds another is masked whole.
  std::sort(FSecrets.begin(), FSecrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void TPgConnection::Connect() {
  // Already connected: the connection string is not read again.
  if (Connected()) return;
  const QByteArray conninfo = Utf8(FConnInfo);
  // The password, kept only to take it out of messages.
  FindSecrets(conninfo);
  char* parseError = nullptr;
  // Parsing first turns a malformed connection string into a masked message before any network
  // attempt.
  if (PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &parseError)) PQconninfoFree(options);
  if (parseError) {
    const QString text = QString::fromUtf8(parseError).trimmed();
    PQfreemem(parseError);
    throw EDatabaseError(Masked(QStringLiteral("The connection string cannot be read: %1").arg(text)));
  }
  PGconn* conn = PQconnectdb(conninfo.constData());
  if (!conn) throw EDatabaseError(QStringLiteral("libpq could not allocate a connection"));
  if (PQstatus(conn) != CONNECTION_OK) {
    const QString text = Masked(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    PQfinish(conn);
    // 08001 is the standard SQLSTATE for a client unable to establish a connection. It is also the
    // state carried by the diagnostics line.
    throw EDatabaseError(text, QStringLiteral("08001"), {QStringLiteral("[08001] (0) ") + text});
  }
  FConn = conn;
  FTransaction = false;
  try {
    // PQsetClientEncoding returns 0 on success. UTF-8 matches the Utf8 and fromUtf8 conversions
    // used throughout this file.
    if (PQsetClientEncoding(FConn, "UTF8") != 0)
      throw EDatabaseError(QStringLiteral("The client encoding cannot be set to UTF-8"));
    // In UTC every instant has a wall-clock time of its own (see TOdbcConnection::Connect); dates
    // and bytes in text are in the forms the reader takes; floating-point text is exact.
    Exec(QStringLiteral("SET TIME ZONE 'UTC'; SET DateStyle = 'ISO, MDY'; SET bytea_output = 'hex'; "
                        "SET extra_float_digits = 3"),
         QStringLiteral("Setting up the session"));
    if (Access() == daReadOnly)
      Exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"), QStringLiteral("Setting up the session"));
    // The lock timeout is applied last, after the settings that every read depends on.
    ApplyLockWait();
  } catch (...) {
    // A failed setup closes the connection, so no half-configured session is left for later calls.
    Disconnect();
    throw;
  }
}

void TPgConnection::ApplyLockWait() {
  if (!Connected()) return;
  // Seconds become milliseconds, so 5 sends "SET lock_timeout = 5000". The qint64 cast keeps large
  // values from overflowing int. It is skipped when not connected, so it can be called before
  // Connect.
  Exec(QStringLiteral("SET lock_timeout = %1").arg(qint64(LockWaitSeconds()) * 1000), QStringLiteral("Setting up the session"));
}

void TPgConnection::Disconnect() {
  if (FConn) PQfinish(FConn);  // the server rolls back an open transaction
  FConn = nullptr;
  FTransaction = false;
}

// A connection whose link has broken reports a bad status and counts as not connected.
bool TPgConnection::Connected() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }

void TPgConnection::RequireConnected() const {
  if (!Connected()) throw EDatabaseError(QStringLiteral("The database is not connected"));
}

// Always throws. The message is taken, in order, from severity, primary message, detail and hint;
// then from the result's whole message; then from the connection's last message; then from a fixed
// text. It is masked before use.
void TPgConnection::Raise(const pg_result* result, const QString& sql) const {
  QString state = ResultField(result, PG_DIAG_SQLSTATE);
  // The server's words: "ERROR: ..." with its detail and hint, without the position lines.
  QString message;
  const QString primary = ResultField(result, PG_DIAG_MESSAGE_PRIMARY);
  if (!primary.isEmpty()) {
    const QString severity = ResultField(result, PG_DIAG_SEVERITY);
    message = (severity.isEmpty() ? QStringLiteral("ERROR") : severity) + QStringLiteral(": ") + primary;
    const QString detail = ResultField(result, PG_DIAG_MESSAGE_DETAIL);
    const QString hint = ResultField(result, PG_DIAG_MESSAGE_HINT);
    if (!detail.isEmpty()) message += QStringLiteral("\nDETAIL: ") + detail;
    if (!hint.isEmpty()) message += QStringLiteral("\nHINT: ") + hint;
  }
  if (message.isEmpty() && result) message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
  if (message.isEmpty()) message = QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
  if (message.isEmpty()) message = QStringLiteral("The server gave no result");
  message = Masked(message);
  const QStringList diagnostics{QStringLiteral("[%1] (0) %2").arg(state, message)};
  // 55P03 is PostgreSQL's lock_not_available. For "could not obtain lock on row in relation
  // "orders"", the table is orders. The pattern keeps doubled quotes inside a name as they are.
  if (state == QLatin1String("55P03")) {
    // The server names the relation for a row it waited on; else the statement's own table.
    static const QRegularExpression relation(QStringLiteral(R"(relation \"((?:[^"]|"")+)\")"));
    QString table = relation.match(message).captured(1);
    if (table.isEmpty()) table = StatementTableName(sql);
    const QString text =
        LockedMessage(table.isEmpty() ? QStringLiteral("a table") : QStringLiteral("the table \"%1\"").arg(table));
    throw EDatabaseError(text, state, QStringList{text} + diagnostics);
  }
  // 25006 is read_only_sql_transaction. It gets its own message only on a connection opened
  // read-only.
  if (state == QLatin1String("25006") && Access() == daReadOnly) {
    const QString text = ReadOnlyMessage(message);
    throw EDatabaseError(text, state, QStringList{text} + diagnostics);
  }
  throw EDatabaseError(message, state, diagnostics);
}

TPgConnection::TResult TPgConnection::Exec(const QString& sql, const QString& what) {
  RequireConnected();
  TResult r(PQexec(FConn, Utf8(sql).constData()), PQclear);
  // No result at all is treated as a fatal error, so it is raised below.
  const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COPY_IN) {
    // COPY FROM STDIN: no data is sent here.
    PQputCopyEnd(FConn, "COPY from the client is not supported here");
    TResult end(PQgetResult(FConn), PQclear);
    while (PGresult* rest = PQgetResult(FConn)) PQclear(rest);
    Raise(end.get(), sql);
  }
  // The COPY's rows are read and discarded, so the connection returns to idle. The result that
  // ends the COPY is returned.
  if (status == PGRES_COPY_OUT) {
    char* buffer = nullptr;
    while (PQgetCopyData(FConn, &buffer, 0) > 0) PQfreemem(buffer);
    TResult end(PQgetResult(FConn), PQclear);
    while (PGresult* rest = PQgetResult(FConn)) PQclear(rest);
    if (end && PQresultStatus(end.get()) != PGRES_COMMAND_OK) Raise(end.get(), sql);
    return end;
  }
  // With a description of the step, the message is prefixed. For example, "Setting up the session:
  // ERROR: ..." keeps the SQLSTATE and the diagnostics.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
    if (what.isEmpty()) Raise(r.get(), sql);
    try {
      Raise(r.get(), sql);
    } catch (const EDatabaseError& e) {
      throw EDatabaseError(QStringLiteral("%1: %2").arg(what, e.Message()), e.SqlState(), e.Diagnostics());
    }
  }
  return r;
}

// A null QByteArray becomes SQL NULL, so an empty table name from NameParam matches every table.
// Parameters and results are text. Only PGRES_TUPLES_OK is accepted, so this serves queries that
// return rows.
TPgConnection::TResult TPgConnection::ExecParams(const char* sql, const std::vector<QByteArray>& params) {
  RequireConnected();
  std::vector<const char*> values;
  for (const QByteArray& p : params) values.push_back(p.isNull() ? nullptr : p.constData());
  TResult r(PQexecParams(FConn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0), PQclear);
  if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) Raise(r.get(), QString::fromUtf8(sql));
  return r;
}

qint64 TPgConnection::ExecSQL(const QString& sql) {
  TResult r = Exec(sql);
  // -1 when Exec returned no result.
  if (!r) return -1;
  const char* tuples = PQcmdTuples(r.get());
  // PQcmdTuples is empty for commands without a row count. A statement returning rows then reports
  // its row count; other commands report 0.
  if (!tuples || !*tuples) return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? PQntuples(r.get()) : 0;
  return QByteArray(tuples).toLongLong();
}

void TPgConnection::BeginTrans() {
  RequireConnected();
  if (FTransaction) throw EDatabaseError(QStringLiteral("A transaction is already active"));
  Exec(QStringLiteral("BEGIN"));
  // The flag is set only after BEGIN succeeds.
  FTransaction = true;
}

void TPgConnection::CommitTrans() {
  if (!FTransaction) throw EDatabaseError(QStringLiteral("No transaction is active"));
  // The flag is cleared before COMMIT runs, so a failed COMMIT still leaves the connection outside
  // a transaction. The same holds for ROLLBACK below.
  FTransaction = false;
  TResult r = Exec(QStringLiteral("COMMIT"));
  // A transaction that failed ends in a rollback, which the server reports as a successful COMMIT.
  if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
    throw EDatabaseError(QStringLiteral("The transaction failed and was rolled back"), QStringLiteral("40000"));
}

void TPgConnection::RollbackTrans() {
  if (!FTransaction) throw EDatabaseError(QStringLiteral("No transaction is active"));
  FTransaction = false;
  Exec(QStringLiteral("ROLLBACK"));
}

// ---- Reading ----

std::vector<TPgColumn> TPgConnection::Describe(const QString& sql, bool* severalStatements) {
  RequireConnected();
  const QByteArray text = Utf8(sql);
  {
    // Prepares the unnamed statement, which replaces any earlier unnamed one. No parameter types
    // are given. The statement is described, not run.
    TResult r(PQprepare(FConn, "", text.constData(), 0, nullptr), PQclear);
    // A 42601 syntax error whose message names multiple commands is taken as several statements,
    // but only when the caller asks for that answer.
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      // Several statements in one text cannot be prepared: they run as they are (TPgRead).
      if (severalStatements && ResultField(r.get(), PG_DIAG_SQLSTATE) == QLatin1String("42601") &&
          ResultField(r.get(), PG_DIAG_MESSAGE_PRIMARY).contains(QLatin1String("multiple commands"))) {
        *severalStatements = true;
        return {};
      }
      Raise(r.get(), sql);
    }
  }
  // Describing the prepared statement gives the result columns without running the query.
  TResult d(PQdescribePrepared(FConn, ""), PQclear);
  if (!d || PQresultStatus(d.get()) != PGRES_COMMAND_OK) Raise(d.get(), sql);
  return DescribeResult(d.get());
}

std::vector<TPgColumn> TPgConnection::DescribeResult(const pg_result* d) {
  const int count = PQnfields(d);
  // A statement with no result columns, such as an UPDATE without RETURNING, cannot be read as a
  // table.
  if (count == 0) throw EDatabaseError(QStringLiteral("The statement does not return a result set"));
  std::vector<TPgColumn> columns(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TPgColumn& c = columns[size_t(i)];
    c.Name = QString::fromUtf8(PQfname(d, i));
    c.TypeOid = PQftype(d, i);
    c.TypeMod = PQfmod(d, i);
    // libpq gives 0 for the table, and for the table column, when a result column is not a plain
    // column of a table.
    c.Table = PQftable(d, i);
    c.TableColumn = PQftablecol(d, i);
    DescribePgColumn(c);
  }
  ReadColumnOrigins(columns);
  return columns;
}

// NOT NULL and the default sequence of the table columns a query reads (psqlODBC's nullability
// and auto-increment flags): a column of an integer type whose default takes a sequence's next
// value, or an identity column, is auto-incrementing.
void TPgConnection::ReadColumnOrigins(std::vector<TPgColumn>& columns) {
  // Only columns that come straight from a table column take part. When there are none, no
  // catalogue query is sent.
  QStringList tables, numbers;
  for (const TPgColumn& c : columns)
    if (c.Table != 0 && c.TableColumn > 0) {
      tables << QString::number(c.Table);
      numbers << QString::number(c.TableColumn);
    }
  if (tables.isEmpty()) return;
  // The two arrays are unnested together, pair by pair. Columns 1 and 3 of the table with OID R
  // send '{R,R}' and '{1,3}'.
  TResult r = ExecParams(
      "SELECT a.attrelid, a.attnum, a.attnotnull, "
      "       (a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false)) "
      "FROM unnest($1::oid[], $2::int2[]) AS k(rel, num) "
      "JOIN pg_catalog.pg_attribute a ON a.attrelid = k.rel AND a.attnum = k.num "
      "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum",
      {Utf8(QLatin1Char('{') + tables.join(QLatin1Char(',')) + QLatin1Char('}')),
       Utf8(QLatin1Char('{') + numbers.join(QLatin1Char(',')) + QLatin1Char('}'))});
  // Keyed by (table OID, column number), mapping to (NOT NULL, identity or nextval default).
  QHash<QPair<quint32, int>, QPair<bool, bool>> origins;
  for (int row = 0; row < PQntuples(r.get()); ++row)
    origins.insert(
        {quint32(QByteArray(PQgetvalue(r.get(), row, 0)).toULongLong()), QByteArray(PQgetvalue(r.get(), row, 1)).toInt()},
        {PQgetvalue(r.get(), row, 2)[0] == 't', PQgetvalue(r.get(), row, 3)[0] == 't'});
  for (TPgColumn& c : columns) {
    const auto it = origins.constFind({c.Table, c.TableColumn});
    if (it == origins.constEnd()) continue;
    c.Required = it->first;
    // Only 4- and 8-byte integers are flagged. The 4-byte kind also changes its field type to
    // ftAutoInc, while the 8-byte kind keeps its type.
    if (it->second && (c.Kind == pvInt4 || c.Kind == pvInt8)) {
      c.AutoIncrement = true;
      if (c.Kind == pvInt4) c.Type = ftAutoInc;
    }
  }
}

std::unique_ptr<TMemData> TPgConnection::RunQuery(const QString& sql) {
  TPgRead read(*this, sql);
  std::unique_ptr<TMemData> table = CreatePgTable(read.Columns());
  table->Open();
  {
    TMemDataWriter writer(*table);
    while (!read.Ended()) read.ReadRows(writer, std::numeric_limits<qint64>::max());
  }
  // Runs after the writer is finished, because it sizes decimals from the values written.
  SetScaleFromValues(*table, read.Columns());
  table->First();
  return table;
}

std::unique_ptr<TMemData> TPgConnection::OpenQuery(const QString& sql) {
  try {
    RequireConnected();
    return RunQuery(sql);
  } catch (const EDatabaseError& e) {
    // Only the message is carried over into EOpenQueryError.
    throw EOpenQueryError(e.Message());
  }
}

std::unique_ptr<TRowStream> TPgConnection::OpenStream(const QString& sql) {
  try {
    RequireConnected();
    auto read = std::make_unique<TPgRead>(*this, sql);
    // A numeric expression without a declared scale is sized by all its values, several
    // statements are read whole anyway: read whole.
    if (read->Whole()) return nullptr;
    for (const TPgColumn& c : read->Columns())
      if (c.ScaleFromValues) return nullptr;
    return std::make_unique<TPgRowStream>(std::move(read));
  } catch (const EDatabaseError& e) {
    throw EOpenQueryError(e.Message());
  }
}

// ---- Catalogue ----

std::unique_ptr<TMemData> TPgConnection::OpenSchema(TSchemaKind kind, const QString& tableName) {
  RequireConnected();
  std::unique_ptr<TMemData> out = CreateSchemaTable(kind);
  switch (kind) {
    case skTables: ReadTables(*out, tableName); break;
    case skColumns: ReadColumns(*out, tableName); break;
    case skPrimaryKeys: ReadPrimaryKeys(*out, tableName); break;
    case skForeignKeys: ReadForeignKeys(*out, tableName); break;
  }
  // An unlisted kind leaves the schema table empty.
  out->First();
  return out;
}

namespace {

QVariant TextOrNull(const PGresult* r, int row, int column) {
  if (PQgetisnull(r, row, column)) return QVariant();
  return QString::fromUtf8(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

// Used for columns the queries below never return as NULL.
QString Text(const PGresult* r, int row, int column) {
  return QString::fromUtf8(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

// Parses the decimal text of a number; text that is not a number gives 0.
qint64 Number(const PGresult* r, int row, int column) {
  return QByteArray::fromRawData(PQgetvalue(r, row, column), PQgetlength(r, row, column)).toLongLong();
}

// The restriction to one table: the name, or NULL for all.
QByteArray NameParam(const QString& tableName) { return tableName.isEmpty() ? QByteArray() : tableName.toUtf8(); }

}  // namespace

// The catalogue as the ODBC path reads it from psqlODBC: the relations of the first schema of the
// search path (current_schema()), in name order.
void TPgConnection::ReadTables(TMemData& out, const QString& tableName) {
  // Relkinds r and p both fall to the ELSE branch and are reported as TABLE. Output columns 1 to 4
  // take the four result columns in order.
  TResult r = ExecParams(
      "SELECT current_database(), n.nspname, c.relname, "
      "       CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATVIEW' WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END "
      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
      "  AND ($1::text IS NULL OR c.relname = $1) "
      "ORDER BY c.relname",
      {NameParam(tableName)});
  TMemDataWriter w(out);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    w.BeginRow();
    for (int i = 0; i < 4; ++i) w.SetValue(i + 1, Text(r.get(), row, i));
    w.EndRow();
  }
}

void TPgConnection::ReadColumns(TMemData& out, const QString& tableName) {
  // Every relation with columns (indexes and sequences too, as psqlODBC lists them); the
  // position is the row's number in the whole list, as psqlODBC numbers it.
  TResult r = ExecParams(
      "SELECT current_database(), n.nspname, c.relname, a.attname, a.atttypid, a.atttypmod, t.typname, "
      "       a.attnotnull, pg_catalog.pg_get_expr(d.adbin, d.adrelid) "
      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
      "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
      "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
      "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'i', 'I', 'S') "
      "  AND ($1::text IS NULL OR c.relname = $1) "
      "ORDER BY c.relname, a.attnum",
      {NameParam(tableName)});
  TMemDataWriter w(out);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    TPgColumn c;
    c.TypeOid = quint32(Number(r.get(), row, 4));
    c.TypeMod = int(Number(r.get(), row, 5));
    c.Table = 1;  // a table's column: a numeric without precision is 28 digits, 6 after the point
    DescribePgColumn(c);
    TFieldType type = c.Type;
    int size = c.Size;
    // Type OID 26 is oid, as the comment says. It changes only the type reported here, not the
    // precision chosen below.
    if (c.TypeOid == 26) type = ftInteger;  // oid: psqlODBC's catalogue calls it a signed integer
    if (c.Type == ftGuid) size = 37;
    if (c.Type == ftBlob) size = -4;
    const TStorageKind storage = StorageKindOf(type);
    // Only sized kinds get a size; the numeric kinds get precision and scale. Every other cell is
    // written as NULL.
    const bool sized = storage == skText || storage == skBlob;
    const bool numeric = storage == skDecimal || storage == skInt64 || storage == skDouble;
    // Column sizes and digits of the numeric types, as psqlODBC gives them.
    int precision = 0, scale = 0;
    switch (c.Kind) {
      case pvInt2: precision = 5; break;
      case pvInt4:
      case pvOid: precision = 10; break;
      case pvInt8: precision = 19; break;
      case pvFloat4: precision = 9; break;
      case pvFloat8: precision = 17; break;
      case pvNumeric:
        // A numeric typmod holds (precision << 16 | scale) + 4. numeric(10,2) has typmod 655366,
        // giving precision 10. A typmod of -1, with no precision, gives 28.
        precision = c.TypeMod >= 4 ? ((c.TypeMod - 4) >> 16) & 0xFFFF : 28;
        scale = c.Scale;
        break;
      default:
        if (type == ftFloat) precision = 10;  // money
        break;
    }
    w.BeginRow();
    w.SetValue(1, Text(r.get(), row, 0));
    w.SetValue(2, Text(r.get(), row, 1));
    w.SetValue(3, Text(r.get(), row, 2));
    w.SetValue(4, Text(r.get(), row, 3));
    w.SetValue(5, row + 1);
    w.SetValue(6, qlonglong(type));
    w.SetValue(7, Text(r.get(), row, 6));
    w.SetValue(8, sized ? QVariant(size) : QVariant());
    w.SetValue(9, numeric ? QVariant(precision) : QVariant());
    w.SetValue(10, numeric ? QVariant(scale) : QVariant());
    // attnotnull 't' reports the column as not nullable ("NO").
    w.SetValue(11, PQgetvalue(r.get(), row, 7)[0] == 't' ? QStringLiteral("NO") : QStringLiteral("YES"));
    // The default expression as the server deparses it, or NULL when the column has none.
    w.SetValue(12, TextOrNull(r.get(), row, 8));
    w.EndRow();
  }
}

void TPgConnection::ReadPrimaryKeys(TMemData& out, const QString& tableName) {
  // WITH ORDINALITY numbers the key columns from 1 in key order. The sixth result column is the
  // name of the index behind the key.
  TResult r = ExecParams(
      "SELECT current_database(), n.nspname, c.relname, a.attname, k.seq, i.relname "
      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_catalog.pg_constraint p ON p.conrelid = c.oid AND p.contype = 'p' "
      "JOIN pg_catalog.pg_class i ON i.oid = p.conindid "
      "CROSS JOIN LATERAL unnest(p.conkey) WITH ORDINALITY AS k(attnum, seq) "
      "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
      "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
      "  AND ($1::text IS NULL OR c.relname = $1) "
      "ORDER BY c.relname, k.seq",
      {NameParam(tableName)});
  TMemDataWriter w(out);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    w.BeginRow();
    for (int i = 0; i < 4; ++i) w.SetValue(i + 1, Text(r.get(), row, i));
    w.SetValue(5, Number(r.get(), row, 4));
    w.SetValue(6, Text(r.get(), row, 5));
    w.EndRow();
  }
}

void TPgConnection::ReadForeignKeys(TMemData& out, const QString& pkTableName) {
  // The referenced and referencing columns are unnested together, so the n-th referenced column
  // pairs with the n-th referencing one. The name filter applies to the referenced table. The
  // index is joined with LEFT JOIN, so its name can be NULL.
  TResult r = ExecParams(
      "SELECT pc.relname, pa.attname, fc.relname, fa.attname, k.seq, f.conname, i.relname "
      "FROM pg_catalog.pg_constraint f "
      "JOIN pg_catalog.pg_class pc ON pc.oid = f.confrelid "
      "JOIN pg_catalog.pg_namespace pn ON pn.oid = pc.relnamespace "
      "JOIN pg_catalog.pg_class fc ON fc.oid = f.conrelid "
      "LEFT JOIN pg_catalog.pg_class i ON i.oid = f.conindid "
      "CROSS JOIN LATERAL unnest(f.confkey, f.conkey) WITH ORDINALITY AS k(pkatt, fkatt, seq) "
      "JOIN pg_catalog.pg_attribute pa ON pa.attrelid = pc.oid AND pa.attnum = k.pkatt "
      "JOIN pg_catalog.pg_attribute fa ON fa.attrelid = fc.oid AND fa.attnum = k.fkatt "
      "WHERE f.contype = 'f' AND pn.nspname = current_schema() AND pc.relkind IN ('r', 'p') "
      "  AND ($1::text IS NULL OR pc.relname = $1) "
      "ORDER BY pc.relname, fc.relname, f.conname, k.seq",
      {NameParam(pkTableName)});
  TMemDataWriter w(out);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    w.BeginRow();
    for (int i = 0; i < 4; ++i) w.SetValue(i + 1, Text(r.get(), row, i));
    w.SetValue(5, Number(r.get(), row, 4));
    w.SetValue(6, TextOrNull(r.get(), row, 5));
    w.SetValue(7, TextOrNull(r.get(), row, 6));
    w.EndRow();
  }
}
