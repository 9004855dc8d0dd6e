// lkf check FILE: everything the format lets a reader find wrong with a file, each finding with
// its place (the header, the log, a region, a page, a table, a record, a key or a memo) and what
// was expected there, then the checks that ran. Each finding is graded:
//   error    what a reader would read wrongly, or could not read at all (exit 1);
//   warning  a departure from the rules a writer keeps that every reader still reads right:
//            the header's home offset, size or unused bytes off their values, the committed end
//            not at the end of the regions, a page stored compressed that saves no unit or
//            stored plain that compression would shrink by a unit, memo blocks of a record
//            that does not exist, a number counter near its top (exit 0 when only warnings).
// The text of `lkf check --help` (checkHelp below) says the same to a person.
//
// The checks, in order; each runs on what the ones before found sound. The file is read with
// the reader lock held throughout, and from its own bytes before the engine opens it, so that
// damage the engine would stop at is a finding with its place and not the engine's internal
// error:
//   header        the header on disk; a pending log is walked image by image as recovery walks
//                 it (each image's home and size, the logged header)
//   regions       the region tables of the header recovery would use
//   page images   every slot of every region, read as recovery would read it (through the log
//                 when recovery would replay it): its home offset, stored, expanded and full
//                 sizes, entry count, the entry area (compressed or packed), the entries in key
//                 order, the 0xB0 padding, and compression only where it saves a unit
//   tree          levels, key order across pages, parent keys, every region slot used once;
//                 every entry is of a kind the format has: the minimum entry first, index
//                 entries, data records, counters, definition and memo blocks, the directory,
//                 the transaction marker, or (in a transaction control file) transaction ids
//   numbers       the last issued number at least every table and record number in use;
//                 table numbers unique and never a record number; a record number in one table
//   tables        per table: its definition (blocks 0, 1, 2, ... and a sound stream), its
//                 records of the record length, its counters (present, 8 bytes, for the data and
//                 its keys only, counts as stored), every key recomputed from the records (no
//                 entry missing below its oldest-unindexed mark, none extra, the mark not above
//                 the last issued number), no entries for dynamic keys or keys it does not have
//   memos         each memo of a memo field the table has, blocks numbered 0, 1, 2, ..., every
//                 block but the last full, a memo no longer than its field, a blob's length
//                 prefix equal to the bytes that follow it
//   marker        the transaction marker: an id, the control file's name and its full path,
//                 each zero-terminated (the path is missing in markers of earlier versions)
// With a pending log the file is checked in the state recovery would give it: the log is
// replayed unless the control file of its transaction still holds the transaction's id, and
// then it is abandoned. The report says which state was checked. A control file that is
// damaged would stop recovery at it: that is an error, and no state is decided.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/pagefile/page_file.h"
#include "driver/pagefile/rle.h"
#include "driver/table/definition.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"
#include "driver/txn/transaction.h"
#include "platform/os/disk_file.h"
#include "platform/os/fatal.h"
#include "tools/lkf_input.h"

int lkfCheck(const std::vector<std::string>& args);

namespace {

// How many checks of control files are under way inside the check of a file (0 or 1).
int nestedChecks = 0;

using larkspur::Header;
using larkspur::PageFile;
namespace Stream = larkspur::Stream;
using LogMap = std::unordered_map<uint64_t, uint64_t>;  // home offset -> offset in the log

constexpr size_t kShownPerCheck = 100;  // findings printed per check; the rest are counted
// A counter whose top byte has reached this leaves fewer than 16.7 million numbers to draw
// before the engine refuses to draw any (its top byte may never reach 0xFE).
constexpr uint32_t kCounterNearTop = 0xFD000000u;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const std::string& s, size_t at) {
  return larkspur::getBE32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
// "1 table", "2 tables".
std::string counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
std::string num(uint64_t n) { return std::to_string(n); }

std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes.substr(0, 16)) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out + (bytes.size() > 16 ? "..." : "");
}

enum class Grade { Error, Warning };

// The findings of a check and what it covered, in the order found.
struct Findings {
  std::vector<std::string> lines, ran;
  std::string skipped, state;
  size_t errors = 0, warnings = 0, shownNow = 0;

  void add(Grade g, const std::string& place, const std::string& what) {
    ++(g == Grade::Error ? errors : warnings);
    if (shownNow >= kShownPerCheck) return;
    ++shownNow;
    lines.push_back(std::string(g == Grade::Error ? "error: " : "warning: ") + place + ": " + what);
  }
  size_t total() const { return errors + warnings; }
  // Runs one check; `body` says in a few words what it covered.
  template <class F>
  void check(const char* name, F body) {
    shownNow = 0;
    size_t before = total();
    std::string covered = body();
    if (shownNow < total() - before)
      lines.push_back(num(total() - before - shownNow) + " more findings of the " + name +
                      " check");
    ran.push_back(covered);
  }
  void skip(const std::string& what) {
    if (skipped.empty()) skipped = what;
  }
};

// The file's bytes, read as recovery would read them: pages through the log when `log` maps
// their home.
struct RawFile {
  platform::DiskFile& disk;
  uint64_t length = 0;

  size_t read(const LogMap& log, uint64_t home, uint8_t* into, size_t n) {
    auto it = log.find(home);
    return disk.read(it == log.end() ? home : it->second, into, n);
  }
};

// ---- The header on disk and its log -------------------------------------------------------

struct HeaderState {
  Header disk;  // at offset 0
  bool pending = false;
  bool logSound = false;
  Header logged;  // the header the log holds
  LogMap log;
};

