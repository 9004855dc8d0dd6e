#include "driver/pagefile/entry_tree.h"

#include <algorithm>
#include <new>

#include "driver/pagefile/address_sanitizer.h"
#include "driver/pagefile/page_memory.h"

namespace larkspur {

namespace {
Node gEmpty{&gEmpty, &gEmpty, &gEmpty, 0, 0, 0, 0};

inline void setParent(Node* child, Node* parent) {
  if (!child->empty()) child->parent = parent;
}
inline void recount(Node* n) { n->size = n->left->size + n->right->size + 1; }

Node* buildRange(const std::vector<Node*>& v, size_t lo, size_t hi, Node* parent) {
  if (lo >= hi) return &gEmpty;
  size_t mid = lo + (hi - lo) / 2;
  Node* n = v[mid];
  n->parent = parent;
  n->left = buildRange(v, lo, mid, n);
  n->right = buildRange(v, mid + 1, hi, n);
  recount(n);
  return n;
}

int heightOf(const Node* n) {
  if (n->empty()) return 0;
  int l = heightOf(n->left), r = heightOf(n->right);
  return 1 + (l > r ? l : r);
}
}  // namespace

Node* emptyNode() { return &gEmpty; }

// Nodes are allocated and freed by the thousand as pages are read and leave the cache; they
// are page memory (see page_memory.h), whose size classes keep freed nodes for the next ones.
namespace {
constexpr size_t kGrain = 16;

inline size_t nodeBytes(uint16_t total) {
  return (sizeof(Node) + total + kGrain - 1) / kGrain * kGrain;
}
}  // namespace

Node* newNode(const uint8_t* bytes, uint16_t total, uint16_t keyLen, int32_t child) {
  void* mem = page_memory::take(nodeBytes(total));
  Node* n = new (mem) Node{&gEmpty, &gEmpty, &gEmpty, 1, child, total, keyLen};
  if (total) std::memcpy(n->bytes(), bytes, total);
  return n;
}

namespace {
// A node block starts with the count of its nodes still in use, plus one for its builder.
// Under AddressSanitizer a freed node and the unused tail of a block are poisoned, so a use
// after free is caught inside a block as well.
struct BlockHead {
  alignas(kGrain) uint32_t live;
  uint32_t capacity;
};
static_assert(sizeof(BlockHead) == kGrain);

// Nodes in a block never join the free lists, so they need only the alignment of a node.
inline size_t blockNodeBytes(uint16_t total) {
  constexpr size_t a = alignof(Node);
  return (sizeof(Node) + total + a - 1) / a * a;
}

void releaseBlock(uint8_t* mem) {
  auto* head = reinterpret_cast<BlockHead*>(mem);
  if (--head->live) return;
  ASAN_UNPOISON_MEMORY_REGION(mem, head->capacity);
  page_memory::give(mem, head->capacity);
}
}  // namespace

NodeBlock::NodeBlock(size_t count, size_t bytes) {
  if (count == 0) return;
  capacity_ = sizeof(BlockHead) + count * (sizeof(Node) + alignof(Node) - 1) + bytes;
  mem_ = static_cast<uint8_t*>(page_memory::take(capacity_));
  new (mem_) BlockHead{1, uint32_t(capacity_)};
  used_ = sizeof(BlockHead);
}

NodeBlock::~NodeBlock() {
  if (!mem_) return;
  ASAN_POISON_MEMORY_REGION(mem_ + used_, capacity_ - used_);
  releaseBlock(mem_);
}

Node* NodeBlock::newNode(const uint8_t* bytes, uint16_t total, uint16_t keyLen, int32_t child) {
  size_t size = blockNodeBytes(total);
  if (!mem_ || capacity_ - used_ < size) return larkspur::newNode(bytes, total, keyLen, child);
  Node* n =
      new (mem_ + used_) Node{&gEmpty, &gEmpty, &gEmpty, 1, child, total, keyLen, uint32_t(used_)};
  used_ += size;
  ++reinterpret_cast<BlockHead*>(mem_)->live;
  if (total) std::memcpy(n->bytes(), bytes, total);
  return n;
}

void freeNode(Node* n) {
  if (!n || n->empty()) return;
  if (n->block) {
    uint8_t* mem = reinterpret_cast<uint8_t*>(n) - n->block;
    ASAN_POISON_MEMORY_REGION(n, blockNodeBytes(n->total));
    releaseBlock(mem);
    return;
  }
  page_memory::give(n, nodeBytes(n->total));
}

Node* EntryTree::first() const {
  if (first_) return first_;
  Node* n = root_;
  if (n->empty()) return nullptr;
  while (!n->left->empty()) n = n->left;
  return first_ = n;
}

Node* EntryTree::last() const {
  if (last_) return last_;
  Node* n = root_;
  if (n->empty()) return nullptr;
  while (!n->right->empty()) n = n->right;
  return last_ = n;
}

Node* EntryTree::next(Node* n) {
  if (!n->right->empty()) {
    n = n->right;
    while (!n->left->empty()) n = n->left;
    return n;
  }
  Node* p = n->parent;
  while (!p->empty() && n == p->right) {
    n = p;
    p = p->parent;
  }
  return p->empty() ? nullptr : p;
}

Node* EntryTree::previous(Node* n) {
  if (!n->left->empty()) {
    n = n->left;
    while (!n->right->empty()) n = n->right;
    return n;
  }
  Node* p = n->parent;
  while (!p->empty() && n == p->left) {
    n = p;
    p = p->parent;
  }
  return p->empty() ? nullptr : p;
}

// The search index of a tree that is not being changed. A search through the tree compares
// the key with a node on another cache line at every step, eight bytes at a time from the
// start of the keys, although the keys of one page share most of their first bytes (table,
// stream, key values). The index holds, for the entries in key order:
//  - the prefix every key but the first begins with (the first entry is often the page's
//    lowest key, the empty minimum entry of the file, or a key from before the page's range);
//  - for every key but the first, one word made of the 7 bytes after that prefix (zeros past
//    the key's end) and, in its lowest byte, how many bytes follow the prefix (8 for 8 or
//    more). Words compare as their keys do, and two equal words with a count below 8 are two
//    equal keys; only keys alike in 7 bytes and longer than that need their bytes compared;
//  - one summary word for every 8 words (the first of each run of 8, which fills one cache
//    line), so that a search looks at the summary, then at one line of words, and then at
//    the one node it answers with;
//  - the nodes;
//  - on a page whose entries all carry 4 bytes of data (the entries of a unique key: the
//    record number), those 4 bytes of every entry, so that findFourBytes answers without
//    reading the node. The data of an entry can be rewritten in place (same length), so such
//    a write drops the index (dataChangedInPlace).
// The words fill whole runs of 8 and the summary a power of two, padded with words above any
// key's (all ones: a key's word ends in a count of at most 8). So both searches are binary
// searches of a known number of steps, each chosen without a branch.
struct EntryTree::SearchIndex {
  Node* const* nodes;       // count nodes in key order
  const uint64_t* words;    // count - 1 words, for the nodes from the second on
  const uint64_t* summary;  // 2^summaryLog words: words[8 * i], then padding
  uint32_t count;
  uint16_t summaryLog;
  uint16_t withFour;  // 1: four() holds 4 data bytes per node in key order (all have 4)
  uint32_t prefixLen;
  uint32_t capacity;  // bytes of the allocation
  // The data bytes follow the nodes (see bytesFor); nullptr without them.
  const uint8_t* four() const {
    if (!withFour) return nullptr;
    auto end = reinterpret_cast<uintptr_t>(nodes + count);
    return reinterpret_cast<const uint8_t*>((end + 31) / 32 * 32 + 32 - 4);
  }
  // The prefix bytes follow this header, with zeros after them up to 8 bytes at least.
  const uint8_t* prefix() const { return reinterpret_cast<const uint8_t*>(this + 1); }

