// `lkf check` run as the built tool on files made by the engine and then damaged the way a
// careless writer or a disk could: each damage is reported with its place and what was expected,
// and a sound file has no findings. The definition faults are also read by `lkf dump` and the
// engine's own open, which must agree with the check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "driver/lkfbt/tree.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "driver/pagefile/rle.h"
#include "driver/table/definition.h"
#include "driver/table/definition_builder.h"
#include "driver/table/keys.h"
#include "driver/table/table.h"
#include "platform/os/faulty_disk_file.h"
#include "tools/lkf_run.h"

namespace {

namespace fs = std::filesystem;
using namespace larkspur;

// Nobody else may have the file open while a test writes it. Both helpers that use this mode keep
// their PageFile local, so it is gone before the built tool is started on the same file.
constexpr unsigned kWrite = platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll;

// ID LONG, N LONG; key IDKEY on ID; a memo of 600 bytes and a blob. Records 1..`records`, the
// first with a 300-byte memo (two blocks) and a 700-byte blob (three blocks).
Definition definition() {
  // Field and memo order matters to the expected messages: T:ID is field 0, T:NOTE memo 0 and
  // T:PHOTO memo 1. The two LONGs fill the record length of 8 exactly.
  DefinitionBuilder b(8);
  uint16_t id = b.field(FieldType::Long, 0, 4, "T:ID");
  b.field(FieldType::Long, 4, 4, "T:N");
  b.key(0, id, "T:IDKEY");
  b.memo("T:NOTE", 600);
  b.memo("T:PHOTO", 0, MemoFlag::Blob | MemoFlag::Binary);
  return b.definition();
}

// Numbers drawn by the engine while the file was made. A damage needs them to build the key of the
// entry it deletes or replaces.
struct Made {
  uint32_t table = 0, firstRecord = 0;
};

// Adds record `i` (ID i, N 7i) to table `t`; its record number.
uint32_t addRecord(PageFile& pf, uint32_t t, int i) {
  const Definition d = definition();
  uint8_t image[8];
  int32_t id = i, n = i * 7;
  std::memcpy(image, &id, 4);
  std::memcpy(image + 4, &n, 4);
  uint32_t r = pf.nextNumber();
  EXPECT_EQ(updateKeys(KeyedTable{pf, t, d, false}, image, nullptr, r, false), 0);
  putRecord(pf, t, r, std::string(reinterpret_cast<char*>(image), 8));
  addToCount(pf, t, Stream::Data, 1);
  return r;
}

Made writeFile(const std::string& file, int records) {
  Made m;
  PageFile pf;
  EXPECT_EQ(pf.open(file, "", kWrite | platform::OpenMode::Create), 0);
  Access a(pf, true);
  const Definition d = definition();
  m.table = createTable(pf, "UNNAMED", d);
  for (int i = 1; i <= records; ++i) {
    uint32_t r = addRecord(pf, m.table, i);
    if (i == 1) m.firstRecord = r;
    if (i == 1) {
      writeMemo(pf, m.table, r, 0, d.memos[0], std::string(300, 'n'));
      writeMemo(pf, m.table, r, 1, d.memos[1], std::string(700, 'p'));
    }
  }
  EXPECT_EQ(a.end(), 0);
  return m;
}

// Changes the file through the engine's own entry layer, as a faulty writer would.
void edit(const std::string& file, const std::function<void(PageFile&)>& change) {
  // As written, whatever another test of this program installed: a lone commit here keeps a
  // transaction marker that the change puts in.
  PageFile::setBeforeLoneCommit(nullptr);
  PageFile pf;
  ASSERT_EQ(pf.open(file, "", kWrite), 0);
  Access a(pf, true);
  change(pf);
  ASSERT_EQ(a.end(), 0);
}

// Overwrites raw bytes without the engine, for places no entry covers, such as the header and page
// padding. The file keeps its length as long as the bytes lie wholly inside it; an offset past the
// end throws.
void patch(const std::string& file, uint64_t offset, const std::string& bytes) {
  std::string all = lktest::readBytes(file);
  all.replace(offset, bytes.size(), bytes);
  lktest::writeBytes(file, all);
}

// Low byte first whatever the host's order: 512 becomes 00 02 00 00.
std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = char(v >> (8 * i));
  return s;
}