// The header at offset 0: false when the checks cannot go on.
bool checkDiskHeader(RawFile& raw, HeaderState& hs, Findings& f) {
  const Header& disk = hs.disk;
  const std::string at = "header";
  auto field = [&](int offset, uint64_t value, uint64_t expected, const char* what) {
    if (value != expected)
      f.add(Grade::Warning, at + " offset " + num(offset),
            std::string(what) + " is " + num(value) + ", expected " + num(expected));
  };
  field(0, disk.u32(0), 0, "the home offset");
  field(4, u16(disk.bytes + 4), larkspur::kHeaderSize, "the header size");
  field(18, u16(disk.bytes + 18), 0, "the unused field");
  hs.pending = disk.committedEnd() != disk.logEnd();
  if (raw.length < disk.logEnd() || raw.length < disk.committedEnd()) {
    f.add(Grade::Error, at,
          "the file is " + num(raw.length) + " bytes, shorter than its " +
              (raw.length < disk.committedEnd() ? "committed end " + num(disk.committedEnd())
                                                : "log end " + num(disk.logEnd())) +
              ": it was cut short");
    return false;
  }
  if (hs.pending && disk.logEnd() < disk.committedEnd()) {
    f.add(Grade::Error, at + " offset 10",
          "the log end " + num(disk.logEnd()) + " lies before the committed end " +
              num(disk.committedEnd()));
    return false;
  }
  return true;
}

// Walks a pending log from the committed end to the log end as recovery does: each image's
// home offset and stored size, and the header image it must hold. False when recovery could
// not apply it.
bool checkLog(RawFile& raw, HeaderState& hs, Findings& f) {
  const uint64_t logStart = hs.disk.committedEnd(), end = hs.disk.logEnd();
  uint64_t at = logStart;
  bool haveHeader = false;
  int image = 0;
  auto bad = [&](const std::string& what) {
    f.add(Grade::Error, "the pending log, image " + num(image) + " at byte " + num(at), what);
    return false;
  };
  while (at < end) {
    uint8_t head[larkspur::kHeaderSize];
    size_t got = raw.disk.read(at, head, larkspur::kHeaderSize);
    if (got < larkspur::kUnit) return bad("the file ends inside it");
    const uint64_t home = u32(head);
    const uint32_t size = larkspur::roundUnits(u16(head + 4)) * larkspur::kUnit;
    if (home == 0 && size != larkspur::kHeaderSize)
      return bad("a header image whose size field says " + num(u16(head + 4)) +
                 " bytes, expected 512");
    if (home != 0 && (home < larkspur::kHeaderSize || (home - larkspur::kHeaderSize) % 256 != 0))
      return bad("its home offset " + num(home) + " is no page's offset");
    if (home != 0 && home + size > logStart)
      return bad("its home (bytes " + num(home) + " to " + num(home + size) +
                 ") reaches past the committed end " + num(logStart) + ", where the log begins");
    if (size == 0 || size > larkspur::kMaxPageBytes)
      return bad("its stored size " + num(u16(head + 4)) + " is no page's size");
    if (at + size > end)
      return bad("it runs " + num(at + size - end) + " bytes past the log end " + num(end));
    hs.log[home] = at;
    if (home == 0) {
      haveHeader = true;
      std::memcpy(hs.logged.bytes, head, larkspur::kHeaderSize);
    }
    at += size;
    ++image;
  }
  if (!haveHeader) {
    f.add(Grade::Error, "the pending log",
          "holds no header image (" + counted(image, "image", "images") + ")");
    return false;
  }
  const std::string logged = "the pending log, its header image at byte " + num(hs.log[0]);
  if (!hs.logged.magicOk()) {
    f.add(Grade::Error, logged, "does not begin with the magic \"lArK\"");
    return false;
  }
  // The header recovery would take must describe this file, as the header at 0 must.
  const uint64_t ends = std::max(hs.logged.committedEnd(), hs.logged.logEnd());
  if (raw.length < ends) {
    f.add(Grade::Error, logged,
          "it says the file ends at byte " + num(ends) + ", but the file is " + num(raw.length) +
              " bytes: recovery would not apply such a log");
    return false;
  }
  return true;
}

// The region tables of `h` (`which`: "header" or "the logged header"): false when pages cannot
// be found by them.
bool checkRegions(const Header& h, const std::string& which, uint64_t fileLength, Findings& f) {
  bool sound = true;
  auto bad = [&](int k, const std::string& what) {
    f.add(Grade::Error,
          which + ", region " + num(k) + " (offsets " + num(32 + 4 * k) + " and " +
              num(272 + 4 * k) + ")",
          what);
    sound = false;
  };
  if (h.start(0) != 0 || h.end(0) != 0)
    bad(0, "start " + num(uint32_t(h.start(0))) + " and end " + num(uint32_t(h.end(0))) +
               ", expected 0 and 0 (region 0 is never used)");
  int32_t below = 0;
  int belowClass = 0;
  for (int k = 1; k <= larkspur::kMaxClass; ++k) {
    const int32_t s = h.start(k), e = h.end(k);
    if (s < 0 || e < 0) {
      bad(k, std::string(s < 0 ? "start " + num(uint32_t(s)) : "end " + num(uint32_t(e))) +
                 " is beyond the largest page number (2147483647)");
      continue;
    }
    if (e < s) {
      bad(k, "it ends (page " + num(e) + ") before it starts (page " + num(s) + ")");
      continue;
    }
    if ((e - s) % k != 0) {
      bad(k, "pages " + num(s) + " to " + num(e) + " are " + num(e - s) +
                 " units, not a whole number of " + num(k) + "-unit pages");
      continue;
    }
    if (s == e) continue;
    if (s < below) {
      bad(k, "pages " + num(s) + " to " + num(e) + " overlap region " + num(belowClass) +
                 ", which ends at page " + num(below));
      continue;
    }
    below = e;
    belowClass = k;
  }
  if (!sound) return false;
  const uint64_t used = uint64_t(below) * larkspur::kUnit + larkspur::kHeaderSize;
  if (used > fileLength) {
    f.add(Grade::Error, which + ", region " + num(belowClass),
          "it ends at byte " + num(used) + ", past the end of the file (" + num(fileLength) +
              " bytes)");
    return false;
  }
  return true;
}

