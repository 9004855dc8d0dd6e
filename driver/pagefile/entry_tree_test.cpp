#include "driver/pagefile/entry_tree.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

namespace larkspur {
namespace {

Node* make(const std::string& key, const std::string& data = "") {
  std::string all = key + data;
  return newNode(reinterpret_cast<const uint8_t*>(all.data()), uint16_t(all.size()),
                 uint16_t(key.size()));
}
std::string keyOf(const Node* n) {
  return std::string(reinterpret_cast<const char*>(n->bytes()), n->keyLen);
}
const uint8_t* k(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Checks sizes, parent links and order of the whole tree; returns the in-order keys.
std::vector<std::string> audit(const EntryTree& t) {
  std::vector<std::string> keys;
  struct Walk {
    std::vector<std::string>& out;
    uint32_t operator()(const Node* n, const Node* parent) {
      if (n->empty()) return 0;
      EXPECT_EQ(n->parent, parent);
      uint32_t l = (*this)(n->left, n);
      out.push_back(keyOf(n));
      uint32_t r = (*this)(n->right, n);
      EXPECT_EQ(n->size, l + r + 1);
      return n->size;
    }
  } walk{keys};
  walk(t.root(), emptyNode());
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]);
  // The remembered first and last nodes are the ends of the order.
  if (keys.empty()) {
    EXPECT_EQ(t.first(), nullptr);
    EXPECT_EQ(t.last(), nullptr);
  } else {
    EXPECT_EQ(keyOf(t.first()), keys.front());
    EXPECT_EQ(keyOf(t.last()), keys.back());
  }
  return keys;
}

TEST(KeyCompare, UnsignedBytewiseShorterFirst) {
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"", "", 0},
      {"", "a", -1},
      {"a", "", 1},
      {"ab", "abc", -1},
      {"abd", "abc", 1},
      {"\x7F", "\x80", -1},  // unsigned
      {"\xFF", "\x01\x02", 1},
      {"same", "same", 0},
      // Keys compared eight bytes at a time: a difference early in a word outweighs one
      // later in it, high bits count unsigned inside a word, and the tail after whole words.
      {"\x01zzzzzzz",
       "\x02"
       "aaaaaaa",
       -1},
      {"aaaaaaa\x80", "aaaaaaa\x7F", 1},
      {"abcdefgh", "abcdefgh", 0},
      {"abcdefgh", "abcdefghi", -1},
      {"abcdefghij", "abcdefghik", -1},
      {"abcdefgh\xFF", "abcdefgh\x01\x00", 1},
      {"0123456789abcdef", "0123456789abcdeg", -1},
      {"0123456789abcdef!", "0123456789abcdef", 1},
  };
  for (const auto& c : cases) {
    int r = compareKeys(k(c.a), c.a.size(), k(c.b), c.b.size());
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(EntryTree, RandomInsertRemoveMatchesSetAndStaysShallow) {
  std::mt19937 rng(7);
  EntryTree t;
  std::set<std::string> model;
  for (int i = 0; i < 20000; ++i) {
    if (i % 97 == 0) {
      // Asked between changes, so that the remembered ends must follow inserts and removals.
      ASSERT_EQ(t.first() ? keyOf(t.first()) : "", model.empty() ? "" : *model.begin()) << i;
      ASSERT_EQ(t.last() ? keyOf(t.last()) : "", model.empty() ? "" : *model.rbegin()) << i;
    }
    std::string key = std::to_string(rng() % 5000);
    if (rng() % 3 != 0) {
      Node* n = make(key, "d");
      bool fresh = model.insert(key).second;
      EXPECT_EQ(t.insert(n), fresh);
      if (!fresh) freeNode(n);
    } else if (Node* n = t.find(k(key), key.size())) {
      t.remove(n);
      freeNode(n);
      model.erase(key);
    } else {
      EXPECT_EQ(model.count(key), 0u);
    }
  }
  auto keys = audit(t);
  EXPECT_EQ(std::vector<std::string>(model.begin(), model.end()), keys);
  EXPECT_EQ(t.count(), model.size());
  // Weight balance keeps the height logarithmic (2 log2 n is a loose bound).
  EXPECT_LE(t.height(), 2 * 13);
}

TEST(EntryTree, AscendingInsertsStayBalanced) {
  EntryTree t;
  char buf[16];
  for (int i = 0; i < 4096; ++i) {
    snprintf(buf, sizeof buf, "%08d", i);
    ASSERT_TRUE(t.insert(make(buf)));
  }
  audit(t);
  EXPECT_LE(t.height(), 2 * 12);
}

TEST(EntryTree, NeighbourSearches) {
  EntryTree t;
  for (std::string s : {"b", "d", "f"}) t.insert(make(s));
  struct Case {
    std::string key;
    const char *floor, *lower, *higher, *find;
  } cases[] = {
      {"a", nullptr, nullptr, "b", nullptr}, {"b", "b", nullptr, "d", "b"},
      {"c", "b", "b", "d", nullptr},         {"f", "f", "d", nullptr, "f"},
      {"g", "f", "f", nullptr, nullptr},     {"", nullptr, nullptr, "b", nullptr},
  };
  auto name = [](Node* n) { return n ? keyOf(n) : std::string("-"); };
  auto want = [](const char* s) { return s ? std::string(s) : std::string("-"); };
  for (const auto& c : cases) {
    EXPECT_EQ(name(t.floor(k(c.key), c.key.size())), want(c.floor)) << c.key;
    EXPECT_EQ(name(t.lower(k(c.key), c.key.size())), want(c.lower)) << c.key;
    EXPECT_EQ(name(t.higher(k(c.key), c.key.size())), want(c.higher)) << c.key;
    EXPECT_EQ(name(t.find(k(c.key), c.key.size())), want(c.find)) << c.key;
  }
  std::string walked;
  for (Node* n = t.last(); n; n = EntryTree::previous(n)) walked += keyOf(n);
  EXPECT_EQ(walked, "fdb");
}

TEST(EntryTree, RemovingNodesWithTwoSubtreesKeepsOrder) {
  EntryTree t;
  std::vector<Node*> nodes;
  for (int i = 0; i < 15; ++i) nodes.push_back(make(std::string(1, char('a' + i))));
  t.buildBalanced(nodes);
  EXPECT_EQ(t.height(), 4);
  // The root and inner nodes have two subtrees each.
  for (char c : std::string("hdlb")) {
    Node* n = t.find(k(std::string(1, c)), 1);
    ASSERT_NE(n, nullptr);
    t.remove(n);
    freeNode(n);
    audit(t);
  }
  EXPECT_EQ(t.count(), 11u);
}

TEST(EntryTree, SplitAtRootKeepsBothHalvesOrdered) {
  EntryTree left, right;
  for (int i = 0; i < 100; ++i) left.insert(make(std::to_string(1000 + i)));
  Node* mid = left.splitAtRoot(right);
  ASSERT_NE(mid, nullptr);
  auto l = audit(left), r = audit(right);
  EXPECT_EQ(l.size() + r.size() + 1, 100u);
  EXPECT_LT(l.back(), keyOf(mid));
  EXPECT_LT(keyOf(mid), r.front());
  freeNode(mid);
}

// The four searches of `t` for `probe`, as the ordered set `model` of the same keys answers
// them.
void expectSearchesLikeTheModel(const EntryTree& t, const std::set<std::string>& model,
                                const std::string& probe, const std::string& where) {
  auto name = [](Node* n) { return n ? "[" + keyOf(n) + "]" : std::string("-"); };
  auto at = [](std::set<std::string>::const_iterator it, const std::set<std::string>& m) {
    return it == m.end() ? std::string("-") : "[" + *it + "]";
  };
  auto above = model.upper_bound(probe), atLeast = model.lower_bound(probe);
  std::string floor = above == model.begin() ? "-" : at(std::prev(above), model);
  std::string lower = atLeast == model.begin() ? "-" : at(std::prev(atLeast), model);
  std::string find = model.count(probe) ? "[" + probe + "]" : "-";
  const uint8_t* key = k(probe);
  EXPECT_EQ(name(t.find(key, probe.size())), find) << where << " find " << probe;
  EXPECT_EQ(name(t.floor(key, probe.size())), floor) << where << " floor " << probe;
  EXPECT_EQ(name(t.lower(key, probe.size())), lower) << where << " lower " << probe;
  EXPECT_EQ(name(t.higher(key, probe.size())), at(above, model)) << where << " higher " << probe;
}

// The data of `key`'s entry in these tests: 4 bytes made from the key, or else, on a page of
// mixed data lengths, none or 7 bytes.
std::string fourBytesOf(const std::string& key, uint32_t salt = 0) {
  uint32_t h = 2166136261u ^ salt;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return std::string(reinterpret_cast<const char*>(&h), 4);
}

// findFourBytes of `t` for `probe`, as the keys and data of `data` answer it: the 4 data bytes
// of an equal key, false for no equal key or data of another length.
void expectFourBytesLikeTheModel(const EntryTree& t, const std::map<std::string, std::string>& data,
                                 const std::string& probe, const std::string& where) {
  auto it = data.find(probe);
  const bool four = it != data.end() && it->second.size() == 4;
  uint8_t out[4] = {};
  const bool found = t.findFourBytes(k(probe), probe.size(), out);
  EXPECT_EQ(found, four) << where << " four bytes of " << probe;
  if (found && four) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 4), it->second)
        << where << " four bytes of " << probe;
  }
}

