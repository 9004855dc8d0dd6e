// lkf check FILE: everything the format lets a reader find wrong with a file, each finding with
// its place (the header, a page, a region, a table, a record, a key or a memo) and what was
// expected there, then the checks that ran. Exit 0 with no findings, 1 with any.
//
// The checks, in order; each runs on what the ones before found sound:
//   header        home offset 0, size 512, unused bytes 0, region 0 empty, the region tables,
//                 the committed end at the end of the regions, the file as long as its ends,
//                 the root page in a region, the number counter below 0xFE000000
//   page images   every slot of every region read from the disk as stored: its home offset,
//                 stored, expanded and full sizes, entry count, the entry area (compressed or
//                 packed), the entries in key order, the 0xB0 padding, and compression only
//                 where it saves a unit (not run while a log is pending: the pages are then
//                 read through the log)
//   tree          levels, key order across pages, parent keys, every region slot used once;
//                 every entry is of a kind the format has: the minimum entry first, index
//                 entries, data records, counters, definition and memo blocks, the directory,
//                 the transaction marker; each of its kind's length
//   numbers       the last issued number at least every table and record number in use;
//                 table numbers unique and never a record number; a record number in one table
//   tables        per table: its definition (blocks 0, 1, 2, ... and a sound stream), its
//                 records of the record length, its counters (present, 8 bytes, for the data and
//                 its keys only, counts as stored), every key recomputed from the records (no
//                 entry missing below its oldest-unindexed mark, none extra, the mark not above
//                 the last issued number), no entries for dynamic keys or keys it does not have
//   memos         each memo of a record that exists and of a memo field the table has, blocks
//                 numbered 0, 1, 2, ..., every block but the last full, a memo no longer than
//                 its field, a blob's length prefix equal to the bytes that follow it
//   marker        the transaction marker: an id, the control file's name and its full path,
//                 each zero-terminated (the path is missing in markers of earlier versions)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/pagefile/page_file.h"
#include "driver/pagefile/rle.h"
#include "driver/table/definition.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"
#include "tools/lkf_input.h"

int lkfCheck(const std::string& given);

namespace {

using larkspur::Header;
using larkspur::PageFile;
namespace Stream = larkspur::Stream;

constexpr size_t kShownPerCheck = 100;  // findings printed per check; the rest are counted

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

std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes.substr(0, 16)) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out + (bytes.size() > 16 ? "..." : "");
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

class Checker {
 public:
  Checker(PageFile& pf, std::string file) : pf_(pf), file_(std::move(file)) {}

  // Runs every check; the report (one line a finding, the checks run, the verdict, each line
  // beginning "FILE: ") goes to `report`. The number of findings.
  size_t run(std::string& report) {
    check("header", [&] { return header(); });
    if (!blocked_ && !pending_) check("page images", [&] { return pageImages(); });
    if (!blocked_) check("tree", [&] { return tree(); });
    if (!blocked_) {
      check("numbers", [&] { return numbers(); });
      check("tables", [&] { return tables(); });
      check("memos", [&] { return memos(); });
      check("marker", [&] { return marker(); });
    }
    const std::string at = file_ + ": ";
    for (const auto& line : out_) report += at + line + "\n";
    report += at + "checks run: ";
    for (size_t i = 0; i < ran_.size(); ++i) report += (i ? "; " : "") + ran_[i];
    report += "\n";
    if (!skipped_.empty()) report += at + "not run: " + skipped_ + "\n";
    if (total_ == 0)
      report += at + "no findings\n";
    else
      report += at + std::to_string(total_) + (total_ == 1 ? " finding\n" : " findings\n");
    return total_;
  }

 private:
  // Runs one check; `body` says in a few words what it covered.
  template <class F>
  void check(const char* name, F body) {
    shownNow_ = 0;
    size_t before = total_;
    std::string covered = body();
    if (shownNow_ < total_ - before)
      out_.push_back(std::to_string(total_ - before - shownNow_) + " more findings of the " + name +
                     " check");
    ran_.push_back(covered);
  }

