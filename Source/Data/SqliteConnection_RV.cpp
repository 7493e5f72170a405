#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteReader_RV.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include <climits>
#include <map>
#include <vector>

// ---- Errors ----

void RaiseSqliteError(sqlite3* db, int rc, const QString& context) {
  // With a handle, the extended code comes from the handle rather than from rc; without one, rc is
  // all there is.
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  // The handle's message may be empty, so the generic text for rc fills in.
  if (text.isEmpty()) text = QString::fromUtf8(sqlite3_errstr(rc));
  if (!context.isEmpty()) text = QStringLiteral("%1: %2").arg(context, text);
  // The low byte of an extended code is its primary code, so every constraint variant maps to
  // 23000.
  const QString state = (code & 0xff) == SQLITE_CONSTRAINT ? QStringLiteral("23000") : QStringLiteral("HY000");
  throw EDatabaseError(text, state, {QStringLiteral("[%1] (%2) %3").arg(state).arg(code).arg(text)}, code);
}

namespace {

// Prepares the first statement of [sql, end); 'tail' receives where the next one starts.
void Prepare(sqlite3* db, const char* sql, int length, TSqliteStatement& stmt, const char** tail) {
  // Finalizing any earlier statement first lets one TSqliteStatement be reused; sqlite3_finalize
  // on a null statement does nothing.
  sqlite3_finalize(stmt.S);
  stmt.S = nullptr;
  // On blank or comment-only input SQLite succeeds but leaves stmt.S null, and callers test for
  // that.
  const int rc = sqlite3_prepare_v2(db, sql, length, &stmt.S, tail);
  if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
}

void PrepareText(sqlite3* db, const QByteArray& sql, TSqliteStatement& stmt) {
  Prepare(db, sql.constData(), int(sql.size()), stmt, nullptr);
  // A null statement here means the text held nothing to run, which is an error for these fixed
  // queries.
  if (!stmt.S) throw EDatabaseError(QStringLiteral("The statement is empty"));
}

inline bool Step(sqlite3* db, sqlite3_stmt* s) { return SqliteStep(db, s); }

QString ColumnText(sqlite3_stmt* s, int i) {
  // The length is read after sqlite3_column_text so that it matches the UTF-8 form; SQL NULL gives
  // a null QString.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  if (!text) return QString();
  return QString::fromUtf8(text, sqlite3_column_bytes(s, i));
}

// Unlike ColumnText, this keeps NULL apart from empty text by returning an invalid QVariant.
QVariant ColumnTextOrNull(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return QVariant();
  return ColumnText(s, i);
}


// The storage classes met in a column without a declared type, over all its rows.
struct TValueClasses {
  // Each flag records that at least one row held that class; WideInteger marks an integer a double
  // cannot hold exactly.
  bool Integer = false, Float = false, Text = false, Blob = false, WideInteger = false;
  void Add(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
      case SQLITE_INTEGER: {
        Integer = true;
        const qint64 v = sqlite3_column_int64(s, col);
        // 2^53 is the largest magnitude a double holds exactly: 9007199254740993 sets WideInteger,
        // 9007199254740992 does not.
        if (v > (qint64(1) << 53) || v < -(qint64(1) << 53)) WideInteger = true;
        break;
      }
      case SQLITE_FLOAT: Float = true; break;
      case SQLITE_TEXT: Text = true; break;
      case SQLITE_BLOB: Blob = true; break;
      default: break;
    }
  }
  // The type that holds every value met without loss.
  TFieldType Type() const {
    if (Blob) return ftBlob;
    // An empty column (no rows, or only NULLs) sets no flag and so becomes text.
    if (Text || (!Integer && !Float)) return ftWideString;  // text, or only NULLs: text holds any value
    // Only integers were met, wide or not.
    if (!Float) return ftLargeint;
    // Only floats, or floats beside integers that all fit in a double; for example, values 1 and
    // 2.5 give ftFloat.
    if (!Integer || !WideInteger) return ftFloat;
    return ftFMTBcd;  // integers beyond a double's 53 bits beside floating-point values
  }
};


// Everything learned about one result column before its table is built; Kind stays skNone until
// QueryTable derives it from the final Type.
struct TQueryColumn {
  TFieldType Type = ftUnknown;
  TStorageKind Kind = skNone;
  int Size = 0, Precision = 0, Scale = 0;
  bool Required = false, AutoIncrement = false;
  QString Name;
};

