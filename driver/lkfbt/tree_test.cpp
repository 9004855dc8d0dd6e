#include "driver/lkfbt/tree.h"
#include "driver/bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "driver/lkfbt/cursor.h"
#include "driver/lkfbt/leaf_hints.h"
#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

namespace fs = std::filesystem;
constexpr unsigned kRW =
    platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone | platform::OpenMode::Create;

// path_ is computed from dir_, so dir_ must be declared first. TearDown drops the PageFile before
// any member is destroyed, while the directory still exists.
class TreeFile : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }
  void TearDown() override { pf_.reset(); }
  // The old PageFile is destroyed before the new one opens the same path, so none of its cached
  // pages carry over. A failed ASSERT here returns from reopen() only, not from the test.
  void reopen() {
    pf_.reset();
    pf_ = std::make_unique<PageFile>();
    ASSERT_EQ(pf_->open(path_, "", kRW), 0);
  }
  // key -> data of every leaf entry except the minimum entry, checking the structure.
  std::map<Bytes, Bytes> contents() {
    Access a(*pf_, false);
    std::map<Bytes, Bytes> out;
    auto stats = lkfbt::walkTree(*pf_, [&](const Node& n) {
      if (n.keyLen)
        out[Bytes((const char*)n.bytes(), n.keyLen)] = Bytes((const char*)n.data(), n.dataLen());
    });
    EXPECT_EQ(stats.fault, "");
    return out;
  }
  // The tree takes key and data as one run of bytes, with the key's length telling them apart:
  // put("A", "first") passes 6 bytes and key length 1. The key must be absent, and the caller must
  // hold a write Access.
  void put(const Bytes& key, const Bytes& data) {
    Bytes all = key + data;
    lkfbt::insert(*pf_, bytePtr(all), uint16_t(all.size()), uint16_t(key.size()));
  }

  lktest::TempDir dir_;
  std::string path_ = dir_.file("T.LKF");
  std::unique_ptr<PageFile> pf_;
};

// Bytes take all 256 values, zero included, so the map's order and compareKeys must agree on bytes
// above 127 too.
Bytes randomKey(std::mt19937& rng, size_t len) {
  Bytes k(len, 0);
  for (auto& c : k) c = char(rng() % 256);
  return k;
}

