#include "driver/pagefile/page_file.h"
#include "driver/bytes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/lkfbt/tree.h"
#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "platform/os/faulty_disk_file.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

namespace fs = std::filesystem;
constexpr unsigned kRW =
    platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone | platform::OpenMode::Create;

using lktest::le32;
Bytes slurp(const std::string& path) { return lktest::readBytes(path); }
uint16_t le16(const Bytes& b, size_t off) {
  return uint16_t(uint8_t(b[off]) | uint8_t(b[off + 1]) << 8);
}

class PageFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<PageFile> open(const std::string& owner = "", unsigned mode = kRW,
                                 int expect = 0) {
    auto pf = std::make_unique<PageFile>();
    EXPECT_EQ(pf->open(path_, owner, mode), expect);
    return pf;
  }
  static void put(PageFile& pf, const Bytes& key, const Bytes& data) {
    Bytes all = key + data;
    lkfbt::insert(pf, bytePtr(all), uint16_t(all.size()), uint16_t(key.size()));
  }
  lktest::TempDir dir_;
  std::string path_ = dir_.file("P.LKF");
};

TEST(LockLayout, RecordLocksLieAboveTheWriterRangeAndBelowTheShareLocks) {
  struct Case {
    uint8_t stored[4];
    uint64_t offset;
  } cases[] = {
      {{0, 0, 0, 1}, 0x8000'0401ULL + 0x0100'0000ULL},  // record 1, stored big-endian
      {{1, 0, 0, 0}, 0x8000'0402ULL},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x1'8000'0400ULL},  // no wrap-round at 32 bits
  };
  for (const auto& c : cases) {
    uint64_t off = recordLockOffset(c.stored);
    EXPECT_EQ(off, c.offset);
    EXPECT_GE(off, kLockBase + kWriterLockLength);
    EXPECT_LT(off, platform::DiskFile::kShareLockBase);
  }
}

TEST_F(PageFileTest, NewFileGetsItsRootAtPageZeroOnFirstCommit) {
  auto pf = open();
  {
    Access a(*pf, false);  // reading a new file writes nothing
    EXPECT_FALSE(lkfbt::findNext(*pf, nullptr, 0));
  }
  EXPECT_EQ(fs::file_size(path_), 0u);
  {
    Access a(*pf, true);
    put(*pf, "key", "data");
    ASSERT_EQ(a.end(), 0);
  }
  pf->close();
  Bytes f = slurp(path_);
  ASSERT_EQ(f.size(), 512u + 256u);
  EXPECT_EQ(le32(f, 0), 0u);
  EXPECT_EQ(le16(f, 4), 512u);
  EXPECT_EQ(f.substr(14, 4), "lArK");
  EXPECT_EQ(le32(f, 6), 768u);         // committed end
  EXPECT_EQ(le32(f, 10), 768u);        // log end: nothing pending
  EXPECT_EQ(le32(f, 24), 1u);          // change count
  EXPECT_EQ(le32(f, 28), 0u);          // root page number
  EXPECT_EQ(le32(f, 32 + 4), 0u);      // region 1 starts at page 0 ...
  EXPECT_EQ(le32(f, 272 + 4), 1u);     // ... and holds one page
  EXPECT_EQ(le32(f, 512), 512u);       // the page's home offset
  EXPECT_EQ(uint8_t(f[512 + 12]), 0);  // a leaf
  EXPECT_EQ(le16(f, 512 + 10), 2u);    // the minimum entry and ours
}

TEST_F(PageFileTest, CompressedOnlyWhenItSavesA256ByteUnit) {
  // One entry besides the minimum entry: image = 13 + 5 + 5 + length.
  struct Case {
    size_t length;  // key + data bytes of the entry
    size_t run;     // bytes of one repeated value inside the data
    bool compressed;
    uint32_t units;
  } cases[] = {
      {233, 0, false, 1},   // no run of four: stored as it is, exactly one unit
      {233, 30, false, 1},  // a run, but the image needs one unit either way
      {240, 3, false, 2},   // runs of three stay literal
      {240, 20, true, 1},   // compression brings 263 bytes down into one unit
      {600, 400, true, 1},
  };
  for (const auto& c : cases) {
    fs::remove(path_);
    auto pf = open();
    Bytes data;
    for (size_t i = 0; data.size() + 1 < c.length - c.run; ++i) data += char(0x20 + i % 90);
    data.insert(data.size() / 2, Bytes(c.run, '#'));
    {
      Access a(*pf, true);
      put(*pf, "K", data);
      ASSERT_EQ(a.end(), 0);
    }
    pf->close();
    Bytes f = slurp(path_);
    ASSERT_EQ(f.size(), 512 + 256 * c.units) << c.length << "/" << c.run;
    uint16_t stored = le16(f, 512 + 4), expanded = le16(f, 512 + 6);
    EXPECT_EQ(stored < expanded, c.compressed) << c.length << "/" << c.run;
    EXPECT_EQ(expanded, 13 + 10 + c.length);
    if (stored % 256) {
      EXPECT_EQ(uint8_t(f[512 + stored]), 0xB0);  // padding
    }
    pf = open();
    Access a(*pf, false);
    auto pos = lkfbt::find(*pf, bytePtr("K"), 1);
    ASSERT_TRUE(pos);
    EXPECT_EQ(Bytes((const char*)pos.node->data(), pos.node->dataLen()), data);
  }
}

Bytes noise(size_t n, uint32_t seed) {
  Bytes out;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245 + 12345;
    out += char(0x21 + (seed >> 16) % 90);  // no runs to compress
  }
  return out;
}