bool allFour(const std::map<std::string, std::string>& data) {
  for (const auto& [key, d] : data)
    if (d.size() != 4) return false;
  return true;
}

// Probes around every key: the key, the key with a byte more (the lowest and the highest),
// every shorter start of the key, its last byte one lower and one higher, and below and above
// every key.
std::vector<std::string> probesAround(const std::set<std::string>& keys) {
  std::vector<std::string> probes = {"", std::string(40, '\xFF')};
  for (const std::string& key : keys) {
    probes.push_back(key);
    probes.push_back(key + '\0');
    probes.push_back(key + '\xFF');
    if (key.empty()) continue;
    for (size_t n = 0; n < key.size(); ++n) probes.push_back(key.substr(0, n));
    std::string down = key, up = key;
    down.back() = char(uint8_t(down.back()) - 1);
    up.back() = char(uint8_t(up.back()) + 1);
    probes.push_back(down);
    probes.push_back(up);
  }
  return probes;
}

// Searches `t` until its search index is built. Right after a change that takes as many
// searches as the tree has entries, plus 8; `searchedSince` searches were made since then.
void searchUntilIndexed(const EntryTree& t, uint32_t searchedSince = 0) {
  for (uint32_t i = searchedSince; i < t.count() + 8; ++i) {
    ASSERT_FALSE(t.indexed()) << i;
    t.find(k("probe"), 5);
  }
  ASSERT_TRUE(t.indexed());
}