  // How many entries are at most the key, and whether the last of them equals it.
  struct Rank {
    uint32_t atMost;
    bool equal;
  };
  Rank rank(const uint8_t* key, size_t len) const;
  Rank rankAmongEqualWords(size_t i, const uint8_t* key, size_t len) const;
  Rank rankBelowTheSecond(const uint8_t* key, size_t len) const;

  Node* find(const uint8_t* key, size_t len) const {
    Rank r = rank(key, len);
    return r.equal ? nodes[r.atMost - 1] : nullptr;
  }
  Node* floor(const uint8_t* key, size_t len) const {
    Rank r = rank(key, len);
    return r.atMost ? nodes[r.atMost - 1] : nullptr;
  }
  Node* lower(const uint8_t* key, size_t len) const {
    Rank r = rank(key, len);
    uint32_t below = r.atMost - (r.equal ? 1 : 0);
    return below ? nodes[below - 1] : nullptr;
  }
  Node* higher(const uint8_t* key, size_t len) const {
    Rank r = rank(key, len);
    return r.atMost < count ? nodes[r.atMost] : nullptr;
  }
  // Only when `four` is there.
  bool findFourBytes(const uint8_t* key, size_t len, uint8_t out[4]) const {
    Rank r = rank(key, len);
    if (!r.equal) return false;
    std::memcpy(out, four() + 4 * size_t(r.atMost - 1), 4);
    return true;
  }