// The seed is fixed, so a failure can be repeated. Six operations in ten insert and the rest
// remove: a round adds about 900 - 600 = 300 entries, and 30 rounds leave some 9000, enough for
// several levels.
TEST_F(TreeFile, RandomOperationsMatchAMapAcrossCommitsAndReopens) {
  std::mt19937 rng(12345);
  std::map<Bytes, Bytes> model;
  std::vector<Bytes> keys;
  for (int round = 0; round < 30; ++round) {
    {
      Access a(*pf_, true);
      for (int i = 0; i < 1500; ++i) {
        int op = rng() % 10;
        if (op < 6 || keys.empty()) {
          // Keys with shared prefixes and runs compress; data sizes vary so pages change class.
          Bytes key =
              "T" + randomKey(rng, 1 + rng() % 3) + Bytes(rng() % 6, 'x') + randomKey(rng, 8);
          // Inserting a key that is present ends the process, so a duplicate is skipped.
          if (model.count(key)) continue;
          Bytes data(rng() % 120, char('a' + rng() % 3));
          put(key, data);
          model[key] = data;
          keys.push_back(key);
        } else {
          size_t idx = rng() % keys.size();
          Bytes key = keys[idx];
          bool present = model.erase(key) > 0;
          if (rng() % 2) {
            EXPECT_EQ(lkfbt::remove(*pf_, bytePtr(key), uint16_t(key.size())), present);
          } else {
            // Removing where a search found the entry mends parents and frees emptied pages
            // as removing by key does.
            auto at = lkfbt::find(*pf_, bytePtr(key), uint16_t(key.size()));
            EXPECT_EQ(bool(at), present);
            EXPECT_EQ(lkfbt::remove(*pf_, at), present);
          }
          keys[idx] = keys.back();
          keys.pop_back();
        }
        if (i % 7 == 0 && !keys.empty()) {
          // Searches between changes go through the leaf the last search reached, which
          // splits, removals and earlier commits' moves must never leave stale.
          const Bytes& probe = keys[rng() % keys.size()];
          auto found = lkfbt::find(*pf_, bytePtr(probe), uint16_t(probe.size()));
          ASSERT_TRUE(found) << "round " << round << " op " << i;
          auto next = model.upper_bound(probe);
          auto pos = lkfbt::findNext(*pf_, bytePtr(probe), uint16_t(probe.size()));
          ASSERT_EQ(bool(pos), next != model.end());
          if (pos) {
            ASSERT_EQ(Bytes((const char*)pos.node->bytes(), pos.node->keyLen), next->first);
          }
        }
      }
      ASSERT_EQ(a.end(), 0);
    }
    // Rounds 4, 9, 14, 19, 24 and 29 read back through a new PageFile; the others read through the
    // one that made the changes.
    if (round % 5 == 4) reopen();
    ASSERT_EQ(contents(), model) << "round " << round;
  }
  Access a(*pf_, false);
  auto stats = lkfbt::walkTree(*pf_);
  EXPECT_GE(stats.depth, 3);
  int classesUsed = 0;
  for (auto n : stats.pagesPerClass) classesUsed += n > 0;
  EXPECT_GE(classesUsed, 3);

  // Neighbour searches agree with the map for present and absent keys.
  for (int i = 0; i < 2000; ++i) {
    // Odd turns probe a stored key. Even turns build 5 bytes, while stored keys have at least 1 +
    // 1 + 0 + 8 = 10, so those probes are absent.
    Bytes probe = i % 2 ? keys[rng() % keys.size()] : "T" + randomKey(rng, 4);
    auto next = model.upper_bound(probe);
    auto pos = lkfbt::findNext(*pf_, bytePtr(probe), uint16_t(probe.size()));
    if (next == model.end()) {
      EXPECT_FALSE(pos);
    } else {
      ASSERT_TRUE(pos);
      EXPECT_EQ(Bytes((const char*)pos.node->bytes(), pos.node->keyLen), next->first);
    }
    // lower_bound gives the first key not below the probe, so the one before it is the greatest
    // strictly smaller key.
    auto prevIt = model.lower_bound(probe);
    pos = lkfbt::findPrevious(*pf_, bytePtr(probe), uint16_t(probe.size()));
    if (prevIt == model.begin()) {
      ASSERT_TRUE(pos);  // only the minimum entry lies before
      EXPECT_EQ(pos.node->keyLen, 0);
    } else {
      --prevIt;
      ASSERT_TRUE(pos);
      EXPECT_EQ(Bytes((const char*)pos.node->bytes(), pos.node->keyLen), prevIt->first);
    }
    auto found = lkfbt::find(*pf_, bytePtr(probe), uint16_t(probe.size()));
    EXPECT_EQ(bool(found), model.count(probe) == 1);
  }
}

TEST_F(TreeFile, SmallestKeyLandsAfterTheMinimumEntryInADeepTree) {
  {
    Access a(*pf_, true);
    char buf[32];
    for (int i = 0; i < 20000; ++i) {
      snprintf(buf, sizeof buf, "K%08d", i * 2 + 10);
      put(buf, Bytes(40, 'd'));
    }
    ASSERT_EQ(a.end(), 0);
  }
  {
    Access a(*pf_, true);
    ASSERT_GE(lkfbt::walkTree(*pf_).depth, 3);
    // "A" sorts before the K keys yet after the empty key, so the descent follows the left-most
    // path and the leaf's first entry stays the minimum entry; no parent key has to be replaced.
    put("A", "first");
    ASSERT_EQ(a.end(), 0);
  }
  Access a(*pf_, false);
  auto pos = lkfbt::findNext(*pf_, nullptr, 0);
  ASSERT_TRUE(pos);
  EXPECT_EQ(Bytes((const char*)pos.node->bytes(), pos.node->keyLen), "A");
  EXPECT_EQ(lkfbt::walkTree(*pf_).fault, "");
}

