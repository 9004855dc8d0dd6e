// `lkf check` run as the built tool on files made by the engine and then damaged the way a
// careless writer or a disk could: each damage is reported with its place and what was expected,
// and a sound file has no findings. The definition faults are also read by `lkf dump` and the
// engine's own open, which must agree with the check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/lkfbt/tree.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "driver/table/definition.h"
#include "driver/table/definition_builder.h"
#include "driver/table/keys.h"
#include "driver/table/table.h"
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

// The table and its records draw from one sequence of numbers. In a new file the table takes 1 and
// the records 2 onwards, so 300 records end at 301 and record number r holds ID r - 1.
Made writeFile(const std::string& file, int records) {
  Made m;
  PageFile pf;
  EXPECT_EQ(pf.open(file, "", kWrite | platform::OpenMode::Create), 0);
  Access a(pf, true);
  const Definition d = definition();
  m.table = createTable(pf, "UNNAMED", d);
  for (int i = 1; i <= records; ++i) {
    uint8_t image[8];
    int32_t id = i, n = i * 7;
    std::memcpy(image, &id, 4);
    std::memcpy(image + 4, &n, 4);
    uint32_t r = pf.nextNumber();
    if (i == 1) m.firstRecord = r;
    // Key entries, the record itself and the record count are three separate writes. All three are
    // needed for a sound file, because the check compares them with each other.
    EXPECT_EQ(updateKeys(KeyedTable{pf, m.table, d, false}, image, nullptr, r, false), 0);
    putRecord(pf, m.table, r, std::string(reinterpret_cast<char*>(image), 8));
    addToCount(pf, m.table, Stream::Data, 1);
    if (i == 1) {
      // The 300 bytes are cut as 256 + 44. The blob's 700 are cut as 256 + 256 + 188, with a
      // four-byte length prefix in front of the first block's data.
      writeMemo(pf, m.table, r, 0, d.memos[0], std::string(300, 'n'));
      writeMemo(pf, m.table, r, 1, d.memos[1], std::string(700, 'p'));
    }
  }
  EXPECT_EQ(a.end(), 0);
  return m;
}

