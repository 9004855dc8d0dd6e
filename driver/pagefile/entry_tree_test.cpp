#include "driver/pagefile/entry_tree.h"

#include <gtest/gtest.h>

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