// Every slot of every region of `h`, read as stored (through `log`). False when a page could
// not be read by the engine.
bool checkPageImages(RawFile& raw, const Header& h, const LogMap& log, Findings& f,
                     uint64_t& pages) {
  bool sound = true;
  std::vector<uint8_t> img, plain, packed;
  for (int k = 1; k <= larkspur::kMaxClass; ++k) {
    for (int32_t n = h.start(k); n < h.end(k); n += k) {
      ++pages;
      const uint64_t offset = larkspur::pageOffset(n);
      auto logged = log.find(offset);
      const std::string at =
          "page " + num(n) + " (class " + num(k) + ", offset " + num(offset) +
          (logged == log.end() ? std::string() : ", logged at byte " + num(logged->second)) + ")";
      img.assign(size_t(k) * larkspur::kUnit, 0);
      if (raw.read(log, offset, img.data(), img.size()) != img.size()) {
        f.add(Grade::Error, at, "the file ends inside the page");
        sound = false;
        continue;
      }
      const uint8_t* b = img.data();
      const uint32_t stored = u16(b + 4), expanded = u16(b + 6), full = u16(b + 8),
                     count = u16(b + 10), level = b[12];
      bool readable = true;
      auto damaged = [&](const std::string& what) {
        f.add(Grade::Error, at, what);
        readable = false;
      };
      if (u32(b) != offset)
        damaged("the home offset is " + num(u32(b)) + ", expected " + num(offset));
      if (larkspur::roundUnits(stored) != uint32_t(k)) {
        damaged("the stored size " + num(stored) + " does not take " + num(k) + " units");
        sound = false;
        continue;
      }
      const uint32_t area = larkspur::kPageHeader + (level ? 4u * count : 0u);
      if (area > stored || stored > expanded) {
        damaged("the sizes do not fit: entry area from " + num(area) + ", stored " + num(stored) +
                ", expanded " + num(expanded));
        sound = false;
        continue;
      }
      const uint8_t* entries = b + area;
      if (stored < expanded) {
        plain.assign(expanded - area, 0);
        if (!larkspur::rleExpand(b + area, stored - area, plain.data(), plain.size())) {
          damaged("the compressed entry area does not expand to " + num(expanded) + " bytes");
          sound = false;
          continue;
        }
        entries = plain.data();
        if (larkspur::roundUnits(expanded) <= uint32_t(k))
          f.add(Grade::Warning, at,
                "stored compressed although uncompressed it takes no more units (" +
                    num(larkspur::roundUnits(expanded)) + ")");
      } else if (larkspur::rleCompress(entries, expanded - area, packed) &&
                 larkspur::roundUnits(uint32_t(area + packed.size())) < uint32_t(k)) {
        f.add(Grade::Warning, at,
              "stored uncompressed although compressed it would take " +
                  num(larkspur::roundUnits(uint32_t(area + packed.size()))) + " units, not " +
                  num(k));
      }
      larkspur::EntryUnpacker un(entries, expanded - area);
      uint32_t computed = larkspur::kPageHeader;
      std::string last;
      for (uint32_t i = 0; i < count; ++i) {
        if (!un.next()) {
          damaged("entry " + num(i) + " of " + num(count) + " is not packed as an entry");
          break;
        }
        std::string key(reinterpret_cast<const char*>(un.bytes()), un.keyLen());
        if (i > 0 && !(last < key)) {
          damaged("entry " + num(i) + " (key " + hex(key) + ") is not above the one before it");
          break;
        }
        last = key;
        computed += un.total() + 5u + (level ? 4u : 0u);
      }
      if (readable && !un.atEnd())
        damaged("the entries end before the expanded size " + num(expanded));
      if (readable && computed != full)
        damaged("the full size is " + num(full) + ", the entries make " + num(computed));
      if (!readable) sound = false;
      for (size_t p = stored; p < img.size(); ++p)
        if (img[p] != 0xB0) {
          f.add(Grade::Error, at,
                "padding byte " + num(p) + " is " + num(img[p]) + ", expected 176 (0xB0)");
          break;
        }
    }
  }
  return sound;
}

// What one table holds, gathered in one walk over the leaves.
struct MemoBlock {
  uint16_t sequence;
  std::string data;
};
struct TableEntries {
  std::map<uint32_t, size_t> records;        // record number -> image length
  std::map<uint8_t, std::string> counters;   // stream -> data
  std::map<uint8_t, uint64_t> indexEntries;  // key number -> entries
  std::vector<uint16_t> definitionBlocks;    // sequence numbers, in key order
  std::map<std::pair<uint32_t, uint8_t>, std::vector<MemoBlock>> memos;  // (R, M) -> blocks
  uint64_t entries = 0;
};