  void find(const std::string& place, const std::string& what) {
    ++total_;
    if (shownNow_ >= kShownPerCheck) return;
    ++shownNow_;
    out_.push_back(place + ": " + what);
  }

  // ---- header ---------------------------------------------------------------------------
  std::string header() {
    Header disk;
    size_t got = pf_.disk().read(0, disk.bytes, larkspur::kHeaderSize);
    const Header& h = pf_.header();  // as a pending log leaves it
    const std::string at = "header";
    if (got != larkspur::kHeaderSize) {
      find(at, "only " + std::to_string(got) + " bytes");
      blocked_ = true;
      return "header";
    }
    pending_ = disk.committedEnd() != disk.logEnd();
    auto field = [&](int offset, uint64_t value, uint64_t expected, const char* what) {
      if (value != expected)
        find(at + " offset " + std::to_string(offset), std::string(what) + " is " +
                                                           std::to_string(value) + ", expected " +
                                                           std::to_string(expected));
    };
    field(0, disk.u32(0), 0, "the home offset");
    field(4, u16(disk.bytes + 4), larkspur::kHeaderSize, "the header size");
    field(18, u16(disk.bytes + 18), 0, "the unused field");
    field(32, uint32_t(h.start(0)), 0, "the start of region 0");
    field(272, uint32_t(h.end(0)), 0, "the end of region 0");
    if (pending_) {
      if (disk.logEnd() < disk.committedEnd())
        find(at + " offset 10", "the log end " + std::to_string(disk.logEnd()) +
                                    " lies before the committed end " +
                                    std::to_string(disk.committedEnd()));
      skipped_ = "page images (a log is pending: the file is checked as the log leaves it)";
    }
    const uint64_t length = pf_.disk().length();
    if (length < disk.logEnd() || length < disk.committedEnd())
      find(at, "the file is " + std::to_string(length) + " bytes, shorter than its " +
                   (length < disk.committedEnd()
                        ? "committed end " + std::to_string(disk.committedEnd())
                        : "log end " + std::to_string(disk.logEnd())));
    if (h.lastNumber() >= 0xFE000000u)
      find(at + " offset 20", "the last issued number " + std::to_string(h.lastNumber()) +
                                  " has reached the directory's bytes (at most 0xFDFFFFFF)");
    if (!h.regionsSound()) {
      find(at + " offset 32", "the region tables are not ascending runs of whole pages");
      blocked_ = true;
      return "header";
    }
    if (h.changeCount() == 0) {
      if (h.usedEnd() != larkspur::kHeaderSize || h.root() != 0)
        find(at + " offset 24", "the change count is 0 (never committed) but pages are listed");
      blocked_ = true;  // nothing more to look at in a file never committed
      skipped_ = "page images, tree and tables (the file was never committed)";
      return "header (never committed)";
    }
    if (!pending_ && h.committedEnd() != h.usedEnd())
      find(at + " offset 6", "the committed end is " + std::to_string(h.committedEnd()) +
                                 ", the regions end at " + std::to_string(h.usedEnd()));
    if (h.classOf(h.root()) == 0) {
      find(at + " offset 28", "the root page " + std::to_string(h.root()) + " lies in no region");
      blocked_ = true;
    }
    return "header";
  }

