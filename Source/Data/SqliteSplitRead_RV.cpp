#include "Source/Data/SqliteSplitRead_RV.h"

#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteReadAhead_RV.h"
#include "Source/Data/SqliteReader_RV.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

std::atomic<int> Splits{0};
std::atomic<bool> DecideFirst{false};

// Prepares the statement; false (and no error raised) when it cannot be.
bool Prepared(sqlite3* db, const QByteArray& sql, TSqliteStatement& stmt) {
  return sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt.S, nullptr) == SQLITE_OK && stmt.S;
}

// The instructions of a forward scan of one b-tree that computes its result columns and filters
// row by row. Anything else (sorting, grouping, seeks, subqueries, coroutines, a second cursor,
// virtual tables, a backward scan) keeps the statement whole.
const std::set<std::string>& ScanOpcodes() {
  static const std::set<std::string> ops = {
      "Init",      "Goto",       "Transaction", "TableLock",  "OpenRead", "ColumnsUsed", "Rewind",    "Next",     "Column",
      "Rowid",     "ResultRow",  "Halt",        "Noop",       "Explain",  "Integer",     "Int64",     "Real",     "String8",
      "String",    "Null",       "SoftNull",    "Blob",       "Copy",     "SCopy",       "IntCopy",   "Affinity", "RealAffinity",
      "Cast",      "Eq",         "Ne",          "Lt",         "Le",       "Gt",          "Ge",        "IsNull",   "NotNull",
      "If",        "IfNot",      "IsTrue",      "And",        "Or",       "Not",         "BitNot",    "BitAnd",   "BitOr",
      "ShiftLeft", "ShiftRight", "Add",         "Subtract",   "Multiply", "Divide",      "Remainder", "Concat",   "Function",
      "PureFunc",  "CollSeq",    "ReleaseReg",  "ZeroOrNull", "IsType",   "TypeCheck",   "ClrSubtype"};
  return ops;
}

// What the wrapping "LIMIT -1 OFFSET ?1" adds.
const std::set<std::string>& OffsetOpcodes() {
  static const std::set<std::string> ops = {"Variable", "MustBeInt", "OffsetLimit", "IfPos", "DecrJumpZero"};
  return ops;
}

// Functions whose value depends on the connection or on the moment of the call: the second
// connection would compute other values for its rows.
bool ConnectionFunction(const char* p4) {
  if (!p4) return true;
  const char* open = std::strchr(p4, '(');
  const std::string name(p4, open ? size_t(open - p4) : std::strlen(p4));
  static const std::set<std::string> names = {"random",        "randomblob",        "changes",
                                              "total_changes", "last_insert_rowid", "sqlite_offset"};
  return names.count(name) > 0;
}

QByteArray Trimmed(const char* sql) {
  QByteArray t(sql ? sql : "");
  for (;;) {
    t = t.trimmed();
    if (!t.endsWith(';')) return t;
    t.chop(1);
  }
}

QByteArray QuotedIdentifier(const QByteArray& name) {
  QByteArray q = name;
  q.replace('"', "\"\"");
  return '"' + q + '"';
}

// Whether the statement's program is a plain scan (IsPlainScanProgram).
bool IsPlainScan(sqlite3* db, const QByteArray& sql, bool wrapped, int& root) {
  TSqliteStatement explain;
  if (!Prepared(db, "EXPLAIN " + sql, explain)) return false;
  const std::optional<std::vector<TProgramStep>> program = ReadProgram(explain.S);
  return program && IsPlainScanProgram(*program, wrapped, root);
}

}  // namespace

std::optional<TSplitPlan> PlanSplitRead(sqlite3* db, sqlite3_stmt* s) {
  // Another connection sees neither a transaction's own changes nor the temporary schema, and
  // parameters would clash with the wrapper's.
  if (!sqlite3_get_autocommit(db) || sqlite3_bind_parameter_count(s) > 0) return std::nullopt;
  const char* file = sqlite3_db_filename(db, "main");
  if (!file || !*file) return std::nullopt;  // in memory or temporary
  {
    TSqliteStatement mode;
    if (!Prepared(db, "PRAGMA main.journal_mode", mode) || sqlite3_step(mode.S) != SQLITE_ROW) return std::nullopt;
    const char* m = reinterpret_cast<const char*>(sqlite3_column_text(mode.S, 0));
    if (!m || qstricmp(m, "wal") == 0) return std::nullopt;
  }
  const QByteArray sql = Trimmed(sqlite3_sql(s));
  const QByteArray rest = "SELECT * FROM (\n" + sql + "\n) LIMIT -1 OFFSET ?1";
  int root = 0, restRoot = -1;
  if (sql.isEmpty() || !IsPlainScan(db, sql, false, root) || !IsPlainScan(db, rest, true, restRoot) || root != restRoot)
    return std::nullopt;
  TSqliteStatement owner;
  if (!Prepared(db, "SELECT tbl_name FROM main.sqlite_schema WHERE rootpage = ?1", owner)) return std::nullopt;
  sqlite3_bind_int(owner.S, 1, root);
  if (sqlite3_step(owner.S) != SQLITE_ROW) return std::nullopt;
  const QByteArray table(reinterpret_cast<const char*>(sqlite3_column_text(owner.S, 0)));
  if (table.isEmpty()) return std::nullopt;
  TSplitPlan plan;
  plan.File = QByteArray(file);
  plan.RestSql = rest;
  plan.CountSql = "SELECT count(*) FROM main." + QuotedIdentifier(table);
  return plan;
}