// The checks that read the file through the engine, once the header, the regions and every
// page image were found sound: the tree and the entries.
class EntryChecker {
 public:
  EntryChecker(PageFile& pf, Findings& f) : pf_(pf), f_(f) {}

  // The tree; false when the entries cannot be looked up through it.
  bool tree() {
    bool sound = true;
    f_.check("tree", [&] {
      bool first = true;
      auto stats = larkspur::lkfbt::walkTree(pf_, [&](const larkspur::Node& n) {
        std::string key(reinterpret_cast<const char*>(n.bytes()), n.keyLen);
        std::string data(reinterpret_cast<const char*>(n.data()), n.dataLen());
        entry(key, data, first);
        first = false;
      });
      for (const auto& fault : stats.faults) f_.add(Grade::Error, "tree", fault);
      if (!stats.faults.empty()) {
        sound = false;
        f_.skip("the entries and the tables (the tree is not sound)");
      }
      // A tree at fault hides entries: the minimum entry may be among them.
      if (stats.faults.empty() && first)
        f_.add(Grade::Error, "tree", "the minimum entry (empty key) is missing");
      else if (stats.faults.empty() && !minimumFirst_)
        f_.add(Grade::Error, "the minimum entry", "is missing: the first key is " + firstKey_);
      if (!minimumFirst_) {
        sound = false;
        f_.skip("the entries and the tables (without the minimum entry no key can be looked up)");
      }
      if (!ids_.empty() && (!directory_.empty() || !entries_.empty() || marker_))
        f_.add(Grade::Error, "tree",
               counted(ids_.size(), "entry", "entries") +
                   " of 4-byte keys without data (transaction ids) in a file that holds tables");
      std::string kind = !ids_.empty() && directory_.empty() && entries_.empty() && !marker_
                             ? ", a transaction control file holding " +
                                   counted(ids_.size(), "transaction id", "transaction ids")
                             : ", each of a kind the format has";
      return "tree of " + counted(uint64_t(stats.depth), "level", "levels") + ", " +
             counted(stats.pages, "page", "pages") + ", " +
             counted(stats.entries, "entry", "entries") + kind;
    });
    return sound;
  }

  void rest() {
    f_.check("numbers", [&] { return numbers(); });
    f_.check("tables", [&] { return tables(); });
    f_.check("memos", [&] { return memos(); });
    f_.check("marker", [&] { return marker(); });
  }

 private:
  void find(const std::string& place, const std::string& what) {
    f_.add(Grade::Error, place, what);
  }
  void warn(const std::string& place, const std::string& what) {
    f_.add(Grade::Warning, place, what);
  }

  void entry(const std::string& key, const std::string& data, bool first) {
    const std::string at = "entry " + hex(key);
    if (key.empty()) {
      if (!first)
        find(at, "an empty key after other entries");
      else
        minimumFirst_ = true;
      if (!data.empty())
        find("the minimum entry", "holds " + num(data.size()) + " data bytes, expected none");
      return;
    }
    if (first) firstKey_ = hex(key);
    // A transaction control file holds the ids of transactions in their first commit pass:
    // 4-byte keys without data, which no entry of a data file has.
    if (key.size() == 4 && data.empty()) {
      ids_.push_back(be32(key, 0));
      return;
    }
    const uint8_t top = uint8_t(key[0]);
    if (top == Stream::Directory) {
      if (data.size() != 4)
        find("directory entry \"" + key.substr(1) + "\"",
             "holds " + num(data.size()) + " bytes, expected a 4-byte table number");
      else
        directory_.emplace_back(key.substr(1), be32(data, 0));
      return;
    }
    if (top == Stream::Marker) {
      if (key.size() != 1)
        find(at, "a key beginning 0xFF that is not the transaction marker");
      else
        marker_ = data;
      return;
    }
    if (key.size() < 5) {
      find(at, "a key of " + num(key.size()) +
                   " bytes: too short for a table entry (a table number and a kind)");
      return;
    }
    const uint32_t t = be32(key, 0);
    TableEntries& e = entries_[t];
    ++e.entries;
    const uint8_t kind = uint8_t(key[4]);
    auto shape = [&](size_t length, const char* what) {
      if (key.size() == length) return true;
      find("table number " + num(t) + ", " + at, std::string("a ") + what + " key of " +
                                                     num(key.size()) + " bytes, expected " +
                                                     num(length));
      return false;
    };
    if (kind < larkspur::kMaxKeys) {
      ++e.indexEntries[kind];
    } else if (kind == Stream::Data) {
      if (shape(9, "data record")) e.records[be32(key, 5)] = data.size();
    } else if (kind == Stream::Counters) {
      if (shape(6, "counter")) e.counters[uint8_t(key[5])] = data;
    } else if (kind == Stream::Definition) {
      if (shape(7, "definition block"))
        e.definitionBlocks.push_back(uint16_t(uint8_t(key[5]) | uint8_t(key[6]) << 8));
    } else if (kind == Stream::Memo) {
      if (shape(12, "memo block"))
        e.memos[{be32(key, 5), uint8_t(key[9])}].push_back(
            MemoBlock{uint16_t(uint8_t(key[10]) << 8 | uint8_t(key[11])), data});
    } else {
      find("table number " + num(t) + ", " + at, "an entry of unknown kind " + num(kind));
    }
  }

