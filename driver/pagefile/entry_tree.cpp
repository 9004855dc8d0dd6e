#include "driver/pagefile/entry_tree.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LARKSPUR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKSPUR_ASAN 1
#endif
#endif
#ifdef LARKSPUR_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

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

// Nodes are allocated and freed by the thousand as pages are read and leave the cache, so
// freed nodes are kept on free lists by size (16-byte steps up to 2 KiB) and handed out again.
// The lists hold at most kPoolBytes; beyond that nodes go back to the heap. Each thread has its
// own lists (a node freed on another thread simply joins that thread's lists).
namespace {
constexpr size_t kGrain = 16;
constexpr size_t kPooledMax = 2048;
// Under AddressSanitizer nothing is pooled, so a use after free is still caught.
#ifdef LARKSPUR_ASAN
constexpr size_t kPoolBytes = 0;
#else
constexpr size_t kPoolBytes = 8u << 20;
#endif

struct NodePool {
  struct Free {
    Free* next;
  };
  Free* lists[kPooledMax / kGrain + 1] = {};
  size_t bytes = 0;
  ~NodePool() {
    for (Free*& head : lists)
      while (head) {
        Free* f = head;
        head = f->next;
        ::operator delete(f);
      }
  }
};
thread_local NodePool gPool;

inline size_t nodeBytes(uint16_t total) {
  return (sizeof(Node) + total + kGrain - 1) / kGrain * kGrain;
}
}  // namespace

Node* newNode(const uint8_t* bytes, uint16_t total, uint16_t keyLen, int32_t child) {
  size_t size = nodeBytes(total);
  void* mem;
  NodePool::Free** list = size <= kPooledMax ? &gPool.lists[size / kGrain] : nullptr;
  if (list && *list) {
    mem = *list;
    *list = (*list)->next;
    gPool.bytes -= size;
  } else {
    mem = ::operator new(size);
  }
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
  ::operator delete(mem);
}
}  // namespace

NodeBlock::NodeBlock(size_t count, size_t bytes) {
  if (count == 0) return;
  capacity_ = sizeof(BlockHead) + count * (sizeof(Node) + alignof(Node) - 1) + bytes;
  mem_ = static_cast<uint8_t*>(::operator new(capacity_));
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
  size_t size = nodeBytes(n->total);
  if (size <= kPooledMax && gPool.bytes + size <= kPoolBytes) {
    auto* f = reinterpret_cast<NodePool::Free*>(n);
    f->next = gPool.lists[size / kGrain];
    gPool.lists[size / kGrain] = f;
    gPool.bytes += size;
  } else {
    ::operator delete(n);
  }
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

// Both children of the node being compared are fetched into the cache meanwhile: a page's
// nodes lie beyond the cache lines a search has at hand, and the wait for the next node then
// overlaps the comparison instead of following it.
inline void prefetchChildren(const Node* n) {
  __builtin_prefetch(n->left);
  __builtin_prefetch(n->right);
}

Node* EntryTree::find(const uint8_t* key, size_t len) const {
  Node* n = root_;
  while (!n->empty()) {
    prefetchChildren(n);
    int c = compareKey(n, key, len);
    if (c == 0) return n;
    n = c > 0 ? n->left : n->right;
  }
  return nullptr;
}

Node* EntryTree::floor(const uint8_t* key, size_t len) const {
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

Node* EntryTree::lower(const uint8_t* key, size_t len) const {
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

Node* EntryTree::higher(const uint8_t* key, size_t len) const {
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
}

void EntryTree::buildBalanced(const std::vector<Node*>& sorted) {
  clear();
  root_ = buildRange(sorted, 0, sorted.size(), &gEmpty);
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
  return r;
}

void EntryTree::moveTo(EntryTree& to) {
  to.root_ = root_;
  to.first_ = first_;
  to.last_ = last_;
  root_ = &gEmpty;
  forgetEnds();
}

void EntryTree::clear() {
  // Iterative post-order free without recursion depth limits.
  Node* n = root_;
  root_ = &gEmpty;
  forgetEnds();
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
