#pragma once
// Reading one long table scan on two connections at once. A second connection to the same file
// starts its read transaction while the first read holds the database still (the first statement
// sits on a row, so no other connection can commit), counts the scanned table, picks the row the
// reads meet at, and reads the rows from there on (the query wrapped in "LIMIT -1 OFFSET ?1") into
// a table of its own. The first read stops at that row; the second table's columns are then
// appended to the first's by sharing their chunks.
//
// Only a statement that scans one table or index of the main database forward, with nothing that
// sorts, groups, seeks, runs subqueries or reads other tables, is split: its rows come in the order
// of the b-tree, so the rows after the first n of the wrapped statement are exactly the rows after
// the first n of the statement itself. Databases in WAL mode are not split (a reader there does not
// hold writers back), nor is a connection inside a transaction of its own (its uncommitted changes
// are not seen by another connection).

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;
class TMemData;
class TMemDataWriter;

// What a second connection needs to read the rest of a statement's rows.
struct TSplitPlan {
  QByteArray File;  // the main database file
  QByteArray RestSql;  // the statement wrapped as "SELECT * FROM (...) LIMIT -1 OFFSET ?1"
  QByteArray CountSql;  // counts the rows of the scanned table
};

// The plan for splitting the statement, or nothing when it may not be split. Runs on the thread
// that uses db, while s sits on a row.
std::optional<TSplitPlan> PlanSplitRead(sqlite3* db, sqlite3_stmt* s);

// What a statement may be split by is told by its program as EXPLAIN lists it. The names of the
// instructions are SQLite's and may change between its versions: whatever is not known to belong
// to a plain forward scan keeps the statement whole, so a program SQLite writes otherwise one day
// is read in one piece, never in two wrong ones.
struct TProgramStep {
  QByteArray Opcode;
  int P2 = 0, P3 = 0;
  QByteArray P4;
};
// The program of a running EXPLAIN statement; nothing when its columns are not the ones known
// (addr, opcode, p1, p2, p3, p4, ...) or it fails.
std::optional<std::vector<TProgramStep>> ReadProgram(sqlite3_stmt* explain);
// Whether the program is one forward scan of one b-tree of the main database (its root page into
// root) that computes and filters row by row; wrapped allows what "LIMIT -1 OFFSET ?1" around it
// adds. Anything else (sorting, grouping, seeks, subqueries, coroutines, a second cursor, virtual
// tables, a backward scan, functions whose value depends on the connection, an instruction not
// known) answers false.
bool IsPlainScanProgram(const std::vector<TProgramStep>& program, bool wrapped, int& root);

// The second read, on a thread of its own. The first read calls Between after every block of rows
// (at most Step rows apart) and stops at the row it returns; it calls Finish at its end.
class TSecondRead {
public:
  // Reads the statement's rows (stepping from its first) into the writer's table; stops early,
  // between blocks of rows, once stop is set.
  using TReadRows = std::function<void(sqlite3* db, sqlite3_stmt* s, TMemDataWriter& writer, const std::atomic<bool>& stop)>;

  TSecondRead(TSplitPlan plan, std::unique_ptr<TMemData> table, int step, TReadRows read);
  ~TSecondRead();  // stops the second read and waits for it
  TSecondRead(const TSecondRead&) = delete;
  TSecondRead& operator=(const TSecondRead&) = delete;

  // The first read has read rows rows, going through scanned rows of the table (0: not known),
  // and sits on its last one. Holds it while the second read starts its transaction. Returns the
  // row the first read stops at: INT_MAX while there is none.
  int Between(int rows, qint64 scanned);
  // After the first read's last row: waits for the second read and appends its rows to the
  // writer's table when the two reads met. Raises what the second read raised.
  void Finish(TMemDataWriter& writer);

  // Reads split so far in this process (for tests and benchmarks).
  static int SplitCount();
  // For tests: the first read waits at its next block until the second has decided whether the
  // two reads meet, so that a split does not depend on which thread runs faster.
  static void SetDecideFirst(bool wait);

private:
  enum class TState { Opening, WantsHold, Held, Counting, Reading, GaveUp };
  void Run();
  void Stop();

  const TSplitPlan FPlan;
  const std::unique_ptr<TMemData> FTable;
  const int FStep;
  const TReadRows FRead;
  std::mutex FMutex;
  std::condition_variable FChanged;
  TState FState = TState::Opening;
  int FFirstRows = 0;
  qint64 FFirstScanned = 0;
  bool FFirstDone = false;
  int FSplit = INT_MAX;
  sqlite3* FDb = nullptr;  // the second connection, while open (guarded by FMutex for interrupts)
  std::atomic<bool> FStop{false};
  std::exception_ptr FError;
  std::thread FThread;
};