  // ---- numbers ----------------------------------------------------------------------------
  std::string numbers() {
    const uint32_t last = pf_.header().lastNumber();
    if (last >= 0xFE000000u)
      warn("header offset 20", "the last issued number " + num(last) +
                                   " has reached the directory's bytes (at most 0xFDFFFFFF): no "
                                   "writer can draw another number");
    else if (last >= kCounterNearTop)
      warn("header offset 20", "the last issued number " + num(last) + " is near its top: " +
                                   num(0xFDFFFFFFu - last) + " numbers are left to draw");
    std::map<uint32_t, std::string> tableOf;  // table number -> name
    for (const auto& [name, t] : directory_) {
      auto [it, fresh] = tableOf.emplace(t, name);
      if (!fresh)
        find("table \"" + name + "\"",
             "has number " + num(t) + ", as table \"" + it->second + "\" has");
      if (t > last)
        find("table \"" + name + "\"",
             "number " + num(t) + " is above the last issued number " + num(last));
      if (t == 0) find("table \"" + name + "\"", "number 0 is never issued");
    }
    std::map<uint32_t, uint32_t> recordOwner;  // record number -> table number
    uint32_t highest = 0;
    for (const auto& [t, e] : entries_) {
      if (!tableOf.count(t))
        find("table number " + num(t),
             num(e.entries) + " entries of a table that no directory entry names");
      for (const auto& [r, size] : e.records) {
        highest = std::max(highest, r);
        const std::string at = place(t, tableOf) + ", record " + num(r);
        if (r > last)
          find(at, "the number is above the last issued number " + num(last) +
                       ": the next number drawn would be reused");
        if (tableOf.count(r))
          find(at, "the number is also the number of table \"" + tableOf[r] + "\"");
        auto [it, fresh] = recordOwner.emplace(r, t);
        if (!fresh) find(at, "the number is also a record of " + place(it->second, tableOf));
      }
      for (const auto& [rm, blocks] : e.memos) highest = std::max(highest, rm.first);
    }
    for (const auto& [t, name] : tableOf) highest = std::max(highest, t);
    lastIssued_ = last;
    return "numbers (last issued " + num(last) + ", highest in use " + num(highest) + ")";
  }

  static std::string place(uint32_t t, const std::map<uint32_t, std::string>& tableOf) {
    auto it = tableOf.find(t);
    return it == tableOf.end() ? "table number " + num(t) : "table \"" + it->second + "\"";
  }

  // ---- tables -----------------------------------------------------------------------------
  std::string tables() {
    uint64_t records = 0, keys = 0;
    for (const auto& [name, t] : directory_) {
      const std::string where = "table \"" + name + "\"";
      TableEntries& e = entries_[t];
      // The definition: blocks numbered from 0 without a gap.
      std::vector<uint16_t> seqs = e.definitionBlocks;
      std::sort(seqs.begin(), seqs.end());
      for (size_t i = 0; i < seqs.size(); ++i)
        if (seqs[i] != i) {
          find(where, "definition block " + num(i) + " is missing; the stream ends before block " +
                          num(seqs[i]));
          break;
        }
      larkspur::Definition def;
      int error = 0;
      std::string why;
      if (!larkspur::decodeDefinition(larkspur::definitionBlocks(pf_, t), def, error, &why)) {
        find(where, "the definition is damaged: " + why);
        continue;
      }
      defs_[t] = def;
      for (const auto& [r, size] : e.records) {
        ++records;
        if (size != def.recordLength)
          find(where + ", record " + num(r),
               "holds " + num(size) + " bytes, the record length is " + num(def.recordLength));
      }
      // Counters: the data stream's and one per key, nothing else.
      for (const auto& [stream, data] : e.counters) {
        if (stream != Stream::Data && stream >= def.keys.size())
          find(where, "a counter for stream " + num(stream) + ", which the table does not have");
        else if (data.size() != 8)
          find(where + ", counter " + num(stream),
               "holds " + num(data.size()) + " bytes, expected 8");
      }
      auto counter = [&](uint8_t stream) -> std::optional<larkspur::Counter> {
        auto it = e.counters.find(stream);
        if (it == e.counters.end() || it->second.size() != 8) return std::nullopt;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(it->second.data());
        return larkspur::Counter{u32(p), u32(p + 4)};
      };
      if (auto c = counter(Stream::Data); !c)
        find(where, "the record count is missing");
      else if (c->count != e.records.size())
        find(where, "the record count says " + num(c->count) + ", the table holds " +
                        num(e.records.size()));
      for (const auto& [k, n] : e.indexEntries)
        if (k >= def.keys.size())
          find(where,
               num(n) + " index entries of key " + num(k) + ", which the table does not have");
        else if (def.keys[k].flags & larkspur::KeyFlag::Dynamic)
          find(where, num(n) + " index entries of key " + num(k) +
                          ", a dynamic key kept outside the file");
      keys += checkKeys(where, t, def, counter);
    }
    return counted(directory_.size(), "table", "tables") + ": definitions, " +
           counted(records, "record", "records") + ", counters, " + counted(keys, "key", "keys") +
           " recomputed";
  }