  // ---- page images, read from the disk as stored ------------------------------------------
  std::string pageImages() {
    const Header& h = pf_.header();
    uint64_t pages = 0;
    std::vector<uint8_t> img, plain;
    for (int k = 1; k <= larkspur::kMaxClass; ++k) {
      for (int32_t n = h.start(k); n < h.end(k); n += k) {
        ++pages;
        const uint64_t offset = larkspur::pageOffset(n);
        const std::string at = "page " + std::to_string(n) + " (class " + std::to_string(k) +
                               ", offset " + std::to_string(offset) + ")";
        img.assign(size_t(k) * larkspur::kUnit, 0);
        size_t got = pf_.disk().read(offset, img.data(), img.size());
        if (got != img.size()) {
          find(at, "the file ends inside the page");
          blocked_ = true;
          continue;
        }
        const uint8_t* b = img.data();
        const uint32_t stored = u16(b + 4), expanded = u16(b + 6), full = u16(b + 8),
                       count = u16(b + 10), level = b[12];
        bool readable = true;
        auto damaged = [&](const std::string& what) {
          find(at, what);
          readable = false;
        };
        if (u32(b) != offset)
          damaged("the home offset is " + std::to_string(u32(b)) + ", expected " +
                  std::to_string(offset));
        if (larkspur::roundUnits(stored) != uint32_t(k)) {
          damaged("the stored size " + std::to_string(stored) + " does not take " +
                  std::to_string(k) + " units");
          blocked_ = true;
          continue;
        }
        const uint32_t area = larkspur::kPageHeader + (level ? 4u * count : 0u);
        if (area > stored || stored > expanded) {
          damaged("the sizes do not fit: entry area from " + std::to_string(area) + ", stored " +
                  std::to_string(stored) + ", expanded " + std::to_string(expanded));
          blocked_ = true;
          continue;
        }
        const uint8_t* entries = b + area;
        if (stored < expanded) {
          plain.assign(expanded - area, 0);
          if (!larkspur::rleExpand(b + area, stored - area, plain.data(), plain.size())) {
            damaged("the compressed entry area does not expand to " + std::to_string(expanded) +
                    " bytes");
            blocked_ = true;
            continue;
          }
          entries = plain.data();
          if (larkspur::roundUnits(expanded) <= uint32_t(k))
            find(at, "stored compressed although uncompressed it takes no more units");
        }
        larkspur::EntryUnpacker un(entries, expanded - area);
        uint32_t computed = larkspur::kPageHeader;
        std::string last;
        uint32_t i = 0;
        for (; i < count; ++i) {
          if (!un.next()) {
            damaged("entry " + std::to_string(i) + " of " + std::to_string(count) +
                    " is not packed as an entry");
            break;
          }
          std::string key(reinterpret_cast<const char*>(un.bytes()), un.keyLen());
          if (i > 0 && !(last < key)) {
            damaged("entry " + std::to_string(i) + " is not above the one before it");
            break;
          }
          last = key;
          computed += un.total() + 5u + (level ? 4u : 0u);
        }
        if (readable && !un.atEnd())
          damaged("the entries end before the expanded size " + std::to_string(expanded));
        if (readable && computed != full)
          damaged("the full size is " + std::to_string(full) + ", the entries make " +
                  std::to_string(computed));
        if (!readable) blocked_ = true;
        for (size_t p = stored; p < img.size(); ++p)
          if (img[p] != 0xB0) {
            find(at, "padding byte " + std::to_string(p) + " is " + std::to_string(img[p]) +
                         ", expected 176 (0xB0)");
            break;
          }
      }
    }
    if (blocked_ && skipped_.empty())
      skipped_ = "the tree and the tables (damaged pages would stop the engine)";
    return counted(pages, "page image", "page images");
  }

  // ---- the tree, walked by the engine; every leaf entry sorted by kind ----------------------
  std::string tree() {
    bool first = true;
    auto stats = larkspur::lkfbt::walkTree(pf_, [&](const larkspur::Node& n) {
      std::string key(reinterpret_cast<const char*>(n.bytes()), n.keyLen);
      std::string data(reinterpret_cast<const char*>(n.data()), n.dataLen());
      entry(key, data, first);
      first = false;
    });
    for (const auto& f : stats.faults) find("tree", f);
    if (!stats.faults.empty()) {
      blocked_ = true;
      skipped_ = "the entries and the tables (the tree is not sound)";
    }
    if (first) find("tree", "the minimum entry (empty key) is missing");
    return "tree of " + counted(uint64_t(stats.depth), "level", "levels") + ", " +
           counted(stats.pages, "page", "pages") + ", " +
           counted(stats.entries, "entry", "entries") + ", each of a kind the format has";
  }