// Changes the file through the engine's own entry layer, as a faulty writer would.
void edit(const std::string& file, const std::function<void(PageFile&)>& change) {
  // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
  // with the file as it stands. `a` is declared after `pf`, so the access is destroyed before the
  // file it works on.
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

// Each damage, made to a sound file, is found with its place; the check ends with status 1.
TEST_F(LkfCheck, EveryDamageIsReportedWithItsPlace) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const Made&)> damage;
    std::string finding;  // a line of the output, without "FILE: " before it
  };
  // Builds a damage that encodes the sound definition anew, lets `change` spoil the bytes, and
  // stores the result in place of the old blocks. The entries themselves stay well formed, so only
  // the definition's content is at fault.
  auto definitionWith = [](const std::function<void(std::string&)>& change) {
    return [change](const std::string& file, const Made& m) {
      edit(file, [&](PageFile& pf) {
        std::string stream = encodeDefinition(definition());
        change(stream);
        // The first five bytes of the key are the table number and the entry kind, without the
        // block number, so the prefix takes in every definition block. Deleting them first leaves
        // no old block behind a shorter stream.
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
         // The count of 300 stays right, so the mark is the only thing wrong with this counter.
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
           // The first block keeps its 256 bytes of data and only the prefix changes, so the
           // blocks still add up to 700.
           putEntry(pf, memoKey(m.table, m.firstRecord, 1, 0), le32(900) + std::string(256, 'p'));
         });
       },
       "table \"UNNAMED\", record 2, memo 1: the blob's length prefix says 900 bytes, its blocks "
       "hold 700"},
      {"a transaction marker with bytes after its full path",
       [](const std::string& file, const Made&) {
         edit(file, [&](PageFile& pf) {
           // Length 33 is the sound 32 bytes and the extra "x".
           putEntry(pf, std::string(1, '\xFF'),
                    le32(7) + std::string("c:\\larkspur.tcf\0/d/larkspur.tcf\0x", 33));
         });
       },
       "the transaction marker: holds bytes after its path's terminator"},
      {"a transaction marker whose full path is not terminated",
       [](const std::string& file, const Made&) {
         edit(file, [&](PageFile& pf) {
           // Length 31 stops just short of the NUL that would end the path.
           putEntry(pf, std::string(1, '\xFF'),
                    le32(7) + std::string("c:\\larkspur.tcf\0/d/larkspur.tcf", 31));
         });
       },
       "the transaction marker: holds a full path without its terminator"},
      {"a memo of a record that does not exist",
       [](const std::string& file, const Made& m) {
         // Number 1 belongs to the table, so no record can have it.
         edit(file, [&](PageFile& pf) { putEntry(pf, memoKey(m.table, 1, 0, 0), "x"); });
       },
       "table \"UNNAMED\", record 1, memo 0: the record does not exist"},
      {"the header's home offset",
       [](const std::string& file, const Made&) { patch(file, 0, le32(512)); },
       "header offset 0: the home offset is 512, expected 0"},
      {"the header's size",
       [](const std::string& file, const Made&) { patch(file, 4, std::string("\x00\x01", 2)); },
       "header offset 4: the header size is 256, expected 512"},
      {"the header's unused field",
       [](const std::string& file, const Made&) { patch(file, 18, "\x07"); },
       "header offset 18: the unused field is 7, expected 0"},
      {"a padding byte",
       [](const std::string& file, const Made&) {
         // A page whose stored size leaves room for padding: the first of the file's pages.
         std::string all = lktest::readBytes(file);
         // Pages follow the 512-byte header and start on multiples of 256. Bytes 4 and 5 of a page
         // give its stored size, low byte first. A stored size of 700 would occupy 768 bytes,
         // leaving padding from offset 700, and that first padding byte is the one changed. A size
         // that is an exact multiple has none, so the walk moves on.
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
         // Both numbers are below the last issued 301, so the absent directory entry is the fault
         // to be found, not the size of the numbers.
         edit(file, [&](PageFile& pf) { putRecord(pf, 200, 201, std::string(8, 'z')); });
       },
       "table number 200: 1 entries of a table that no directory entry names"},
      {"an entry of a kind the format does not have",
       [](const std::string& file, const Made& m) {
         edit(file, [&](PageFile& pf) {
           std::string key = dataKey(m.table, 5);
           // Byte 4 of a key is the entry kind; 0xF5 is the 245 in the message.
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
           // Table numbers are stored high byte first: 0x012B is 299, already taken by one of the
           // records.
           putEntry(pf, directoryKey("OTHER"), std::string("\0\0\x01\x2b", 4));  // table 299
         });
       },
       "the number is also the number of table \"OTHER\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file for each case keeps one damage from hiding or adding to another.
    fs::remove(file_);
    Made m = writeFile(file_, 300);
    // The findings are fixed texts that name records 2 and 3, so they hold only if the first
    // record really got number 2.
    ASSERT_EQ(m.firstRecord, 2u);
    c.damage(file_, m);
    auto r = run({"check", file_});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.finding), std::string::npos) << r.out << r.err;
    // The summary of the checks must be printed even when there are findings.
    EXPECT_NE(r.out.find(": checks run: header"), std::string::npos) << r.out;
  }
}

// A definition stream that ends early is read as if zero-filled, by the check, the dump and the
// engine's open alike; one that contradicts itself is refused by all three.
TEST_F(LkfCheck, TheToolAndTheEngineReadADefinitionByOneRule) {
  struct Case {
    const char* name;
    // Applied before `change`, so a change sees the stream already shortened.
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
      // The whole stream goes into block 0, which relies on this small definition fitting in one
      // block.
      putEntry(pf, definitionKey(m.table, 0), stream);
    });
    auto check = run({"check", file_});
    EXPECT_EQ(check.status, c.sound ? 0 : 1) << check.out;
    auto dump = run({"dump", file_});
    EXPECT_EQ(dump.status, c.sound ? 0 : 1) << dump.err;
    // The rows come from writeFile's N = ID * 7. Getting all three back shows the shortened
    // definition still describes the records in full, not merely that it was accepted.
    if (c.sound) {
      EXPECT_EQ(
          dump.out,
          "{\"T:ID\": 1, \"T:N\": 7}\n{\"T:ID\": 2, \"T:N\": 14}\n{\"T:ID\": 3, \"T:N\": 21}\n");
    } else {
      // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
      // detailed reason open.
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
    // Anything but Mismatch counts as accepted, because a stream read as zero-filled need not be
    // identical to the declared one.
    EXPECT_EQ(match != DefinitionMatch::Mismatch, c.sound);
  }
}

}  // namespace
