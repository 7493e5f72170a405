#include "Source/Data/ChunkHeap_RV.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ROWVANE_CHUNK_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROWVANE_CHUNK_HEAP_POISON 1
#endif
#endif
#ifdef ROWVANE_CHUNK_HEAP_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under AddressSanitizer the heap tells which of its bytes are free: everything of a region that
// no buffer holds, and the rest of a buffer's last granule (or page) beyond the bytes asked for,
// so that a read or write past a buffer's end inside a region is reported like one on the
// ordinary heap. Without it these do nothing.
inline void MarkFree(void* p, size_t bytes) {
#ifdef ROWVANE_CHUNK_HEAP_POISON
  ASAN_POISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

inline void MarkInUse(void* p, size_t bytes) {
#ifdef ROWVANE_CHUNK_HEAP_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

using quint64 = std::uint64_t;

constexpr size_t Granule = TChunkHeap::GranuleBytes;
constexpr size_t RegionGranules = TChunkHeap::RegionBytes / Granule;
// Blocks of more than half a region get a mapping of their own, unmapped when freed.
constexpr size_t MaxRegionGranules = RegionGranules / 2;
// Freed blocks keep their pages while they hold no more than this, or than the live blocks hold.
constexpr size_t KeepResidentBytes = size_t(64) << 20;

size_t GranulesOf(size_t bytes) { return (bytes + Granule - 1) / Granule; }

// Address space aligned to the large page size, marked for large pages where the system has them.
char* MapAligned(size_t bytes) {
  const size_t page = TChunkHeap::PageBytes;
  const size_t span = bytes + page;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + page - 1) & ~std::uintptr_t(page - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  char* p = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(p, bytes, MADV_HUGEPAGE);  // only advice: without large pages the memory works the same
#endif
  return p;
}

struct TFreeBlock {
  char* P;
  bool Resident;  // its pages were kept when it was freed
};

}  // namespace

struct TChunkHeap::TImpl {
  void* Allocate(size_t bytes) {
    const size_t granules = GranulesOf(bytes);
    if (granules > MaxRegionGranules) {
      char* p = MapAligned(RoundToPage(bytes));
      MarkFree(p + bytes, RoundToPage(bytes) - bytes);
      std::lock_guard<std::mutex> lock(FMutex);
      FLive += RoundToPage(bytes);
      return p;
    }
    std::lock_guard<std::mutex> lock(FMutex);
    FLive += granules * Granule;
    // The smallest waiting block that is large enough; the rest of it waits on.
    if (const size_t size = FirstWaiting(granules)) {
      const TFreeBlock b = Pop(size);
      if (size > granules) Push(TFreeBlock{b.P + granules * Granule, b.Resident}, size - granules);
      MarkInUse(b.P, bytes);
      return b.P;
    }
    if (FRegionLeft < granules) {
      if (FRegionLeft > 0) Push(TFreeBlock{FRegionNext, true}, FRegionLeft);
      FRegionNext = MapAligned(TChunkHeap::RegionBytes);
      MarkFree(FRegionNext, TChunkHeap::RegionBytes);
      FRegionList.push_back(FRegionNext);
      FRegionLeft = RegionGranules;
      FRegions += TChunkHeap::RegionBytes;
    }
    char* p = FRegionNext;
    FRegionNext += granules * Granule;
    FRegionLeft -= granules;
    MarkInUse(p, bytes);
    return p;
  }

  void Free(void* p, size_t bytes) noexcept {
    const size_t granules = GranulesOf(bytes);
    if (granules > MaxRegionGranules) {
      MarkInUse(p, RoundToPage(bytes));  // the address range may be mapped again by anyone
      munmap(p, RoundToPage(bytes));
      std::lock_guard<std::mutex> lock(FMutex);
      FLive -= RoundToPage(bytes);
      return;
    }
    std::lock_guard<std::mutex> lock(FMutex);
    FLive -= granules * Granule;
    char* block = static_cast<char*>(p);
    MarkFree(block, granules * Granule);
    if (FResident + FTrimBytes + granules * Granule > std::max(KeepResidentBytes, FLive)) {
      // Beyond what is kept: the pages go back to the system together with those of the blocks
      // freed after it (a table is freed in many blocks that mostly lie side by side).
      FTrim.emplace_back(block, granules);
      FTrimBytes += granules * Granule;
      if (FTrimBytes >= TrimBatchBytes) Trim();
      return;
    }
    Push(TFreeBlock{block, true}, granules);
  }

  TChunkHeap::TStats Stats() {
    std::lock_guard<std::mutex> lock(FMutex);
    return TChunkHeap::TStats{FRegions, FLive, FWaiting + FTrimBytes, FResident + FTrimBytes};
  }

  // Gives back the pages of the blocks waiting for it, neighbours in one call, and lists them.
  void Trim() {
    std::sort(FTrim.begin(), FTrim.end());
    for (size_t i = 0; i < FTrim.size();) {
      char* start = FTrim[i].first;
      char* end = start + FTrim[i].second * Granule;
      size_t j = i + 1;
      for (; j < FTrim.size() && FTrim[j].first == end; ++j) end += FTrim[j].second * Granule;
      madvise(start, size_t(end - start), MADV_DONTNEED);  // the address range stays ours
      i = j;
    }
    for (const auto& [block, granules] : FTrim) Push(TFreeBlock{block, false}, granules);
    FTrim.clear();
    FTrimBytes = 0;
  }

  static size_t RoundToPage(size_t bytes) { return (bytes + TChunkHeap::PageBytes - 1) & ~(TChunkHeap::PageBytes - 1); }

  void Push(TFreeBlock b, size_t granules) {
    FLists[granules].push_back(b);
    FNonEmpty[granules >> 6] |= quint64(1) << (granules & 63);
    FWaiting += granules * Granule;
    if (b.Resident) FResident += granules * Granule;
  }

  TFreeBlock Pop(size_t granules) {
    std::vector<TFreeBlock>& list = FLists[granules];
    // Blocks that kept their pages first: they cost no page faults.
    size_t pick = list.size() - 1;
    for (size_t i = list.size(); i-- > 0 && !list[pick].Resident;)
      if (list[i].Resident) pick = i;
    const TFreeBlock b = list[pick];
    list[pick] = list.back();
    list.pop_back();
    if (list.empty()) FNonEmpty[granules >> 6] &= ~(quint64(1) << (granules & 63));
    FWaiting -= granules * Granule;
    if (b.Resident) FResident -= granules * Granule;
    return b;
  }

  // The smallest size of at least 'granules' that has a waiting block, or 0.
  size_t FirstWaiting(size_t granules) const {
    for (size_t word = granules >> 6; word < FNonEmpty.size(); ++word) {
      quint64 bits = FNonEmpty[word];
      if (word == granules >> 6) bits &= ~quint64(0) << (granules & 63);
      if (bits) return word * 64 + size_t(std::countr_zero(bits));
    }
    return 0;
  }

  std::mutex FMutex;
  std::array<std::vector<TFreeBlock>, MaxRegionGranules + 1> FLists;
  std::array<quint64, MaxRegionGranules / 64 + 1> FNonEmpty{};
  static constexpr size_t TrimBatchBytes = size_t(32) << 20;
  std::vector<std::pair<char*, size_t>> FTrim;  // freed blocks whose pages are to go back
  size_t FTrimBytes = 0;
  std::vector<char*> FRegionList;
  char* FRegionNext = nullptr;
  size_t FRegionLeft = 0;
  size_t FRegions = 0, FLive = 0, FWaiting = 0, FResident = 0;
};

TChunkHeap::TChunkHeap() : F(std::make_unique<TImpl>()) {}

TChunkHeap::~TChunkHeap() {
  for (char* region : F->FRegionList) {
    MarkInUse(region, RegionBytes);  // the address range may be mapped again by anyone
    munmap(region, RegionBytes);
  }
}

void* TChunkHeap::Allocate(size_t bytes) { return F->Allocate(bytes); }
void TChunkHeap::Free(void* p, size_t bytes) noexcept { F->Free(p, bytes); }
TChunkHeap::TStats TChunkHeap::Stats() const { return F->Stats(); }

TChunkHeap& TChunkHeap::Shared() {
  static TChunkHeap* heap = new TChunkHeap;
  return *heap;
}

void* TChunkHeap::AllocateBuffer(size_t bytes) {
  if (bytes < GranuleBytes) return ::operator new(bytes);
  return Shared().Allocate(bytes);
}

void TChunkHeap::FreeBuffer(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes < GranuleBytes) return ::operator delete(p);
  Shared().Free(p, bytes);
}
