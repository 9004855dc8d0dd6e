// The entries of one page, held as a weight-balanced binary search tree.
//
// Invariants:
//  - In-order traversal gives the entries in ascending key order; no two keys are equal.
//  - Every node's size is the number of nodes in its subtree; the shared empty node has size 0
//    and stands for every missing child, so no child pointer is ever null.
//  - Inserting rebalances each node on the way back up: with L and R the sizes of its subtrees,
//    it rotates left when R > L and R - L exceeds the size of its right child's left subtree,
//    and right in the mirrored case.
//  - A node owns its bytes (key followed by data); at level > 0 it also carries the number of
//    the child page it points to.
//  - The first and last nodes are remembered once found (every descent checks a child page's
//    first and last key); a change that may move either forgets or replaces them.
//  - A page that is searched many times between changes is searched through a search index
//    (see SearchIndex in entry_tree.cpp): its entries in key order as a compact array of
//    words taken from the key bytes after the prefix its keys share, and the nodes. Every
//    change of the tree (insert, remove, split, move, rebuild, clear) drops the index; it is
//    built again once the tree has been searched as often as it has entries (plus 8) since
//    the change, so pages being filled keep searching the tree; a tree built by
//    buildBalanced (a page read from the file) is indexed at its 8th search. The index answers
//    every search exactly as the tree does. Keys are never changed in place, so a node's key bytes
//    stay what the index took from them. On a page whose entries all carry 4 bytes of data the
//    index also holds those bytes, so a rewrite of data in place must call dataChangedInPlace.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace larkspur {

struct Node {
  Node* left;
  Node* right;
  Node* parent;
  uint32_t size;   // 0 only for the shared empty node
  int32_t child;   // child page number at level > 0
  uint16_t total;  // key + data length
  uint16_t keyLen;
  uint32_t block = 0;  // bytes from the start of the NodeBlock holding it; 0: allocated alone

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  const uint8_t* data() const { return bytes() + keyLen; }
  uint16_t dataLen() const { return uint16_t(total - keyLen); }
  bool empty() const { return size == 0; }
};

static_assert(sizeof(Node) == 40, "the block offset lives in what was padding");

// The shared empty node (size 0).
Node* emptyNode();
Node* newNode(const uint8_t* bytes, uint16_t total, uint16_t keyLen, int32_t child = 0);
void freeNode(Node* n);

// The nodes of a page read from the file, taken in key order from one allocation, so that a
// walk over the page (every image build, every in-page search) reads neighbouring memory
// instead of nodes strewn over the heap by the free lists. freeNode() of such a node counts it
// off; the allocation goes back to the heap with the last of its nodes and this builder.
// Nodes may leave the page (a split) and outlive the builder; that keeps the block alive.
class NodeBlock {
 public:
  // Room for `count` nodes whose key and data lengths add up to `bytes`. Asking for more
  // than that is not an error: the extra nodes are allocated alone.
  NodeBlock(size_t count, size_t bytes);
  ~NodeBlock();
  NodeBlock(const NodeBlock&) = delete;
  NodeBlock& operator=(const NodeBlock&) = delete;
  Node* newNode(const uint8_t* bytes, uint16_t total, uint16_t keyLen, int32_t child = 0);

 private:
  uint8_t* mem_ = nullptr;
  size_t used_ = 0, capacity_ = 0;
};

// Unsigned bytewise comparison over the shorter length; on an equal prefix the shorter key is
// smaller.
// Keys are short and share long prefixes (table, stream, key values), so eight bytes are
// compared at a time, read as big-endian words, instead of calling memcmp.
inline int compareKeys(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
  size_t n = alen < blen ? alen : blen;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y ? -1 : 1;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return alen < blen ? -1 : (alen > blen ? 1 : 0);
}
inline int compareKey(const Node* n, const uint8_t* key, size_t len) {
  return compareKeys(n->bytes(), n->keyLen, key, len);
}

class EntryTree {
 public:
  EntryTree() : root_(emptyNode()) {}
  ~EntryTree() { clear(); }
  EntryTree(const EntryTree&) = delete;
  EntryTree& operator=(const EntryTree&) = delete;

  uint32_t count() const { return root_->size; }
  Node* root() const { return root_; }