TEST_F(TreeFile, RemovingALeafsFirstEntryReplacesItsParentKey) {
  {
    Access a(*pf_, true);
    char buf[32];
    for (int i = 0; i < 3000; ++i) {
      snprintf(buf, sizeof buf, "K%06d", i);
      put(buf, Bytes(30, 'v'));
    }
    ASSERT_EQ(a.end(), 0);
  }
  // Find a leaf that is not the first one and remove its first entry.
  Bytes first;
  {
    Access a(*pf_, false);
    Page* root = pf_->rootPage();
    ASSERT_GT(root->level, 0);
    // A parent entry copies its child's first key, so following first entries down from the root's
    // second entry reaches a leaf whose first key stands at each level of that path. Removing it
    // must mend them all.
    Node* second = EntryTree::next(root->entries.first());
    ASSERT_NE(second, nullptr);
    Page* p = pf_->page(second->child);
    while (p->level > 0) p = pf_->page(p->entries.first()->child);
    first.assign((const char*)p->entries.first()->bytes(), p->entries.first()->keyLen);
  }
  {
    Access a(*pf_, true);
    ASSERT_TRUE(lkfbt::remove(*pf_, bytePtr(first), uint16_t(first.size())));
    ASSERT_EQ(a.end(), 0);
  }
  reopen();
  auto all = contents();  // the walk checks every parent key against its child's first key
  EXPECT_EQ(all.size(), 2999u);
  EXPECT_EQ(all.count(first), 0u);
}

TEST_F(TreeFile, EmptiedPagesGiveUpTheirSlots) {
  char buf[32];
  {
    Access a(*pf_, true);
    // A leaf entry counts 5 + 7 + 60 = 72 bytes, so a leaf of 57 such entries has full size 13 +
    // 57 * 72 = 4117, above 4096 with more than 20 entries, and splits.
    for (int i = 0; i < 5000; ++i) {
      snprintf(buf, sizeof buf, "K%06d", i);
      put(buf, Bytes(60, char('a' + i % 26)));
    }
    ASSERT_EQ(a.end(), 0);
  }
  auto bigSize = fs::file_size(path_);
  uint64_t bigPages;
  {
    Access a(*pf_, false);
    bigPages = lkfbt::walkTree(*pf_).pages;
  }
  {
    Access a(*pf_, true);
    for (int i = 0; i < 5000; ++i) {
      if (i % 1000 == 0) continue;
      snprintf(buf, sizeof buf, "K%06d", i);
      ASSERT_TRUE(lkfbt::remove(*pf_, (const uint8_t*)buf, uint16_t(strlen(buf))));
    }
    ASSERT_EQ(a.end(), 0);
  }
  reopen();  // close truncates to the used end
  auto all = contents();
  EXPECT_EQ(all.size(), 5u);
  Access a(*pf_, false);
  auto stats = lkfbt::walkTree(*pf_);
  // Pages are never merged: the emptied ones go, one leaf per survivor and the levels above stay.
  EXPECT_LE(stats.pages, 5u + uint64_t(stats.depth) * 3);
  EXPECT_LT(stats.pages * 10, bigPages);
  EXPECT_LT(fs::file_size(path_), bigSize / 10);
}

TEST_F(TreeFile, CursorWalksAndSurvivesChangesAroundIt) {
  char buf[32];
  {
    Access a(*pf_, true);
    for (int i = 0; i < 4000; ++i) {
      snprintf(buf, sizeof buf, "K%06d", i * 10);
      put(buf, "x");
    }
    ASSERT_EQ(a.end(), 0);
  }
  Access a(*pf_, true);
  Cursor c(*pf_);
  ASSERT_TRUE(c.seekNext(nullptr, 0));
  int n = 1;
  Bytes prev((const char*)c.bytes(), c.keyLen());
  while (c.next()) {
    Bytes cur((const char*)c.bytes(), c.keyLen());
    ASSERT_LT(prev, cur);
    prev = cur;
    ++n;
  }
  EXPECT_EQ(n, 4000);
  EXPECT_EQ(prev, "K039990");

  // A cursor whose page splits or loses entries finds its place again by key.
  ASSERT_TRUE(c.seek((const uint8_t*)"K020000", 7));
  // The new keys sort between K020000 and K020010. At 5 + 11 + 50 = 66 bytes each, 300 of them
  // make 19800, more than one page may keep, so the cursor's page splits under it.
  for (int i = 0; i < 300; ++i) {
    snprintf(buf, sizeof buf, "K02000%d-%03d", i % 10, i);
    put(buf, Bytes(50, 'y'));
  }
  lkfbt::remove(*pf_, (const uint8_t*)"K020010", 7);
  ASSERT_TRUE(c.next());
  EXPECT_EQ(Bytes((const char*)c.bytes(), c.keyLen()), "K020000-000");
  // K020010 is gone, so the entry before K020020 is the greatest inserted key: i = 299 gives
  // K020009-299.
  ASSERT_TRUE(c.seek((const uint8_t*)"K020020", 7));
  ASSERT_TRUE(c.previous());
  EXPECT_EQ(Bytes((const char*)c.bytes(), c.keyLen()), "K020009-299");
  EXPECT_EQ(a.end(), 0);
}

