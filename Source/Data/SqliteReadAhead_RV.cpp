/*
 * Registers a second VFS over the default one, whose files hold the default VFS's file right
 * behind their own header in one allocation of szOsFile bytes. Open fills the header, opens the
 * wrapped file in place and picks a method table by the wrapped file's version. Every method then
 * forwards to the wrapped file, except that Read may serve bytes from a per-file buffer filled by
 * one larger read. Methods that change the file, its locks or its shared memory reset BufferSize
 * first. Registration happens once, on the first call of ReadAheadVfsName.
 */
#include "Source/Data/SqliteReadAhead_RV.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A read longer than a quarter of this (128 KiB) is passed through, so a block always covers
// several of the reads it serves.
constexpr int ReadAheadBytes = 512 * 1024;

// Our file, followed in the same allocation by the default VFS's file it wraps.
struct TFile {
  // Must stay first: SQLite hands over a pointer to it, and Of casts that pointer back to the
  // whole TFile.
  sqlite3_file Base;
  // Points FileHead bytes into the same allocation; the default VFS fills that space in its xOpen.
  sqlite3_file* Real;
  bool Buffered;  // a main database file
  char* Buffer;  // ReadAheadBytes, made on the first read ahead
  sqlite3_int64 BufferStart;
  int BufferSize;  // valid bytes from BufferStart; 0 when nothing is held
  // Set by every read of a buffered file, hit or miss, and compared with the next read's offset to
  // detect a run.
  sqlite3_int64 NextOffset;  // where the previous read ended
};

// sizeof(TFile) rounded up to a multiple of 16 so that the wrapped file starts aligned: 44 becomes
// (44 + 15) & ~15 = 48, and 48 stays 48.
constexpr size_t FileHead = (sizeof(TFile) + 15) & ~size_t(15);

// The default VFS, which MakeVfs stores in pAppData.
sqlite3_vfs* RealVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
TFile* Of(sqlite3_file* f) { return reinterpret_cast<TFile*>(f); }
sqlite3_file* Real(sqlite3_file* f) { return Of(f)->Real; }
// The allocation is kept; only the count of valid bytes goes to zero, so the next read cannot hit.
void Drop(sqlite3_file* f) { Of(f)->BufferSize = 0; }

int Close(sqlite3_file* f) {
  TFile* p = Of(f);
  std::free(p->Buffer);
  p->Buffer = nullptr;
  p->BufferSize = 0;
  // Close is installed only when the wrapped file has methods, so the test is a guard only.
  return p->Real->pMethods ? p->Real->pMethods->xClose(p->Real) : SQLITE_OK;
}

int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
  TFile* p = Of(f);
  sqlite3_file* real = p->Real;
  if (!p->Buffered || amount <= 0) return real->pMethods->xRead(real, out, amount, offset);
  // A hit needs the whole request inside the held bytes: with BufferStart 4096 and BufferSize
  // 524288, a 4096-byte read at 8192 ends at 12288, well inside, and is copied from Buffer + 4096.
  if (p->BufferSize > 0 && offset >= p->BufferStart && offset + amount <= p->BufferStart + p->BufferSize) {
    std::memcpy(out, p->Buffer + (offset - p->BufferStart), size_t(amount));
    p->NextOffset = offset + amount;
    return SQLITE_OK;
  }
  // A read that jumps goes straight to the wrapped file and leaves the held bytes in place for a
  // later hit.
  const bool sequential = offset == p->NextOffset;
  p->NextOffset = offset + amount;
  if (!sequential || amount > ReadAheadBytes / 4) return real->pMethods->xRead(real, out, amount, offset);
  // A run of reads: the next block at once, no further than the file's end (a read past the end
  // keeps the wrapped file's short-read answer).
  sqlite3_int64 size = 0;
  if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || offset + amount > size)
    return real->pMethods->xRead(real, out, amount, offset);
  // When allocation fails the read goes through unbuffered, and the next sequential read tries to
  // allocate again.
  if (!p->Buffer && !(p->Buffer = static_cast<char*>(std::malloc(ReadAheadBytes))))
    return real->pMethods->xRead(real, out, amount, offset);
  // Fewer bytes near the end: with size 600000 and offset 200000, n is 400000. Because offset +
  // amount ≤ size, n is never less than amount.
  const int n = int(std::min<sqlite3_int64>(ReadAheadBytes, size - offset));
  // Cleared before the fill so that a failed fill leaves nothing held; the request is then retried
  // on its own.
  p->BufferSize = 0;
  if (real->pMethods->xRead(real, p->Buffer, n, offset) != SQLITE_OK) return real->pMethods->xRead(real, out, amount, offset);
  p->BufferStart = offset;
  p->BufferSize = n;
  std::memcpy(out, p->Buffer, size_t(amount));
  return SQLITE_OK;
}

