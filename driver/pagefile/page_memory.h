// The memory of cached pages: their page objects, their nodes, their search indexes and the
// cache's hash table.
//
// A fetch by a key at random touches some ten cache lines strewn over that memory, which for a
// file of 100,000 records is tens of megabytes. With 4 KiB pages of memory nearly every one of
// those touches is a miss of the address translation too, and on a virtual machine a miss of
// the translation costs about as much as the line itself. So the page memory comes from 2 MiB
// regions that the kernel is asked to back with huge pages (madvise MADV_HUGEPAGE; where
// transparent huge pages are off they are ordinary memory, and nothing else changes).
//
// Invariants:
//  - A block of at most kLargestPooled bytes comes from one range of address space reserved at
//    first use (kReserveBytes, no memory until used). Its 2 MiB regions are made usable in
//    turn from its start, each advised for huge pages, and cut into spans of kSpanBytes.
//  - A block belongs to a size class (16-byte steps up to 2 KiB, then eight steps to each
//    doubling) and lies in a span of that class. A span keeps the blocks given back to it and
//    hands them out again for its class; a span whose blocks have all been given back is free,
//    and a free span serves any class. So the range holds the peak of the page memory in use
//    plus, at most, the part-used spans of each class.
//  - A region whose eight spans are all free is given back to the system (its memory, not its
//    addresses) while more than kKeptFreeBytes of free spans still have their memory. A span
//    is taken from a region given back (whose memory comes back as zeroes) only when no free
//    span with its memory is left, so a region is not given back and taken again in turn.
//  - A larger block is a mapping of its own (aligned to 2 MiB and advised for huge pages from
//    2 MiB on), unmapped when given back.
//  - When the range cannot be reserved, or is used up, or a region cannot be made usable,
//    blocks come from the heap; under AddressSanitizer they always do, so that a use after
//    free is still caught.
//  - A block is aligned to 16 bytes, and to 64 when its size is a multiple of 64.
//  - Any thread may take and give blocks; one lock guards the spans.
//  - give() must be passed the size take() was asked for.
#pragma once
#include <cstddef>
#include <cstdint>

namespace larkspur::page_memory {

constexpr size_t kLargestPooled = size_t(64) << 10;
constexpr size_t kSpanBytes = size_t(256) << 10;
constexpr size_t kRegionBytes = size_t(2) << 20;
constexpr size_t kReserveBytes = size_t(16) << 30;
constexpr size_t kKeptFreeBytes = size_t(16) << 20;

// A block of at least `bytes` (more than 0); it throws std::bad_alloc when there is no memory.
void* take(size_t bytes);
void give(void* mem, size_t bytes);

// The size of the class a block of `bytes` is taken from (bytes itself above kLargestPooled).
size_t classBytes(size_t bytes);

struct Stats {
  size_t reservedBytes = 0;  // 0: every pooled block comes from the heap
  size_t usableBytes = 0;    // the regions made usable so far
  size_t freeSpanBytes = 0;  // the free spans' bytes, given back to the system or not
  size_t releasedBytes = 0;  // of those, the bytes of regions given back to the system
};
Stats stats();

// For containers whose elements are page memory (the cache's hash table).
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const {
    return true;
  }
};

}  // namespace larkspur::page_memory
