#include "driver/pagefile/page_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace larkspur {
namespace {

using page_memory::classBytes;
using page_memory::give;
using page_memory::take;

bool pooled() { return page_memory::stats().reservedBytes != 0; }

// Every size of a table of sizes (the classes' edges, a page's largest node block, the
// pooled limit and beyond it) gives a block of its whole class (of the size asked for where
// blocks come from the heap), aligned as promised, that no other block overlaps and that
// keeps what is written in it.
TEST(PageMemory, BlocksOfEveryClassAreAlignedApartAndKeepTheirBytes) {
  const size_t sizes[] = {1,
                          16,
                          17,
                          40,
                          48,
                          64,
                          2047,
                          2048,
                          2049,
                          2304,
                          2305,
                          4096,
                          4097,
                          15104 + 47 * 300,
                          32768,
                          32769,
                          65536,
                          1 << 20,
                          (1 << 20) + 1,
                          size_t(3) << 20};
  struct Block {
    uint8_t* at;
    size_t bytes, size;
  };
  std::vector<Block> blocks;
  for (int round = 0; round < 3; ++round)
    for (size_t bytes : sizes) {
      size_t size = pooled() ? classBytes(bytes) : bytes;
      ASSERT_GE(size, bytes);
      if (bytes <= page_memory::kLargestPooled) {
        ASSERT_LE(size, bytes + bytes / 8 + 16) << bytes;
      }
      auto* at = static_cast<uint8_t*>(take(bytes));
      auto addr = reinterpret_cast<uintptr_t>(at);
      EXPECT_EQ(addr % 16, 0u) << bytes;
      if (size % 64 == 0) {
        EXPECT_EQ(addr % 64, 0u) << bytes;
      }
      std::memset(at, int(blocks.size() & 0xFF), size);
      blocks.push_back({at, bytes, size});
    }
  std::vector<Block> byAddress = blocks;
  std::sort(byAddress.begin(), byAddress.end(),
            [](const Block& a, const Block& b) { return a.at < b.at; });
  for (size_t i = 1; i < byAddress.size(); ++i)
    EXPECT_LE(byAddress[i - 1].at + byAddress[i - 1].size, byAddress[i].at);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    EXPECT_TRUE(std::all_of(b.at, b.at + b.size, [&](uint8_t c) { return c == (i & 0xFF); }))
        << b.bytes;
    give(b.at, b.bytes);
  }
}

// A block given back is handed out again for its class; and the memory of one class's blocks,
// once they are all given back, serves the blocks of another class.
TEST(PageMemory, BlocksGivenBackServeTheirClassAndTheirSpansServeAnyClass) {
  if (!pooled()) GTEST_SKIP() << "page memory comes from the heap in this build";
  void* a = take(300);
  give(a, 300);
  void* b = take(290);  // the same class of 304 bytes
  EXPECT_EQ(b, a);
  give(b, 290);

  auto fill = [](size_t bytes, size_t total) {
    std::vector<void*> blocks(total / bytes);
    for (void*& p : blocks) p = take(bytes);
    return blocks;
  };
  const size_t total = size_t(12) << 20;
  std::vector<void*> small = fill(64, total);
  const size_t usable = page_memory::stats().usableBytes;
  for (void* p : small) give(p, 64);
  std::vector<void*> large = fill(5000, total);
  EXPECT_LE(page_memory::stats().usableBytes, usable + page_memory::kRegionBytes);
  for (void* p : large) give(p, 5000);
}