// An entry place stands while its page keeps its shape (an entry put beside it is its
// neighbour at once; a commit changes nothing), and is forgotten when the page splits, loses
// an entry or leaves the cache, so that it never points at a node that is gone.
TEST(EntryPlace, StandsWhileItsPageKeepsItsShape) {
  auto put = [](PageFile& pf, const Bytes& key, const Bytes& data) {
    Bytes all = key + data;
    lkfbt::insert(pf, bytePtr(all), uint16_t(all.size()), uint16_t(key.size()));
  };
  struct Case {
    const char* what;
    std::function<void(PageFile&)> change;  // none: the page file is closed and destroyed
    const char* neighbour;                  // the entry after the place's; none when forgotten
  } cases[] = {
      {"nothing", [](PageFile&) {}, "K000110"},
      {"an entry put beside it", [&](PageFile& pf) { put(pf, "K000105", "x"); }, "K000105"},
      {"the page split",
       [&](PageFile& pf) {
         for (int i = 0; i < 400; ++i)
           put(pf, "K000100-" + std::to_string(1000 + i), Bytes(30, 'y'));
       },
       nullptr},
      {"another entry of the page removed",
       [](PageFile& pf) { ASSERT_TRUE(lkfbt::remove(pf, bytePtr("K000110"), 7)); }, nullptr},
      {"the page file gone", nullptr, nullptr},
  };
  lktest::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pf = std::make_unique<PageFile>();
    ASSERT_EQ(pf->open(dir.file("P" + std::to_string(n++) + ".LKF"), "", kRW), 0);
    {
      Access a(*pf, true);
      char key[16];
      for (int i = 0; i < 30; ++i) {
        snprintf(key, sizeof key, "K%06d", i * 10);
        put(*pf, key, "x");
      }
      ASSERT_EQ(a.end(), 0);
    }
    EntryPlace place;
    auto expectNeighbour = [&](const char* neighbour) {
      EXPECT_EQ(place.page() != nullptr, neighbour != nullptr);
      if (!neighbour) return;
      EXPECT_TRUE(place.standsOn(*pf, bytePtr("K000100"), 7));
      Node* next = EntryTree::next(place.node());
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(Bytes((const char*)next->bytes(), next->keyLen), neighbour);
    };
    {
      Access a(*pf, true);
      lkfbt::Position p = lkfbt::find(*pf, bytePtr("K000100"), 7);
      ASSERT_TRUE(p);
      place.standOn(*pf, p.page, p.node);
      EXPECT_TRUE(place.standsOn(*pf, bytePtr("K000100"), 7));
      EXPECT_FALSE(place.standsOn(*pf, bytePtr("K000110"), 7));
      if (c.change) c.change(*pf);
      expectNeighbour(c.change ? c.neighbour : "K000110");
      ASSERT_EQ(a.end(), 0);
    }
    // A read changes nothing, so the place stands from one access to the next; after a
    // change the commit may move the page and forget it (never the other way round).
    if (!c.change) pf.reset();
    if (!c.neighbour || c.what == std::string("nothing")) expectNeighbour(c.neighbour);
  }
}

TEST_F(TreeFile, InsertThroughACursorAppendsWithoutDescending) {
  char buf[32];
  Access a(*pf_, true);
  put("A", "");
  put("Z", "after");  // an entry of another kind that sorts after every record
  Cursor c(*pf_);
  ASSERT_TRUE(c.seek(bytePtr("A"), 1));
  for (int i = 0; i < 6000; ++i) {
    // Each key sorts after the one before it and ahead of Z; 8 is the length of B plus seven
    // digits. The insert leaves the cursor on the new entry, so the next key belongs right behind
    // it.
    snprintf(buf, sizeof buf, "B%07d", i);
    Bytes all = Bytes(buf) + Bytes(20, 'r');
    c.insert(bytePtr(all), uint16_t(all.size()), 8);
    ASSERT_EQ(Bytes((const char*)c.bytes(), c.keyLen()), buf);
  }
  ASSERT_EQ(a.end(), 0);
  reopen();
  auto all = contents();
  EXPECT_EQ(all.size(), 6002u);
  EXPECT_EQ(all.rbegin()->first, "Z");
}