// Whether `out` has a line "FILE: GRADE: ..." that holds `finding`.
bool hasFinding(const std::string& out, const std::string& file, const std::string& grade,
                const std::string& finding) {
  const std::string start = file + ": " + grade + ": ";
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (line.rfind(start, 0) == 0 && line.find(finding) != std::string::npos) return true;
    at = end + 1;
  }
  return false;
}

// The pages of a file's committed state: (home offset, stored size) of every region slot of
// the header `h`.
std::vector<std::pair<uint64_t, uint32_t>> slots(const std::string& bytes, const Header& h) {
  std::vector<std::pair<uint64_t, uint32_t>> out;
  for (int k = 1; k <= kMaxClass; ++k)
    for (int32_t n = h.start(k); n < h.end(k); n += k) {
      const uint64_t at = pageOffset(n);
      out.emplace_back(at, uint32_t(uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8));
    }
  return out;
}

Header headerOf(const std::string& bytes) {
  Header h;
  std::memcpy(h.bytes, bytes.data(), kHeaderSize);
  return h;
}

// The commit of one more record of table `table` into `file`, cut after its first page went
// home (the earliest write after which the header still names the log): its log stays pending.
void leavePendingLog(const std::string& file, uint32_t table) {
  const std::string before = lktest::readBytes(file);
  for (uint64_t n = 1; n < 1000; ++n) {
    lktest::writeBytes(file, before);
    auto* disk = new platform::FaultyDiskFile;
    auto pf = std::make_unique<PageFile>(std::unique_ptr<platform::DiskFile>(disk));
    ASSERT_EQ(pf->open(file, "", kWrite), 0);
    disk->stopAtWrite(disk->writes() + n);
    {
      Access a(*pf, true);
      addRecord(*pf, table, 301);
      a.end();
    }
    const bool cut = disk->stopped();
    pf->disk().close();
    pf.reset();
    ASSERT_TRUE(cut) << "no write left the log pending";
    const Header h = headerOf(lktest::readBytes(file));
    if (h.committedEnd() != h.logEnd()) return;
  }
  FAIL() << "no write left the log pending";
}

class LkfCheck : public ::testing::Test {
 protected:
  void SetUp() override { file_ = (dir_ / "C.LKF").string(); }
  lkfrun::Result run(const std::vector<std::string>& args) {
    return lkfrun::run(dir_.string(), args);
  }
  // Must stay declared before `dir_`, which is a reference into it. GoogleTest builds a new
  // fixture for each test, so no test sees another's files.
  lkfrun::ScratchDir scratch_{"lkf-check-test"};
  const fs::path& dir_ = scratch_.path();
  std::string file_;
};

TEST_F(LkfCheck, ASoundFileHasNoFindingsAndSaysWhatWasChecked) {
  // 300 records are enough to give the tree its second level, which the summary is expected to
  // name. The last issued 301 is the table's number plus one for each record.
  writeFile(file_, 300);
  auto r = run({"check", file_});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(file_ + ": checks run: header; "), std::string::npos) << r.out;
  for (const char* what :
       {"page images", "tree of 2 levels", "numbers (last issued 301", "1 table:", "300 records",
        "1 key recomputed", "2 memos", "no transaction marker"})
    EXPECT_NE(r.out.find(what), std::string::npos) << what << "\n" << r.out;
  // Takes the last line alone: the search starts before the closing newline, finds the newline
  // ahead of it, and the text after that must match exactly.
  EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), file_ + ": no findings\n");
}