TEST_F(PageFileTest, AGrowingPageMovesRegionAndTheLastPageTakesItsSlot) {
  auto pf = open();
  char key[32];
  {
    Access a(*pf, true);
    for (int i = 0; i < 600; ++i) {
      snprintf(key, sizeof key, "K%05d", i);
      put(*pf, key, noise(250, i));
    }
    ASSERT_EQ(a.end(), 0);
  }
  auto before = [&] {
    Access a(*pf, false);
    return lkfbt::walkTree(*pf);
  }();
  Header h = pf->header();
  int busiest = 1;
  for (int k = 1; k <= kMaxClass; ++k)
    if (before.pagesPerClass[k] > before.pagesPerClass[busiest]) busiest = k;
  ASSERT_GE(before.pagesPerClass[busiest], 2u);
  // Grow the first page of the busiest class by two units without splitting it: replace its
  // second entry by a longer one.
  int32_t first = h.start(busiest), last = h.end(busiest) - busiest;
  Bytes second, lastKey;
  {
    Access a(*pf, false);
    Page* p = pf->page(first);
    ASSERT_EQ(p->level, 0);
    Node* n = EntryTree::next(p->entries.first());
    second.assign((const char*)n->bytes(), n->keyLen);
    Page* l = pf->page(last);
    lastKey.assign((const char*)l->entries.first()->bytes(), l->entries.first()->keyLen);
  }
  {
    Access a(*pf, true);
    ASSERT_TRUE(lkfbt::remove(*pf, bytePtr(second), uint16_t(second.size())));
    put(*pf, second, noise(750, 99));
    ASSERT_EQ(a.end(), 0);
  }
  Access a(*pf, false);
  auto after = lkfbt::walkTree(*pf);
  EXPECT_EQ(after.fault, "");
  EXPECT_EQ(after.pages, before.pages);
  EXPECT_EQ(after.pagesPerClass[busiest], before.pagesPerClass[busiest] - 1);
  EXPECT_EQ(after.pagesPerClass[busiest + 2], before.pagesPerClass[busiest + 2] + 1);
  // The old slot now holds what was the region's last page.
  Page* p = pf->page(first);
  EXPECT_EQ(Bytes((const char*)p->entries.first()->bytes(), p->entries.first()->keyLen), lastKey);
  auto pos = lkfbt::find(*pf, bytePtr(second), uint16_t(second.size()));
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos.node->dataLen(), 750);
}