  void entry(const std::string& key, const std::string& data, bool first) {
    ++entryCount_;
    const std::string at = "entry " + hex(key);
    if (key.empty()) {
      if (!first) find(at, "an empty key after other entries");
      if (!data.empty())
        find("the minimum entry",
             "holds " + std::to_string(data.size()) + " data bytes, expected none");
      return;
    }
    if (first) find("the minimum entry", "is missing: the first key is " + hex(key));
    const uint8_t top = uint8_t(key[0]);
    if (top == Stream::Directory) {
      if (data.size() != 4)
        find("directory entry \"" + key.substr(1) + "\"",
             "holds " + std::to_string(data.size()) + " bytes, expected a 4-byte table number");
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
      find(at, "too short for a table entry");
      return;
    }
    const uint32_t t = be32(key, 0);
    TableEntries& e = entries_[t];
    ++e.entries;
    const uint8_t kind = uint8_t(key[4]);
    auto shape = [&](size_t length, const char* what) {
      if (key.size() == length) return true;
      find("table number " + std::to_string(t) + ", " + at,
           std::string("a ") + what + " key of " + std::to_string(key.size()) +
               " bytes, expected " + std::to_string(length));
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
      find("table number " + std::to_string(t) + ", " + at,
           "an entry of unknown kind " + std::to_string(kind));
    }
  }