std::optional<std::vector<TProgramStep>> ReadProgram(sqlite3_stmt* explain) {
  static const char* const columns[] = {"addr", "opcode", "p1", "p2", "p3", "p4"};
  if (sqlite3_column_count(explain) < 6) return std::nullopt;
  for (int i = 0; i < 6; ++i) {
    const char* name = sqlite3_column_name(explain, i);
    if (!name || qstricmp(name, columns[i]) != 0) return std::nullopt;
  }
  std::vector<TProgramStep> program;
  int rc;
  while ((rc = sqlite3_step(explain)) == SQLITE_ROW) {
    TProgramStep step;
    step.Opcode = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(explain, 1)));
    step.P2 = sqlite3_column_int(explain, 3);
    step.P3 = sqlite3_column_int(explain, 4);
    if (const auto* p4 = reinterpret_cast<const char*>(sqlite3_column_text(explain, 5))) step.P4 = QByteArray(p4);
    program.push_back(std::move(step));
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  return program;
}

bool IsPlainScanProgram(const std::vector<TProgramStep>& program, bool wrapped, int& root) {
  int opens = 0;
  for (const TProgramStep& step : program) {
    const std::string opcode = step.Opcode.toStdString();
    if (opcode == "OpenRead") {
      if (++opens > 1 || step.P3 != 0) return false;  // p3: the database, 0 for main
      root = step.P2;
      continue;
    }
    if (!ScanOpcodes().count(opcode) && !(wrapped && OffsetOpcodes().count(opcode))) return false;
    if ((opcode == "Function" || opcode == "PureFunc") && ConnectionFunction(step.P4.isNull() ? nullptr : step.P4.constData()))
      return false;
  }
  return opens == 1;
}

// ---- TSecondRead ----

TSecondRead::TSecondRead(TSplitPlan plan, std::unique_ptr<TMemData> table, int step, TReadRows read)
    : FPlan(std::move(plan)), FTable(std::move(table)), FStep(step), FRead(std::move(read)) {
  FThread = std::thread([this] { Run(); });
}

TSecondRead::~TSecondRead() { Stop(); }

int TSecondRead::SplitCount() { return Splits.load(); }

void TSecondRead::Stop() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FFirstDone = true;
    FStop = true;
    if (FDb) sqlite3_interrupt(FDb);
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

int TSecondRead::Between(int rows, qint64 scanned) {
  std::unique_lock<std::mutex> lock(FMutex);
  FFirstRows = rows;
  FFirstScanned = scanned;
  for (;;) {
    if (FState == TState::WantsHold) {
      // The statement of this read sits on a row: no connection can commit until it steps on,
      // so the second read's transaction sees what this one does.
      FState = TState::Held;
      FChanged.notify_all();
      FChanged.wait(lock, [this] { return FState != TState::Held; });
      continue;
    }
    if (!DecideFirst || FState == TState::Reading || FState == TState::GaveUp) return FSplit;
    FChanged.wait(lock);
  }
}

void TSecondRead::SetDecideFirst(bool wait) { DecideFirst = wait; }

void TSecondRead::Finish(TMemDataWriter& writer) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FFirstDone = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
  if (FSplit == INT_MAX) return;  // the second read gave up before the reads met
  if (FError) std::rethrow_exception(FError);
  writer.AppendTable(*FTable);
}

void TSecondRead::Run() {
  sqlite3* db = nullptr;
  try {
    // Read only: this connection never writes, and fails rather than waits for a lock.
    const bool opened =
        sqlite3_open_v2(FPlan.File.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, ReadAheadVfsName()) == SQLITE_OK;
    TSqliteStatement count, rest;
    bool begun = false;
    if (opened) {
      sqlite3_extended_result_codes(db, 1);
      std::unique_lock<std::mutex> lock(FMutex);
      FDb = db;
      FState = TState::WantsHold;
      FChanged.notify_all();
      FChanged.wait(lock, [this] { return FState == TState::Held || FFirstDone; });
      if (FState == TState::Held) {
        begun = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM main.sqlite_schema;", nullptr, nullptr, nullptr) == SQLITE_OK;
        FState = begun ? TState::Counting : TState::GaveUp;
        FChanged.notify_all();
      }
    }
    qint64 total = 0;
    if (begun && Prepared(db, FPlan.CountSql, count) && Prepared(db, FPlan.RestSql, rest) && sqlite3_step(count.S) == SQLITE_ROW)
      total = std::min<qint64>(sqlite3_column_int64(count.S, 0), INT_MAX / 2);
    bool reading = false;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      // The rows of the result: as many of the table's as the first read has kept of those it
      // went through. The reads meet past the middle, at a chunk border: skipping the first rows
      // costs the second read something, and a border lets the chunks be shared.
      const qint64 p = FFirstRows;
      const qint64 rows = FFirstScanned > p ? qint64(double(total) * double(p) / double(FFirstScanned)) : qint64(total);
      qint64 n = (rows + p) / 2 + rows / 32;
      n = (n + TMemColumn::ChunkMask) & ~qint64(TMemColumn::ChunkMask);
      if (rows > 0 && !FFirstDone && !FStop && p + FStep <= n && n < rows && n < INT_MAX / 2) {
        FSplit = int(n);
        FState = TState::Reading;
        reading = true;
        ++Splits;
      } else {
        FState = TState::GaveUp;
      }
      FChanged.notify_all();
    }
    if (reading) {
      sqlite3_bind_int64(rest.S, 1, FSplit);
      TMemDataWriter writer(*FTable);
      FRead(db, rest.S, writer, FStop);
    }
  } catch (...) {
    FError = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FDb = nullptr;
    if (FState != TState::Reading) FState = TState::GaveUp;
    FChanged.notify_all();
  }
  sqlite3_close_v2(db);  // the read transaction ends with it (a failed open leaves a handle too)
}
