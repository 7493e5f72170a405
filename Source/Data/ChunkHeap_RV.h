#pragma once
// Memory for the buffers of the in-memory table's column chunks (the typed vectors, text arenas,
// offsets and lengths). A loaded million-row table is some hundred megabytes of such buffers, and
// touching that much fresh memory a 4 KB page at a time costs more than reading the rows: buffers
// of 64 KB and more therefore come from regions of 32 MB that the kernel is asked to back with
// 2 MB pages. Blocks are whole 64 KB granules; a freed block waits in a list of its size for the
// next buffer of that size or smaller (the rest is split off), and the pages of freed blocks beyond
// what the live buffers hold are given back to the system, 32 MB at a time. Smaller buffers use
// the ordinary heap.
// Thread-safe: tables are loaded on several threads at once. Built with AddressSanitizer, the heap
// marks its free bytes (and those past a buffer's end in its last granule) as not addressable.

#include <cstddef>
#include <memory>
#include <vector>

class TChunkHeap {
public:
  static constexpr size_t GranuleBytes = size_t(64) << 10;
  static constexpr size_t RegionBytes = size_t(32) << 20;
  static constexpr size_t PageBytes = size_t(2) << 20;  // the large page the regions ask for

  TChunkHeap();
  ~TChunkHeap();  // gives back the regions: every block must be freed by then
  TChunkHeap(const TChunkHeap&) = delete;
  TChunkHeap& operator=(const TChunkHeap&) = delete;

  // Blocks of at least GranuleBytes.
  void* Allocate(size_t bytes);
  void Free(void* p, size_t bytes) noexcept;

  struct TStats {
    size_t Regions = 0;  // bytes of address space in regions
    size_t Live = 0;  // bytes of blocks in use (regions and single mappings)
    size_t Waiting = 0;  // bytes of freed blocks kept in the lists
    size_t Resident = 0;  // of those, bytes whose pages were kept
  };
  TStats Stats() const;

  // The heap of the columns (never destroyed: tables may outlive static destruction).
  static TChunkHeap& Shared();
  // A buffer of any size: small ones from the ordinary heap, the others from Shared().
  static void* AllocateBuffer(size_t bytes);
  static void FreeBuffer(void* p, size_t bytes) noexcept;

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

// std::allocator's stand-in for chunk buffers.
template <class T>
struct TChunkAllocator {
  using value_type = T;
  TChunkAllocator() noexcept = default;
  template <class U>
  TChunkAllocator(const TChunkAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(TChunkHeap::AllocateBuffer(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { TChunkHeap::FreeBuffer(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const TChunkAllocator&, const TChunkAllocator<U>&) noexcept {
    return true;
  }
};

template <class T>
using TChunkVector = std::vector<T, TChunkAllocator<T>>;
