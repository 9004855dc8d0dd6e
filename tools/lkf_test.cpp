// Runs the built `lkf` on files made by the engine and on files that are not Larkspur files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/lkfbt/tree.h"
#include "driver/table/definition_builder.h"
#include "driver/table/keys.h"
#include "driver/table/table.h"
#include "tools/lkf_run.h"
#include "tools/sample_files.h"

namespace {

namespace fs = std::filesystem;
using lkfsample::Shape;

// Drives the built tool as a child process and checks its exit status, its standard output and
// error, and for info also that the file stays byte for byte the same. A test first writes its
// files into the fixture's scratch directory through the engine, then runs a command on them and
// compares the text. Expected values come from the header bytes of the same file or from the rows
// the helpers wrote. The helpers commit and let go of the page file before the child starts, so
// the tool meets a finished file.
struct Result : lkfrun::Result {
  // Not explicit, so that the fixture's run can return the plain result of lkfrun::run and have it
  // converted.
  Result(lkfrun::Result r) : lkfrun::Result(std::move(r)) {}
  // "label   value" lines of the output, by label.
  std::map<std::string, std::string> fields() const {
    std::map<std::string, std::string> f;
    size_t at = 0;
    while (at < out.size()) {
      size_t nl = out.find('\n', at);
      std::string line = out.substr(at, nl - at);
      at = nl == std::string::npos ? out.size() : nl + 1;
      // Two spaces end the label, so a label may itself hold single spaces: "tree depth   2"
      // splits into "tree depth" and "2".
      size_t gap = line.find("  ");
      // A line without a double space has no value, and one that starts with two spaces has no
      // label; both are skipped.
      if (gap == std::string::npos || gap == 0) continue;
      size_t value = line.find_first_not_of(' ', gap);
      // A label that occurs again replaces the earlier value.
      if (value != std::string::npos) f[line.substr(0, gap)] = line.substr(value);
    }
    return f;
  }
};

// GoogleTest builds a new fixture object for each test, so tests share no files. The child's
// captured streams lie in the same directory, so a test must not name its own files stdin, stdout
// or stderr.
class LkfTool : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Each call overwrites the captured streams of the call before; the returned Result holds its
  // own copy of the text.
  Result run(const std::vector<std::string>& args) { return lkfrun::run(dir_.string(), args); }

  lkfrun::ScratchDir scratch_{"lkf-test"};
  // Refers into scratch_ and must stay declared after it, because members are initialized in the
  // order of their declaration.
  const fs::path& dir_ = scratch_.path();
};

// Builds the value byte by byte, whatever the byte order of the host: 00 02 00 00 gives 512. The
// casts to uint8_t keep a char above 0x7F from spreading its sign over the upper bits. The caller
// makes sure that off + 3 lies inside b.
uint32_t le32(const std::string& b, size_t off) {
  return uint32_t(uint8_t(b[off])) | uint32_t(uint8_t(b[off + 1])) << 8 |
         uint32_t(uint8_t(b[off + 2])) << 16 | uint32_t(uint8_t(b[off + 3])) << 24;
}