  Node* first() const;
  Node* last() const;
  static Node* next(Node* n);
  static Node* previous(Node* n);

  // equal key
  Node* find(const uint8_t* key, size_t len) const {
    return index_ ? findIndexed(key, len) : findUnindexed(key, len);
  }
  // last key <= key
  Node* floor(const uint8_t* key, size_t len) const {
    return index_ ? floorIndexed(key, len) : floorUnindexed(key, len);
  }
  // last key < key
  Node* lower(const uint8_t* key, size_t len) const {
    return index_ ? lowerIndexed(key, len) : lowerUnindexed(key, len);
  }
  // first key > key
  Node* higher(const uint8_t* key, size_t len) const {
    return index_ ? higherIndexed(key, len) : higherUnindexed(key, len);
  }

  // The equal key's 4 data bytes into `out`; false when there is no equal key or its data is
  // not 4 bytes long. Through the search index of a page whose entries all carry 4 bytes of
  // data, the node itself is not read.
  bool findFourBytes(const uint8_t* key, size_t len, uint8_t out[4]) const;
  // To be called after an entry's data bytes were rewritten in place (same length): the
  // search index may hold a copy of them.
  void dataChangedInPlace();

  // Links `n` in; returns false (and links nothing) when its key is already present.
  bool insert(Node* n);
  // Unlinks `n` (it is not freed). A node with two subtrees is replaced by the nearest entry
  // of its larger subtree.
  void remove(Node* n);

  // Replaces the contents by a perfectly balanced tree of `sorted` (ascending, distinct); it
  // is searched through the search index from its 8th search on.
  void buildBalanced(const std::vector<Node*>& sorted);
  // Splits at the root: this tree keeps the root's left subtree, `right` receives the right
  // subtree (it must be empty), and the former root node is returned unlinked.
  Node* splitAtRoot(EntryTree& right);
  // Moves every entry into `to` (which must be empty).
  void moveTo(EntryTree& to);
  // Frees every node.
  void clear();
  // Height of the tree (0 when empty); used by tools and tests.
  int height() const;
  // Whether searches go through the search index at the moment; used by tests.
  bool indexed() const { return index_ != nullptr; }
  // Whether that index holds the 4 data bytes of every entry; used by tests.
  bool indexHoldsFourBytes() const;

  template <class F>
  void forEach(F&& f) const {
    for (Node* n = first(); n; n = next(n)) f(n);
  }

 private:
  void rebalanceUpFrom(Node* q);
  void replaceChild(Node* parent, Node* old, Node* now);
  void forgetEnds() const { first_ = last_ = nullptr; }
  struct SearchIndex;
  // The searches through the search index, and those made while there is none: they count
  // the search and build the index when it is due, or else search the tree itself.
  Node* findIndexed(const uint8_t* key, size_t len) const;
  Node* floorIndexed(const uint8_t* key, size_t len) const;
  Node* lowerIndexed(const uint8_t* key, size_t len) const;
  Node* higherIndexed(const uint8_t* key, size_t len) const;
  Node* findUnindexed(const uint8_t* key, size_t len) const;
  Node* floorUnindexed(const uint8_t* key, size_t len) const;
  Node* lowerUnindexed(const uint8_t* key, size_t len) const;
  Node* higherUnindexed(const uint8_t* key, size_t len) const;
  // The search index when this search makes it due (built now), else nullptr.
  const SearchIndex* indexWhenDue() const {
    if (searchesBeforeIndex_ > 1) {
      --searchesBeforeIndex_;
      return nullptr;
    }
    return buildIndex();
  }
  const SearchIndex* buildIndex() const;
  // Forgets the search index after a change and starts counting searches again.
  void changed() {
    if (index_) dropIndex();
    searchesBeforeIndex_ = kSearchesBeforeIndex + root_->size;
  }
  void dropIndex();
  Node* root_;
  mutable Node* first_ = nullptr;  // nullptr: not known
  mutable Node* last_ = nullptr;
  mutable SearchIndex* index_ = nullptr;
  static constexpr uint32_t kSearchesBeforeIndex = 8;
  mutable uint32_t searchesBeforeIndex_ = kSearchesBeforeIndex;
};

}  // namespace larkspur
