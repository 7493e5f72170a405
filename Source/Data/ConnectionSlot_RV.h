#pragma once
// A connection together with the one query that may run on it on a thread of its own (the
// target's query read while the source loads). While that query runs, the connection belongs to
// its thread: the slot holds none, and every way to reach it (Get, Reset) first waits for the
// query and drops its rows. A connection is therefore never used by two threads at once, whatever
// its driver allows; the rows are taken by TakeRead with the same SQL text.
//
// The read reports its rows to the job's progress from its thread (ReportJobProgress); a stop on
// request ends it with EqbJobStopped, which TakeRead raises like any other error of the read.
// While TakeRead waits, it reports the rows read so far from the caller's thread, so that a
// progress there keeps the window alive and may stop the read; dropping a read stops it at its
// next report instead of waiting for all its rows.
//
// A query's rows can also be streamed a block at a time, read ahead on a thread of their own
// (StartStream). The connection then belongs to the stream until the stream is destroyed: Get and
// Reset raise meanwhile (they cannot wait, as whoever holds the stream would wait on itself), and
// only Describe reaches the connection, for what connecting fixed (its quoting, case and DBMS).

#include "Source/Data/DbConnection_RV.h"

#include <QString>
#include <exception>
#include <future>
#include <memory>

class TReadAheadStream;

class TConnectionSlot {
public:
  TConnectionSlot() = default;
  ~TConnectionSlot();  // waits for a running read
  TConnectionSlot(const TConnectionSlot&) = delete;
  TConnectionSlot& operator=(const TConnectionSlot&) = delete;

  // The connection (nullptr when there is none), after a background read was waited for and dropped.
  // Raises EDatabaseError while a stream holds it.
  TDbConnection* Get();
  // The connection for its const members, which read only what connecting fixed (nullptr when
  // there is none); also while a background read or a stream holds it. Never waits.
  const TDbConnection* Describe() const { return FDescribed; }
  // Replaces the connection (nullptr: none), after a background read was waited for and dropped.
  void Reset(std::unique_ptr<TDbConnection> connection = nullptr);
  // A connection is there and connected (a background read holds a connected one); never waits.
  bool Connected() const;

  // Runs the query on the connection on a thread of its own; the connection goes with it until
  // the read is taken or dropped. False (nothing started) without a connected connection. A read
  // started before is dropped first.
  bool StartRead(const QString& sql);
  // Whether a background read was started and not yet taken or dropped.
  bool HasRead() const { return FRead != nullptr; }
  // A background read is still running (not yet finished); never waits.
  bool ReadRunning() const;
  // The rows of the background read of sql, waiting for it; its error is raised instead when it
  // failed (EqbJobStopped when it was stopped, also by the progress asked while waiting).
  // nullptr when no read of sql was started (another read is dropped). The connection is back in
  // the slot in every case.
  std::unique_ptr<TMemData> TakeRead(const QString& sql);
  // Waits for a background read and drops its rows or error (nothing when none was started).
  void DiscardRead();

  // The rows of the query as a stream whose blocks of blockRows rows are read ahead, at most two
  // waiting (each Next sets the size of the blocks read after it), on a thread that holds the connection until the stream is destroyed (the connection
  // then comes back here). nullptr when the connection cannot stream the query (OpenStream gives
  // none) or there is no connected connection. Raises EOpenQueryError as OpenStream does. The
  // slot must outlive the stream.
  std::unique_ptr<TRowStream> StartStream(const QString& sql, int blockRows);
  // A stream holds the connection.
  bool Streaming() const { return FStreaming; }

private:
  // What the background thread hands back: always the connection, then the rows or the error.
  struct TOutcome {
    std::unique_ptr<TDbConnection> Connection;
    std::unique_ptr<TMemData> Rows;
    std::exception_ptr Error;
  };
  class TReadProgress;
  struct TRead {
    QString Sql;
    std::shared_ptr<TReadProgress> Progress;  // the read's reports, shared with its thread
    std::future<TOutcome> Done;
  };
  // Waits for the background read and takes the connection back.
  TOutcome Join();

  friend class TReadAheadStream;
  std::unique_ptr<TDbConnection> FConnection;
  const TDbConnection* FDescribed = nullptr;  // the connection wherever it is
  std::unique_ptr<TRead> FRead;
  bool FStreaming = false;
};