// A marker holds the control file's name and the full path it led to; one written before the
// path was kept holds the name alone. Both are sound.
TEST_F(LkfCheck, ATransactionMarkerWithOrWithoutItsFullPathIsSound) {
  // The lengths are given because a string made from a bare literal would stop at the first NUL.
  // Each text is 15 characters and its terminator, hence 16 for the name alone and 32 with the
  // path.
  for (std::string texts : {std::string("c:\\larkspur.tcf\0/d/larkspur.tcf\0", 32),
                            std::string("c:\\larkspur.tcf\0", 16)}) {
    fs::remove(file_);
    writeFile(file_, 10);
    edit(file_, [&](PageFile& pf) { putEntry(pf, std::string(1, '\xFF'), le32(7) + texts); });
    auto r = run({"check", file_});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("transaction marker"), std::string::npos) << r.out;
  }
}

// Each damage, made to a sound file, is found with its place and graded an error; the check ends
// with status 1.
TEST_F(LkfCheck, EveryDamageIsReportedWithItsPlace) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const Made&)> damage;
    std::string finding;  // a line of the output, without "FILE: " before it
  };
  auto definitionWith = [](const std::function<void(std::string&)>& change) {
    return [change](const std::string& file, const Made& m) {
      edit(file, [&](PageFile& pf) {
        std::string stream = encodeDefinition(definition());
        change(stream);
        for (auto& [key, data] : entriesWithPrefix(pf, definitionKey(m.table, 0).substr(0, 5)))
          deleteEntry(pf, key);
        auto blocks = cutIntoBlocks(stream);
        for (size_t i = 0; i < blocks.size(); ++i)
          putEntry(pf, definitionKey(m.table, uint16_t(i)), blocks[i]);
      });
    };
  };
  const Case cases[] = {
      {"a LONG stored with 65281 elements", definitionWith([](std::string& s) {
         // field 0: type at 10, offset 11-12, label "T:ID\0" 13-17, elements 18-19
         s[18] = char(0x01), s[19] = char(0xFF);
       }),
       "table \"UNNAMED\": the definition is damaged: field 0 (T:ID): size 4 is not 65281 elements "
       "of 4 bytes"},
      {"a definition block missing in the middle",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) {
           // a second block, numbered 2: block 1 is missing
           putEntry(pf, definitionKey(m.table, 2), std::string(10, '\0'));
         });
       },
       "table \"UNNAMED\": definition block 1 is missing; the stream ends before block 2"},
      {"the last issued number below the records",
       [](const std::string& file, const Made&) { patch(file, 20, std::string("\0\0\0\x05", 4)); },
       "table \"UNNAMED\", record 6: the number is above the last issued number 5: the next number "
       "drawn would be reused"},
      {"an oldest-unindexed mark above the last issued number",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) { putCounter(pf, m.table, 0, Counter{300, 99999}); });
       },
       "table \"UNNAMED\", key 0 (T:IDKEY): the oldest unindexed record 99999 is above the last "
       "issued number 301"},
      {"a memo block missing",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) { deleteEntry(pf, memoKey(m.table, m.firstRecord, 0, 0)); });
       },
       "table \"UNNAMED\", record 2, memo 0: block 0 is missing (the next is 1)"},
      {"a short memo block before the last",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) {
           putEntry(pf, memoKey(m.table, m.firstRecord, 0, 0), std::string(100, 'n'));
         });
       },
       "table \"UNNAMED\", record 2, memo 0, block 0: holds 100 bytes, expected 256"},
      {"a blob whose length prefix says more than its blocks",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) {
           putEntry(pf, memoKey(m.table, m.firstRecord, 1, 0), le32(900) + std::string(256, 'p'));
         });
       },
       "table \"UNNAMED\", record 2, memo 1: the blob's length prefix says 900 bytes, its blocks "
       "hold 700"},
      {"a transaction marker with bytes after its full path",
       [](const std::string& file, const Made&) {
         edit(file, [&](PageFile& pf) {
           putEntry(pf, std::string(1, '\xFF'),
                    le32(7) + std::string("c:\\larkspur.tcf\0/d/larkspur.tcf\0x", 33));
         });
       },
       "the transaction marker: holds bytes after its path's terminator"},
      {"a transaction marker whose full path is not terminated",
       [](const std::string& file, const Made&) {
         edit(file, [&](PageFile& pf) {
           putEntry(pf, std::string(1, '\xFF'),
                    le32(7) + std::string("c:\\larkspur.tcf\0/d/larkspur.tcf", 31));
         });
       },
       "the transaction marker: holds a full path without its terminator"},
      {"a padding byte",
       [](const std::string& file, const Made&) {
         // A page whose stored size leaves room for padding: the first of the file's pages.
         std::string all = lktest::readBytes(file);
         for (uint64_t at = 512; at + 256 <= all.size();) {
           uint16_t stored = uint16_t(uint8_t(all[at + 4]) | uint8_t(all[at + 5]) << 8);
           if (stored % 256 != 0) return patch(file, at + stored, "\x01");
           at += (stored + 255) / 256 * 256;
         }
         FAIL() << "no page has padding";
       },
       "padding byte"},
      {"entries of a table no directory entry names",
       [](const std::string& file, const Made&) {
         edit(file, [&](PageFile& pf) { putRecord(pf, 200, 201, std::string(8, 'z')); });
       },
       "table number 200: 1 entries of a table that no directory entry names"},
      {"an entry of a kind the format does not have",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) {
           std::string key = dataKey(m.table, 5);
           key[4] = char(0xF5);
           putEntry(pf, key, "?");
         });
       },
       "an entry of unknown kind 245"},
      {"a record of the wrong length",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) {
           putRecord(pf, m.table, m.firstRecord + 1, std::string(6, 'z'));
         });
       },
       "table \"UNNAMED\", record 3: holds 6 bytes, the record length is 8"},
      {"a record number that is also a table number",
       [](const std::string& file, const Made&) {
         edit(file, [&](PageFile& pf) {
           putEntry(pf, directoryKey("OTHER"), std::string("\0\0\x01\x2b", 4));  // table 299
         });
       },
       "the number is also the number of table \"OTHER\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    Made m = writeFile(file_, 300);
    ASSERT_EQ(m.firstRecord, 2u);
    c.damage(file_, m);
    auto r = run({"check", file_});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(hasFinding(r.out, file_, "error", c.finding)) << r.out << r.err;
    EXPECT_NE(r.out.find(": checks run: header"), std::string::npos) << r.out;
  }
}