// Strips one pair of matching double quotes, backquotes or brackets and, for double quotes only,
// turns each doubled quote back into one. For example, the quoted text a""b gives a"b. Text
// shorter than two characters is only trimmed.
QString Unquote(QString name) {
  name = name.trimmed();
  if (name.size() >= 2) {
    const QChar a = name.front(), b = name.back();
    if ((a == QLatin1Char('"') && b == QLatin1Char('"')) || (a == QLatin1Char('`') && b == QLatin1Char('`')) ||
        (a == QLatin1Char('[') && b == QLatin1Char(']'))) {
      name = name.mid(1, name.size() - 2);
      if (a == QLatin1Char('"')) name.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
  }
  return name;
}

QStringList UnquoteList(const QString& list) {
  QStringList out;
  // The names are lower-cased so that these lists compare equal to the lower-cased column lists
  // that ReadForeignKeys builds.
  for (const QString& part : list.split(QLatin1Char(','))) out << Unquote(part).toLower();
  return out;
}

// One identifier, quoted in any of SQLite's styles or bare; the whole alternation becomes capture
// group 1 in the patterns below.
const QString NamePattern = QStringLiteral(R"(("(?:[^"]|"")+"|\[[^\]]+\]|`[^`]+`|[\w$]+))");

// Names of table constraints, read from the table's CREATE statement (SQLite keeps no other record).
QString PrimaryKeyConstraintName(const QString& createSql) {
  // Only the first match in the text counts; a key declared without a CONSTRAINT name yields an
  // empty string.
  static const QRegularExpression re(QStringLiteral(R"(\bCONSTRAINT\s+%1\s+PRIMARY\s+KEY\b)").arg(NamePattern),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(createSql);
  return m.hasMatch() ? Unquote(m.captured(1)) : QString();
}

// Foreign key constraint name by its (lower-case) column list.
std::map<QStringList, QString> ForeignKeyConstraintNames(const QString& createSql) {
  // Group 2 is the raw column list between the parentheses. It becomes the map key after unquoting
  // and lower-casing. emplace keeps the first name when two constraints share a column list.
  static const QRegularExpression re(QStringLiteral(R"(\bCONSTRAINT\s+%1\s+FOREIGN\s+KEY\s*\(([^)]*)\))").arg(NamePattern),
                                     QRegularExpression::CaseInsensitiveOption);
  std::map<QStringList, QString> names;
  for (auto it = re.globalMatch(createSql); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    names.emplace(UnquoteList(m.captured(2)), Unquote(m.captured(1)));
  }
  return names;
}

}  // namespace

// ---- Declared types ----

TFieldType TSqliteConnection::FieldTypeOfDeclaredType(const QString& declared, int* size, int* precision, int* scale) {
  // Works on the upper-cased text, with any parenthesised arguments cut out and kept as a and b.
  // For example, "varchar(40)" leaves base "VARCHAR" with a = 40 and b = -1.
  QString base = declared.trimmed().toUpper();
  int a = -1, b = -1;
  const int open = base.indexOf(QLatin1Char('('));
  if (open >= 0) {
    const int close = base.indexOf(QLatin1Char(')'), open);
    // Without a closing parenthesis, the rest of the text is taken as the arguments.
    const QStringList args = base.mid(open + 1, close < 0 ? -1 : close - open - 1).split(QLatin1Char(','));
    bool ok = false;
    if (!args.isEmpty()) a = args[0].trimmed().toInt(&ok);
    // A missing or non-numeric argument becomes -1, so the a > 0 and b > 0 tests below treat it as
    // absent.
    if (!ok) a = -1;
    if (args.size() > 1) {
      b = args[1].trimmed().toInt(&ok);
      if (!ok) b = -1;
    }
    // Text after the parentheses is kept: "NUMERIC(10,2) UNSIGNED" becomes "NUMERIC  UNSIGNED",
    // which is then simplified and stripped to "NUMERIC".
    base = (base.left(open) + QLatin1Char(' ') + (close < 0 ? QString() : base.mid(close + 1)));
  }
  base = base.simplified();
  base.remove(QLatin1String(" UNSIGNED"));
  // Every output is zeroed first, so a type that sets none reports 0.
  if (size) *size = 0;
  if (precision) *precision = 0;
  if (scale) *scale = 0;
  auto sized = [&](TFieldType t, int n) {
    if (size) *size = n;
    return t;
  };
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (base == QLatin1String(n)) return true;
    return false;
  };

  // Order matters: exact names are tested first, then substring tests in the order of SQLite's
  // affinity rules, with INT before CHAR, TEXT, BLOB and REAL. For example, "POINT" contains INT
  // and gives ftInteger.
  if (is({"BOOLEAN", "BOOL", "BIT"})) return ftBoolean;
  if (is({"DATE"})) return ftDate;
  if (is({"TIME", "TIME WITHOUT TIME ZONE"})) return ftTime;
  if (is({"TIMESTAMP", "DATETIME", "TIMESTAMP WITHOUT TIME ZONE", "DATETIME2", "SMALLDATETIME"})) return ftDateTime;
  if (is({"GUID", "UUID", "UNIQUEIDENTIFIER"})) return sized(ftGuid, 38);
  if (is({"DECIMAL", "NUMERIC", "NUMBER", "DEC"})) {
    if (precision) *precision = a > 0 ? a : 0;
    if (scale) *scale = b > 0 ? b : 0;
    // For decimal types, Size carries the scale.
    if (size) *size = b > 0 ? b : 0;
    return ftFMTBcd;
  }
  if (base.contains(QLatin1String("INT"))) {
    // These are tested inside the INT branch because every one of them contains INT; "UNSIGNED BIG
    // INT" survives because only " UNSIGNED" with a leading space was removed.
    if (is({"BIGINT", "INT8", "BIG INT", "UNSIGNED BIG INT"})) return ftLargeint;
    if (is({"SMALLINT", "TINYINT", "INT2"})) return ftSmallint;
    return ftInteger;
  }
  // A fixed-width character type with no length defaults to 1.
  if (is({"NCHAR", "NATIONAL CHAR", "NATIONAL CHARACTER"})) return sized(ftFixedWideChar, a > 0 ? a : 1);
  if (is({"NVARCHAR", "NVARCHAR2", "NATIONAL CHARACTER VARYING", "NATIONAL CHAR VARYING", "NCHAR VARYING"}))
    return a > 0 ? sized(ftWideString, a) : ftWideMemo;
  if (is({"VARCHAR", "VARCHAR2", "CHARACTER VARYING", "CHAR VARYING", "VARYING CHARACTER"}))
    return a > 0 ? sized(ftString, a) : ftMemo;
  if (is({"CHAR", "CHARACTER"})) return sized(ftFixedChar, a > 0 ? a : 1);
  if (is({"NTEXT", "NCLOB"})) return ftWideMemo;
  if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) || base.contains(QLatin1String("TEXT")))
    return ftMemo;
  if (is({"BINARY"})) return a > 0 ? sized(ftBytes, a) : ftBlob;
  if (is({"VARBINARY"})) return a > 0 ? sized(ftVarBytes, a) : ftBlob;
  if (base.contains(QLatin1String("BLOB")) || is({"BYTEA", "IMAGE"})) return ftBlob;
  if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) || base.contains(QLatin1String("DOUB")))
    return ftFloat;
  // Anything else, including an empty declaration, is ftUnknown.
  return ftUnknown;
}

// ---- TSqliteConnection ----

TSqliteConnection::TSqliteConnection(const QString& path, TOpenMode mode, TDbAccess access)
    : TDbConnection(access), FPath(path), FMode(mode) {}

TSqliteConnection::~TSqliteConnection() { Disconnect(); }

// Calling Connect while already connected does nothing.
void TSqliteConnection::Connect() {
  if (FDb) return;
  // A missing file is reported plainly before SQLite is asked, since omExisting must never make a
  // new database.
  if (FMode == omExisting && !QFileInfo(FPath).isFile())
    throw EDatabaseError(QStringLiteral("The database file \"%1\" does not exist").arg(FPath), QStringLiteral("08001"));
  sqlite3* db = nullptr;
  // A read-only connection never adds CREATE, whatever the mode. NOMUTEX opens the handle in
  // multi-thread mode, so one connection must not be used from two threads at once.
  const int flags =
      (Access() == daReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (FMode == omCreate ? SQLITE_OPEN_CREATE : 0)) |
      SQLITE_OPEN_NOMUTEX;
  // Table scans read ahead (one system call per block of pages rather than per page).
  const int rc = sqlite3_open_v2(QFile::encodeName(FPath).constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can return a handle even on failure, and that handle must be closed. The
    // error is therefore raised, caught so the handle can be closed, and rethrown.
    try {
      RaiseSqliteError(db, rc, QStringLiteral("Cannot open \"%1\"").arg(FPath));
    } catch (...) {
      sqlite3_close_v2(db);
      throw;
    }
  }
  // With extended codes on, errors carry codes such as SQLITE_BUSY_SNAPSHOT; Reraise masks them
  // back to their primary code.
  sqlite3_extended_result_codes(db, 1);
  FDb = db;
  // This runs after FDb is set because ApplyLockWait works on FDb.
  ApplyLockWait();
  try {
    // Reading the schema proves that the file is a database.
    Exec("PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;");
  } catch (const EDatabaseError& e) {
    // Disconnecting before Reraise leaves Connected() false after a failed Connect; Reraise then
    // rewords lock and read-only failures.
    Disconnect();
    Reraise(e);
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TSqliteConnection::ApplyLockWait() {
  const int seconds = LockWaitSeconds();
  // Zero means waiting without end, taken as INT_MAX ms, and a count whose milliseconds would
  // overflow int is clamped the same way; for example, 5 s gives 5000 ms.
  sqlite3_busy_timeout(FDb, seconds == 0 || seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000);
}

// A lock error gets LockedMessage naming the file, and a read-only error gets ReadOnlyMessage, but
// only on a read-only connection. Any other error is rethrown unchanged. The new error keeps the
// native code and lists the old diagnostics after its own line.
void TSqliteConnection::Reraise(const EDatabaseError& e) const {
  const int rc = e.NativeError();
  const int code = rc & 0xff;
  QString text;
  QString state = e.SqlState();
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    text = LockedMessage(QStringLiteral("the database \"%1\"").arg(FPath));
  } else if (code == SQLITE_READONLY && Access() == daReadOnly) {
    text = ReadOnlyMessage(e.Message());
    state = QStringLiteral("25006");
  } else {
    throw e;
  }
  throw EDatabaseError(text, state, QStringList{QStringLiteral("[%1] (%2) %3").arg(state).arg(rc).arg(text)} + e.Diagnostics(),
                       rc);
}

void TSqliteConnection::Disconnect() {
  if (!FDb) return;
  sqlite3_close_v2(FDb);  // an open transaction is rolled back
  FDb = nullptr;
}

void TSqliteConnection::RequireConnected() const {
  if (!FDb) throw EDatabaseError(QStringLiteral("The database is not connected"));
}

// sqlite3_exec runs every statement in sql. Its error text is freed unread because
// RaiseSqliteError takes the message from the handle instead.
void TSqliteConnection::Exec(const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc != SQLITE_OK) RaiseSqliteError(FDb, rc);
}

// The inner catch rewords errors through Reraise. The outer catch turns every EDatabaseError,
// including the not-connected one, into EOpenQueryError carrying only the message.
std::unique_ptr<TMemData> TSqliteConnection::OpenQuery(const QString& sql) {
  try {
    RequireConnected();
    try {
      return RunQuery(sql);
    } catch (const EDatabaseError& e) {
      Reraise(e);
    }
  } catch (const EDatabaseError& e) {
    throw EOpenQueryError(e.Message());
  }
}

namespace {

// A query's statement prepared and described, stepped to its first row.
struct TStartedQuery {
  TSqliteStatement Stmt;
  std::vector<TQueryColumn> Cols;
  bool Undeclared = false;  // some column has no declared type: its values decide it
  // Whether the first step produced a row; RunQuery and the stream continue from it.
  bool HaveRow = false;
};

void StartQuery(sqlite3* db, const QString& sql, TStartedQuery& q) {
  const QByteArray text = sql.toUtf8();
  TSqliteStatement& stmt = q.Stmt;
  const char* tail = nullptr;
  Prepare(db, text.constData(), int(text.size()), stmt, &tail);
  if (!stmt.S) throw EDatabaseError(QStringLiteral("The statement is empty"));
  {
    TSqliteStatement next;  // a query is one statement; only blanks and comments may follow it
    const char* end = text.constData() + text.size();
    // Preparing the tail compiles the next statement without running it; a non-null result means
    // real SQL follows.
    Prepare(db, tail, int(end - tail), next, nullptr);
    if (next.S) throw EDatabaseError(QStringLiteral("Only one statement can be opened as a query"));
  }
  sqlite3_stmt* s = stmt.S;
  const int count = sqlite3_column_count(s);
  // For example, an INSERT or a CREATE has no result columns and cannot be opened as a query.
  if (count == 0) throw EDatabaseError(QStringLiteral("The statement does not return a result set"));

  q.Cols.assign(static_cast<size_t>(count), TQueryColumn());
  for (int i = 0; i < count; ++i) {
    TQueryColumn& c = q.Cols[size_t(i)];
    c.Name = QString::fromUtf8(sqlite3_column_name(s, i));
    // The declared type is null for expressions such as count(*), which stay ftUnknown.
    const char* decl = sqlite3_column_decltype(s, i);
    c.Type =
        decl ? TSqliteConnection::FieldTypeOfDeclaredType(QString::fromUtf8(decl), &c.Size, &c.Precision, &c.Scale) : ftUnknown;
    q.Undeclared = q.Undeclared || c.Type == ftUnknown;
    // These names are null for expressions, so only columns that map straight to a table column
    // get Required and AutoIncrement.
    const char* dbName = sqlite3_column_database_name(s, i);
    const char* tableName = sqlite3_column_table_name(s, i);
    const char* originName = sqlite3_column_origin_name(s, i);
    if (dbName && tableName && originName) {
      int notNull = 0, primaryKey = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(db, dbName, tableName, originName, nullptr, nullptr, &notNull, &primaryKey, &autoinc) ==
          SQLITE_OK) {
        c.Required = notNull != 0;
        c.AutoIncrement = autoinc != 0;
        // An autoincrement column typed as an integer or left untyped becomes ftAutoInc; any other
        // type is kept.
        if (c.AutoIncrement && (c.Type == ftInteger || c.Type == ftUnknown)) c.Type = ftAutoInc;
      }
    }
  }
  // The first step runs the statement, so execution errors surface here, before any table is
  // built.
  q.HaveRow = Step(db, s);
}

// An open, empty table with a field per column (kinds and field names set in the columns and names).
std::unique_ptr<TMemData> QueryTable(std::vector<TQueryColumn>& cols, QStringList& fieldNames) {
  auto table = std::make_unique<TMemData>();
  fieldNames.clear();
  for (size_t i = 0; i < cols.size(); ++i) {
    TQueryColumn& c = cols[i];
    // Kind follows the final Type, so undeclared columns must be resolved before this is called.
    c.Kind = StorageKindOf(c.Type);
    // UniqueFieldName gets the 1-based column position alongside the column name.
    TField& f = table->AddField(UniqueFieldName(*table, c.Name, int(i) + 1), c.Type, 0);
    f.Size = c.Size;
    f.Precision = c.Precision;
    f.Scale = c.Scale;
    f.Required = c.Required;
    f.AutoIncrement = c.AutoIncrement;
    fieldNames << f.FieldName;
  }
  // The table is opened with no rows; the caller's writer fills it.
  table->Open();
  return table;
}

// Gives the per-column storage kinds in column order, as the row readers take them.
std::vector<TStorageKind> KindsOf(const std::vector<TQueryColumn>& cols) {
  std::vector<TStorageKind> kinds;
  for (const TQueryColumn& c : cols) kinds.push_back(c.Kind);
  return kinds;
}

// The rows of a query whose every column has a declared type, a block at a time.
class TSqliteRowStream : public TRowStream {
public:
  // The statement arrives already stepped to its first row. The empty template is built once, and
  // each Next clones its fields.
  TSqliteRowStream(sqlite3* db, std::unique_ptr<TStartedQuery> query) : FDb(db), FQuery(std::move(query)) {
    FTemplate = QueryTable(FQuery->Cols, FNames);
    FKinds = KindsOf(FQuery->Cols);
  }
  std::unique_ptr<TMemData> Next(int maxRows) override {
    std::unique_ptr<TMemData> table = FTemplate->Clone(QString(), false);
    table->Open();
    // Once the rows run out, HaveRow stays false and every later call returns an open, empty
    // table.
    if (FQuery->HaveRow) {
      TMemDataWriter writer(*table, maxRows);
      // The reader's result is stored as HaveRow for the next call.
      FQuery->HaveRow = ReadSqliteRowBlock(FDb, FQuery->Stmt.S, true, FKinds, FNames, writer, maxRows);
    }
    table->First();
    return table;
  }

private:
  sqlite3* FDb;
  std::unique_ptr<TStartedQuery> FQuery;
  std::unique_ptr<TMemData> FTemplate;
  QStringList FNames;
  std::vector<TStorageKind> FKinds;
};

}  // namespace

std::unique_ptr<TMemData> TSqliteConnection::RunQuery(const QString& sql) {
  TStartedQuery q;
  StartQuery(FDb, sql, q);
  sqlite3_stmt* s = q.Stmt.S;
  std::vector<TQueryColumn>& cols = q.Cols;
  const int count = int(cols.size());
  bool haveRow = q.HaveRow;
  if (q.Undeclared) {
    // Expressions have no declared type: their values decide, all of them, so that a later row
    // never meets a type that cannot hold it. The statement then runs again from the start.
    std::vector<TValueClasses> classes(static_cast<size_t>(count));
    // Steps to the end so that undeclared columns see every row. For example, values 1 and 2.5
    // give ftFloat, while 1 and 'x' give ftWideString.
    for (; haveRow; haveRow = Step(FDb, s))
      for (int i = 0; i < count; ++i)
        if (cols[size_t(i)].Type == ftUnknown) classes[size_t(i)].Add(s, i);
    for (int i = 0; i < count; ++i)
      if (cols[size_t(i)].Type == ftUnknown) cols[size_t(i)].Type = classes[size_t(i)].Type();
    // Reset rewinds the statement so the rows are read again, this time into the table.
    sqlite3_reset(s);
    haveRow = Step(FDb, s);
  }

  QStringList fieldNames;
  std::unique_ptr<TMemData> table = QueryTable(cols, fieldNames);
  {
    // The block scope ends the writer before First moves to the first row.
    TMemDataWriter writer(*table);
    ReadSqliteRows(FDb, s, haveRow, KindsOf(cols), fieldNames, writer);
  }
  table->First();
  return table;
}

std::unique_ptr<TRowStream> TSqliteConnection::OpenStream(const QString& sql) {
  try {
    RequireConnected();
    try {
      auto q = std::make_unique<TStartedQuery>();
      StartQuery(FDb, sql, *q);
      // A column without a declared type takes the type its values give, all of them: only a
      // whole read knows it.
      if (q->Undeclared) return nullptr;
      // The stream takes ownership of the statement and uses FDb on every Next, so the connection
      // must stay open while the stream is read.
      return std::make_unique<TSqliteRowStream>(FDb, std::move(q));
    } catch (const EDatabaseError& e) {
      Reraise(e);
    }
  } catch (const EDatabaseError& e) {
    throw EOpenQueryError(e.Message());
  }
}

qint64 TSqliteConnection::ExecSQL(const QString& sql) {
  RequireConnected();
  const QByteArray text = sql.toUtf8();
  const char* p = text.constData();
  const char* end = p + text.size();
  // The change count is the difference in total changes before and after, so it covers every
  // statement in the text; for example, two single-row INSERTs return 2.
  const qint64 before = sqlite3_total_changes64(FDb);
  try {
    // Each statement is prepared only after the one before it has run, so a later statement may
    // use a table an earlier one created.
    while (p < end) {
      TSqliteStatement stmt;
      const char* tail = nullptr;
      Prepare(FDb, p, int(end - p), stmt, &tail);
      if (!stmt.S) break;  // only blanks or comments left
      // Rows that a statement returns are stepped past and discarded.
      while (Step(FDb, stmt.S)) {}
      p = tail;
    }
  } catch (const EDatabaseError& e) {
    // Statements that already ran stay done; an error stops the rest.
    Reraise(e);
  }
  return sqlite3_total_changes64(FDb) - before;
}

void TSqliteConnection::BeginTrans() {
  RequireConnected();
  // SQLite has no nested BEGIN, so a second one is refused here with its own message.
  if (InTransaction()) throw EDatabaseError(QStringLiteral("A transaction is already active"));
  Exec("BEGIN");
}

void TSqliteConnection::CommitTrans() {
  RequireConnected();
  if (!InTransaction()) throw EDatabaseError(QStringLiteral("No transaction is active"));
  try {
    // Only COMMIT is reworded: it can fail with a busy error while other connections hold the
    // file.
    Exec("COMMIT");
  } catch (const EDatabaseError& e) {
    Reraise(e);
  }
}

void TSqliteConnection::RollbackTrans() {
  RequireConnected();
  if (!InTransaction()) throw EDatabaseError(QStringLiteral("No transaction is active"));
  Exec("ROLLBACK");
}

// Autocommit is off exactly while a transaction is open; a closed connection is never in one.
bool TSqliteConnection::InTransaction() const { return FDb && sqlite3_get_autocommit(FDb) == 0; }

// ---- Catalogue ----

QStringList TSqliteConnection::TableNames(bool tablesOnly) {
  TSqliteStatement stmt;
  // The escaped underscore makes the pattern literal, so only names starting with "sqlite_" are
  // left out, not a name such as "sqliteX".
  PrepareText(FDb,
              tablesOnly ? QByteArrayLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                             "'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                         : QByteArrayLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name "
                                             "NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
              stmt);
  QStringList names;
  while (Step(FDb, stmt.S)) names << ColumnText(stmt.S, 0);
  return names;
}

std::unique_ptr<TMemData> TSqliteConnection::OpenSchema(TSchemaKind kind, const QString& tableName) {
  RequireConnected();
  std::unique_ptr<TMemData> out = CreateSchemaTable(kind);
  switch (kind) {
    case skTables: {
      TSqliteStatement stmt;
      PrepareText(FDb,
                  "SELECT name, upper(type) FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE "
                  "'sqlite\\_%' ESCAPE '\\' AND (?1 IS NULL OR name = ?1) ORDER BY type, name",
                  stmt);
      const QByteArray name = tableName.toUtf8();
      // With no name given, ?1 stays unbound and so NULL, and the filter passes every row.
      if (!tableName.isEmpty()) sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_STATIC);
      TMemDataWriter w(*out);
      while (Step(FDb, stmt.S)) {
        w.BeginRow();
        w.SetNull(1);
        w.SetNull(2);
        w.SetValue(3, ColumnText(stmt.S, 0));
        w.SetValue(4, ColumnText(stmt.S, 1));
        w.EndRow();
      }
      break;
    }
    case skColumns:
      // Columns are read for views as well as tables; primary keys are read for tables only.
      for (const QString& t : tableName.isEmpty() ? TableNames(false) : QStringList{tableName}) ReadColumns(*out, t);
      break;
    case skPrimaryKeys:
      for (const QString& t : tableName.isEmpty() ? TableNames(true) : QStringList{tableName}) ReadPrimaryKeys(*out, t);
      break;
    // Here tableName names the referenced parent, so every child table is scanned and filtered by
    // parent.
    case skForeignKeys: ReadForeignKeys(*out, TableNames(true), tableName); break;
  }
  out->First();
  return out;
}

void TSqliteConnection::ReadColumns(TMemData& out, const QString& table) {
  TSqliteStatement stmt;
  // The subquery counts the key columns, so the row-id test below can tell a one-column key from a
  // composite one.
  PrepareText(FDb,
              "SELECT cid, name, type, \"notnull\", dflt_value, pk, (SELECT count(*) FROM pragma_table_info(?1) "
              "WHERE pk > 0) FROM pragma_table_info(?1) ORDER BY cid",
              stmt);
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_STATIC);
  TMemDataWriter w(out);
  while (Step(FDb, stmt.S)) {
    const QString declared = ColumnText(stmt.S, 2);
    int size = 0, precision = 0, scale = 0;
    TFieldType type = FieldTypeOfDeclaredType(declared, &size, &precision, &scale);
    if (type == ftUnknown) type = declared.isEmpty() ? ftBlob : ftFMTBcd;  // SQLite's BLOB and NUMERIC affinity
    // An INTEGER PRIMARY KEY is the row id: never NULL, whatever the declaration says.
    const bool rowId = sqlite3_column_int(stmt.S, 5) == 1 && sqlite3_column_int(stmt.S, 6) == 1 &&
                       declared.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    // A column is non-nullable when declared NOT NULL or when it is the row id.
    const bool notNull = sqlite3_column_int(stmt.S, 3) != 0 || rowId;
    const TStorageKind storage = StorageKindOf(type);
    w.BeginRow();
    w.SetNull(1);
    w.SetNull(2);
    w.SetValue(3, table);
    w.SetValue(4, ColumnText(stmt.S, 1));
    // cid is 0-based; the reported position is 1-based.
    w.SetInt64(5, sqlite3_column_int64(stmt.S, 0) + 1);
    // The field type is stored as its enum value.
    w.SetInt64(6, type);
    w.SetValue(7, declared);
    // Size is set only for text and binary kinds, and precision and scale only for decimals; the
    // others stay null.
    if ((storage == skText || storage == skBlob) && size > 0) w.SetInt64(8, size);
    if (storage == skDecimal && precision > 0) {
      w.SetInt64(9, precision);
      w.SetInt64(10, scale);
    }
    w.SetValue(11, notNull ? QStringLiteral("NO") : QStringLiteral("YES"));
    // The default expression's text as SQLite stored it, or null when there is none.
    w.SetValue(12, ColumnTextOrNull(stmt.S, 4));
    w.EndRow();
  }
}

void TSqliteConnection::ReadPrimaryKeys(TMemData& out, const QString& table) {
  TSqliteStatement stmt;
  // Rows come in key order (pk is the 1-based position in the key), and a table without a primary
  // key gives none. The table's CREATE text rides on each row for the constraint name.
  PrepareText(FDb,
              "SELECT name, pk, (SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1) "
              "FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk",
              stmt);
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_STATIC);
  TMemDataWriter w(out);
  while (Step(FDb, stmt.S)) {
    const QString constraint = PrimaryKeyConstraintName(ColumnText(stmt.S, 2));
    w.BeginRow();
    w.SetNull(1);
    w.SetNull(2);
    w.SetValue(3, table);
    w.SetValue(4, ColumnText(stmt.S, 0));
    w.SetInt64(5, sqlite3_column_int64(stmt.S, 1));
    w.SetValue(6, constraint.isEmpty() ? QVariant() : QVariant(constraint));
    w.EndRow();
  }
}

void TSqliteConnection::ReadForeignKeys(TMemData& out, const QStringList& childTables, const QString& pkTable) {
  TSqliteStatement stmt;
  PrepareText(FDb,
              "SELECT id, seq, \"table\", \"from\", \"to\", (SELECT sql FROM sqlite_master WHERE type = 'table' "
              "AND name = ?1) FROM pragma_foreign_key_list(?1) ORDER BY id, seq",
              stmt);
  TMemDataWriter w(out);
  for (const QString& child : childTables) {
    const QByteArray name = child.toUtf8();
    sqlite3_reset(stmt.S);
    // The statement is reset and rebound for each child. SQLITE_TRANSIENT makes SQLite copy the
    // name, because the QByteArray is destroyed at the end of each iteration.
    sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    struct TRow {
      int Id, Seq;
      QString Parent, From, To;
    };
    std::vector<TRow> rows;
    QString createSql;
    while (Step(FDb, stmt.S)) {
      rows.push_back({sqlite3_column_int(stmt.S, 0), sqlite3_column_int(stmt.S, 1), ColumnText(stmt.S, 2), ColumnText(stmt.S, 3),
                      ColumnText(stmt.S, 4)});
      // Every row carries the same CREATE text, so keeping the last one is enough.
      createSql = ColumnText(stmt.S, 5);
    }
    // A child without foreign keys adds nothing.
    if (rows.empty()) continue;
    const std::map<QStringList, QString> fkNames = ForeignKeyConstraintNames(createSql);
    // pragma_foreign_key_list numbers the constraints in reverse order of declaration.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRow& a, const TRow& b) { return a.Id != b.Id ? a.Id > b.Id : a.Seq < b.Seq; });
    for (size_t first = 0; first < rows.size();) {
      size_t last = first;
      while (last < rows.size() && rows[last].Id == rows[first].Id) ++last;
      const QString parent = rows[first].Parent;
      // The parent name is compared without regard to case, as SQLite compares table names.
      if (pkTable.isEmpty() || parent.compare(pkTable, Qt::CaseInsensitive) == 0) {
        // A reference without columns means the parent's primary key.
        std::unique_ptr<TMemData> parentKey;
        QStringList fromColumns;
        for (size_t i = first; i < last; ++i) fromColumns << rows[i].From.toLower();
        // The lookup key is the lower-cased child columns in order, the same key that
        // ForeignKeyConstraintNames builds.
        const auto named = fkNames.find(fromColumns);
        QString pkName;
        {
          TSqliteStatement pk;
          // The parent's own primary-key constraint name is read once per constraint.
          PrepareText(FDb, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", pk);
          const QByteArray p = parent.toUtf8();
          sqlite3_bind_text(pk.S, 1, p.constData(), int(p.size()), SQLITE_STATIC);
          if (Step(FDb, pk.S)) pkName = PrimaryKeyConstraintName(ColumnText(pk.S, 0));
        }
        for (size_t i = first; i < last; ++i) {
          QString to = rows[i].To;
          if (to.isEmpty()) {
            // The parent's key is read at most once per constraint, and only when a column lacks a
            // target.
            if (!parentKey) {
              parentKey = CreateSchemaTable(skPrimaryKeys);
              ReadPrimaryKeys(*parentKey, parent);
            }
            const int seq = rows[i].Seq;
            // The seq-th key column is the target, so seq 1 takes the second primary-key column;
            // if the parent has fewer key columns, the target stays empty.
            if (seq < parentKey->RecordCount())
              to = parentKey->TextAt(seq, parentKey->FieldByName(QStringLiteral("COLUMN_NAME")).Index()).toString();
          }
          w.BeginRow();
          w.SetValue(1, parent);
          w.SetValue(2, to);
          w.SetValue(3, child);
          w.SetValue(4, rows[i].From);
          // seq is 0-based; the reported position is 1-based.
          w.SetInt64(5, rows[i].Seq + 1);
          w.SetValue(6, named != fkNames.end() ? QVariant(named->second) : QVariant());
          w.SetValue(7, pkName.isEmpty() ? QVariant() : QVariant(pkName));
          w.EndRow();
        }
      }
      first = last;
    }
  }
}