// The leaf hints outlive the cache and even the file: the same page file reopened on another
// file still holds the page numbers of the first one's leaves. A hint is only ever stale, never
// wrong: every find on the second file answers from the second file.
TEST_F(TreeFile, LeafHintsOfAnEarlierFileNeverMisleadAFind) {
  char key[16];
  auto fill = [&](int step, const Bytes& data) {
    Access a(*pf_, true);
    for (int i = 0; i < 4000; i += step) {
      snprintf(key, sizeof key, "K%05d", i);
      put(key, data);
    }
    ASSERT_EQ(a.end(), 0);
  };
  auto findAll = [&](std::map<Bytes, Bytes>& found) {
    Access a(*pf_, false);
    for (int i = 0; i < 4000; ++i) {
      snprintf(key, sizeof key, "K%05d", i);
      if (auto pos = lkfbt::find(*pf_, bytePtr(key), 6))
        found[key] = Bytes((const char*)pos.node->data(), pos.node->dataLen());
    }
  };
  fill(1, Bytes(8, 'a'));
  std::map<Bytes, Bytes> first;
  findAll(first);  // leaves remembered for every stretch of keys
  ASSERT_EQ(first.size(), 4000u);

  std::string other = dir_.file("OTHER.LKF");
  ASSERT_EQ(pf_->open(other, "", kRW), 0);  // the same page file, another file
  fill(3, Bytes(40, 'b'));                  // other keys in other leaves
  std::map<Bytes, Bytes> second;
  findAll(second);
  EXPECT_EQ(second, contents());
  EXPECT_EQ(second.size(), 1334u);
}

// Keys that come at random make a stream's hints cold (its descents stop looking at them);
// keys in order make them warm again at once, and then finds are served from the hinted leaf
// without passing through the root. Each stream (the keys' first five bytes) goes its own way:
// a step along an index keeps its hints while the records it names are read at random.
TEST_F(TreeFile, LeafHintsGoColdForKeysAtRandomAndWarmAgainForKeysInOrder) {
  auto keyOf = [](char stream, int i) {
    char key[16];
    snprintf(key, sizeof key, "TABL%c%08d", stream, i);
    return Bytes(key);
  };
  constexpr int kKeys = 20000;
  {
    Access a(*pf_, true);
    for (int i = 0; i < kKeys; ++i) {
      put(keyOf('D', i), Bytes(40, 'd'));
      put(keyOf('I', i), "i");
    }
    ASSERT_EQ(a.end(), 0);
  }
  Access a(*pf_, false);
  ASSERT_GE(lkfbt::walkTree(*pf_).depth, 3);
  const Bytes d = keyOf('D', 0), ix = keyOf('I', 0);
  lkfbt::LeafHints::Stream& data = lkfbt::LeafHints::of(*pf_).streamOf(bytePtr(d), d.size());
  lkfbt::LeafHints::Stream& index = lkfbt::LeafHints::of(*pf_).streamOf(bytePtr(ix), ix.size());
  ASSERT_NE(&data, &index);
  auto findsAt = [&](char stream, int i) {
    Bytes k = keyOf(stream, i);
    auto pos = lkfbt::find(*pf_, bytePtr(k), uint16_t(k.size()));
    return pos && Bytes((const char*)pos.node->bytes(), pos.node->keyLen) == k;
  };
  // Whether finds of the other keys of the leaf that holds `stream`'s key i all passed the
  // root by (the root's use stamp stayed).
  auto leafServedFromHints = [&](char stream, int i) {
    Bytes k = keyOf(stream, i);
    std::vector<Bytes> others;
    Page* leaf = lkfbt::find(*pf_, bytePtr(k), uint16_t(k.size())).page;
    leaf->entries.forEach([&](const Node* n) {
      Bytes o((const char*)n->bytes(), n->keyLen);
      if (o != k) others.push_back(o);
    });
    EXPECT_GE(others.size(), 10u);
    bool all = true;
    for (const Bytes& o : others) {
      const Page* root = pf_->cachedPage(pf_->header().root());
      auto before = root->lastUse;
      EXPECT_TRUE(lkfbt::find(*pf_, bytePtr(o), uint16_t(o.size())));
      all = all && pf_->cachedPage(pf_->header().root())->lastUse == before;
    }
    return all;
  };

  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(findsAt('D', int(rng() % kKeys)));  // records at random
    ASSERT_TRUE(findsAt('I', 5000 + i));            // the index in order
  }
  EXPECT_FALSE(data.warm());
  EXPECT_TRUE(index.warm());
  EXPECT_TRUE(leafServedFromHints('I', 5199));

  // Records in order again: a second find in the leaf of the one before makes the hints
  // warm, and the rest of the leaf comes from them.
  ASSERT_TRUE(findsAt('D', 9000));
  EXPECT_FALSE(data.warm());
  EXPECT_TRUE(leafServedFromHints('D', 9000));
  EXPECT_TRUE(data.warm());
}