TEST_F(PageFileTest, NumberCounterIsBigEndianAndPersists) {
  auto pf = open();
  {
    Access a(*pf, true);
    uint32_t n = 0;
    for (int i = 0; i < 300; ++i) n = pf->nextNumber();
    EXPECT_EQ(n, 300u);
    ASSERT_EQ(a.end(), 0);
  }
  pf->close();
  Bytes f = slurp(path_);
  EXPECT_EQ(Bytes(f.data() + 20, 4), Bytes("\x00\x00\x01\x2C", 4));
  pf = open();
  Access a(*pf, true);
  EXPECT_EQ(pf->nextNumber(), 301u);
}

using PageFileDeathTest = PageFileTest;
TEST_F(PageFileDeathTest, CounterStopsBeforeItsTopByteReaches0xFE) {
  {
    auto pf = open();
    Access a(*pf, true);
    pf->nextNumber();
    ASSERT_EQ(a.end(), 0);
  }
  {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);
    f.write("\xFD\xFF\xFF\xFE", 4);
  }
  auto pf = open();
  Access a(*pf, true);
  EXPECT_EQ(pf->nextNumber(), 0xFDFFFFFFu);
  EXPECT_EXIT(pf->nextNumber(), ::testing::ExitedWithCode(3), "Internal error : lkfbt line 211");
}

TEST_F(PageFileTest, CleanCacheStaysWithinItsLimit) {
  auto pf = open();
  char key[32];
  {
    Access a(*pf, true);
    for (int i = 0; i < 20000; ++i) {
      snprintf(key, sizeof key, "K%07d", i * 37 % 20000);
      put(*pf, key, Bytes(40, 'c'));
    }
    EXPECT_GT(pf->dirtyCount(), 100u);  // dirty pages are never evicted
    ASSERT_EQ(a.end(), 0);
  }
  EXPECT_EQ(pf->dirtyCount(), 0u);
  pf->setCacheLimit(100 * 1024);
  Access a(*pf, false);
  for (int i = 0; i < 5000; ++i) {
    snprintf(key, sizeof key, "K%07d", i * 7919 % 20000);
    ASSERT_TRUE(lkfbt::find(*pf, bytePtr(key), uint16_t(strlen(key))));
    // Trimming runs before a fetch: the page just fetched may be beyond the limit.
    ASSERT_LE(pf->cleanBytes(), pf->cacheLimit() + kMaxPageBytes);
  }
}