// The same right after buildBalanced (a page read from the file): 8 searches.
void searchUntilIndexedAfterBuild(const EntryTree& t) {
  for (uint32_t i = 0; i < 8; ++i) {
    ASSERT_FALSE(t.indexed()) << i;
    t.find(k("probe"), 5);
  }
  ASSERT_TRUE(t.indexed());
}

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

// A page that is searched often is searched through its search index; the index answers every
// search as the tree does: keys equal to an entry, between two, below the first and above the
// last, keys that are prefixes of others or end in zero bytes, keys alike in the seven bytes
// after the shared prefix (which only their bytes tell apart), and pages whose first key lies
// outside the prefix the others share (the empty minimum entry, a lower key from before).
TEST(EntryTreeSearchIndex, AnswersEverySearchAsTheOrderOfTheKeys) {
  const std::string team = "TEAM" + bytes({0, 1});
  struct Case {
    const char* what;
    std::set<std::string> keys;
  } cases[] = {
      {"one entry", {"abc"}},
      {"the empty minimum entry alone", {""}},
      {"the minimum entry and one more", {"", "x"}},
      {"short keys after a shared prefix",
       {team + "\x01", team + "\x02", team + "\x10", team + "\x7F", team + "\x80", team + "\xFF"}},
      {"the minimum entry first, then a shared prefix",
       {"", team + "a", team + "b", team + "c", team + "d"}},
      {"a lower first key, then a shared prefix", {"A", team + "0001", team + "0002"}},
      {"first key shares the prefix of the others", {team, team + "1", team + "2"}},
      {"prefixes of one another and zero bytes",
       {"ab", "ab" + bytes({0}), "ab" + bytes({0, 0}), "ab" + bytes({0, 0, 0, 0, 0, 0, 0}),
        "ab" + bytes({0, 0, 0, 0, 0, 0, 0, 0}), "ab" + bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}),
        "ab" + bytes({0, 1}), "abc"}},
      {"alike in seven bytes after the prefix, longer than that",
       {team + "SMITHJOA", team + "SMITHJOB", team + "SMITHJOHN", team + "SMITHJONES",
        team + "SMITHJO", team + "SMITHJ", team + "SMITHJOHNSON", team + "SMITHK"}},
      {"remainders of exactly 7 and 8 bytes",
       {team + "1234567", team + "12345678", team + "1234568", team + "12345679",
        team + "123456" + bytes({0xFF}), team + "1234567" + bytes({0xFF})}},
      {"up to 3 bytes after the prefix, and 4 alike in their first 3",
       {team + "ab", team + "abc", team + "abc1", team + "abc2", team + "abd", team + "b"}},
      {"high bytes",
       {bytes({0xFF}), bytes({0xFF, 0xFF}),
        bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})}},
  };
  // Enough entries to fill several runs of 8 words and a partial one.
  Case many{"a hundred record numbers", {}};
  for (int i = 0; i < 100; ++i)
    many.keys.insert(team + bytes({0, 0, i / 10, (i * 37) % 256, 0xFF - i}));
  many.keys.insert("");
  // More than 256 runs of 8 words: the summary search takes more than 8 steps; with 2 bytes
  // after the prefix, and with 5.
  Case numbers{"three thousand record numbers", {}};
  for (int i = 0; i < 3000; ++i) numbers.keys.insert(team + bytes({0, i >> 8, i & 0xFF}));
  Case more{"three thousand keys", {}};
  for (int i = 0; i < 3000; ++i) more.keys.insert(team + bytes({i >> 8, i & 0xFF}) + "xyz");
  // Every page three times: every entry with 4 bytes of data (the index holds them), every
  // third entry from the second on with none or 7, and only the middle entry with 7 (the first
  // and last have 4, so only the walk over the entries tells).
  enum Lengths { AllFour, EveryThird, OnlyTheMiddle };
  for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], cases[5], cases[6],
                        cases[7], cases[8], cases[9], cases[10], cases[11], many, numbers, more})
    for (Lengths lengths : {AllFour, EveryThird, OnlyTheMiddle}) {
      const std::string what =
          std::string(c.what) + (lengths == AllFour      ? ", all data 4"
                                 : lengths == EveryThird ? ", every third not 4"
                                                         : ", the middle not 4");
      EntryTree t;
      std::vector<Node*> sorted;
      std::map<std::string, std::string> data;
      size_t i = 0;
      for (const std::string& key : c.keys) {
        std::string d = fourBytesOf(key);
        if (lengths == EveryThird && i % 3 == 1) d = i % 2 ? "" : d + "xyz";
        if (lengths == OnlyTheMiddle && c.keys.size() > 2 && i == c.keys.size() / 2) d += "xyz";
        data[key] = d;
        sorted.push_back(make(key, d));
        ++i;
      }
      t.buildBalanced(sorted);
      searchUntilIndexedAfterBuild(t);
      EXPECT_EQ(t.indexHoldsFourBytes(), allFour(data)) << what;
      for (const std::string& probe : probesAround(c.keys)) {
        expectSearchesLikeTheModel(t, c.keys, probe, what);
        expectFourBytesLikeTheModel(t, data, probe, what);
      }
      EXPECT_TRUE(t.indexed()) << what;
    }
}