  static size_t bytesFor(uint32_t count, uint32_t prefixLen, bool withFour, uint32_t* summaryLog,
                         size_t* summaryAt, size_t* wordsAt, size_t* nodesAt, size_t* fourAt);
  static void release(SearchIndex* ix);
  static constexpr size_t kLine = 64;
  static constexpr size_t kRun = kLine / sizeof(uint64_t);  // words per summary word
  static constexpr uint64_t kPadding = ~uint64_t(0);
  static constexpr size_t kHeaderBytes = 40;  // so that the summary starts in its line
};

namespace {
inline uint64_t bigEndian64(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
  return x;
}

// The word of the key bytes `r` (`rem` of them) after a page's shared prefix.
inline uint64_t wordOf(const uint8_t* r, size_t rem) {
  if (rem >= 8) return (bigEndian64(r) & ~uint64_t(0xFF)) | 8;
  uint64_t x = rem;
  for (size_t i = 0; i < rem; ++i) x |= uint64_t(r[i]) << (56 - 8 * i);
  return x;
}

// The same for a key of at least 8 bytes (`len`) and its bytes after the prefix (`rem`): the
// last 8 bytes of the key are read at once.
inline uint64_t wordOfLongKey(const uint8_t* key, size_t len, size_t rem) {
  if (rem >= 8) return (bigEndian64(key + len - rem) & ~uint64_t(0xFF)) | 8;
  if (rem == 0) return 0;
  return (bigEndian64(key + len - 8) << (64 - 8 * rem)) | rem;
}

// The bytes of a key of 1 to 7 bytes, from the highest byte of the word down, and zeros after
// them.
inline uint64_t wordOfShortKey(const uint8_t* key, size_t len) {
  auto bigEndian32 = [](const uint8_t* p) {
    uint32_t x;
    std::memcpy(&x, p, 4);
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap32(x);
    return uint64_t(x);
  };
  // From 4 bytes on, the first four and the last four (which may overlap) are read at once.
  if (len >= 4) return bigEndian32(key) << 32 | bigEndian32(key + len - 4) << (64 - 8 * len);
  uint64_t x = uint64_t(key[0]) << 56;
  if (len > 1) x |= uint64_t(key[1]) << 48;
  if (len > 2) x |= uint64_t(key[2]) << 40;
  return x;
}

inline int compareWords(uint64_t x, uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); }

// Compares the first `p` bytes of a key of at least max(p, 8) bytes with the `p` bytes of
// `prefix`, which is readable for at least 8 bytes.
inline int comparePrefix(const uint8_t* key, const uint8_t* prefix, size_t p) {
  if (p < 8) {
    if (p == 0) return 0;
    const unsigned shift = unsigned(64 - 8 * p);
    return compareWords(bigEndian64(key) >> shift, bigEndian64(prefix) >> shift);
  }
  for (size_t i = 0; i + 8 < p; i += 8)
    if (int c = compareWords(bigEndian64(key + i), bigEndian64(prefix + i))) return c;
  return compareWords(bigEndian64(key + p - 8), bigEndian64(prefix + p - 8));
}

// The index of the last of the 2^k ascending words at `a` that is at most `w`; 0 when none
// is (the caller looks at that word).
inline size_t lastAtMost(const uint64_t* a, unsigned k, uint64_t w) {
  size_t j = 0;
  auto step = [&](size_t s) { j = a[j + s] <= w ? j + s : j; };
  for (; k > 8; --k) step(size_t(1) << (k - 1));
  switch (k) {
    case 8: step(128); [[fallthrough]];
    case 7: step(64); [[fallthrough]];
    case 6: step(32); [[fallthrough]];
    case 5: step(16); [[fallthrough]];
    case 4: step(8); [[fallthrough]];
    case 3: step(4); [[fallthrough]];
    case 2: step(2); [[fallthrough]];
    case 1: step(1); [[fallthrough]];
    default: break;
  }
  return j;
}

inline size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Calls f for every node of the subtree at n, in key order. The depth is the tree's height,
// which weight balance keeps logarithmic.
template <class F>
void walkInOrder(Node* n, F&& f) {
  while (!n->empty()) {
    walkInOrder(n->left, f);
    f(n);
    n = n->right;
  }
}

size_t sharedPrefix(const Node* a, const Node* b) {
  size_t n = a->keyLen < b->keyLen ? a->keyLen : b->keyLen, i = 0;
  while (i < n && a->bytes()[i] == b->bytes()[i]) ++i;
  return i;
}
}  // namespace

