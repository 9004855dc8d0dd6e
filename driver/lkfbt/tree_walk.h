// Walks every page of a page file's entry tree, checking its structure and counting what the
// info tool shows.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/pagefile/page_file.h"

namespace larkspur::lkfbt {

struct TreeStats {
  uint64_t entries = 0;  // leaf entries, the minimum entry included
  uint64_t pages = 0;
  uint64_t compressedPages = 0;
  int depth = 0;  // levels, the leaves included
  std::array<uint64_t, kClasses> pagesPerClass{};
  std::string fault;                // empty when the structure is sound: the first of `faults`
  std::vector<std::string> faults;  // every fault found, each with its page or region
};

// Visits every leaf entry in key order when `visit` is given. Only committed (or cached) pages
// are walked; run it at the start of an access. A page found at fault is not descended into;
// the walk goes on with the next, so every fault of the sound rest is found too.
TreeStats walkTree(PageFile& pf, const std::function<void(const Node&)>& visit = nullptr);

}  // namespace larkspur::lkfbt
