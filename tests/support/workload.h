// A deterministic workload: the changes of commit n are a pure function of the seed, n and the
// entries before it, so a process that watched another one die can recompute what each of its
// commits left behind.
#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "tests/support/entries.h"

namespace lktest {

inline std::string workloadKey(uint32_t index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "k%05u", index);
  return buf;
}

// Data of varied length: mostly short, a third long enough to push a page across 256-byte
// units; runs of one byte (which compress) mixed with bytes that do not.
inline std::string workloadData(std::mt19937_64& rng) {
  size_t len = rng() % 3 == 0 ? 200 + rng() % 200 : rng() % 80;
  std::string d(len, '\0');
  char fill = char('a' + rng() % 26);
  bool runs = rng() % 2;
  for (auto& c : d) c = runs && rng() % 8 ? fill : char(rng() % 256);
  return d;
}

// Applies commit `n` to `model` and, when given, to `pf` (inside the caller's write access).
// Sizes: half the commits touch 1-4 entries, a third 10-60, the rest 100-300; one commit in
// ten removes a run of consecutive entries.
inline void applyCommit(uint64_t seed, uint32_t n, Model& model, larkspur::PageFile* pf) {
  std::mt19937_64 rng(seed * 1'000'003u + n);
  constexpr uint32_t kKeySpace = 4000;
  uint32_t r = rng() % 10;
  if (r == 9 && !model.empty()) {
    auto it = model.lower_bound(workloadKey(uint32_t(rng() % kKeySpace)));
    for (uint32_t left = 20 + rng() % 180; left > 0 && it != model.end(); --left) {
      if (pf) erase(*pf, it->first);
      it = model.erase(it);
    }
    return;
  }
  uint32_t count = r < 5 ? 1 + rng() % 4 : r < 8 ? 10 + rng() % 51 : 100 + rng() % 201;
  for (uint32_t i = 0; i < count; ++i) {
    std::string key = workloadKey(uint32_t(rng() % kKeySpace));
    auto it = model.find(key);
    bool reinsert = true;
    if (it != model.end()) {
      reinsert = rng() % 2;  // remove, or replace with data of another length
      if (pf) erase(*pf, key);
      model.erase(it);
    }
    if (reinsert) {
      std::string data = workloadData(rng);
      if (pf) put(*pf, key, data);
      model[key] = data;
    }
  }
}

// The entries after commits 1..n.
inline Model workloadState(uint64_t seed, uint32_t n) {
  Model m;
  for (uint32_t i = 1; i <= n; ++i) applyCommit(seed, i, m, nullptr);
  return m;
}

}  // namespace lktest