// Write, Truncate, Sync, Lock, Unlock, FileControl, ShmLock and ShmUnmap drop the held bytes
// before forwarding. FileSize, CheckReservedLock, SectorSize, DeviceCharacteristics, ShmMap,
// ShmBarrier, Fetch and Unfetch keep them.
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  Drop(f);
  return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  Drop(f);
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  Drop(f);
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) {
  Drop(f);
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  Drop(f);
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) {
  Drop(f);
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int page, int pageSize, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, pageSize, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  Drop(f);
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  Drop(f);
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), offset, p); }

// One table per version of the wrapped file's methods, so that SQLite sees the same abilities.
sqlite3_io_methods MethodsOfVersion(int version) {
  // Zero-initialised, so the methods above the given version stay null.
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = Close;
  m.xRead = Read;
  m.xWrite = Write;
  m.xTruncate = Truncate;
  m.xSync = Sync;
  m.xFileSize = FileSize;
  m.xLock = Lock;
  m.xUnlock = Unlock;
  m.xCheckReservedLock = CheckReservedLock;
  m.xFileControl = FileControl;
  m.xSectorSize = SectorSize;
  m.xDeviceCharacteristics = DeviceCharacteristics;
  if (version >= 2) {
    m.xShmMap = ShmMap;
    m.xShmLock = ShmLock;
    m.xShmBarrier = ShmBarrier;
    m.xShmUnmap = ShmUnmap;
  }
  if (version >= 3) {
    m.xFetch = Fetch;
    m.xUnfetch = Unfetch;
  }
  return m;
}

// Indexed by the clamped version of the wrapped file; index 0 only fills the slot and is never
// chosen.
const sqlite3_io_methods Methods[4] = {MethodsOfVersion(1), MethodsOfVersion(1), MethodsOfVersion(2), MethodsOfVersion(3)};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  TFile* p = Of(f);
  // Zeroing leaves Buffer null, BufferSize 0 and Base.pMethods null until the wrapped open
  // succeeds.
  std::memset(p, 0, sizeof(TFile));
  p->Real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + FileHead);
  // Journals, WAL files and temporary files get Buffered false, so each of their reads passes
  // straight through.
  p->Buffered = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  const int rc = RealVfs(vfs)->xOpen(RealVfs(vfs), name, p->Real, flags, outFlags);
  // SQLite closes a file whose methods are set even when opening failed: ours are set exactly
  // when the wrapped file's are.
  if (p->Real->pMethods) p->Base.pMethods = &Methods[std::clamp(p->Real->pMethods->iVersion, 1, 3)];
  return rc;
}

int Delete(sqlite3_vfs* v, const char* name, int syncDir) { return RealVfs(v)->xDelete(RealVfs(v), name, syncDir); }
int Access(sqlite3_vfs* v, const char* name, int flags, int* out) { return RealVfs(v)->xAccess(RealVfs(v), name, flags, out); }
int FullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return RealVfs(v)->xFullPathname(RealVfs(v), name, n, out);
}
void* DlOpen(sqlite3_vfs* v, const char* name) { return RealVfs(v)->xDlOpen(RealVfs(v), name); }
void DlError(sqlite3_vfs* v, int n, char* out) { RealVfs(v)->xDlError(RealVfs(v), n, out); }
void (*DlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) { return RealVfs(v)->xDlSym(RealVfs(v), handle, symbol); }
void DlClose(sqlite3_vfs* v, void* handle) { RealVfs(v)->xDlClose(RealVfs(v), handle); }
int Randomness(sqlite3_vfs* v, int n, char* out) { return RealVfs(v)->xRandomness(RealVfs(v), n, out); }
int Sleep(sqlite3_vfs* v, int micro) { return RealVfs(v)->xSleep(RealVfs(v), micro); }
int CurrentTime(sqlite3_vfs* v, double* out) { return RealVfs(v)->xCurrentTime(RealVfs(v), out); }
int GetLastError(sqlite3_vfs* v, int n, char* out) { return RealVfs(v)->xGetLastError(RealVfs(v), n, out); }
int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) { return RealVfs(v)->xCurrentTimeInt64(RealVfs(v), out); }

sqlite3_vfs* MakeVfs() {
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  // Version 2 is needed because this VFS forwards xCurrentTimeInt64.
  if (!real || real->iVersion < 2) return nullptr;
  // Static because the registered structure must outlive every connection that uses it.
  static sqlite3_vfs vfs{};
  vfs.iVersion = 2;
  // SQLite allocates this many bytes for each file: the padded header plus the wrapped file.
  vfs.szOsFile = int(FileHead) + real->szOsFile;
  vfs.mxPathname = real->mxPathname;
  vfs.zName = "rowvane-readahead";
  vfs.pAppData = real;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  // Registered as non-default (0), so only connections that name this VFS use it.
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? &vfs : nullptr;
}

}  // namespace

const char* ReadAheadVfsName() {
  // A function-local static, so MakeVfs runs on the first call only; every later call gives the
  // same answer, nullptr included.
  static sqlite3_vfs* const vfs = MakeVfs();
  return vfs ? vfs->zName : nullptr;
}
