#include "driver/pagefile/page_memory.h"

#include <pthread.h>
#include <sys/mman.h>

#include <bit>
#include <mutex>
#include <new>

#include "driver/pagefile/address_sanitizer.h"

namespace larkspur::page_memory {

namespace {
constexpr size_t kGrain = 16;
constexpr size_t kSmallMax = 2048;
constexpr int kSmallClasses = int(kSmallMax / kGrain);  // classes 1..128: 16-byte steps
constexpr int kSteps = 8;                               // then eight steps to each doubling
constexpr int kLargestExponent = std::bit_width(kLargestPooled - 1);
constexpr int kClasses = kSmallClasses + 1 + (kLargestExponent - 11) * kSteps;
constexpr size_t kSpansPerRegion = kRegionBytes / kSpanBytes;
constexpr size_t kSpans = kReserveBytes / kSpanBytes;
constexpr size_t kRegions = kReserveBytes / kRegionBytes;
constexpr size_t kHeapAlign = 64;
constexpr size_t kSystemPage = 4096;
static_assert(kSpanBytes % kLargestPooled == 0 && kRegionBytes % kSpanBytes == 0);

// The class of a pooled block of `bytes`, and the class's block size in `size`.
inline int classOf(size_t bytes, size_t* size) {
  if (bytes <= kSmallMax) {
    size_t c = bytes ? (bytes + kGrain - 1) / kGrain : 1;
    *size = c * kGrain;
    return int(c);
  }
  const int e = std::bit_width(bytes - 1);  // 2^(e-1) < bytes <= 2^e
  const size_t low = size_t(1) << (e - 1), step = low / kSteps;
  const size_t sub = (bytes - low + step - 1) / step;  // 1..8
  *size = low + sub * step;
  return kSmallClasses + (e - 12) * kSteps + int(sub);
}

inline size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

struct Free {
  Free* next;
};

// A span is cut into blocks of one class from its start (a block of size S at a multiple of S,
// so a class that is a multiple of 64 gives blocks aligned to 64).
struct Span {
  Span* next;  // in its class's list of spans with room, or in a list of free spans
  Span* prev;
  Free* given;      // its blocks given back
  uint32_t live;    // its blocks handed out
  uint32_t carved;  // bytes from its start cut into blocks so far
  uint32_t size;    // its class's block size; 0 while the span is free
  uint16_t cls;
  bool hasRoom;  // in its class's list
};

struct Region {
  uint8_t freeSpans;  // of its spans made so far
  bool released;
};

struct Pool {
  std::mutex mu;
  uint8_t* base = nullptr;
  size_t reserved = 0;  // 0: no range; every pooled block comes from the heap
  size_t usable = 0;    // bytes from base made usable (whole regions)
  size_t spansMade = 0;
  bool exhausted = false;
  Span* spans = nullptr;  // one for each span of the range, in their order
  Span* withRoom[kClasses] = {};
  // The free spans: those whose memory is there (taken first, most recently freed first), and
  // those of regions given back to the system.
  struct FreeList {
    Span* head = nullptr;
    size_t count = 0;
  } backed, released;
  size_t releasedRegions = 0;
  Region regions[kRegions] = {};