// A change drops the index, and the searches go on through the tree, right, until the page has
// been searched often enough again; then the index is built from the changed entries.
TEST(EntryTreeSearchIndex, IsDroppedAtEveryChangeAndBuiltAgainFromTheNewEntries) {
  // Keys of up to 11 bytes after their prefix, and of up to 3 (each word then tells its key
  // exactly), probed with keys of up to 11.
  // Each with every entry's data 4 bytes long, and with mixed lengths (about one entry in
  // three without data).
  for (size_t longest : {11, 3})
    for (bool mixed : {false, true}) {
      SCOPED_TRACE("keys of up to " + std::to_string(longest) + " bytes after the prefix" +
                   (mixed ? ", data of mixed lengths" : ", data of 4 bytes"));
      std::mt19937 rng(11);
      const std::string prefix = "ROST" + bytes({0, 3});
      auto randomKey = [&](size_t most) {
        // Few distinct bytes and lengths, so that keys are often prefixes of one another or
        // alike in their first bytes after the prefix.
        std::string key = prefix;
        for (size_t n = rng() % (most + 1); n > 0; --n) key += "\x00\x01\x7F\xFF"[rng() % 4];
        return key;
      };
      auto dataFor = [&](const std::string& key) {
        std::string d = fourBytesOf(key);
        return mixed && rng() % 3 == 0 ? std::string() : d;
      };
      EntryTree t;
      std::set<std::string> model;
      std::map<std::string, std::string> data;
      for (int i = 0; i < 200; ++i) {
        std::string key = randomKey(longest);
        if (model.insert(key).second) {
          data[key] = dataFor(key);
          ASSERT_TRUE(t.insert(make(key, data[key])));
        }
      }
      EntryTree right;
      searchUntilIndexed(t);
      for (int round = 0; round < 60; ++round) {
        std::string key = randomKey(longest);
        std::string where = "after ";
        if (round % 10 == 4) {
          // Data rewritten in place (same length): an index holding data bytes is dropped, one
          // without them stays.
          where += "a rewrite of data in place";
          auto it = data.begin();
          std::advance(it, rng() % data.size());
          while (it->second.size() != 4)
            it = std::next(it) == data.end() ? data.begin() : std::next(it);
          key = it->first;
          it->second = fourBytesOf(key, uint32_t(round + 1));
          Node* n = t.find(k(key), key.size());
          ASSERT_TRUE(n);
          const bool held = t.indexHoldsFourBytes();
          EXPECT_EQ(held, allFour(data)) << where;
          std::memcpy(n->bytes() + n->keyLen, it->second.data(), 4);
          t.dataChangedInPlace();
          EXPECT_EQ(t.indexed(), !held) << where;
          if (!held) {
            for (const std::string& probe : probesAround({key, prefix})) {
              expectSearchesLikeTheModel(t, model, probe, where);
              expectFourBytesLikeTheModel(t, data, probe, where);
            }
            continue;
          }
        } else if (round % 20 == 19) {
          // A split and a move change the tree as well.
          where += "a split and a move";
          Node* middle = t.splitAtRoot(right);
          ASSERT_TRUE(t.insert(middle));
          EntryTree moved;
          right.moveTo(moved);
          while (Node* n = moved.first()) {
            moved.remove(n);
            ASSERT_TRUE(t.insert(n));
          }
        } else if (Node* n = t.find(k(key), key.size())) {
          where += "a remove";
          t.remove(n);
          freeNode(n);
          model.erase(key);
          data.erase(key);
        } else {
          where += "an insert";
          data[key] = dataFor(key);
          ASSERT_TRUE(t.insert(make(key, data[key])));
          model.insert(key);
        }
        EXPECT_FALSE(t.indexed()) << where;
        uint32_t searched = 0;
        for (const std::string& probe : probesAround({key, prefix})) {
          expectSearchesLikeTheModel(t, model, probe, where);
          expectFourBytesLikeTheModel(t, data, probe, where);
          searched += 5;
        }
        searchUntilIndexed(t, searched);
        EXPECT_EQ(t.indexHoldsFourBytes(), allFour(data)) << where;
        for (const std::string& probe : probesAround({key, prefix}))
          expectFourBytesLikeTheModel(t, data, probe, where + ", indexed again");
        for (int probe = 0; probe < 20; ++probe) {
          std::string other = randomKey(11);
          expectSearchesLikeTheModel(t, model, other, where + ", indexed again");
          expectFourBytesLikeTheModel(t, data, other, where + ", indexed again");
        }
        for (int probe = 0; probe < 5; ++probe) {
          auto it = data.begin();
          std::advance(it, rng() % data.size());
          expectFourBytesLikeTheModel(t, data, it->first, where + ", indexed again");
        }
      }
      EXPECT_EQ(audit(t), std::vector<std::string>(model.begin(), model.end()));
    }
}