// Which clean pages a trim keeps, page by page: pages read once leave in the order they were
// read, a page used again outlives them, and the pages of the last 16 uses stay even when a
// trim goes round the whole clean list (every page on it used since it was put there).
TEST_F(PageFileTest, TrimmingKeepsPagesUsedAgainAndThePagesOfTheLastUses) {
  std::vector<int32_t> leaves;
  {
    auto pf = open();
    Access a(*pf, true);
    char key[32];
    for (int i = 0; i < 20000; ++i) {
      snprintf(key, sizeof key, "K%07d", i);
      put(*pf, key, Bytes(40, 'c'));
    }
    ASSERT_EQ(a.end(), 0);
    pf->forEachCached([&](Page* p) {
      if (p->level == 0) leaves.push_back(p->number);
    });
  }
  ASSERT_GE(leaves.size(), 150u);
  auto cachedOf = [](PageFile& pf, const std::vector<int32_t>& numbers) {
    std::vector<int32_t> in;
    for (int32_t n : numbers)
      if (pf.cachedPage(n)) in.push_back(n);
    return in;
  };
  const std::vector<int32_t> first(leaves.begin(), leaves.begin() + 100);

  struct Case {
    const char* what;
    int useAgainEvery;  // 0: no page is used again
  } cases[] = {{"pages read once", 0}, {"a page used again every 5 reads", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pf = open();
    pf->setCacheLimit(1);  // every read trims to the 20 pages trimming always leaves
    Access a(*pf, false);
    const int32_t hot = leaves[120];
    if (c.useAgainEvery) pf->page(hot);
    for (size_t i = 0; i < first.size(); ++i) {
      pf->page(first[i]);
      if (c.useAgainEvery && i % c.useAgainEvery == 0) pf->page(hot);
      if (c.useAgainEvery) {
        ASSERT_NE(pf->cachedPage(hot), nullptr) << "after read " << i;
      }
      ASSERT_LE(pf->cleanCount(), 20u);
    }
    // What stays of the pages read once is the last of them read, whole.
    std::vector<int32_t> kept = cachedOf(*pf, first);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept, std::vector<int32_t>(first.end() - long(kept.size()), first.end()));
    EXPECT_GE(kept.size(), c.useAgainEvery ? 17u : 18u);
  }

  {
    SCOPED_TRACE("a page used again since it was read, but not by the last 16 uses");
    auto pf = open();
    Access a(*pf, false);
    for (int i = 0; i < 20; ++i) pf->page(leaves[i]);
    pf->page(leaves[0]);
    for (int i = 20; i < 37; ++i) pf->page(leaves[i]);
    pf->setCacheLimit(1);
    pf->page(leaves[37]);  // trims to 19 pages first
    EXPECT_NE(pf->cachedPage(leaves[0]), nullptr);
    EXPECT_EQ(cachedOf(*pf, std::vector<int32_t>(leaves.begin() + 1, leaves.begin() + 37)),
              std::vector<int32_t>(leaves.begin() + 19, leaves.begin() + 37));
  }

  {
    SCOPED_TRACE("a trim that goes round the list");
    auto pf = open();
    Access a(*pf, false);
    const int32_t last = leaves[0];
    const std::vector<int32_t> others(leaves.begin() + 1, leaves.begin() + 26);
    pf->page(last);
    for (int32_t n : others) pf->page(n);
    // Every page is used again after it was put on the list, `last` the last of them: the trim
    // puts them all at the end of the list once, and then meets `last` first again.
    for (int32_t n : others) pf->use(pf->cachedPage(n));
    pf->use(pf->cachedPage(last));
    pf->setCacheLimit(1);
    ASSERT_EQ(pf->page(others.back()), pf->cachedPage(others.back()));  // a use; trims first
    EXPECT_NE(pf->cachedPage(last), nullptr) << "the page used last before the trim";
    // The pages of the last 16 uses stay; of the others, those put back on the list first go.
    const std::vector<int32_t> lastUses(others.end() - 15, others.end());
    EXPECT_EQ(cachedOf(*pf, lastUses), lastUses);
    EXPECT_EQ(pf->cleanCount(), 19u);
    EXPECT_EQ(cachedOf(*pf, others), std::vector<int32_t>(others.end() - 18, others.end()));
  }
}

// The cache's hash table through evictions (a small limit), pages freed and moved to other
// numbers at commits, and its growth: after every step each cached page is found by its
// number, and the table holds exactly the pages of the two lists.
TEST_F(PageFileTest, EveryCachedPageIsFoundByItsNumberThroughEvictionsAndMoves) {
  auto check = [](PageFile& pf) {
    size_t pages = 0;
    pf.forEachCached([&](Page* p) {
      ++pages;
      if (p->loaded) {
        EXPECT_EQ(pf.cachedPage(p->number), p) << "page " << p->number;
      }
    });
    EXPECT_EQ(pages, pf.cleanCount() + pf.dirtyCount());
  };
  char key[32];
  auto keyOf = [&](int i) {
    snprintf(key, sizeof key, "K%07d", i * 7919 % 30000);
    return Bytes(key);
  };
  auto pf = open();
  pf->setCacheLimit(64 * 1024);
  std::vector<bool> present(30000);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    {
      Access a(*pf, true);
      // Rounds add 30,000 entries in all and take back every third of the earlier rounds'.
      for (int i = round * 5000; i < (round + 1) * 5000; ++i) {
        put(*pf, keyOf(i), Bytes(60, 'x'));
        present[size_t(i)] = true;
      }
      for (int i = round % 3; i < round * 5000; i += 3) {
        Bytes k = keyOf(i);
        EXPECT_EQ(lkfbt::remove(*pf, bytePtr(k), uint16_t(k.size())), bool(present[size_t(i)]));
        present[size_t(i)] = false;
      }
      check(*pf);
      ASSERT_EQ(a.end(), 0);
      check(*pf);
    }
    Access a(*pf, false);
    for (int i = 0; i < (round + 1) * 5000; i += 7) {
      Bytes k = keyOf(i);
      EXPECT_EQ(bool(lkfbt::find(*pf, bytePtr(k), uint16_t(k.size()))), bool(present[size_t(i)]));
    }
    check(*pf);
  }
  Access a(*pf, false);
  auto stats = lkfbt::walkTree(*pf);
  EXPECT_EQ(stats.fault, "");
  EXPECT_EQ(stats.entries, 1 + uint64_t(std::count(present.begin(), present.end(), true)));
}