  template <class CounterOf>
  uint64_t checkKeys(const std::string& where, uint32_t t, const larkspur::Definition& def,
                     CounterOf counter) {
    std::string prefix(4, '\0');
    larkspur::putBE32(reinterpret_cast<uint8_t*>(prefix.data()), t);
    std::vector<std::pair<uint32_t, std::string>> records;
    bool loaded = false;
    uint64_t checked = 0;
    for (size_t k = 0; k < def.keys.size(); ++k) {
      const auto& key = def.keys[k];
      if (key.flags & larkspur::KeyFlag::Dynamic) continue;
      ++checked;
      const std::string keyName = where + ", key " + num(k) + " (" + key.label.value_or("") + ")";
      auto c = counter(uint8_t(k));
      if (!c) {
        find(keyName, "its counter is missing");
        continue;
      }
      if (c->oldestUnindexed > lastIssued_)
        find(keyName, "the oldest unindexed record " + num(c->oldestUnindexed) +
                          " is above the last issued number " + num(lastIssued_));
      if (!loaded) {
        for (auto& [entryKey, data] : larkspur::entriesWithPrefix(pf_, prefix + char(Stream::Data)))
          if (entryKey.size() == 9 && data.size() == def.recordLength)
            records.emplace_back(be32(entryKey, 5), data);
        loaded = true;
      }
      std::map<std::string, std::string> stored;
      for (auto& [entryKey, data] : larkspur::entriesWithPrefix(pf_, prefix + char(k)))
        stored[entryKey] = data;
      if (c->count != stored.size())
        find(keyName, "the count says " + num(c->count) + ", the key holds " + num(stored.size()) +
                          " entries");
      // Records below the oldest unindexed one must be in the key; none may be there twice or
      // with another value.
      const uint32_t mark = c->oldestUnindexed;
      for (auto& [r, image] : records) {
        const uint8_t* rec = reinterpret_cast<const uint8_t*>(image.data());
        if (larkspur::leftOutOfKey(key, def.fields, rec)) continue;
        auto e = larkspur::buildKeyEntry(t, uint8_t(k), key, def.fields, rec, r, false);
        std::string entryKey = e.bytes.substr(0, e.keyLength),
                    entryData = e.bytes.substr(e.keyLength);
        auto it = stored.find(entryKey);
        if (it != stored.end() && it->second == entryData)
          stored.erase(it);
        else if (mark == 0 || r < mark)
          find(keyName, "no entry for record " + num(r));
      }
      if (!stored.empty())
        find(keyName, num(stored.size()) +
                          (stored.size() == 1 ? " entry matches" : " entries match") +
                          " no record");
    }
    return checked;
  }

  // ---- memos ------------------------------------------------------------------------------
  std::string memos() {
    uint64_t count = 0;
    for (const auto& [name, t] : directory_) {
      auto d = defs_.find(t);
      if (d == defs_.end()) continue;  // a damaged definition was reported above
      const larkspur::Definition& def = d->second;
      const TableEntries& e = entries_[t];
      for (const auto& [rm, blocks] : e.memos) {
        ++count;
        const auto [r, m] = rm;
        const std::string at = "table \"" + name + "\", record " + num(r) + ", memo " + num(m);
        if (m >= def.memos.size()) {
          find(at, "the table has " + num(def.memos.size()) + " memo fields");
          continue;
        }
        // No reader reaches the memos of a record that is not there; they only take room.
        if (!e.records.count(r))
          warn(at, "the record does not exist (its memo blocks were left behind)");
        const larkspur::MemoDesc& desc = def.memos[m];
        const bool blob = desc.flags & larkspur::MemoFlag::Blob;
        uint64_t bytes = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
          const MemoBlock& b = blocks[i];
          const std::string block = at + ", block " + num(b.sequence);
          if (b.sequence != i) {
            find(at, "block " + num(i) + " is missing (the next is " + num(b.sequence) + ")");
            break;
          }
          const size_t prefix = (blob && i == 0) ? 4 : 0;
          const bool last = i + 1 == blocks.size();
          const size_t most = 256 + prefix;
          if (b.data.size() > most || b.data.size() <= prefix || (!last && b.data.size() != most))
            find(block,
                 "holds " + num(b.data.size()) + " bytes, expected " +
                     (last ? "1 to " + num(256) + " bytes after " + num(prefix) : num(most)));
          bytes += b.data.size() > prefix ? b.data.size() - prefix : 0;
        }
        if (blob) {
          if (!blocks.empty() && blocks[0].data.size() >= 4) {
            const uint32_t length = u32(reinterpret_cast<const uint8_t*>(blocks[0].data.data()));
            if (length != bytes)
              find(at, "the blob's length prefix says " + num(length) + " bytes, its blocks hold " +
                           num(bytes));
          }
        } else if (bytes > desc.size) {
          find(at, "holds " + num(bytes) + " bytes, the memo field " + num(desc.size));
        }
      }
    }
    return counted(count, "memo", "memos");
  }

  // ---- marker -----------------------------------------------------------------------------
  std::string marker() {
    if (!marker_) return "no transaction marker";
    // The id, the control file's name and (since the full path is kept) its full path, each
    // text zero-terminated.
    const std::string& d = *marker_;
    const size_t name = d.size() < 5 ? std::string::npos : d.find('\0', 4);
    const size_t path =
        name == std::string::npos || name + 1 == d.size() ? name : d.find('\0', name + 1);
    if (name == std::string::npos)
      find("the transaction marker",
           "holds " + num(d.size()) + " bytes, expected an id and a zero-terminated path");
    else if (path == std::string::npos)
      find("the transaction marker", "holds a full path without its terminator");
    else if (path + 1 != d.size())
      find("the transaction marker", "holds bytes after its path's terminator");
    return "transaction marker";
  }

  PageFile& pf_;
  Findings& f_;
  bool minimumFirst_ = false;
  std::string firstKey_;
  uint32_t lastIssued_ = 0;
  std::vector<uint32_t> ids_;
  std::vector<std::pair<std::string, uint32_t>> directory_;
  std::map<uint32_t, TableEntries> entries_;
  std::map<uint32_t, larkspur::Definition> defs_;
  std::optional<std::string> marker_;
};