namespace {
constexpr size_t kIndexAlign = 64;  // a cache line

// An index's allocation, aligned to a cache line: page memory of a size that is a multiple of
// 64. A page that is changed and then searched in turn drops its index and builds it again;
// the size classes of page memory hand the same block back.
void* takeIndexBuffer(size_t bytes, size_t* got) {
  *got = (bytes + kIndexAlign - 1) / kIndexAlign * kIndexAlign;
  return page_memory::take(*got);
}

void giveIndexBuffer(void* mem, size_t bytes) { page_memory::give(mem, bytes); }
}  // namespace

void EntryTree::SearchIndex::release(SearchIndex* ix) {
  if (ix) giveIndexBuffer(ix, ix->capacity);
}

inline EntryTree::SearchIndex::Rank EntryTree::SearchIndex::rank(const uint8_t* key,
                                                                 size_t len) const {
  const size_t p = prefixLen;
  uint64_t w;
  if (len >= 8) {
    // Keys of 8 bytes or more (nearly all: table, stream, then values) are read a word at a
    // time.
    if (len < p) {
      // Shorter than the prefix: above every key from the second on, or below them all.
      if (comparePrefix(key, prefix(), len) > 0) return {count, false};
      return rankBelowTheSecond(key, len);
    }
    int c = comparePrefix(key, prefix(), p);
    if (c > 0) return {count, false};  // above every key from the second on, so above all
    if (c < 0) return rankBelowTheSecond(key, len);
    w = wordOfLongKey(key, len, len - p);
  } else {
    // A shorter key (a table's own entries: its counts, its definition) is read into one
    // word, zeros after it, and compared with as many bytes of the prefix as it has.
    if (len == 0) return rankBelowTheSecond(key, len);
    const uint64_t k = wordOfShortKey(key, len);
    const size_t m = len < p ? len : p;
    if (m) {
      const unsigned shift = unsigned(64 - 8 * m);
      if (int c = compareWords(k >> shift, bigEndian64(prefix()) >> shift)) {
        if (c > 0) return {count, false};
        return rankBelowTheSecond(key, len);
      }
    }
    if (len < p) return rankBelowTheSecond(key, len);
    w = (k << (8 * p)) | (len - p);
  }
  if (count == 1) return rankBelowTheSecond(key, len);
  const size_t run = kRun * lastAtMost(summary, summaryLog, w);
  // The run's words, its nodes and their data bytes lie on a line each: ask for the nodes'
  // and the data's lines while the words are searched, so that a page not in the cache waits
  // for them at once.
  __builtin_prefetch(nodes + run + 1);
  if (withFour) __builtin_prefetch(four() + 4 * (run + 1));
  const size_t i = run + lastAtMost(words + run, 3, w);
  const uint64_t x = words[i];
  if (x < w) return {uint32_t(i + 2), false};
  if (x > w) return rankBelowTheSecond(key, len);  // i is 0: below every word
  if ((w & 0xFF) < 8) return {uint32_t(i + 2), true};
  return rankAmongEqualWords(i, key, len);
}

