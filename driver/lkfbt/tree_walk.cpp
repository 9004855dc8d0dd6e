#include "driver/lkfbt/tree_walk.h"

#include <vector>

namespace larkspur::lkfbt {

namespace {
struct Walker {
  PageFile& pf;
  const std::function<void(const Node&)>& visit;
  TreeStats stats;
  std::vector<uint8_t> lastKey;
  // Needed because the minimum entry has the empty key: against an empty lastKey it would compare
  // as equal and be reported as out of order.
  bool haveLast = false;

  void fail(const std::string& what, int32_t number) {
    fault("page " + std::to_string(number) + ": " + what);
  }
  void fault(const std::string& what) {
    if (stats.fault.empty()) stats.fault = what;
    stats.faults.push_back(what);
  }

  // `low` is the parent's key for this page: every key of the page must be at least that.
  void walk(int32_t number, int expectLevel, const std::vector<uint8_t>& low) {
    Page* p = pf.page(number);
    ++stats.pages;
    if (p->compressed) ++stats.compressedPages;
    if (number >= 0) ++stats.pagesPerClass[pf.header().classOf(number)];
    if (expectLevel >= 0 && p->level != expectLevel)
      return fail("level " + std::to_string(p->level) + ", expected " +
                      std::to_string(expectLevel) + " (one below its parent)",
                  number);
    if (p->entries.count() == 0) return fail("holds no entries", number);
    Node* first = p->entries.first();
    if (compareKeys(first->bytes(), first->keyLen, low.data(), low.size()) != 0 && !low.empty())
      return fail("its first key differs from its parent entry's key", number);
    if (p->level == 0) {
      for (Node* n = first; n; n = EntryTree::next(n)) {
        if (haveLast && compareKeys(lastKey.data(), lastKey.size(), n->bytes(), n->keyLen) >= 0)
          return fail("its keys do not lie above the keys of the pages before it", number);
        lastKey.assign(n->bytes(), n->bytes() + n->keyLen);
        haveLast = true;
        ++stats.entries;
        if (visit) visit(*n);
      }
      return;
    }
    // Copy the children first: the page may leave the cache while they are read.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> children;
    for (Node* n = first; n; n = EntryTree::next(n))
      children.emplace_back(n->child, std::vector<uint8_t>(n->bytes(), n->bytes() + n->keyLen));
    int level = p->level;
    // A child that lies in no region slot cannot be read: a fault of this page, and the walk
    // goes on with the next child. (Negative numbers are pages that exist only in memory.)
    for (size_t i = 0; i < children.size(); ++i)
      if (children[i].first >= 0 && pf.header().classOf(children[i].first) == 0)
        fail("entry " + std::to_string(i) + " points at page " + std::to_string(children[i].first) +
                 ", which lies in no region slot",
             number);
      else
        walk(children[i].first, level - 1, children[i].second);
  }
};
}  // namespace

TreeStats walkTree(PageFile& pf, const std::function<void(const Node&)>& visit) {
  Walker w{pf, visit, {}, {}, false};
  Page* root = pf.rootPage();
  w.stats.depth = root->level + 1;
  w.walk(root->number, root->level, {});
  // After a fault some branches are uncounted, so the comparison below would report differences
  // that merely follow from it.
  if (!w.stats.fault.empty() || pf.dirty()) return w.stats;
  // Regions: ascending, not overlapping, and every slot holds a page of the tree.
  const Header& h = pf.header();
  if (h.start(1) != 0 && h.start(1) != h.end(1)) w.fault("region 1 does not start at page 0");
  for (int k = 1; k <= kMaxClass; ++k) {
    int32_t s = h.start(k), e = h.end(k);
    // A page of class k takes k units: with k = 3, start 4 and end 13 make 3 pages, while end 12
    // leaves a remainder of 2.
    if (e < s || (e - s) % k != 0)
      w.fault("region " + std::to_string(k) + " is not a whole number of pages");
    else if (k > 1 && s < h.end(k - 1) && s != e)
      w.fault("region " + std::to_string(k) + " overlaps the region below");
    else if (uint64_t((e - s) / k) != w.stats.pagesPerClass[k])
      w.fault("region " + std::to_string(k) + " holds " + std::to_string((e - s) / k) +
              " pages but the tree uses " + std::to_string(w.stats.pagesPerClass[k]));
  }
  return w.stats;
}

}  // namespace larkspur::lkfbt
