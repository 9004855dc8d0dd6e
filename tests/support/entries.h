// Entries of a page file as a plain map, for comparing a file against a model.
#pragma once
#include <map>
#include <string>

#include "driver/lkfbt/tree.h"
#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "platform/os/disk_file.h"

namespace lktest {

using Model = std::map<std::string, std::string>;

constexpr unsigned kShared = platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone;
constexpr unsigned kSharedCreate = kShared | platform::OpenMode::Create;
constexpr unsigned kReadShared = platform::OpenMode::Read | platform::OpenMode::DenyNone;

inline const uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

inline void put(larkspur::PageFile& pf, const std::string& key, const std::string& data) {
  std::string all = key + data;
  larkspur::lkfbt::insert(pf, bytesOf(all), uint16_t(all.size()), uint16_t(key.size()));
}

inline bool erase(larkspur::PageFile& pf, const std::string& key) {
  return larkspur::lkfbt::remove(pf, bytesOf(key), uint16_t(key.size()));
}

// What one read access sees: every entry but the minimum entry, and the structure check.
struct Snapshot {
  bool valid = false;
  Model entries;
  larkspur::lkfbt::TreeStats stats;
  std::string fault() const { return valid ? stats.fault : "not a Larkspur header"; }
};

inline Snapshot snapshot(larkspur::PageFile& pf) {
  Snapshot s;
  larkspur::Access a(pf, false);
  s.valid = a.valid();
  if (!s.valid) return s;
  s.stats = larkspur::lkfbt::walkTree(pf, [&](const larkspur::Node& n) {
    if (n.keyLen)
      s.entries[std::string(reinterpret_cast<const char*>(n.bytes()), n.keyLen)] =
          std::string(reinterpret_cast<const char*>(n.data()), n.dataLen());
  });
  return s;
}

// Opens `path` in a fresh page file and takes a snapshot; `openRc` gets the open's result.
inline Snapshot snapshotOf(const std::string& path, unsigned mode, int* openRc = nullptr) {
  larkspur::PageFile pf;
  int rc = pf.open(path, "", mode);
  if (openRc) *openRc = rc;
  if (rc != 0) return {};
  return snapshot(pf);
}

// The first difference between two models, for failure messages.
inline std::string firstDifference(const Model& got, const Model& want) {
  auto g = got.begin();
  auto w = want.begin();
  for (; g != got.end() && w != want.end(); ++g, ++w) {
    if (g->first != w->first) return "key " + g->first + " where " + w->first + " was expected";
    if (g->second != w->second) return "data of " + g->first + " differs";
  }
  if (g != got.end()) return "extra key " + g->first;
  if (w != want.end()) return "missing key " + w->first;
  return "equal";
}

// "old", "new" or what is wrong, for a snapshot that must show one of two states.
inline std::string classify(const Snapshot& s, const Model& oldState, const Model& newState) {
  if (!s.fault().empty()) return "fault: " + s.fault();
  if (s.entries == oldState) return "old";
  if (s.entries == newState) return "new";
  return "neither state (" + std::to_string(s.entries.size()) +
         " entries; against old: " + firstDifference(s.entries, oldState) +
         "; against new: " + firstDifference(s.entries, newState) + ")";
}

}  // namespace lktest