// A definition stream that ends early is read as if zero-filled, by the check, the dump and the
// engine's open alike; one that contradicts itself is refused by all three.
TEST_F(LkfCheck, TheToolAndTheEngineReadADefinitionByOneRule) {
  struct Case {
    const char* name;
    size_t cut;  // bytes taken off the end of the stream
    std::function<void(std::string&)> change;
    bool sound;
  } cases[] = {
      {"the last byte (a zero) cut off", 1, nullptr, true},
      {"the last key's flags, count and component cut off", 7, nullptr, false},
      {"a LONG with 65281 elements", 0,
       [](std::string& s) { s[18] = char(0x01), s[19] = char(0xFF); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    Made m = writeFile(file_, 3);
    edit(file_, [&](PageFile& pf) {
      std::string stream = encodeDefinition(definition());
      stream.resize(stream.size() - c.cut);
      if (c.change) c.change(stream);
      deleteEntry(pf, definitionKey(m.table, 0));
      putEntry(pf, definitionKey(m.table, 0), stream);
    });
    auto check = run({"check", file_});
    EXPECT_EQ(check.status, c.sound ? 0 : 1) << check.out;
    auto dump = run({"dump", file_});
    EXPECT_EQ(dump.status, c.sound ? 0 : 1) << dump.err;
    if (c.sound) {
      // The memos follow the fields: record 1's 300-byte memo, and its 700-byte blob in base64.
      std::string photo;
      for (int i = 0; i < 233; ++i) photo += "cHBw";
      photo += "cA==";
      EXPECT_EQ(dump.out, "{\"T:ID\": 1, \"T:N\": 7, \"T:NOTE\": \"" + std::string(300, 'n') +
                              "\", \"T:PHOTO\": \"" + photo +
                              "\"}\n{\"T:ID\": 2, \"T:N\": 14, \"T:NOTE\": \"\", \"T:PHOTO\": "
                              "\"\"}\n{\"T:ID\": 3, \"T:N\": 21, \"T:NOTE\": \"\", "
                              "\"T:PHOTO\": \"\"}\n");
    } else {
      EXPECT_EQ(
          dump.err.rfind("lkf: " + file_ + ": the definition of table \"UNNAMED\" is damaged: ", 0),
          0u)
          << dump.err;
    }
    // The engine's open of the declared table agrees.
    PageFile pf;
    ASSERT_EQ(pf.open(file_, "", platform::OpenMode::Read | platform::OpenMode::DenyNone), 0);
    Access a(pf, false);
    DefinitionMatch match = verifyDefinition(definitionBlocks(pf, m.table), definition());
    EXPECT_EQ(match != DefinitionMatch::Mismatch, c.sound);
  }
}

// Departures from the writer's rules that every reader reads right are warnings: each is
// reported with its place, and the check ends with status 0.
TEST_F(LkfCheck, WriterRuleDeparturesAreWarningsThatDoNotFailTheCheck) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const Made&)> damage;
    std::string finding;
  };
  const Case cases[] = {
      {"a memo of a record that does not exist",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) { putEntry(pf, memoKey(m.table, 1, 0, 0), "x"); });
       },
       "table \"UNNAMED\", record 1, memo 0: the record does not exist (its memo blocks were left "
       "behind)"},
      {"the header's home offset",
       [](const std::string& file, const Made&) { patch(file, 0, le32(512)); },
       "header offset 0: the home offset is 512, expected 0"},
      {"the header's size",
       [](const std::string& file, const Made&) { patch(file, 4, std::string("\x00\x01", 2)); },
       "header offset 4: the header size is 256, expected 512"},
      {"the header's unused field",
       [](const std::string& file, const Made&) { patch(file, 18, "\x07"); },
       "header offset 18: the unused field is 7, expected 0"},
      {"a page stored compressed that saves no unit",
       [](const std::string& file, const Made&) {
         // A leaf stored plain, its entry area compressed in place: it still takes its units.
         // (A table without records: one leaf of one unit, whose counters hold runs of zeros.)
         fs::remove(file);
         writeFile(file, 0);
         std::string all = lktest::readBytes(file);
         for (auto [at, stored] : slots(all, headerOf(all))) {
           const uint8_t* b = reinterpret_cast<const uint8_t*>(all.data()) + at;
           const uint32_t expanded = uint32_t(b[6] | b[7] << 8), units = (stored + 255) / 256;
           if (b[12] != 0 || stored != expanded) continue;
           std::vector<uint8_t> packed;
           if (!rleCompress(b + kPageHeader, expanded - kPageHeader, packed)) continue;
           const uint32_t now = uint32_t(kPageHeader + packed.size());
           if (now >= expanded || (now + 255) / 256 != units) continue;
           std::string image(reinterpret_cast<const char*>(b), kPageHeader);
           image[4] = char(now & 0xFF), image[5] = char(now >> 8);
           image += std::string(packed.begin(), packed.end());
           image.resize(units * 256, char(0xB0));
           return patch(file, at, image);
         }
         FAIL() << "no plain leaf compresses within its units";
       },
       "stored compressed although uncompressed it takes no more units"},
      {"a page stored plain that compression would shrink by a unit",
       [](const std::string& file, const Made&) {
         // The last page of the highest region, a compressed leaf, stored plain instead: it
         // moves into a region of its plain size just above, under the same page number. (One
         // record with its memos: the root is that leaf, its memo blocks long runs.)
         fs::remove(file);
         writeFile(file, 1);
         std::string all = lktest::readBytes(file);
         Header h = headerOf(all);
         int k = kMaxClass;
         while (k > 0 && h.start(k) == h.end(k)) --k;
         const int32_t n = h.end(k) - k;
         const uint64_t at = pageOffset(n);
         const uint8_t* b = reinterpret_cast<const uint8_t*>(all.data()) + at;
         const uint32_t stored = uint32_t(b[4] | b[5] << 8), expanded = uint32_t(b[6] | b[7] << 8);
         const int plainUnits = int((expanded + 255) / 256);
         ASSERT_TRUE(b[12] == 0 && stored < expanded && plainUnits > k && plainUnits <= kMaxClass)
             << "the last page is no compressed leaf";
         std::vector<uint8_t> plain(expanded - kPageHeader);
         ASSERT_TRUE(rleExpand(b + kPageHeader, stored - kPageHeader, plain.data(), plain.size()));
         std::string image(reinterpret_cast<const char*>(b), kPageHeader);
         image[4] = image[6], image[5] = image[7];  // stored = expanded
         image += std::string(plain.begin(), plain.end());
         image.resize(size_t(plainUnits) * 256, char(0xB0));
         h.setEnd(k, n);
         for (int j = k + 1; j < plainUnits; ++j) h.setStart(j, n), h.setEnd(j, n);  // empty
         h.setStart(plainUnits, n);
         h.setEnd(plainUnits, n + plainUnits);
         h.setCommittedEnd(h.usedEnd());
         h.setLogEnd(h.usedEnd());
         all.resize(std::max<size_t>(all.size(), at + image.size()));
         all.replace(at, image.size(), image);
         all.replace(0, kHeaderSize, reinterpret_cast<const char*>(h.bytes), kHeaderSize);
         lktest::writeBytes(file, all);
       },
       "stored uncompressed although compressed it would take"},
      {"the last issued number near its top",
       [](const std::string& file, const Made&) {
         patch(file, 20, std::string("\xFD\x00\x00\x00", 4));
       },
       "header offset 20: the last issued number 4244635648 is near its top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    Made m = writeFile(file_, 300);
    c.damage(file_, m);
    auto r = run({"check", file_});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(hasFinding(r.out, file_, "warning", c.finding)) << r.out << r.err;
    EXPECT_EQ(r.out.find(": error: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(file_ + ": no errors, 1 warning\n"), std::string::npos) << r.out;
  }
}

// Files the engine makes and leaves, and damage that stopped the check before it could say
// where it was: each gets its finding, with its place and grade, and its exit status.
TEST_F(LkfCheck, FilesAStationLeavesAndDamageAtTheRootOfTheFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> make;
    int status;
    std::vector<std::string> lines;  // lines of the report, without "FILE: " before them
  };
  // A pending log: the commit of one more record, cut after its first page went home.
  auto pendingLog = [](const std::string& file) {
    // (ASSERTs inside return from this lambda; the caller tests HasFatalFailure.)
    const Made m = writeFile(file, 300);
    leavePendingLog(file, m.table);
  };
  // The committed page (one at home, not in the log) of the state the log leaves, whose
  // padding is damaged.
  auto damagePaddingAtHome = [](const std::string& file) {
    std::string all = lktest::readBytes(file);
    const Header disk = headerOf(all);
    std::set<uint64_t> logged;
    Header h;
    for (uint64_t at = disk.committedEnd(); at < disk.logEnd();) {
      const uint64_t home = lktest::le32(all, at);
      logged.insert(home);
      if (home == 0) h = headerOf(all.substr(at, kHeaderSize));
      at += (uint32_t(uint8_t(all[at + 4]) | uint8_t(all[at + 5]) << 8) + 255) / 256 * 256;
    }
    for (auto [at, stored] : slots(all, h))
      if (!logged.count(at) && stored % 256 != 0) return patch(file, at + stored, "\x01");
    FAIL() << "no page at home has padding";
  };
  const Case cases[] = {
      {"a transaction control file holding ids (a station killed between its passes)",
       [](const std::string& file) {
         PageFile pf;
         ASSERT_EQ(pf.open(file, "", kWrite | platform::OpenMode::Create), 0);
         Access a(pf, true);
         for (std::string id :
              {std::string("\x12\x34\x56\x78", 4), std::string("\xFE\x01\x02\x03", 4),
               std::string("\xFF\xFF\xFF\x00", 4)})
           putEntry(pf, id, "");
         ASSERT_EQ(a.end(), 0);
       },
       0,
       {"checks run: header; regions; 1 page image; tree of 1 level, 1 page, 4 entries, a "
        "transaction control file holding 3 transaction ids; numbers",
        "no findings"}},
      {"a pending log with damaged padding in a committed page",
       [&](const std::string& file) {
         pendingLog(file);
         damagePaddingAtHome(file);
       },
       1,
       {"a log is pending; recovery would replay it (no control file holds its transaction's "
        "id): checked as the log leaves the file",
        ": error: page ", "expected 176 (0xB0)", ": 1 error\n"}},
      {"a pending log whose first image names no page's home",
       [&](const std::string& file) {
         pendingLog(file);
         patch(file, headerOf(lktest::readBytes(file)).committedEnd(), le32(7));
       },
       1,
       {": error: the pending log, image 0 at byte ", "its home offset 7 is no page's offset",
        ": not run: the rest (recovery cannot apply the pending log"}},
      {"a pending log whose header describes a longer file",
       [&](const std::string& file) {
         pendingLog(file);
         const std::string all = lktest::readBytes(file);
         const Header disk = headerOf(all);
         for (uint64_t at = disk.committedEnd(); at < disk.logEnd();) {
           if (lktest::le32(all, at) == 0) return patch(file, at + 6, le32(0x7FFFFF00u));
           at += (uint32_t(uint8_t(all[at + 4]) | uint8_t(all[at + 5]) << 8) + 255) / 256 * 256;
         }
         FAIL() << "the log holds no header";
       },
       1,
       {": error: the pending log, its header image at byte ",
        "it says the file ends at byte 2147483392"}},
      {"a pending log, sound",
       [&](const std::string& file) { pendingLog(file); },
       0,
       {"a log is pending; recovery would replay it",
        "checks run: header and its pending log; "
        "regions; ",
        "no findings"}},
      {"region tables that overlap",
       [](const std::string& file) {
         writeFile(file, 300);
         // The second region that holds pages starts where the first one does.
         const Header h = headerOf(lktest::readBytes(file));
         int first = 0;
         for (int k = 1; k <= kMaxClass; ++k) {
           if (h.start(k) == h.end(k)) continue;
           if (!first) {
             first = k;
             continue;
           }
           const int32_t start = h.start(first) / k * k;
           patch(file, 32 + 4 * k, le32(uint32_t(start)));
           patch(file, 272 + 4 * k, le32(uint32_t(start + (h.end(k) - h.start(k)))));
           return;
         }
         FAIL() << "one region only";
       },
       1,
       {": error: header, region ", "overlap region ",
        ": not run: page images, tree and tables (the "
        "region tables are damaged)",
        ": 1 error\n"}},
      {"a region that ends beyond the largest page number",
       [](const std::string& file) {
         writeFile(file, 300);
         patch(file, 272 + 4 * 1, le32(0xFFFF0000u));
       },
       1,
       {"error: header, region 1 (offsets 36 and 276): end 4294901760 is beyond the largest page "
        "number"}},
      {"a child page that lies in no region slot",
       [](const std::string& file) {
         writeFile(file, 300);
         // The root's first child pointed beyond every region.
         std::string all = lktest::readBytes(file);
         const Header h = headerOf(all);
         const uint64_t root = pageOffset(h.root());
         ASSERT_GT(uint8_t(all[root + 12]), 0) << "the root is a leaf";
         patch(file, root + kPageHeader, le32(0x00FFFFF0u));
       },
       1,
       {": error: tree: page ", "points at page 16777200, which lies in no region slot",
        ": 1 error\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    c.make(file_);
    if (HasFatalFailure()) return;
    auto r = run({"check", file_});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const auto& line : c.lines)
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

// A pending log of a transaction whose marker names a control file: recovery abandons the log
// while the control file holds the transaction's id and replays it otherwise. A damaged control
// file would stop recovery with the engine's internal error, so the check cannot say which: it
// says so, names the control file and ends with an error, instead of stopping at it.
TEST_F(LkfCheck, APendingLogIsJudgedByItsControlFileAndADamagedOneIsNamed) {
  const std::string control = (fs::path(file_).parent_path() / "larkspur.tcf").string();
  const Made m = writeFile(file_, 300);
  edit(file_, [&](PageFile& pf) {
    putEntry(pf, std::string(1, '\xFF'),
             le32(7) + std::string("larkspur.tcf") + '\0' + control + '\0');
  });
  leavePendingLog(file_, m.table);
  if (HasFatalFailure()) return;
  const std::string withLog = lktest::readBytes(file_);

  enum class Control { Sound, Damaged, Missing };
  auto makeControl = [&](std::vector<uint32_t> ids, Control kind) {
    fs::remove(control);
    if (kind == Control::Missing) return;
    {
      PageFile pf;
      ASSERT_EQ(pf.open(control, "", kWrite | platform::OpenMode::Create), 0);
      Access a(pf, true);
      for (uint32_t id : ids) putEntry(pf, le32(id), "");
      ASSERT_EQ(a.end(), 0);
    }
    // Its one page's packed entries, damaged: the engine stops at them when it reads the page.
    if (kind == Control::Damaged)
      patch(control, pageOffset(headerOf(lktest::readBytes(control)).root()) + kPageHeader,
            std::string(8, '\xEE'));
  };
  struct Case {
    const char* name;
    std::vector<uint32_t> ids;
    Control control;
    int status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the control file holds the transaction's id",
       {6, 7, 8},
       Control::Sound,
       0,
       {"a log is pending; recovery would abandon it (the control file still holds its "
        "transaction's id)",
        "no findings"}},
      {"the control file holds other ids",
       {6, 8},
       Control::Sound,
       0,
       {"a log is pending; recovery would replay it", "no findings"}},
      {"there is no control file",
       {},
       Control::Missing,
       0,
       {"a log is pending; recovery would replay it", "no findings"}},
      {"the control file is damaged",
       {6, 7, 8},
       Control::Damaged,
       1,
       {"a log is pending; its transaction's control file " + control +
            " is damaged, so recovery cannot decide whether to replay it",
        ": error: the transaction marker: its control file " + control +
            " is damaged (run lkf check on it)",
        ": 1 error\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeControl(c.ids, c.control);
    if (HasFatalFailure()) return;
    lktest::writeBytes(file_, withLog);
    auto r = run({"check", file_});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& line : c.lines)
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(lktest::readBytes(file_), withLog) << "the check changed the file";
  }
}

// The other commands read a file through the engine, which stops at damage like this with its
// internal error; each refuses the file instead, saying where it is damaged, and leaves it as it
// was.
TEST_F(LkfCheck, EveryCommandRefusesAFileTheEngineCouldNotReadAndSaysWhere) {
  writeFile(file_, 300);
  patch(file_, 272 + 4 * 1, le32(0xFFFF0000u));
  const std::string before = lktest::readBytes(file_);
  const std::string def = (dir_ / "def.json").string(), records = (dir_ / "records.jsonl").string();
  lktest::writeBytes(
      def, R"({"record_length": 4, "fields": [{"label": "X", "type": "LONG", "offset": 0}]})");
  lktest::writeBytes(records, "{\"X\": 1}\n");
  const std::vector<std::vector<std::string>> commands = {
      {"info", file_},       {"tables", file_},
      {"definition", file_}, {"dump", file_},
      {"rebuild", file_},    {"load", file_ + "\\!OTHER", "--definition", def, records}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    auto r = run(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "lkf: " + file_ +
                         ": damaged: header, region 1 (offsets 36 and 276): end 4294901760 is "
                         "beyond the largest page number (2147483647) (lkf check " +
                         file_ + " tells more)\n");
    EXPECT_EQ(lktest::readBytes(file_), before);
  }
}

TEST_F(LkfCheck, HelpSaysWhichFindingsAreErrorsAndWhichWarnings) {
  auto r = run({"check", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* what : {"Errors (exit 1)", "Warnings (exit 0 when there is no error)",
                           "saves no 256-byte unit", "memo blocks of a record that does not exist",
                           "pending log is checked as recovery would leave it"})
    EXPECT_NE(r.out.find(what), std::string::npos) << what << "\n" << r.out;
}

}  // namespace
