// Small Larkspur files built with the engine itself: the fuzz target's seed corpus
// (fuzz/make_corpus.cpp) and the tests of the lkf tool are made from them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "driver/lkfbt/tree.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "platform/os/faulty_disk_file.h"
#include "tests/support/files.h"

namespace lkfsample {

using larkspur::Access;
using larkspur::PageFile;

constexpr unsigned kCreate =
    platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll | platform::OpenMode::Create;

// What the entries of a sample look like: `entries` entries numbered from `first`, keys of
// `keyLen` bytes ("k" + number, padded with letters), data of `dataLen` bytes. Compressible data is
// one repeated byte; otherwise no byte repeats four times, so pages stay uncompressed.
struct Shape {
  int entries = 0;
  size_t keyLen = 8;
  size_t dataLen = 8;
  bool compressible = false;
  int first = 0;
};

inline std::string keyOf(const Shape& s, int i) {
  std::string k = "k" + std::to_string(1000000 + i);  // fixed width: keys sort by number
  for (size_t j = k.size(); j < s.keyLen; ++j) k += char('a' + j % 26);
  return k;
}

inline std::string dataOf(const Shape& s, int i) {
  std::string d(s.dataLen, 'x');
  if (!s.compressible)
    for (size_t j = 0; j < d.size(); ++j) d[j] = char('a' + (size_t(i) + j) % 26);
  return d;
}

inline void insertAll(PageFile& pf, const Shape& s) {
  for (int i = s.first; i < s.first + s.entries; ++i) {
    std::string all = keyOf(s, i) + dataOf(s, i);
    larkspur::lkfbt::insert(pf, reinterpret_cast<const uint8_t*>(all.data()), uint16_t(all.size()),
                            uint16_t(keyOf(s, i).size()));
  }
}

// Creates (or replaces) `path` and commits the entries of `s` in one access. With no entries
// the file still gets its first commit: a header and a root page holding the minimum entry.
// Returns 0 or the engine's error code.
inline int writeFile(const std::string& path, const Shape& s) {
  std::remove(path.c_str());
  PageFile pf;
  if (int rc = pf.open(path, "", kCreate)) return rc;
  Access a(pf, true);
  if (!a.valid()) return 36;
  if (s.entries == 0) pf.markDirty(pf.rootPage());
  insertAll(pf, s);
  int rc = a.end();
  pf.close();
  return rc;
}

using lktest::readBytes;
using lktest::writeBytes;

inline bool logPending(const std::string& bytes) {
  if (bytes.size() < larkspur::kHeaderSize) return false;
  larkspur::Header h;
  std::copy(bytes.begin(), bytes.begin() + larkspur::kHeaderSize, h.bytes);
  return h.committedEnd() != h.logEnd();
}

// Commits the entries of `more` into the existing file `path`, but the power goes during the
// second pass of that commit, after `homeWrites` pages were written home: the file is left
// with a pending log, as a station that died there leaves it. Returns false when no such
// moment exists (fewer pages went home).
inline bool cutDuringSecondPass(const std::string& path, const Shape& more, int homeWrites) {
  const std::string before = readBytes(path);
  // The n-th write of the commit is the first one dropped; the first n that leaves a pending
  // log is the first write home.
  int pendingSeen = 0;
  for (uint64_t n = 1; n < 10000; ++n) {
    writeBytes(path, before);
    auto* disk = new platform::FaultyDiskFile;
    auto pf = std::make_unique<PageFile>(std::unique_ptr<platform::DiskFile>(disk));
    if (pf->open(path, "", platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll) != 0)
      return false;
    disk->stopAtWrite(disk->writes() + n);
    {
      Access a(*pf, true);
      insertAll(*pf, more);
      a.end();
    }
    bool cut = disk->stopped();
    // The power is off: close the file under the page file so that closing it writes nothing.
    pf->disk().close();
    pf.reset();
    if (!cut) break;  // the whole commit went through: no later cut exists
    if (logPending(readBytes(path)) && pendingSeen++ == homeWrites) return true;
  }
  writeBytes(path, before);
  return false;
}

}  // namespace lkfsample