  Pool() {
#ifndef LARKSPUR_ASAN
    void* table = ::mmap(nullptr, kSpans * sizeof(Span), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (table == MAP_FAILED) return;
    const size_t want = kReserveBytes + kRegionBytes;
    void* m = ::mmap(nullptr, want, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) {
      ::munmap(table, kSpans * sizeof(Span));
      return;
    }
    auto at = reinterpret_cast<uintptr_t>(m);
    uintptr_t aligned = roundUp(at, kRegionBytes);
    if (aligned > at) ::munmap(m, aligned - at);
    if (size_t tail = (at + want) - (aligned + kReserveBytes))
      ::munmap(reinterpret_cast<void*>(aligned + kReserveBytes), tail);
    spans = static_cast<Span*>(table);
    base = reinterpret_cast<uint8_t*>(aligned);
    reserved = kReserveBytes;
    // A child forked while another thread holds the lock must not find it held by a thread
    // the child does not have.
    ::pthread_atfork([] { pool().mu.lock(); }, [] { pool().mu.unlock(); },
                     [] { pool().mu.unlock(); });
#endif
  }
  static Pool& pool();

  bool inRange(const void* p) const { return uintptr_t(p) - uintptr_t(base) < reserved; }
  size_t indexOf(const Span* s) const { return size_t(s - spans); }
  uint8_t* startOf(const Span* s) const { return base + indexOf(s) * kSpanBytes; }
  Region& regionOf(const Span* s) { return regions[indexOf(s) / kSpansPerRegion]; }

  void linkRoom(Span* s) {
    s->prev = nullptr;
    s->next = withRoom[s->cls];
    if (s->next) s->next->prev = s;
    withRoom[s->cls] = s;
    s->hasRoom = true;
  }
  void unlinkRoom(Span* s) {
    if (s->prev)
      s->prev->next = s->next;
    else
      withRoom[s->cls] = s->next;
    if (s->next) s->next->prev = s->prev;
    s->hasRoom = false;
  }

  static void push(FreeList& l, Span* s) {
    s->prev = nullptr;
    s->next = l.head;
    if (s->next) s->next->prev = s;
    l.head = s;
    ++l.count;
  }
  static void unlink(FreeList& l, Span* s) {
    if (s->prev)
      s->prev->next = s->next;
    else
      l.head = s->next;
    if (s->next) s->next->prev = s->prev;
    --l.count;
  }
  // The free spans of the region that `s` lies in (all of them made) move from one list to
  // the other.
  void moveRegion(const Span* s, FreeList& from, FreeList& to) {
    Span* first = &spans[indexOf(s) / kSpansPerRegion * kSpansPerRegion];
    for (Span* t = first; t != first + kSpansPerRegion; ++t)
      if (t->size == 0 && indexOf(t) < spansMade) {
        unlink(from, t);
        push(to, t);
      }
  }

  // A span for class `cls`: a free one whose memory is there, else one of a region given
  // back (which is then there again as a whole: the region is one huge page), else the next
  // of the range; nullptr when there is none.
  Span* newSpan(int cls, size_t size) {
    Span* s = backed.head ? backed.head : released.head;
    if (s) {
      Region& r = regionOf(s);
      if (r.released) {
        moveRegion(s, released, backed);
        r.released = false;
        --releasedRegions;
      }
      unlink(backed, s);
      --r.freeSpans;
    } else {
      if (exhausted || spansMade == kSpans) return nullptr;
      const size_t end = (spansMade + 1) * kSpanBytes;
      if (end > usable) {
        if (::mprotect(base + usable, kRegionBytes, PROT_READ | PROT_WRITE) != 0) {
          exhausted = true;
          return nullptr;
        }
        // Advice only: without transparent huge pages the region is ordinary memory.
        ::madvise(base + usable, kRegionBytes, MADV_HUGEPAGE);
        usable += kRegionBytes;
      }
      s = &spans[spansMade++];
    }
    *s = Span{nullptr, nullptr, nullptr, 0, 0, uint32_t(size), uint16_t(cls), false};
    linkRoom(s);
    return s;
  }

  // A span whose blocks are all back. Its region goes back to the system when all its spans
  // are free and more than the kept bytes of free spans are there besides; so the spans
  // taken next are there, and a region is not given back and taken again in turn.
  void freeSpan(Span* s) {
    unlinkRoom(s);
    s->size = 0;
    push(backed, s);
    Region& r = regionOf(s);
    if (++r.freeSpans == kSpansPerRegion && backed.count * kSpanBytes > kKeptFreeBytes) {
      moveRegion(s, backed, released);
      const size_t first = indexOf(s) / kSpansPerRegion * kSpansPerRegion;
      ::madvise(base + first * kSpanBytes, kRegionBytes, MADV_DONTNEED);
      r.released = true;
      ++releasedRegions;
    }
  }

  void* take(int cls, size_t size) {
    Span* s = withRoom[cls];
    if (!s && !(s = newSpan(cls, size))) return nullptr;
    void* p;
    if (s->given) {
      p = s->given;
      s->given = s->given->next;
    } else {
      p = startOf(s) + s->carved;
      s->carved += uint32_t(size);
    }
    ++s->live;
    if (!s->given && s->carved + size > kSpanBytes) unlinkRoom(s);
    return p;
  }

  void give(void* mem) {
    Span* s = &spans[size_t(static_cast<uint8_t*>(mem) - base) / kSpanBytes];
    auto* f = static_cast<Free*>(mem);
    f->next = s->given;
    s->given = f;
    if (!s->hasRoom) linkRoom(s);
    if (--s->live == 0) freeSpan(s);
  }
};

Pool& Pool::pool() {
  static Pool* p = new Pool;  // never destroyed: blocks are given back until the very end
  return *p;
}

[[maybe_unused]] void* fromHeap(size_t bytes) {
  return ::operator new(bytes, std::align_val_t(kHeapAlign));
}

// A block above kLargestPooled: its own mapping, of whole 2 MiB regions from 2 MiB on.
inline size_t mappedBytes(size_t bytes) {
  size_t size = roundUp(bytes, kSystemPage);
  return size < kRegionBytes ? size : roundUp(size, kRegionBytes);
}

[[maybe_unused]] void* takeLarge(size_t bytes) {
  const size_t size = mappedBytes(bytes);
  if (size < kRegionBytes) {
    void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    return m;
  }
  const size_t want = size + kRegionBytes;
  void* m = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  auto at = reinterpret_cast<uintptr_t>(m);
  uintptr_t aligned = roundUp(at, kRegionBytes);
  if (aligned > at) ::munmap(m, aligned - at);
  if (size_t tail = (at + want) - (aligned + size))
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}
}  // namespace

size_t classBytes(size_t bytes) {
  if (bytes > kLargestPooled) return bytes;
  size_t size;
  classOf(bytes, &size);
  return size;
}

void* take(size_t bytes) {
#ifdef LARKSPUR_ASAN
  return fromHeap(bytes);
#else
  if (bytes > kLargestPooled) return takeLarge(bytes);
  size_t size;
  const int cls = classOf(bytes, &size);
  Pool& pool = Pool::pool();
  if (pool.reserved) {
    std::lock_guard<std::mutex> lock(pool.mu);
    if (void* p = pool.take(cls, size)) return p;
  }
  return fromHeap(size);
#endif
}

void give(void* mem, size_t bytes) {
  if (!mem) return;
#ifdef LARKSPUR_ASAN
  (void)bytes;
  ::operator delete(mem, std::align_val_t(kHeapAlign));
#else
  if (bytes > kLargestPooled) {
    ::munmap(mem, mappedBytes(bytes));
    return;
  }
  Pool& pool = Pool::pool();
  if (!pool.inRange(mem)) {
    ::operator delete(mem, std::align_val_t(kHeapAlign));
    return;
  }
  std::lock_guard<std::mutex> lock(pool.mu);
  pool.give(mem);
#endif
}

Stats stats() {
  Pool& pool = Pool::pool();
  std::lock_guard<std::mutex> lock(pool.mu);
  return {pool.reserved, pool.usable, (pool.backed.count + pool.released.count) * kSpanBytes,
          pool.releasedRegions * kRegionBytes};
}

}  // namespace larkspur::page_memory