// Freeing the pages at the front of a file moves the last pages of their regions into the
// holes. Pages moved unchanged are written as the file held them (read back, not rebuilt):
// leaves and parents, compressed or not, must come out whole, at their new homes.
TEST_F(PageFileTest, PagesMovedIntoFreedSlotsKeepTheirEntries) {
  char key[32];
  auto keyOf = [&](int i) {
    snprintf(key, sizeof key, "K%05d", i);
    return Bytes(key);
  };
  // Every third record compresses (a run of blanks); the rest do not.
  auto dataOf = [](int i) {
    Bytes d(48 + i % 7, ' ');
    for (size_t j = 0; j < d.size(); ++j)
      if (i % 3 != 0 || j < 8) d[j] = char('a' + (i * 7 + int(j)) % 26);
    return d;
  };
  constexpr int kEntries = 40000, kRemoved = 17500;
  {
    auto pf = open();
    Access a(*pf, true);
    for (int i = 0; i < kEntries; ++i) put(*pf, keyOf(i), dataOf(i));
    ASSERT_EQ(a.end(), 0);
  }
  {
    auto pf = open();  // a cold cache: the pages to move are read from the file
    Access a(*pf, true);
    for (int i = 0; i < kRemoved; ++i) {
      Bytes k = keyOf(i);
      ASSERT_TRUE(lkfbt::remove(*pf, bytePtr(k), uint16_t(k.size())));
    }
    ASSERT_EQ(a.end(), 0);
    EXPECT_GT(pf->stats().pagesWritten, 0u);
  }
  auto pf = open();
  Access a(*pf, false);
  int next = kRemoved;
  auto stats = lkfbt::walkTree(*pf, [&](const Node& n) {
    if (n.keyLen == 0) return;  // the minimum entry
    ASSERT_LT(next, kEntries);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(n.bytes()), n.keyLen), keyOf(next));
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(n.bytes()) + n.keyLen, n.total - n.keyLen),
              dataOf(next));
    ++next;
  });
  EXPECT_EQ(stats.fault, "");
  EXPECT_EQ(next, kEntries);
  EXPECT_GT(stats.depth, 2);
  EXPECT_GT(stats.compressedPages, 0u);
}