TEST_F(LkfTool, InfoCountsTheEntriesAndLevelsOfFilesTheEngineWrote) {
  struct Case {
    const char* name;
    Shape shape;
    int depth;
    int compressed;  // 0 no compressed page, 1 some, -1 either
  } cases[] = {
      {"a new file after its first commit", Shape{}, 1, 0},
      {"a few hundred entries", Shape{300, 8, 6, false}, 2, 0},
      {"long keys make a third level", Shape{700, 250, 8, false}, 3, -1},
      {"repeated data is compressed", Shape{60, 8, 40, true}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One name serves all the cases, since writeFile removes the old file first.
    std::string file = path("T.LKF");
    ASSERT_EQ(lkfsample::writeFile(file, c.shape), 0);
    // Read before the tool runs: these bytes give the expected header values and later show that
    // info wrote nothing.
    std::string before = lkfsample::readBytes(file);
    Result r = run({"info", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto f = r.fields();
    // The tree holds one minimum entry besides the inserted ones, so 300 entries are reported as
    // 301 and the new file as 1.
    EXPECT_EQ(f["entries"],
              std::to_string(c.shape.entries + 1) + " (leaf entries, the minimum entry included)");
    EXPECT_EQ(f["tree depth"], std::to_string(c.depth));
    if (c.compressed >= 0) {
      EXPECT_EQ(f["compressed pages"] != "0", c.compressed == 1) << f["compressed pages"];
    }
    EXPECT_EQ(f["file size"], std::to_string(before.size()) + " bytes");
    EXPECT_EQ(f["header size"], "512 bytes");
    EXPECT_EQ(f["magic"], "lArK");
    EXPECT_EQ(f["committed end"], std::to_string(le32(before, 6)));
    EXPECT_EQ(f["log end"], std::to_string(le32(before, 10)) + " (no log pending)");
    EXPECT_EQ(f["change count"], std::to_string(le32(before, 24)));
    // The page number is printed signed, so 0xFFFFFFFF would have to appear as -1.
    EXPECT_EQ(f["root page"], std::to_string(int32_t(le32(before, 28))));
    // The test files lie on a local disk: a station looks at their header through a mapping.
    EXPECT_EQ(f["header check"].rfind("through a mapping (local file system 0x", 0), 0u)
        << f["header check"];
    // Every non-empty region of the header is listed with its start and end.
    for (int k = 1; k <= 59; ++k) {
      // Starts and ends are two arrays indexed by region: region 1 has them at 36 and 276, region
      // 59 at 268 and 508, the last four bytes of the 512-byte header.
      uint32_t s = le32(before, 32 + 4 * k), e = le32(before, 272 + 4 * k);
      if (s == e) continue;
      char line[80];
      // The last column is the length of the region divided by its number: from 10 to 16 in region
      // 2 makes 3. The widths must match the tool's own row, because the line is searched for as
      // it stands.
      std::snprintf(line, sizeof line, "%5d %9u %9u %9u", k, s, e, (e - s) / k);
      EXPECT_NE(r.out.find(line), std::string::npos) << "region " << k << "\n" << r.out;
    }
    EXPECT_EQ(lkfsample::readBytes(file), before) << "info changed the file";
  }
}

TEST_F(LkfTool, InfoReadsAPendingLogWithoutApplyingIt) {
  std::string file = path("T.LKF");
  ASSERT_EQ(lkfsample::writeFile(file, Shape{40, 8, 40, true}), 0);
  // The new entries start at number 40, after the 0 to 39 already there, so no key occurs twice.
  // With 0 home writes the cut falls on the first write home, before any page of the commit has
  // reached its place.
  ASSERT_TRUE(lkfsample::cutDuringSecondPass(file, Shape{200, 8, 8, false, 40}, 0));
  std::string before = lkfsample::readBytes(file);
  ASSERT_TRUE(lkfsample::logPending(before));
  Result r = run({"info", file});
  ASSERT_EQ(r.status, 0) << r.err;
  auto f = r.fields();
  EXPECT_NE(f["log end"].find("a log is pending"), std::string::npos) << f["log end"];
  // 40 committed entries, 200 from the pending log and the minimum entry make 241: info counts
  // what the log holds, yet the file must stay as it was.
  EXPECT_EQ(f["entries"], "241 (leaf entries, the minimum entry included)");
  EXPECT_EQ(lkfsample::readBytes(file), before) << "info changed the file";
}

TEST_F(LkfTool, FilesThatAreNotLarkspurFilesAreRefusedAndLeftAsTheyAre) {
  ASSERT_EQ(lkfsample::writeFile(path("good"), Shape{3}), 0);
  std::string good = lkfsample::readBytes(path("good"));
  std::string wrongMagic = good;
  // Only one byte differs and the length is still 512 or more, so this case gets past the length
  // check and fails on the content of the header.
  wrongMagic[16] = 'R';
  struct Case {
    const char* name;
    bool exists;
    std::string contents;
    std::string message;
  } cases[] = {
      {"missing.LKF", false, "", "No such file"},
      {"empty.LKF", true, "", "not a Larkspur file (empty)"},
      {"shorter than a header.LKF", true, std::string(100, 'z'), "not a Larkspur file"},
      {"one byte short of a header.LKF", true, good.substr(0, 511), "not a Larkspur file"},
      // A whole header that does not read as one may be an encrypted file.
      {"wrong magic.LKF", true, wrongMagic,
       "not a Larkspur file (if it is encrypted, give its owner string: --owner or LKF_OWNER)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = path(c.name);
    if (c.exists) lkfsample::writeBytes(file, c.contents);
    Result r = run({"info", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The whole text is compared, so any further line on the standard error fails the test.
    EXPECT_EQ(r.err, "lkf: " + file + ": " + c.message + "\n");
    // For the missing file this checks that looking at it did not create it.
    EXPECT_EQ(fs::exists(file), c.exists);
    if (c.exists) {
      EXPECT_EQ(lkfsample::readBytes(file), c.contents);
    }
  }
  Result r = run({"info", dir_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lkf: " + dir_.string() + ": is a directory\n");
}

// A file the engine could not read is refused before the engine meets the damage (it would end
// the process with its internal error), with the place of the damage, and left as it was.
TEST_F(LkfTool, ADamagedFileIsRefusedWithThePlaceOfTheDamage) {
  std::string file = path("T.LKF");
  ASSERT_EQ(lkfsample::writeFile(file, Shape{300, 8, 6, false}), 0);
  const std::string good = lkfsample::readBytes(file);
  struct Case {
    const char* name;
    size_t offset;  // two bytes set to 0xFF
    std::string damage;
  } cases[] = {
      {"the first page's stored size", 512 + 4,
       "page 0 (class 1, offset 512): the stored size 65535 does not take 1 units"},
      {"the end of region 1 in the header", 272 + 4 * 1 + 2,
       "header, region 1 (offsets 36 and 276): end 4294901761 is beyond the largest page number "
       "(2147483647)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the undamaged bytes, so the damage of one does not carry over into the
    // next.
    std::string bytes = good;
    // At 516 the two bytes make the stored size 0xFFFF, which is 65535. At 272 + 4 + 2 = 278 they
    // are the upper half of the little-endian end kept at 276; with 1 in the lower half it becomes
    // 0xFFFF0001, the 4294901761 of the message.
    bytes[c.offset] = bytes[c.offset + 1] = '\xff';
    lkfsample::writeBytes(file, bytes);
    Result r = run({"info", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "lkf: " + file + ": damaged: " + c.damage + " (lkf check " + file + " tells more)\n");
    // Compared with the damaged bytes, not the good ones: info must not repair anything.
    EXPECT_EQ(lkfsample::readBytes(file), bytes);
  }
}

// Wrong usage prints to the standard error with status 1, whether the command is absent, unknown
// or has too few or too many arguments; --help prints to the standard output with status 0.
TEST_F(LkfTool, UsageForAMissingOrUnknownCommand) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"info"}, {"info", "a", "b"}, {"frobnicate", "x"}}) {
    Result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage: lkf info FILE\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  Result r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* command :
       {"lkf info FILE\n", "lkf tables FILE\n", "lkf definition FILE[\\!TABLE]\n"})
    EXPECT_NE(r.out.find(command), std::string::npos) << r.out;
}

// Two tables in one file, made with the table layer.
void writeTables(const std::string& file) {
  using namespace larkspur;
  // The record has 10 bytes: P:ID takes 0 to 3 and P:NAME 4 to 9. P:AVG lies over the first two
  // bytes of P:NAME, so it adds nothing to the length.
  Definition d;
  d.recordLength = 10;
  FieldDesc id;
  id.type = FieldType::Long;
  id.label = "P:ID";
  id.size = 4;
  FieldDesc name;
  name.type = FieldType::String;
  name.offset = 4;
  // The quotes in the label make the definition output escape them, in the field and again in the
  // key that names it.
  name.label = "P:NAME \"Q\"";
  name.size = name.length = 6;
  name.number = 1;
  name.picture = "@s6";
  FieldDesc avg;
  avg.type = FieldType::Decimal;
  avg.offset = 4;
  avg.label = "P:AVG";
  avg.size = avg.bytes = 2;
  avg.places = 3;
  avg.overlay = 1;
  avg.number = 2;
  d.fields = {id, name, avg};
  KeyDesc k;
  k.label = "P:KEY";
  k.flags = KeyFlag::Duplicates | KeyFlag::NoCase;
  // Each pair is a field number and a descending flag: P:NAME ascending, then P:ID descending, as
  // the expected definition shows.
  k.components = {{1, 0}, {0, 1}};
  d.keys = {k};
  PageFile pf;
  // ASSERT_EQ needs a function that returns void, and a failure leaves only this helper, not the
  // test that called it.
  ASSERT_EQ(pf.open(file, "",
                    platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll |
                        platform::OpenMode::Create),
            0);
  Access a(pf, true);
  uint32_t t = createTable(pf, "UNNAMED", d);
  createTable(pf, "OLD", d);
  for (int i = 0; i < 3; ++i) {
    putRecord(pf, t, pf.nextNumber(), std::string(10, 'x'));
    // The count is kept by a call of its own beside putRecord; it is the 3 that the tables command
    // is expected to show.
    addToCount(pf, t, Stream::Data, 1);
  }
  ASSERT_EQ(a.end(), 0);
}

TEST_F(LkfTool, TablesAndDefinitionsOfAFile) {
  std::string file = path("P.LKF");
  writeTables(file);
  Result r = run({"tables", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("OLD"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("UNNAMED"), std::string::npos) << r.out;
  // UNNAMED was created first, so this order cannot come from the order of creation.
  EXPECT_LT(r.out.find("OLD"), r.out.find("UNNAMED"));        // directory order
  EXPECT_NE(r.out.find(" 3\n"), std::string::npos) << r.out;  // UNNAMED holds three records

  r = run({"definition", file + "\\!OLD"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "{\"name\": \"OLD\", \"record_length\": 10, \"fields\": ["
      "{\"label\": \"P:ID\", \"type\": \"LONG\", \"offset\": 0, \"size\": 4}, "
      "{\"label\": \"P:NAME \\\"Q\\\"\", \"type\": \"STRING\", \"offset\": 4, \"size\": 6, "
      "\"length\": 6, \"picture\": \"@s6\"}, "
      "{\"label\": \"P:AVG\", \"type\": \"DECIMAL\", \"offset\": 4, \"size\": 2, \"places\": 3}], "
      "\"keys\": [{\"label\": \"P:KEY\", \"flags\": 5, \"components\": ["
      "{\"field\": \"P:NAME \\\"Q\\\"\", \"descending\": false}, "
      "{\"field\": \"P:ID\", \"descending\": true}]}]}\n");
  // The file name alone means the table "UNNAMED"; the extension may be left out.
  r = run({"definition", path("P")});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 matches only at the start of the output, which makes it a test for a
  // prefix.
  EXPECT_EQ(r.out.rfind("{\"name\": \"UNNAMED\"", 0), 0u) << r.out;

  r = run({"definition", file + "\\!NONE"});
  EXPECT_EQ(r.status, 1);
  // The message names the file without the table part of the argument.
  EXPECT_EQ(r.err, "lkf: " + file + ": no table \"NONE\"\n");
}

// ID LONG, NAME STRING(8), AVG DECIMAL of 3 bytes with 3 places; key NAMEKEY on NAME.
void writePlayers(const std::string& file) {
  using namespace larkspur;
  // 4 bytes of P:ID, 8 of P:NAME and 3 of P:AVG make the 15; the record images below are built to
  // the same offsets.
  DefinitionBuilder b(15);
  b.field(FieldType::Long, 0, 4, "P:ID");
  uint16_t name = b.field(FieldType::String, 4, 8, "P:NAME");
  b.field(FieldType::Decimal, 12, 3, "P:AVG", 3);
  b.key(KeyFlag::Duplicates | KeyFlag::NoCase, name, "P:NAMEKEY");
  const Definition& d = b.definition();
  PageFile pf;
  ASSERT_EQ(pf.open(file, "",
                    platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll |
                        platform::OpenMode::Create),
            0);
  Access a(pf, true);
  uint32_t t = createTable(pf, "UNNAMED", d);
  struct Row {
    int32_t id;
    const char* name;
    // A sign half-byte and five digits, three of them after the point: D0 15 00 is shown as -1.500
    // and 01 23 45 as 12.345.
    uint8_t avg[3];
  } rows[] = {{1, "Ruth", {0x00, 0x03, 0x00}},
              {2, "Cobb", {0xD0, 0x15, 0x00}},
              {3, "Aaron, H", {0x01, 0x23, 0x45}}};
  for (const auto& row : rows) {
    // Filled with blanks, so a short name such as "Ruth" is padded to the field's 8 bytes; the
    // dump shows it without the padding.
    std::string image(15, ' ');
    std::memcpy(image.data(), &row.id, 4);
    std::memcpy(image.data() + 4, row.name, strlen(row.name));
    std::memcpy(image.data() + 12, row.avg, 3);
    // Taken once and used for both the key entry and the record, since the entry has to lead to
    // that record.
    uint32_t r = pf.nextNumber();
    ASSERT_EQ(updateKeys(KeyedTable{pf, t, d, false},
                         reinterpret_cast<const uint8_t*>(image.data()), nullptr, r, false),
              0);
    putRecord(pf, t, r, image);
    addToCount(pf, t, Stream::Data, 1);
  }
  ASSERT_EQ(a.end(), 0);
}

// The rows are stored in the reverse of their name order, so record order and key order cannot be
// mistaken for each other. "Aaron, H" holds a comma, which makes the CSV output quote that one
// value.
TEST_F(LkfTool, DumpShowsRecordsInRecordOrKeyOrder) {
  std::string file = path("D.LKF");
  writePlayers(file);
  Result r = run({"dump", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"P:ID\": 1, \"P:NAME\": \"Ruth\", \"P:AVG\": \"0.300\"}\n"
            "{\"P:ID\": 2, \"P:NAME\": \"Cobb\", \"P:AVG\": \"-1.500\"}\n"
            "{\"P:ID\": 3, \"P:NAME\": \"Aaron, H\", \"P:AVG\": \"12.345\"}\n");
  r = run({"dump", file, "--format", "csv", "--key", "P:NAMEKEY"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "P:ID,P:NAME,P:AVG\n3,\"Aaron, H\",12.345\n2,Cobb,-1.500\n1,Ruth,0.300\n");
  r = run({"dump", file, "--key", "P:NOKEY"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lkf: " + file + ": no key \"P:NOKEY\" in table \"UNNAMED\"\n");
  r = run({"dump", file, "--format", "xml"});
  EXPECT_EQ(r.status, 1);
}

TEST_F(LkfTool, CheckFindsAKeyEntryRemovedBehindTheEnginesBack) {
  std::string file = path("C.LKF");
  writePlayers(file);
  Result r = run({"check", file});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(file + ": no findings\n"), std::string::npos) << r.out;
  {
    // Remove the index entry of record "Cobb" directly from the tree.
    larkspur::PageFile pf;
    ASSERT_EQ(pf.open(file, "", platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll), 0);
    larkspur::Access a(pf, true);
    auto t = larkspur::findTable(pf, "UNNAMED");
    ASSERT_TRUE(t);
    // Four bytes for the table number, most significant first, and then a byte 0 for key 0 select
    // the entries of P:NAMEKEY alone.
    std::string prefix(4, '\0');
    larkspur::putBE32(reinterpret_cast<uint8_t*>(prefix.data()), *t);
    auto entries = larkspur::entriesWithPrefix(pf, prefix + char(0));
    // Guards the index below and shows that all three entries were there before the removal.
    ASSERT_EQ(entries.size(), 3u);
    const std::string& cobb = entries[1].first;  // AARON, COBB, RUTH
    // Removes only the tree entry. The record and the count of the key stay, and it is this
    // disagreement that check has to find.
    ASSERT_TRUE(larkspur::lkfbt::remove(pf, reinterpret_cast<const uint8_t*>(cobb.data()),
                                        uint16_t(cobb.size())));
    // Commits the removal; the page file then goes out of scope with the block, before the tool
    // opens the file again.
    ASSERT_EQ(a.end(), 0);
  }
  r = run({"check", file});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("key 0 (P:NAMEKEY): the count says 3, the key holds 2 entries"),
            std::string::npos)
      << r.out;
  // The same removal seen from the other side: the record of "Cobb" is still there but no key
  // entry leads to it.
  EXPECT_NE(r.out.find("key 0 (P:NAMEKEY): no entry for record"), std::string::npos) << r.out;
}

}  // namespace