// Regions whose spans are all free go back to the system once more than the kept bytes are
// free: their memory is no longer resident, they are not taken again while free spans with
// memory are left, and blocks taken there again work.
TEST(PageMemory, FreeRegionsBeyondTheKeptBytesGoBackToTheSystem) {
  if (!pooled()) GTEST_SKIP() << "page memory comes from the heap in this build";
  const size_t bytes = 4096, total = page_memory::kKeptFreeBytes * 4;
  std::vector<uint8_t*> blocks(total / bytes);
  for (uint8_t*& p : blocks) {
    p = static_cast<uint8_t*>(take(bytes));
    std::memset(p, 0xA5, bytes);
  }
  for (uint8_t* p : blocks) give(p, bytes);
  page_memory::Stats st = page_memory::stats();
  EXPECT_GE(st.freeSpanBytes, total);
  EXPECT_GE(st.releasedBytes, total - page_memory::kKeptFreeBytes - 2 * page_memory::kRegionBytes);

  // Blocks taken now come from the free spans that kept their memory: no region given back is
  // taken again while there are any.
  std::vector<uint8_t*> kept(page_memory::kKeptFreeBytes / 2 / bytes);
  for (uint8_t*& p : kept) p = static_cast<uint8_t*>(take(bytes));
  EXPECT_EQ(page_memory::stats().releasedBytes, st.releasedBytes);
  for (uint8_t* p : kept) give(p, bytes);
  EXPECT_EQ(page_memory::stats().releasedBytes, st.releasedBytes);

  auto* region = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(blocks.back()) /
                                            page_memory::kRegionBytes * page_memory::kRegionBytes);
  std::vector<unsigned char> resident(page_memory::kRegionBytes / 4096);
  ASSERT_EQ(::mincore(region, page_memory::kRegionBytes, resident.data()), 0);
  EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; }),
            0);

  std::vector<uint8_t*> again(total / bytes);
  for (uint8_t*& p : again) {
    p = static_cast<uint8_t*>(take(bytes));
    std::memset(p, 0x5A, bytes);
  }
  EXPECT_LT(page_memory::stats().releasedBytes, st.releasedBytes);
  for (uint8_t* p : again) {
    EXPECT_EQ(p[0], 0x5A);
    EXPECT_EQ(p[bytes - 1], 0x5A);
    give(p, bytes);
  }
}

// Threads taking and giving blocks of many sizes at once each keep what they wrote.
TEST(PageMemory, ThreadsTakeAndGiveAtOnce) {
  auto work = [](unsigned seed, bool* ok) {
    std::vector<std::pair<uint8_t*, size_t>> held;
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 1103515245u + 12345u;
      if (held.size() < 200 && (seed >> 16) % 3 != 0) {
        size_t bytes = 1 + (seed >> 8) % 9000;
        auto* p = static_cast<uint8_t*>(take(bytes));
        std::memset(p, int(bytes & 0xFF), bytes);
        held.push_back({p, bytes});
      } else if (!held.empty()) {
        auto [p, bytes] = held[(seed >> 4) % held.size()];
        if (p[0] != uint8_t(bytes) || p[bytes - 1] != uint8_t(bytes)) *ok = false;
        held.erase(std::find(held.begin(), held.end(), std::make_pair(p, bytes)));
        give(p, bytes);
      }
    }
    for (auto [p, bytes] : held) give(p, bytes);
  };
  bool ok[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, t + 1, &ok[t]);
  for (std::thread& t : threads) t.join();
  for (bool b : ok) EXPECT_TRUE(b);
}

// The pooled blocks' memory is advised for huge pages (the mapping's flags in the kernel's
// account of this process say "hg"), and so is a block larger than the pooled limit.
TEST(PageMemory, ItsMappingsAreAdvisedForHugePages) {
  if (!pooled()) GTEST_SKIP() << "page memory comes from the heap in this build";
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  auto flagsOf = [](const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    const auto at = reinterpret_cast<uintptr_t>(p);
    while (std::getline(smaps, line)) {
      unsigned long lo, hi;
      if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2)
        inside = lo <= at && at < hi;
      else if (inside && line.rfind("VmFlags:", 0) == 0)
        return line;
    }
    return std::string("(no mapping)");
  };
  void* small = take(100);
  const size_t large = size_t(3) << 20;
  void* big = take(large);
  EXPECT_NE(flagsOf(small).find(" hg"), std::string::npos) << flagsOf(small);
  EXPECT_NE(flagsOf(big).find(" hg"), std::string::npos) << flagsOf(big);
  EXPECT_GE(page_memory::stats().usableBytes, page_memory::kRegionBytes);
  give(small, 100);
  give(big, large);
}

}  // namespace
}  // namespace larkspur