  // ---- numbers ----------------------------------------------------------------------------
  std::string numbers() {
    const uint32_t last = pf_.header().lastNumber();
    std::map<uint32_t, std::string> tableOf;  // table number -> name
    for (const auto& [name, t] : directory_) {
      auto [it, fresh] = tableOf.emplace(t, name);
      if (!fresh)
        find("table \"" + name + "\"",
             "has number " + std::to_string(t) + ", as table \"" + it->second + "\" has");
      if (t > last)
        find("table \"" + name + "\"", "number " + std::to_string(t) +
                                           " is above the last issued number " +
                                           std::to_string(last));
      if (t == 0) find("table \"" + name + "\"", "number 0 is never issued");
    }
    std::map<uint32_t, uint32_t> recordOwner;  // record number -> table number
    uint32_t highest = 0;
    for (const auto& [t, e] : entries_) {
      if (!tableOf.count(t))
        find("table number " + std::to_string(t),
             std::to_string(e.entries) + " entries of a table that no directory entry names");
      for (const auto& [r, size] : e.records) {
        highest = std::max(highest, r);
        const std::string at = place(t, tableOf) + ", record " + std::to_string(r);
        if (r > last)
          find(at, "the number is above the last issued number " + std::to_string(last) +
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
    return "numbers (last issued " + std::to_string(last) + ", highest in use " +
           std::to_string(highest) + ")";
  }

  static std::string place(uint32_t t, const std::map<uint32_t, std::string>& tableOf) {
    auto it = tableOf.find(t);
    return it == tableOf.end() ? "table number " + std::to_string(t)
                               : "table \"" + it->second + "\"";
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
          find(where, "definition block " + std::to_string(i) +
                          " is missing; the stream ends before block " + std::to_string(seqs[i]));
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
          find(where + ", record " + std::to_string(r), "holds " + std::to_string(size) +
                                                            " bytes, the record length is " +
                                                            std::to_string(def.recordLength));
      }
      // Counters: the data stream's and one per key, nothing else.
      for (const auto& [stream, data] : e.counters) {
        if (stream != Stream::Data && stream >= def.keys.size())
          find(where, "a counter for stream " + std::to_string(stream) +
                          ", which the table does not have");
        else if (data.size() != 8)
          find(where + ", counter " + std::to_string(stream),
               "holds " + std::to_string(data.size()) + " bytes, expected 8");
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
        find(where, "the record count says " + std::to_string(c->count) + ", the table holds " +
                        std::to_string(e.records.size()));
      for (const auto& [k, n] : e.indexEntries)
        if (k >= def.keys.size())
          find(where, std::to_string(n) + " index entries of key " + std::to_string(k) +
                          ", which the table does not have");
        else if (def.keys[k].flags & larkspur::KeyFlag::Dynamic)
          find(where, std::to_string(n) + " index entries of key " + std::to_string(k) +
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
      const std::string keyName =
          where + ", key " + std::to_string(k) + " (" + key.label.value_or("") + ")";
      auto c = counter(uint8_t(k));
      if (!c) {
        find(keyName, "its counter is missing");
        continue;
      }
      if (c->oldestUnindexed > lastIssued_)
        find(keyName, "the oldest unindexed record " + std::to_string(c->oldestUnindexed) +
                          " is above the last issued number " + std::to_string(lastIssued_));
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
        find(keyName, "the count says " + std::to_string(c->count) + ", the key holds " +
                          std::to_string(stored.size()) + " entries");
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
          find(keyName, "no entry for record " + std::to_string(r));
      }
      if (!stored.empty())
        find(keyName, std::to_string(stored.size()) +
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
        const std::string at =
            "table \"" + name + "\", record " + std::to_string(r) + ", memo " + std::to_string(m);
        if (m >= def.memos.size()) {
          find(at, "the table has " + std::to_string(def.memos.size()) + " memo fields");
          continue;
        }
        if (!e.records.count(r)) find(at, "the record does not exist");
        const larkspur::MemoDesc& desc = def.memos[m];
        const bool blob = desc.flags & larkspur::MemoFlag::Blob;
        uint64_t bytes = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
          const MemoBlock& b = blocks[i];
          const std::string block = at + ", block " + std::to_string(b.sequence);
          if (b.sequence != i) {
            find(at, "block " + std::to_string(i) + " is missing (the next is " +
                         std::to_string(b.sequence) + ")");
            break;
          }
          const size_t prefix = (blob && i == 0) ? 4 : 0;
          const bool last = i + 1 == blocks.size();
          const size_t most = 256 + prefix;
          if (b.data.size() > most || b.data.size() <= prefix || (!last && b.data.size() != most))
            find(block, "holds " + std::to_string(b.data.size()) + " bytes, expected " +
                            (last ? "1 to " + std::to_string(256) + " bytes after " +
                                        std::to_string(prefix)
                                  : std::to_string(most)));
          bytes += b.data.size() > prefix ? b.data.size() - prefix : 0;
        }
        if (blob) {
          if (!blocks.empty() && blocks[0].data.size() >= 4) {
            const uint32_t length = u32(reinterpret_cast<const uint8_t*>(blocks[0].data.data()));
            if (length != bytes)
              find(at, "the blob's length prefix says " + std::to_string(length) +
                           " bytes, its blocks hold " + std::to_string(bytes));
          }
        } else if (bytes > desc.size) {
          find(at, "holds " + std::to_string(bytes) + " bytes, the memo field " +
                       std::to_string(desc.size));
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
      find("the transaction marker", "holds " + std::to_string(d.size()) +
                                         " bytes, expected an id and a zero-terminated path");
    else if (path == std::string::npos)
      find("the transaction marker", "holds a full path without its terminator");
    else if (path + 1 != d.size())
      find("the transaction marker", "holds bytes after its path's terminator");
    return "transaction marker";
  }

  PageFile& pf_;
  std::string file_;
  std::vector<std::string> out_, ran_;
  std::string skipped_;
  size_t total_ = 0, shownNow_ = 0;
  bool blocked_ = false, pending_ = false;
  uint64_t entryCount_ = 0;
  uint32_t lastIssued_ = 0;
  std::vector<std::pair<std::string, uint32_t>> directory_;
  std::map<uint32_t, TableEntries> entries_;
  std::map<uint32_t, larkspur::Definition> defs_;
  std::optional<std::string> marker_;
};

}  // namespace

namespace lkftool {

int checkFile(const std::string& given, std::string& report, size_t& findings) {
  PageFile pf;
  std::string file;
  if (int rc = openForReading(given, pf, file)) return rc;
  pf.endAccess();
  larkspur::Access access(pf, false);
  findings = Checker(pf, file).run(report);
  return 0;
}

}  // namespace lkftool

int lkfCheck(const std::string& given) {
  std::string report;
  size_t findings = 0;
  if (int rc = lkftool::checkFile(given, report, findings)) return rc;
  std::fputs(report.c_str(), stdout);
  return findings == 0 ? 0 : 1;
}
