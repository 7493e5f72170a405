#include "Source/Data/ConnectionSlot_RV.h"

#include <chrono>
#include <system_error>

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
  // The connection goes to the thread; it comes back with the outcome, or here when no thread
  // could be started (the query then runs when it is taken, as any other).
  auto going = std::make_shared<std::unique_ptr<TDbConnection>>(std::move(FConnection));
  try {
    read->Done = std::async(std::launch::async, [going, sql]() {
      TOutcome out;
      out.Connection = std::move(*going);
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
  TOutcome out = Join();
  if (out.Error) std::rethrow_exception(out.Error);
  return std::move(out.Rows);
}

void TConnectionSlot::DiscardRead() {
  if (FRead) Join();
}