// A read whose pages are all cached runs without the reader lock; one that must read a page
// takes the lock then, and starts again when another writer committed in between.
TEST_F(PageFileTest, AReadWithoutTheLockStartsAgainWhenTheFileChangedMeanwhile) {
  auto writer = open();
  char key[32];
  auto keyOf = [&](int i) {
    snprintf(key, sizeof key, "K%05d", i);
    return Bytes(key);
  };
  auto dataAt = [](PageFile& pf, const Bytes& k) {
    auto p = lkfbt::find(pf, bytePtr(k), uint16_t(k.size()));
    return p ? Bytes(reinterpret_cast<const char*>(p.node->data()), p.node->dataLen()) : Bytes("-");
  };
  {
    Access a(*writer, true);
    for (int i = 0; i < 3000; ++i) put(*writer, keyOf(i), Bytes(40, 'a'));
    ASSERT_EQ(a.end(), 0);
  }
  auto reader = open();
  {
    Access a(*reader, false);  // caches the pages on the way to the first entry
    ASSERT_EQ(dataAt(*reader, keyOf(0)), Bytes(40, 'a'));
  }

  // Nothing changed: the read goes without the lock, and a page from the file takes it.
  ASSERT_EQ(reader->refreshForRead(), 0);
  EXPECT_TRUE(reader->lockless());
  EXPECT_EQ(dataAt(*reader, keyOf(0)), Bytes(40, 'a'));
  EXPECT_TRUE(reader->lockless());
  EXPECT_EQ(dataAt(*reader, keyOf(2999)), Bytes(40, 'a'));
  EXPECT_FALSE(reader->lockless());
  reader->endAccess();

  // The writer commits while a lockless read is under way (it could not while the reader
  // held its lock: its commit would wait here for ever).
  ASSERT_EQ(reader->refreshForRead(), 0);
  ASSERT_TRUE(reader->lockless());
  {
    Access a(*writer, true);
    for (int i = 0; i < 3000; i += 2) put(*writer, keyOf(i) + "x", Bytes(40, 'b'));
    ASSERT_EQ(a.end(), 0);
  }
  EXPECT_EQ(dataAt(*reader, keyOf(0)), Bytes(40, 'a'));  // cached: the state it began with
  EXPECT_THROW(dataAt(*reader, keyOf(1500) + "x"), PageFile::SnapshotChanged);
  reader->endAccess();

  // Started again, the read sees the commit (the header shows it: no lockless read now).
  ASSERT_EQ(reader->refreshForRead(), 0);
  EXPECT_FALSE(reader->lockless());
  EXPECT_EQ(dataAt(*reader, keyOf(1500) + "x"), Bytes(40, 'b'));
  reader->endAccess();
}

// On a local disk a read without the lock looks at the header through a mapping of it, with
// no system call, and sees every change a read of the header sees: another station's commit,
// and the file cut short anywhere (a cut under the mapping must not end the process).
TEST_F(PageFileTest, AReadWithoutTheLockSeesTheHeaderThroughAMappingAndEveryChangeOfIt) {
  struct Case {
    const char* what;
    int64_t cutBy;  // bytes cut below the committed end; -1: to nothing; 0: a commit instead
  };
  const Case cases[] = {
      {"another station commits", 0}, {"cut by one byte (inside the last page)", 1},
      {"cut by a page", 4096},        {"cut to half", -2},
      {"cut to the header", -3},      {"cut to nothing", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path_);
    auto writer = open();
    {
      Access a(*writer, true);
      for (int i = 0; i < 3000; ++i) {
        char key[32];
        snprintf(key, sizeof key, "K%05d", i);
        put(*writer, Bytes(key), Bytes(40, 'a'));
      }
      ASSERT_EQ(a.end(), 0);
    }
    auto reader = open();
    {
      Access a(*reader, false);
      lkfbt::walkTree(*reader);
    }
    ASSERT_EQ(reader->refreshForRead(), 0);  // the first read of the header maps it
    reader->endAccess();
    EXPECT_TRUE(reader->headerMapped());
    EXPECT_EQ(reader->headerCheck().rfind("through a mapping (local file system", 0), 0u)
        << reader->headerCheck();
    const uint64_t reads = reader->stats().headerReads;
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(reader->refreshForRead(), 0);
      EXPECT_TRUE(reader->lockless());
      reader->endAccess();
    }
    EXPECT_EQ(reader->stats().headerReads, reads) << "an unchanged file's header was read";

    const uint64_t size = reader->header().committedEnd();
    if (c.cutBy == 0) {
      Access a(*writer, true);
      put(*writer, Bytes("K99999"), Bytes(40, 'b'));
      ASSERT_EQ(a.end(), 0);
      ASSERT_EQ(reader->refreshForRead(), 0);
      EXPECT_FALSE(reader->lockless()) << "the commit went unseen";
      reader->endAccess();
      continue;
    }
    const uint64_t to = c.cutBy == -1   ? 0
                        : c.cutBy == -2 ? size / 2
                        : c.cutBy == -3 ? 512
                                        : size - uint64_t(c.cutBy);
    fs::resize_file(path_, to);
    EXPECT_EQ(reader->refreshForRead(), 1) << "a file cut to " << to << " of " << size;
    EXPECT_FALSE(reader->lockless());
    reader->endAccess();
  }
}

