#pragma once
// A SQLite VFS over the system's default one that reads ahead in main database files: a run of
// reads each starting where the previous one ended (a table scan in page order) is served from
// one larger read, so that a scan costs one system call per block instead of one per page. What
// is held is dropped at every lock change, every shared-memory lock (each transaction in WAL
// mode), every write, truncation, sync and file control, so a read never sees older bytes than
// the file holds for the transaction it belongs to. Other files pass straight through.

// The name to open connections with (sqlite3_open_v2's zVfs); registered on the first call.
// nullptr when it cannot be registered: the default VFS is then used.
const char* ReadAheadVfsName();