// Words i, i - 1, ... equal the key's word, and their keys are longer than it shows: their
// bytes decide.
EntryTree::SearchIndex::Rank EntryTree::SearchIndex::rankAmongEqualWords(size_t i,
                                                                         const uint8_t* key,
                                                                         size_t len) const {
  const uint64_t w = words[i];
  for (;;) {
    int c = compareKey(nodes[i + 1], key, len);
    if (c <= 0) return {uint32_t(i + 2), c == 0};
    if (i == 0) return rankBelowTheSecond(key, len);
    if (words[i - 1] != w) return {uint32_t(i + 1), false};
    --i;
  }
}

// The key is below the second entry: only the first can be at most the key.
EntryTree::SearchIndex::Rank EntryTree::SearchIndex::rankBelowTheSecond(const uint8_t* key,
                                                                        size_t len) const {
  int c = compareKey(nodes[0], key, len);
  return {c <= 0 ? 1u : 0u, c == 0};
}

size_t EntryTree::SearchIndex::bytesFor(uint32_t count, uint32_t prefixLen, bool withFour,
                                        uint32_t* summaryLog, size_t* summaryAt, size_t* wordsAt,
                                        size_t* nodesAt, size_t* fourAt) {
  static_assert(sizeof(SearchIndex) == kHeaderBytes);
  const size_t runs = (count - 1 + kRun - 1) / kRun;
  *summaryLog = 0;
  while ((size_t(1) << *summaryLog) < runs) ++*summaryLog;
  *summaryAt = roundUp(sizeof(SearchIndex) + (prefixLen < 8 ? 8 : prefixLen), alignof(uint64_t));
  *wordsAt = roundUp(*summaryAt + (size_t(1) << *summaryLog) * sizeof(uint64_t), kLine);
  // Word i stands for node i + 1, so a run's nodes (and their data bytes) are placed to lie
  // on one line: the nodes from a line's end on, the data bytes from 4 before a 32-byte step.
  *nodesAt = *wordsAt + runs * kRun * sizeof(uint64_t) + kLine - sizeof(Node*);
  *fourAt = roundUp(*nodesAt + count * sizeof(Node*), 32) + 32 - 4;
  return *fourAt + (withFour ? 4 * size_t(count) : 0);
}

const EntryTree::SearchIndex* EntryTree::buildIndex() const {
  const uint32_t n = count();
  if (n == 0) return nullptr;  // nothing to index: the tree search ends at once
  Node* first = this->first();
  const uint32_t prefixLen = n > 1 ? uint32_t(sharedPrefix(next(first), this->last())) : 0;
  // Room for the data bytes when the first and last entries carry 4; the walk below finds
  // whether all of them do, and a page of mixed lengths is left without them.
  Node* const lastNode = last();
  const bool withFour = first->dataLen() == 4 && lastNode->dataLen() == 4;
  uint32_t summaryLog;
  size_t summaryAt, wordsAt, nodesAt, fourAt;
  size_t bytes = SearchIndex::bytesFor(n, prefixLen, withFour, &summaryLog, &summaryAt, &wordsAt,
                                       &nodesAt, &fourAt);
  size_t capacity;
  auto* mem = static_cast<uint8_t*>(takeIndexBuffer(bytes, &capacity));
  auto* words = reinterpret_cast<uint64_t*>(mem + wordsAt);
  auto* summary = reinterpret_cast<uint64_t*>(mem + summaryAt);
  auto* nodes = reinterpret_cast<Node**>(mem + nodesAt);
  uint8_t* four = withFour ? mem + fourAt : nullptr;
  auto* ix = new (mem)
      SearchIndex{nodes, words, summary, n, uint16_t(summaryLog), 0, prefixLen, uint32_t(capacity)};
  std::memset(mem + sizeof(SearchIndex), 0, summaryAt - sizeof(SearchIndex));
  if (n > 1) std::memcpy(mem + sizeof(SearchIndex), next(first)->bytes(), prefixLen);
  std::fill(summary, summary + (size_t(1) << summaryLog), SearchIndex::kPadding);
  std::fill(words, reinterpret_cast<uint64_t*>(mem + nodesAt), SearchIndex::kPadding);
  uint32_t i = 0;
  walkInOrder(root_, [&](Node* e) {
    nodes[i] = e;
    if (four) {
      if (e->dataLen() == 4)
        std::memcpy(four + 4 * size_t(i), e->data(), 4);
      else
        four = nullptr;
    }
    if (i > 0) {
      const size_t rem = e->keyLen - prefixLen;
      uint64_t w = e->keyLen >= 8 ? wordOfLongKey(e->bytes(), e->keyLen, rem)
                                  : wordOf(e->bytes() + prefixLen, rem);
      words[i - 1] = w;
      if ((i - 1) % SearchIndex::kRun == 0) summary[(i - 1) / SearchIndex::kRun] = w;
    }
    ++i;
  });
  ix->withFour = four != nullptr;
  index_ = ix;
  return ix;
}