// Whether recovery would stop at damage when it reads the control file at `path`: the file is
// there as a Larkspur file and its header, log, regions, pages or tree are damaged. A file that
// is not there, or is no Larkspur file, stops nothing: recovery takes it for one without the
// transaction's id. A control file's own control file is not looked at.
bool stopsRecovery(const std::string& path) {
  if (nestedChecks > 0) return false;
  std::string report;
  lkftool::CheckResult result;
  ++nestedChecks;
  const int rc = lkftool::checkFile(path, report, result, true);
  --nestedChecks;
  return rc == 0 && result.errors > 0;
}

// The checks of one state of the file: the header `h` recovery would use and the pages as it
// would read them (`log`), the page file opened with the recovery decision `rollBack` (none:
// no log is pending). `decide`, for the state the log leaves: once the tree is found sound, the
// decision recovery takes (read through the log, as recovery reads it) is stored in it and the
// checks stop there when it is to abandon the log.
void checkState(const std::string& file, RawFile& raw, const Header& h, const LogMap& log,
                const char* which, std::optional<bool> rollBack, bool structureOnly, Findings& f,
                std::optional<bool>* decide = nullptr) {
  const bool pending = rollBack.has_value();
  bool sound = true;
  f.check("regions", [&] {
    sound = checkRegions(h, which, raw.length, f);
    return std::string("regions");
  });
  if (!sound) {
    f.skip("page images, tree and tables (the region tables are damaged)");
    return;
  }
  if (h.changeCount() == 0) {
    if (h.usedEnd() != larkspur::kHeaderSize || h.root() != 0)
      f.add(Grade::Error, "header offset 24",
            "the change count is 0 (never committed) but pages are listed");
    f.skip("page images, tree and tables (the file was never committed)");
    return;
  }
  if (!pending && h.committedEnd() != h.usedEnd())
    f.add(Grade::Warning, "header offset 6",
          "the committed end is " + num(h.committedEnd()) + ", the regions end at " +
              num(h.usedEnd()));
  if (h.classOf(h.root()) == 0) {
    f.add(Grade::Error, "header offset 28",
          "the root page " + num(uint32_t(h.root())) + " lies in no region slot");
    f.skip("page images, tree and tables (no root page)");
    return;
  }
  f.check("page images", [&] {
    uint64_t pages = 0;
    sound = checkPageImages(raw, h, log, f, pages);
    return counted(pages, "page image", "page images");
  });
  if (!sound) {
    f.skip("the tree and the tables (damaged pages would stop the engine)");
    return;
  }
  PageFile pf;
  if (rollBack) {
    const bool decision = *rollBack;
    pf.setRollBackDecider([decision](PageFile&) { return decision; });
  }
  if (int rc = pf.open(file, lkftool::runOwner(),
                       platform::OpenMode::Read | platform::OpenMode::DenyNone)) {
    f.add(Grade::Error, "file",
          "the engine does not open it (" + lkftool::openError(rc, file) + ")");
    return;
  }
  pf.endAccess();
  larkspur::Access access(pf, false);
  if (!access.valid()) {
    f.add(Grade::Error, "file",
          "the engine does not read it (" + lkftool::openError(36, file) + ")");
    return;
  }
  EntryChecker entries(pf, f);
  if (!entries.tree()) return;
  if (decide) {
    // Recovery reads the control file the marker names: a damaged one would stop it (and this
    // check) with the engine's internal error, so it is checked first.
    larkspur::TxnMarker marker;
    if (larkspur::readMarker(pf, marker))
      for (const std::string& place : larkspur::controlFilePlaces(marker))
        if (stopsRecovery(place)) {
          f.add(Grade::Error, "the transaction marker",
                "its control file " + place + " is damaged (run lkf check on it)");
          f.state = "a log is pending; its transaction's control file " + place +
                    " is damaged, so recovery cannot decide whether to replay it";
          return;
        }
    *decide = larkspur::shouldRollBack(pf);
    if (**decide) return;
  }
  if (!structureOnly) entries.rest();
}

}  // namespace