// The view remembers the header it last found unchanged; a commit of this station itself
// writes another header, so a file whose header is then put back as it was before that commit
// (written over in place, as a copy of the old file would be) is a replaced file, not the one
// the view last saw unchanged.
TEST_F(PageFileTest, AReadWithoutTheLockSeesTheHeaderPutBackAsItWasBeforeItsOwnCommit) {
  auto pf = open();
  auto putSome = [&](char c) {
    Access a(*pf, true);
    for (int i = 0; i < 3000; ++i) {
      char key[32];
      snprintf(key, sizeof key, "%c%05d", c, i);
      put(*pf, Bytes(key), Bytes(40, c));
    }
    ASSERT_EQ(a.end(), 0);
  };
  putSome('a');
  {
    Access a(*pf, false);
    lkfbt::walkTree(*pf);
  }
  for (int i = 0; i < 3; ++i) {  // the first maps the header, the others look through it
    ASSERT_EQ(pf->refreshForRead(), 0);
    EXPECT_TRUE(pf->lockless());
    pf->endAccess();
  }
  ASSERT_TRUE(pf->headerMapped());
  const Bytes before = slurp(path_).substr(0, kHeaderSize);
  putSome('b');  // this station's own commit, with no read in between
  {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.write(before.data(), std::streamsize(before.size()));
  }
  const uint32_t replacements = pf->replacements();
  ASSERT_EQ(pf->refreshForRead(), 0);
  EXPECT_FALSE(pf->lockless()) << "the header put back went unseen";
  EXPECT_EQ(pf->replacements(), replacements + 1);
  pf->endAccess();
}

TEST_F(PageFileTest, OwnerStringCiphersTheWholeFile) {
  const Bytes secret = "correct horse";
  {
    auto pf = open(secret);
    Access a(*pf, true);
    for (int i = 0; i < 200; ++i) put(*pf, "plain-key-" + std::to_string(i), "visible text");
    ASSERT_EQ(a.end(), 0);
  }
  Bytes f = slurp(path_);
  EXPECT_EQ(f.find("plain-key"), Bytes::npos);
  EXPECT_EQ(f.find("lArK"), Bytes::npos);
  EXPECT_EQ(f.find(secret), Bytes::npos);
  open("", kRW, 36);  // without the owner string it is no Larkspur file
  open("wrong horse", kRW, 36);
  EXPECT_EQ(slurp(path_), f);  // and nothing was written
  auto pf = open(secret);
  Access a(*pf, false);
  EXPECT_TRUE(lkfbt::find(*pf, bytePtr(Bytes("plain-key-199")), 13));
}

TEST_F(PageFileTest, AnOpenFilePicksUpTheLogOfAProcessThatDiedAfterItsFirstPass) {
  auto a = open();
  {
    Access x(*a, true);
    put(*a, "before", "1");
    ASSERT_EQ(x.end(), 0);
  }
  // Another station commits one entry and dies right after the header points at its log:
  // writes 1-3 are the logged page, the logged header and the header; write 4 goes home.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* disk = new platform::FaultyDiskFile;
    PageFile b{std::unique_ptr<platform::DiskFile>(disk)};
    if (b.open(path_, "", kRW) != 0) _exit(1);
    disk->stopAtWrite(disk->writes() + 4);
    {
      Access x(b, true);
      put(b, "durable", "2");
      x.end();
    }
    _exit(disk->stopped() ? 0 : 2);  // gone: no close, no truncation
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  Bytes f = slurp(path_);
  ASSERT_NE(le32(f, 6), le32(f, 10)) << "a log should be pending";

  // The survivor's cached state is older than the log: its next access must replay it, and
  // its own commit must not write over it.
  {
    Access x(*a, true);
    EXPECT_TRUE(lkfbt::find(*a, bytePtr("durable"), 7));
    put(*a, "after", "3");
    ASSERT_EQ(x.end(), 0);
  }
  a = open();
  Access x(*a, false);
  for (Bytes k : {"before", "durable", "after"})
    EXPECT_TRUE(lkfbt::find(*a, bytePtr(k), uint16_t(k.size()))) << k;
}

}  // namespace
}  // namespace larkspur