// A page read from the file takes its nodes from one block. Every node keeps its own bytes
// (no two overlap, also past the planned count, where nodes are allocated alone), the nodes may
// move to another page and outlive the builder, and the block goes with the last of them
// (the sanitizer build reports a block kept or freed twice, and any use of a freed node).
TEST(NodeBlock, NodesKeepTheirBytesOutliveTheBuilderAndFreeTheBlockWithTheLast) {
  auto keyAt = [](int i) { return "k" + std::to_string(1000 + i); };
  auto dataAt = [](int i) { return std::string(size_t(i * 7 % 61), char('a' + i % 26)); };
  const int planned = 40, made = 50;
  size_t bytes = 0;
  for (int i = 0; i < planned; ++i) bytes += keyAt(i).size() + dataAt(i).size();
  EntryTree left, right;
  {
    NodeBlock block(planned, bytes);
    std::vector<Node*> sorted;
    for (int i = 0; i < made; ++i) {
      std::string all = keyAt(i) + dataAt(i);
      sorted.push_back(block.newNode(reinterpret_cast<const uint8_t*>(all.data()),
                                     uint16_t(all.size()), uint16_t(keyAt(i).size()), i));
    }
    left.buildBalanced(sorted);
  }
  Node* mid = left.splitAtRoot(right);
  ASSERT_NE(mid, nullptr);
  int seen = 0;
  for (EntryTree* t : {&left, &right})
    t->forEach([&](const Node* n) {
      int i = n->child;
      EXPECT_EQ(keyOf(n), keyAt(i));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(n->data()), n->dataLen()), dataAt(i));
      ++seen;
    });
  EXPECT_EQ(seen + 1, made);
  freeNode(mid);
  // Nodes leave one page one at a time, and the other page with all of its own at once.
  while (Node* gone = right.first()) {
    right.remove(gone);
    freeNode(gone);
    if (right.count() % 5 == 0) audit(right);
  }
  left.clear();
}

}  // namespace
}  // namespace larkspur