namespace lkftool {

std::string checkHelp() {
  return "usage: lkf check FILE\n"
         "Checks everything the file format lets a reader find wrong with FILE and prints each\n"
         "finding with its place (the header, the log, a region, a page, a table, a record, a\n"
         "key or a memo), then the checks that ran.\n"
         "\n"
         "Errors (exit 1): what a reader would read wrongly or could not read: a header or log\n"
         "the engine refuses, damaged region tables, damaged page images (home offset, sizes,\n"
         "entries, compressed area, padding), a tree out of order, entries of no kind the format\n"
         "has, numbers drawn twice, damaged definitions, records of the wrong length, counters\n"
         "and keys that differ from the records, damaged memo blocks, a damaged transaction\n"
         "marker, and with a pending log a damaged control file of its transaction (recovery\n"
         "would stop at it).\n"
         "Warnings (exit 0 when there is no error): departures from the rules a writer keeps that\n"
         "every reader still reads right: the header's home offset, size or unused bytes off\n"
         "their values, the committed end not at the end of the regions, a page stored\n"
         "compressed that saves no 256-byte unit or stored uncompressed that compression would\n"
         "shrink by a unit, memo blocks of a record that does not exist, a number counter near\n"
         "its top.\n"
         "\n"
         "A transaction control file (transaction ids only) is checked as one. A file with a\n"
         "pending log is checked as recovery would leave it: the log replayed, or abandoned while\n"
         "the control file of its transaction still holds the transaction's id; the report says\n"
         "which. The file is only read, never changed.\n";
}

int checkFile(const std::string& given, std::string& report, CheckResult& result,
              bool structureOnly) {
  result = CheckResult{};
  const std::string file = larkspurName(given).file;
  std::string shownAs;
  // (A control file that cannot be checked is no finding of the file whose check looks at it.)
  auto fail = [](const std::string& where, const std::string& what) {
    if (nestedChecks > 0) return 1;
    std::fflush(stdout);
    std::fprintf(stderr, "lkf: %s: %s\n", where.c_str(), what.c_str());
    return 1;
  };
  if (std::string why = refuseLarkspurFile(given, file, false, shownAs); !why.empty())
    return fail(shownAs, why);
  // (A control file checked for the check of a file with a pending log keeps that file's
  // display: a stop is reported under the name given.)
  if (nestedChecks == 0)
    platform::setFatalDisplay([file](int, const std::string& message) {
      std::fflush(stdout);
      std::fprintf(stderr, "lkf: %s: damaged: %s\n", file.c_str(), message.c_str());
    });
  platform::DiskFile disk;
  disk.setOwner(runOwner());
  if (int rc = disk.open(file, platform::OpenMode::Read | platform::OpenMode::DenyNone))
    return fail(file, openError(rc, file));
  // The reader lock, held while everything is read: no station commits meanwhile.
  const uint64_t slot = larkspur::kLockBase + disk.lockSlot() % larkspur::kReaderSlots;
  disk.lock(slot, 1, true);
  RawFile raw{disk, disk.length()};
  HeaderState hs;
  if (disk.read(0, hs.disk.bytes, larkspur::kHeaderSize) != larkspur::kHeaderSize ||
      !hs.disk.magicOk())
    return fail(file, openError(larkspur::Result::InvalidFile, file));

  Findings head;
  bool go = false;
  head.check("header", [&] {
    go = checkDiskHeader(raw, hs, head);
    if (go && hs.pending) go = hs.logSound = checkLog(raw, hs, head);
    return std::string(hs.pending ? "header and its pending log" : "header");
  });
  Findings f = head;
  result.pending = hs.pending;
  if (!go) {
    f.skip(hs.pending && !hs.logSound
               ? "the rest (recovery cannot apply the pending log: the engine refuses the file)"
               : "the rest (the header is damaged)");
    if (hs.pending) result.log = CheckResult::Log::Undecided;
  } else if (!hs.pending) {
    checkState(file, raw, hs.disk, {}, "header", std::nullopt, structureOnly, f);
  } else {
    // Recovery reads the marker through the log to decide: first the state the log leaves.
    std::optional<bool> rollBack;
    checkState(file, raw, hs.logged, hs.log, "the logged header", false, structureOnly, f,
               &rollBack);
    if (!rollBack) {
      result.log = CheckResult::Log::Undecided;
      if (f.state.empty())
        f.state =
            "a log is pending; the file as the log leaves it is damaged, so recovery cannot "
            "decide whether to replay it";
    } else if (!*rollBack) {
      result.log = CheckResult::Log::Replayed;
      f.state =
          "a log is pending; recovery would replay it (no control file holds its transaction's "
          "id): checked as the log leaves the file";
    } else {
      result.log = CheckResult::Log::Abandoned;
      f = head;
      checkState(file, raw, hs.disk, {}, "header", true, structureOnly, f);
      f.state =
          "a log is pending; recovery would abandon it (the control file still holds its "
          "transaction's id): checked as the file was before the unfinished commit";
    }
  }
  disk.unlock(slot, 1);
  disk.close();

  const std::string at = file + ": ";
  if (!f.state.empty()) report += at + f.state + "\n";
  for (const auto& line : f.lines) report += at + line + "\n";
  report += at + "checks run: ";
  for (size_t i = 0; i < f.ran.size(); ++i) report += (i ? "; " : "") + f.ran[i];
  report += "\n";
  if (!f.skipped.empty()) report += at + "not run: " + f.skipped + "\n";
  if (f.total() == 0)
    report += at + "no findings\n";
  else if (f.errors == 0)
    report += at + "no errors, " + counted(f.warnings, "warning", "warnings") + "\n";
  else
    report += at + counted(f.errors, "error", "errors") +
              (f.warnings ? ", " + counted(f.warnings, "warning", "warnings") : std::string()) +
              "\n";
  result.errors = f.errors;
  result.warnings = f.warnings;
  for (const auto& line : f.lines)
    if (line.rfind("error: ", 0) == 0) {
      result.firstError = line.substr(7);
      break;
    }
  return 0;
}

}  // namespace lkftool

int lkfCheck(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(lkftool::checkHelp().c_str(), stdout);
    return 0;
  }
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
    std::fputs(lkftool::checkHelp().substr(0, lkftool::checkHelp().find('\n') + 1).c_str(), stderr);
    return 1;
  }
  std::string report;
  lkftool::CheckResult result;
  if (int rc = lkftool::checkFile(args[0], report, result)) return rc;
  std::fputs(report.c_str(), stdout);
  return result.errors == 0 ? 0 : 1;
}