TEST(InMemoryPageFile, KeepsItsEntriesAcrossCommitsWithoutADiskFile) {
  PageFile pf;
  pf.openInMemory();
  std::map<Bytes, Bytes> model;
  std::mt19937 rng(3);
  for (int round = 0; round < 5; ++round) {
    Access a(pf, true);
    // Each step toggles one of 4000 keys: a present key is removed, an absent one inserted. With
    // 15000 steps in all, keys come and go repeatedly.
    for (int i = 0; i < 3000; ++i) {
      Bytes key = "M" + std::to_string(rng() % 4000);
      if (model.count(key)) {
        ASSERT_TRUE(lkfbt::remove(pf, bytePtr(key), uint16_t(key.size())));
        model.erase(key);
      } else {
        Bytes all = key + "value";
        lkfbt::insert(pf, bytePtr(all), uint16_t(all.size()), uint16_t(key.size()));
        model[key] = "value";
      }
    }
    ASSERT_EQ(a.end(), 0);
  }
  Access a(pf, false);
  std::map<Bytes, Bytes> got;
  auto stats = lkfbt::walkTree(pf, [&](const Node& n) {
    if (n.keyLen)
      got[Bytes((const char*)n.bytes(), n.keyLen)] = Bytes((const char*)n.data(), n.dataLen());
  });
  EXPECT_GE(stats.depth, 2);
  EXPECT_EQ(got, model);
}

using TreeFileDeathTest = TreeFile;
// The second put reaches insertInto, where the page refuses an equal key and internalError ends
// the process. EXPECT_EXIT runs it in a child process and matches the exit code and the message on
// stderr.
TEST_F(TreeFileDeathTest, InsertingAPresentKeyIsAnInternalError) {
  Access a(*pf_, true);
  put("same", "1");
  EXPECT_EXIT(put("same", "2"), ::testing::ExitedWithCode(3), "Internal error : lkfbt line 101");
}

// A descent checks that a child page's keys lie in its parent entry's range; once checked, a
// pair of cached pages is not checked again. Pages read again after another station's commit
// are new: a child pointer damaged on disk meanwhile is caught as at the first read.
TEST_F(TreeFileDeathTest, AChildPointerDamagedOnDiskIsCaughtAfterTheCacheWasChecked) {
  char key[16];
  {
    Access a(*pf_, true);
    for (int i = 0; i < 3000; ++i) {
      snprintf(key, sizeof key, "K%05d", i);
      put(Bytes(key), Bytes(40, 'a'));
    }
    ASSERT_EQ(a.end(), 0);
  }
  const Bytes probe = "K02999";
  auto fetch = [&] {
    Access a(*pf_, false);
    return bool(lkfbt::find(*pf_, bytePtr(probe), uint16_t(probe.size())));
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fetch());  // checked, then served from the cache
  // Another station's commit as the disk shows it: the root's last two child pointers
  // swapped, and the change count raised.
  Bytes all = lktest::readBytes(path_);
  const uint32_t root = uint32_t(pageOffset(pf_->header().root()));
  const uint16_t count = uint16_t(uint8_t(all[root + 10]) | uint8_t(all[root + 11]) << 8);
  ASSERT_GT(uint8_t(all[root + 12]), 0) << "the root is a leaf";
  ASSERT_GE(count, 2);
  const size_t a = root + kPageHeader + 4 * (count - 2u), b = a + 4;
  for (int i = 0; i < 4; ++i) std::swap(all[a + i], all[b + i]);
  all[24] = char(uint8_t(all[24]) + 1);
  lktest::writeBytes(path_, all);
  EXPECT_EXIT(fetch(), ::testing::ExitedWithCode(3), "Internal error : lkfbt line 110");
}

}  // namespace
}  // namespace larkspur
