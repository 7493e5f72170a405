#include "Source/Data/ConnectionSlot_RV.h"

#include "Library/quenbyJobProgress.h"

#include <atomic>
#include <chrono>
#include <system_error>

// The read's thread reports through this: the rows read so far are kept for TakeRead, a dropped
// read is told to stop, everything else goes on to the process's progress.
class TConnectionSlot::TReadProgress : public TqbJobProgress {
public:
  bool Step(const QString& what, qint64 done, qint64 total) override {
    if (what == QLatin1String("rows read")) Rows = done;
    if (Stop) return false;
    return StepProcessJobProgress(what, done, total);
  }
  std::atomic<qint64> Rows{0};
  std::atomic<bool> Stop{false};
};

namespace {

// The read's progress for the life of the thread's work.
class TThreadProgressScope {
public:
  explicit TThreadProgressScope(TqbJobProgress* progress) : FBefore(SetThreadJobProgress(progress)) {}
  ~TThreadProgressScope() { SetThreadJobProgress(FBefore); }
  TThreadProgressScope(const TThreadProgressScope&) = delete;
  TThreadProgressScope& operator=(const TThreadProgressScope&) = delete;

private:
  TqbJobProgress* FBefore;
};

}  // namespace

TConnectionSlot::~TConnectionSlot() { DiscardRead(); }

TDbConnection* TConnectionSlot::Get() {
  DiscardRead();
  return FConnection.get();
}

void TConnectionSlot::Reset(std::unique_ptr<TDbConnection> connection) {
  DiscardRead();
  FConnection = std::move(connection);
}

bool TConnectionSlot::Connected() const {
  // A read starts only on a connected connection, and nothing disconnects it while it runs.
  if (FRead) return true;
  return FConnection && FConnection->Connected();
}

bool TConnectionSlot::StartRead(const QString& sql) {
  DiscardRead();
  if (!FConnection || !FConnection->Connected()) return false;
  auto read = std::make_unique<TRead>();
  read->Sql = sql;
  read->Progress = std::make_shared<TReadProgress>();
  // The connection goes to the thread; it comes back with the outcome, or here when no thread
  // could be started (the query then runs when it is taken, as any other).
  auto going = std::make_shared<std::unique_ptr<TDbConnection>>(std::move(FConnection));
  try {
    read->Done = std::async(std::launch::async, [going, sql, progress = read->Progress]() {
      TOutcome out;
      out.Connection = std::move(*going);
      const TThreadProgressScope reporting(progress.get());
      try {
        out.Rows = out.Connection->OpenQuery(sql);
      } catch (...) {
        out.Error = std::current_exception();
      }
      return out;
    });
  } catch (const std::system_error&) {
    FConnection = std::move(*going);
    return false;
  }
  FRead = std::move(read);
  return true;
}

bool TConnectionSlot::ReadRunning() const {
  return FRead && FRead->Done.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

TConnectionSlot::TOutcome TConnectionSlot::Join() {
  std::unique_ptr<TRead> read = std::move(FRead);
  TOutcome out = read->Done.get();
  FConnection = std::move(out.Connection);
  return out;
}

std::unique_ptr<TMemData> TConnectionSlot::TakeRead(const QString& sql) {
  if (!FRead) return nullptr;
  if (FRead->Sql != sql) {
    DiscardRead();
    return nullptr;
  }
  // Waiting, the caller's progress hears how far the read has come, now and then, and may stop it.
  if (JobProgressInstalled()) {
    using namespace std::chrono_literals;
    while (FRead->Done.wait_for(50ms) != std::future_status::ready) {
      try {
        ReportJobProgress(QStringLiteral("rows read"), FRead->Progress->Rows);
      } catch (...) {
        DiscardRead();
        throw;
      }
    }
  }
  TOutcome out = Join();
  if (out.Error) std::rethrow_exception(out.Error);
  return std::move(out.Rows);
}

void TConnectionSlot::DiscardRead() {
  if (!FRead) return;
  FRead->Progress->Stop = true;
  Join();
}