bool EntryTree::findFourBytes(const uint8_t* key, size_t len, uint8_t out[4]) const {
  if (index_ && index_->withFour) return index_->findFourBytes(key, len, out);
  const Node* e = find(key, len);
  if (!e || e->dataLen() != 4) return false;
  std::memcpy(out, e->data(), 4);
  return true;
}

bool EntryTree::indexHoldsFourBytes() const { return index_ && index_->withFour; }

void EntryTree::dataChangedInPlace() {
  if (index_ && index_->withFour) changed();
}

void EntryTree::dropIndex() {
  SearchIndex::release(index_);
  index_ = nullptr;
}

// Both children of the node being compared are fetched into the cache meanwhile: a page's
// nodes lie beyond the cache lines a search has at hand, and the wait for the next node then
// overlaps the comparison instead of following it.
inline void prefetchChildren(const Node* n) {
  __builtin_prefetch(n->left);
  __builtin_prefetch(n->right);
}

Node* EntryTree::findIndexed(const uint8_t* key, size_t len) const {
  return index_->find(key, len);
}

Node* EntryTree::findUnindexed(const uint8_t* key, size_t len) const {
  if (const SearchIndex* ix = indexWhenDue()) return ix->find(key, len);
  Node* n = root_;
  while (!n->empty()) {
    prefetchChildren(n);
    int c = compareKey(n, key, len);
    if (c == 0) return n;
    n = c > 0 ? n->left : n->right;
  }
  return nullptr;
}

Node* EntryTree::floorIndexed(const uint8_t* key, size_t len) const {
  return index_->floor(key, len);
}

Node* EntryTree::floorUnindexed(const uint8_t* key, size_t len) const {
  if (const SearchIndex* ix = indexWhenDue()) return ix->floor(key, len);
  Node* n = root_;
  Node* best = nullptr;
  while (!n->empty()) {
    prefetchChildren(n);
    int c = compareKey(n, key, len);
    if (c == 0) return n;
    if (c < 0) {
      best = n;
      n = n->right;
    } else {
      n = n->left;
    }
  }
  return best;
}

Node* EntryTree::lowerIndexed(const uint8_t* key, size_t len) const {
  return index_->lower(key, len);
}

Node* EntryTree::lowerUnindexed(const uint8_t* key, size_t len) const {
  if (const SearchIndex* ix = indexWhenDue()) return ix->lower(key, len);
  Node* n = root_;
  Node* best = nullptr;
  while (!n->empty()) {
    prefetchChildren(n);
    if (compareKey(n, key, len) < 0) {
      best = n;
      n = n->right;
    } else {
      n = n->left;
    }
  }
  return best;
}

Node* EntryTree::higherIndexed(const uint8_t* key, size_t len) const {
  return index_->higher(key, len);
}

Node* EntryTree::higherUnindexed(const uint8_t* key, size_t len) const {
  if (const SearchIndex* ix = indexWhenDue()) return ix->higher(key, len);
  Node* n = root_;
  Node* best = nullptr;
  while (!n->empty()) {
    prefetchChildren(n);
    if (compareKey(n, key, len) > 0) {
      best = n;
      n = n->left;
    } else {
      n = n->right;
    }
  }
  return best;
}

void EntryTree::replaceChild(Node* parent, Node* old, Node* now) {
  if (parent->empty()) {
    root_ = now;
  } else if (parent->left == old) {
    parent->left = now;
  } else {
    parent->right = now;
  }
  setParent(now, parent);
}

