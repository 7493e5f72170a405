#include "Source/Data/ConnectionSlot_RV.h"

#include "Library/quenbyJobProgress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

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

namespace {

void RefuseWhileStreaming(bool streaming) {
  if (streaming)
    throw EDatabaseError(QStringLiteral("The connection is reading the rows of a query; it can be used once they are read"));
}

}  // namespace

// Reads the blocks of an inner stream on a thread of its own, at most two ahead of the reader.
// The thread is the only user of the connection from start to join; the connection goes back to
// the slot when the stream is destroyed.
class TReadAheadStream : public TRowStream {
public:
  TReadAheadStream(TConnectionSlot& slot, std::unique_ptr<TRowStream> inner, int blockRows)
      : FSlot(slot), FInner(std::move(inner)), FBlockRows(blockRows) {
    FConnection = std::move(slot.FConnection);
    slot.FStreaming = true;
    try {
      FThread = std::thread([this] { Run(); });
    } catch (...) {
      GiveBack();
      throw;
    }
  }
  ~TReadAheadStream() override {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
    GiveBack();
  }

  // maxRows sets the size of the blocks read from now on; blocks read ahead before keep the size
  // they were read with.
  std::unique_ptr<TMemData> Next(int maxRows) override {
    std::unique_lock<std::mutex> lock(FMutex);
    FBlockRows = std::max(maxRows, 1);
    FChanged.wait(lock, [this] { return !FReady.empty() || FError || FEnded; });
    if (!FReady.empty()) {
      std::unique_ptr<TMemData> block = std::move(FReady.front());
      FReady.pop_front();
      FChanged.notify_all();
      return block;
    }
    if (FError) std::rethrow_exception(FError);
    return std::move(FLast);
  }

private:
  static constexpr size_t Ahead = 2;

  // Reports of the inner stream stay on this thread: the reader of the stream reports for the
  // job. Destroying the stream stops a long block at its next report.
  class TStopWhenDropped : public TqbJobProgress {
  public:
    explicit TStopWhenDropped(const std::atomic<bool>& dropped) : FDropped(dropped) {}
    bool Step(const QString&, qint64, qint64) override { return !FDropped; }

  private:
    const std::atomic<bool>& FDropped;
  };

  void Run() {
    TStopWhenDropped progress(FStop);
    const TThreadProgressScope reporting(&progress);
    for (;;) {
      int blockRows;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return FStop || FReady.size() < Ahead; });
        if (FStop) return;
        blockRows = FBlockRows;
      }
      std::unique_ptr<TMemData> block;
      std::exception_ptr error;
      try {
        block = FInner->Next(blockRows);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(FMutex);
      if (error) {
        FError = error;
      } else if (block->RecordCount() == 0) {
        FLast = std::move(block);
        FEnded = true;
      } else {
        FReady.push_back(std::move(block));
      }
      FChanged.notify_all();
      if (FError || FEnded) return;
    }
  }

  // The inner stream ends on this thread, then the connection is the slot's again.
  void GiveBack() {
    FInner.reset();
    FSlot.FConnection = std::move(FConnection);
    FSlot.FStreaming = false;
  }

  TConnectionSlot& FSlot;
  std::unique_ptr<TDbConnection> FConnection;
  std::unique_ptr<TRowStream> FInner;
  int FBlockRows;  // guarded by FMutex
  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<std::unique_ptr<TMemData>> FReady;
  std::unique_ptr<TMemData> FLast;  // the empty block that ended the rows
  std::exception_ptr FError;
  bool FEnded = false;
  // Set under the mutex (the thread waits on it); read without it by the thread's progress.
  std::atomic<bool> FStop{false};
};

TConnectionSlot::~TConnectionSlot() {
  Q_ASSERT(!FStreaming);
  DiscardRead();
}

TDbConnection* TConnectionSlot::Get() {
  RefuseWhileStreaming(FStreaming);
  DiscardRead();
  return FConnection.get();
}

void TConnectionSlot::Reset(std::unique_ptr<TDbConnection> connection) {
  RefuseWhileStreaming(FStreaming);
  DiscardRead();
  FConnection = std::move(connection);
  FDescribed = FConnection.get();
}

bool TConnectionSlot::Connected() const {
  // A read or a stream starts only on a connected connection, and nothing disconnects it while
  // it runs.
  if (FRead || FStreaming) return true;
  return FConnection && FConnection->Connected();
}

std::unique_ptr<TRowStream> TConnectionSlot::StartStream(const QString& sql, int blockRows) {
  RefuseWhileStreaming(FStreaming);
  DiscardRead();
  if (!FConnection || !FConnection->Connected()) return nullptr;
  std::unique_ptr<TRowStream> inner = FConnection->OpenStream(sql);
  if (!inner) return nullptr;
  return std::make_unique<TReadAheadStream>(*this, std::move(inner), blockRows);
}

bool TConnectionSlot::StartRead(const QString& sql) {
  RefuseWhileStreaming(FStreaming);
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