void EntryTree::rebalanceUpFrom(Node* q) {
  while (!q->empty()) {
    Node* up = q->parent;
    uint32_t L = q->left->size, R = q->right->size;
    if (R > L && R - L > q->right->left->size) {
      Node* r = q->right;  // rotate left: r takes q's place
      replaceChild(up, q, r);
      q->right = r->left;
      setParent(q->right, q);
      r->left = q;
      q->parent = r;
      recount(q);
      recount(r);
    } else if (L > R && L - R > q->left->right->size) {
      Node* l = q->left;  // rotate right
      replaceChild(up, q, l);
      q->left = l->right;
      setParent(q->left, q);
      l->right = q;
      q->parent = l;
      recount(q);
      recount(l);
    } else {
      q->size = L + R + 1;
    }
    q = up;
  }
}

bool EntryTree::insert(Node* n) {
  n->left = n->right = &gEmpty;
  n->size = 1;
  if (root_->empty()) {
    n->parent = &gEmpty;
    root_ = n;
    first_ = last_ = n;
    changed();
    return true;
  }
  Node* p = root_;
  bool leftmost = true, rightmost = true;  // whether every step went left (right)
  for (;;) {
    int c = compareKeys(n->bytes(), n->keyLen, p->bytes(), p->keyLen);
    if (c == 0) return false;
    (c < 0 ? rightmost : leftmost) = false;
    Node*& slot = c < 0 ? p->left : p->right;
    if (slot->empty()) {
      slot = n;
      n->parent = p;
      break;
    }
    p = slot;
  }
  if (leftmost) first_ = n;
  if (rightmost) last_ = n;
  rebalanceUpFrom(p);
  changed();
  return true;
}

void EntryTree::remove(Node* z) {
  if (z == first_) first_ = next(z);
  if (z == last_) last_ = previous(z);
  Node* fixFrom;  // lowest node whose subtree lost one entry
  if (z->left->empty() || z->right->empty()) {
    Node* child = z->left->empty() ? z->right : z->left;
    fixFrom = z->parent;
    replaceChild(z->parent, z, child);
  } else {
    // The nearest entry of the larger subtree takes z's place.
    Node* y;
    if (z->left->size > z->right->size) {
      y = z->left;
      while (!y->right->empty()) y = y->right;
      fixFrom = y->parent;
      replaceChild(y->parent, y, y->left);
    } else {
      y = z->right;
      while (!y->left->empty()) y = y->left;
      fixFrom = y->parent;
      replaceChild(y->parent, y, y->right);
    }
    if (fixFrom == z) fixFrom = y;
    y->left = z->left;
    y->right = z->right;
    setParent(y->left, y);
    setParent(y->right, y);
    y->size = z->size;
    replaceChild(z->parent, z, y);
  }
  for (Node* q = fixFrom; !q->empty(); q = q->parent) q->size -= 1;
  z->left = z->right = z->parent = &gEmpty;
  z->size = 1;
  changed();
}

void EntryTree::buildBalanced(const std::vector<Node*>& sorted) {
  clear();
  root_ = buildRange(sorted, 0, sorted.size(), &gEmpty);
  changed();
  // The entries of a page read from the file: indexed after a few searches.
  searchesBeforeIndex_ = kSearchesBeforeIndex;
}

Node* EntryTree::splitAtRoot(EntryTree& right) {
  Node* r = root_;
  if (r->empty()) return nullptr;
  right.root_ = r->right;
  setParent(right.root_, &gEmpty);
  right.forgetEnds();
  forgetEnds();
  root_ = r->left;
  setParent(root_, &gEmpty);
  r->left = r->right = r->parent = &gEmpty;
  r->size = 1;
  changed();
  right.changed();
  return r;
}

void EntryTree::moveTo(EntryTree& to) {
  to.root_ = root_;
  to.first_ = first_;
  to.last_ = last_;
  root_ = &gEmpty;
  forgetEnds();
  changed();
  to.changed();
}

void EntryTree::clear() {
  // Iterative post-order free without recursion depth limits.
  Node* n = root_;
  root_ = &gEmpty;
  forgetEnds();
  changed();
  while (!n->empty()) {
    if (!n->left->empty()) {
      Node* l = n->left;
      n->left = &gEmpty;
      n = l;
    } else if (!n->right->empty()) {
      Node* r = n->right;
      n->right = &gEmpty;
      n = r;
    } else {
      Node* p = n->parent;
      freeNode(n);
      n = p;
    }
  }
}

int EntryTree::height() const { return heightOf(root_); }

}  // namespace larkspur
