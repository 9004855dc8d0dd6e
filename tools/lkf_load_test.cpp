// `lkf load` and `lkf rebuild`, run as the built tool, and the JSON reader they use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/ops/table_handle.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "driver/table/definition.h"
#include "driver/table/definition_builder.h"
#include "driver/table/table.h"
#include "platform/os/disk_file.h"
#include "tools/json.h"
#include "tools/lkf_run.h"

namespace {

namespace fs = std::filesystem;

// A roster-like table: two LONGs, a SHORT, two STRINGs, two DECIMALs; a unique primary key on
// the player and a duplicates key over team, last name and (descending) batting average.
const char* kRosterDefinition = R"({"name": "ignored", "record_length": 44, "fields": [
  {"label": "ROS:TEASYSID", "type": "LONG", "offset": 0, "size": 4},
  {"label": "ROS:PLASYSID", "type": "LONG", "offset": 4, "size": 4},
  {"label": "ROS:NUMBER", "type": "SHORT", "offset": 8, "size": 2},
  {"label": "ROS:LASTNAME", "type": "STRING", "offset": 10, "size": 15, "length": 15},
  {"label": "ROS:FIRSTNAME", "type": "STRING", "offset": 25, "size": 12, "length": 12},
  {"label": "ROS:BATAVG", "type": "DECIMAL", "offset": 37, "size": 3, "places": 3},
  {"label": "ROS:ERA", "type": "DECIMAL", "offset": 40, "size": 4, "places": 2}],
 "keys": [
  {"label": "ROS:PLASYSIDKEY", "flags": 22,
   "components": [{"field": "ROS:PLASYSID", "descending": false}]},
  {"label": "ROS:TEAPLAYERKEY", "flags": 7,
   "components": [{"field": "ROS:TEASYSID", "descending": false},
                  {"field": "ROS:LASTNAME", "descending": false},
                  {"field": "ROS:BATAVG", "descending": true}]}]})";

// Lines exactly as `lkf dump` writes them (every field, in field order, decimals with exactly
// their places), so that a load followed by a dump gives them back.
const std::vector<std::string> kRosterLines = {
    R"({"ROS:TEASYSID": 1, "ROS:PLASYSID": 10, "ROS:NUMBER": -7, "ROS:LASTNAME": "Ruth", "ROS:FIRSTNAME": "Babe", "ROS:BATAVG": "0.342", "ROS:ERA": "-1.50"})",
    R"({"ROS:TEASYSID": 2, "ROS:PLASYSID": 11, "ROS:NUMBER": 32767, "ROS:LASTNAME": "Gehrig", "ROS:FIRSTNAME": "Lou", "ROS:BATAVG": "0.340", "ROS:ERA": "99999.99"})",
    R"({"ROS:TEASYSID": -2147483648, "ROS:PLASYSID": 2147483647, "ROS:NUMBER": -32768, "ROS:LASTNAME": "Caf\u00e9 \"Q\"", "ROS:FIRSTNAME": "", "ROS:BATAVG": "-0.001", "ROS:ERA": "0.00"})",
    R"({"ROS:TEASYSID": 1, "ROS:PLASYSID": 12, "ROS:NUMBER": 0, "ROS:LASTNAME": "Ruth", "ROS:FIRSTNAME": "George", "ROS:BATAVG": "0.400", "ROS:ERA": "3.07"})",
};

// Ends every line with a newline, the last one included, which is the shape the tool's own dump
// has.
std::string join(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// A trailing newline does not produce an extra empty element, and empty text gives an empty
// vector. Tests that compare a whole dump, or expect an empty one, rely on both.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using lkfrun::Result;

// Runs the built tool against files in a scratch directory. GoogleTest constructs a new fixture
// for each test, so a test starts with only def.json in place and must load its table before it
// dumps, checks or rebuilds it.
class LkfLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = path("ROSTER.LKF");
    // A table is addressed as the file path, a backslash, an exclamation mark and the table name.
    // Commands that work on the whole file, such as check, get file_ instead.
    table_ = file_ + "\\!ROSTER";
    write("def.json", kRosterDefinition);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The temporary stream is destroyed at the end of its statement, so the contents are flushed and
  // closed before the tool can read them. Returning the path lets a call stand directly in an
  // argument list. Binary mode keeps newlines as they are.
  std::string write(const std::string& name, const std::string& contents) {
    std::ofstream(path(name), std::ios::binary) << contents;
    return path(name);
  }
  Result run(const std::vector<std::string>& args) { return lkfrun::run(dir_.string(), args); }

  // The definition argument is the name of a file already written to the scratch directory, not
  // its text. The records go to records.jsonl, overwritten on each call, and that name is what the
  // expected error messages begin with.
  Result load(const std::string& records, const std::string& definition = "def.json") {
    return run({"load", table_, "--definition", path(definition), write("records.jsonl", records)});
  }
  // An empty key leaves out --key, and the records are then expected in the order they were
  // loaded.
  std::vector<std::string> dump(const std::string& key = "") {
    std::vector<std::string> args{"dump", table_};
    if (!key.empty()) args.insert(args.end(), {"--key", key});
    Result r = run(args);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a function returning void.
    EXPECT_EQ(r.status, 0) << r.err;
    return splitLines(r.out);
  }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ is a
  // reference obtained from scratch_.
  lkfrun::ScratchDir scratch_{"lkf-load-test"};
  const fs::path& dir_ = scratch_.path();
  std::string file_, table_;
};

// Covers the full round trip with extreme values: the smallest and largest LONG and SHORT, an
// empty name, an accented letter, quotes, and negative decimals.
TEST_F(LkfLoad, DumpGivesBackTheLoadedLinesAndTheKeysAreSound) {
  Result r = load(join(kRosterLines));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "loaded 4 records into ROSTER\n");
  EXPECT_EQ(dump(), kRosterLines);
  // The duplicates key orders by team, then last name, then batting average from the top.
  EXPECT_EQ(dump("ROS:TEAPLAYERKEY"), (std::vector<std::string>{kRosterLines[2], kRosterLines[3],
                                                                kRosterLines[0], kRosterLines[1]}));
  EXPECT_EQ(dump("ROS:PLASYSIDKEY"), (std::vector<std::string>{kRosterLines[0], kRosterLines[1],
                                                               kRosterLines[3], kRosterLines[2]}));
  Result check = run({"check", file_});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(LkfLoad, TheStoredDefinitionIsTheOneGiven) {
  ASSERT_EQ(load(join(kRosterLines)).status, 0);
  Result r = run({"definition", table_});
  ASSERT_EQ(r.status, 0) << r.err;
  // `lkf definition` prints the same definition, named after the table.
  lkfjson::Value given, stored;
  lkfjson::ParseError e;
  ASSERT_TRUE(lkfjson::parse(kRosterDefinition, given, e)) << e.message();
  ASSERT_TRUE(lkfjson::parse(r.out, stored, e)) << e.message();
  // The four members are name, record_length, fields and keys. The count catches an extra member
  // in the output, which the loop below would not look at.
  ASSERT_EQ(stored.members.size(), 4u);
  // The name "ignored" in the given definition gives way to the table name from the path.
  EXPECT_EQ(stored.find("name")->text, "ROSTER");
  for (const char* member : {"record_length", "fields", "keys"}) {
    // Compare through the reader: the same members with the same values, in the same order.
    std::function<bool(const lkfjson::Value&, const lkfjson::Value&)> same =
        [&](const lkfjson::Value& a, const lkfjson::Value& b) {
          // The sizes are compared first, so the loops below can index b with a's range. Numbers
          // are compared by their text, so 22 and 22.0 would count as different; the given
          // definition has to spell its numbers as the tool does.
          if (a.kind != b.kind || a.text != b.text || a.boolean != b.boolean ||
              a.items.size() != b.items.size() || a.members.size() != b.members.size())
            return false;
          for (size_t i = 0; i < a.items.size(); ++i)
            if (!same(a.items[i], b.items[i])) return false;
          for (size_t i = 0; i < a.members.size(); ++i)
            if (a.members[i].name != b.members[i].name ||
                !same(a.members[i].value, b.members[i].value))
              return false;
          return true;
        };
    // find gives a null pointer for an absent member, so dereferencing relies on both definitions
    // having these three names.
    EXPECT_TRUE(same(*given.find(member), *stored.find(member))) << member;
  }
}

// The message has to name three things: the line that was refused, the key that refused it, and
// the earlier line holding the same value.
TEST_F(LkfLoad, ADuplicateInAUniqueKeyStopsTheLoadAndNamesTheLine) {
  std::vector<std::string> lines = kRosterLines;
  // Line 5 repeats the player identifier of line 2.
  lines.push_back(R"({"ROS:TEASYSID": 3, "ROS:PLASYSID": 11, "ROS:LASTNAME": "Other"})");
  Result r = load(join(lines));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("records.jsonl:5:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ROS:PLASYSIDKEY"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
  // The success message must be absent as well, so that a failed load cannot be taken for a
  // finished one.
  EXPECT_EQ(r.out.find("loaded"), std::string::npos);
}

// The player identifiers differ (1 and 2) because the primary key is unique; with equal ones the
// load would stop there and say nothing about the duplicates key.
TEST_F(LkfLoad, EqualValuesOfADuplicatesKeyAreLoaded) {
  // Same team, last name and average twice: the duplicates key takes both.
  std::string a =
      R"({"ROS:TEASYSID": 5, "ROS:PLASYSID": 1, "ROS:LASTNAME": "Doe", "ROS:BATAVG": "0.250"})";
  std::string b =
      R"({"ROS:TEASYSID": 5, "ROS:PLASYSID": 2, "ROS:LASTNAME": "Doe", "ROS:BATAVG": "0.250"})";
  Result r = load(a + "\n" + b + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump("ROS:TEAPLAYERKEY").size(), 2u);
}

// A bad line is reported with its number and changes nothing: a table loaded before keeps its
// records.
TEST_F(LkfLoad, ABadLineIsReportedWithItsNumberAndLosesNothing) {
  ASSERT_EQ(load(kRosterLines[0] + "\n").status, 0);
  // The state that every case below must leave untouched; one table serves them all, so a case
  // that changed it would also make the later ones fail.
  const std::vector<std::string> before = dump();
  struct Case {
    // Columns in the reports count from 1. In the first case the comma is column 20 and the text
    // ends there, so the error is at 21. "a name of sixteen" is 17 bytes long, two more than the
    // field holds.
    const char* line;    // the third line of the records
    const char* report;  // in the error message
  } cases[] = {
      {R"({"ROS:PLASYSID": 20,)", "records.jsonl:3: column 21"},
      {R"({"ROS:PLASYSID": 20} x)", "records.jsonl:3: column 22"},
      {R"({"ROS:PLASYSID": 20, "ROS:NICKNAME": "x"})",
       "records.jsonl:3: unknown field \"ROS:NICKNAME\""},
      {R"(["ROS:PLASYSID", 20])", "records.jsonl:3: expected an object"},
      {R"({"ROS:PLASYSID": 2147483648})",
       "records.jsonl:3: \"ROS:PLASYSID\": 2147483648 is out of range"},
      {R"({"ROS:NUMBER": 32768})", "records.jsonl:3: \"ROS:NUMBER\": 32768 is out of range"},
      {R"({"ROS:NUMBER": 1.5})", "records.jsonl:3: \"ROS:NUMBER\": expects a whole number"},
      {R"({"ROS:NUMBER": "7"})", "records.jsonl:3: \"ROS:NUMBER\": expects a number"},
      {R"({"ROS:LASTNAME": "a name of sixteen"})",
       "records.jsonl:3: \"ROS:LASTNAME\": text of 17 bytes"},
      {R"({"ROS:LASTNAME": 5})", "records.jsonl:3: \"ROS:LASTNAME\": expects a string"},
      {R"({"ROS:LASTNAME": "\u0100"})", "records.jsonl:3: column 19: character U+0100"},
      {R"({"ROS:BATAVG": "123.5"})",
       "records.jsonl:3: \"ROS:BATAVG\": \"123.5\" has too many digits"},
      {R"({"ROS:BATAVG": "1.2.3"})", "records.jsonl:3: \"ROS:BATAVG\": \"1.2.3\" is not a decimal"},
      {R"({"ROS:PLASYSID": 20, "ROS:PLASYSID": 21})",
       "records.jsonl:3: column 22: member \"ROS:PLASYSID\" given twice"},
  };
  for (const Case& c : cases) {
    std::string records = R"({"ROS:PLASYSID": 30})"
                          "\n\n" +
                          std::string(c.line) + "\n" +
                          R"({"ROS:PLASYSID": 31})"
                          "\n";
    Result r = load(records);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << c.line << "\n" << r.err;
    EXPECT_EQ(dump(), before) << c.line;
  }
}

// The file must not exist after any case, which shows that the definition is checked before
// anything is created. Some definitions leave out "size", which is allowed, so that their only
// error is the one in the key or the extra member.
TEST_F(LkfLoad, ABadDefinitionIsRefusedWithItsReason) {
  struct Case {
    // In the first case a LONG at offset 6 ends at byte 10 of an 8-byte record. In the fourth, a
    // 2-byte DECIMAL has room for three digits, so four places cannot fit.
    std::string definition;
    const char* report;
  } cases[] = {
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "LONG", "offset": 6, "size": 4}]})",
       "run past the record length"},
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "WORD", "offset": 0, "size": 4}]})",
       "unknown type \"WORD\""},
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "LONG", "offset": 0, "size": 2}]})",
       "\"size\" must be a whole number from 4 to 4"},
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "DECIMAL", "offset": 0, "size": 2, "places": 4}]})",
       "\"places\" must be a whole number from 0 to 3"},
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "LONG", "offset": 0, "size": 4},
                                          {"label": "A", "type": "LONG", "offset": 4, "size": 4}]})",
       "field 2 (A): the label is given to two fields"},
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "LONG", "offset": 0}],
           "keys": [{"label": "K", "flags": 0, "components": [{"field": "B"}]}]})",
       "key 1 (K), component 1: no field labelled \"B\""},
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "LONG", "offset": 0}],
           "keys": [{"label": "K", "flags": 0, "components": []}]})",
       "key 1 (K): \"components\" must be an array of at least one component"},
      {R"({"record_length": 8, "fields": [{"label": "A", "type": "LONG", "offset": 0, "colour": 1}]})",
       "unknown member \"colour\""},
      {R"({"record_length": 0, "fields": []})", "\"record_length\" must be a whole number"},
      {R"({"record_length": 8, "fields": [}")", "bad.json: 1:33: expected a value"},
  };
  for (const Case& c : cases) {
    write("bad.json", c.definition);
    // The record does not match these definitions either, but the expected report concerns the
    // definition, which therefore has to be refused first.
    Result r = load(kRosterLines[0] + "\n", "bad.json");
    EXPECT_EQ(r.status, 1) << c.definition;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << c.definition << "\n" << r.err;
    EXPECT_FALSE(fs::exists(file_)) << c.definition;
  }
}

// The longest record a page can hold is loaded; one byte more is refused before anything is
// created (the engine would meet it only at the first add).
TEST_F(LkfLoad, TheLongestStorableRecordLoadsAndOneByteMoreIsRefused) {
  for (uint32_t length : {larkspur::kMaxStoredRecordLength, larkspur::kMaxStoredRecordLength + 1}) {
    // Removes the file left by the first pass; otherwise the check after the refused length would
    // find it and fail. On the first pass there is nothing to remove, which is not an error.
    fs::remove(file_);
    // One 4-byte field is enough: the fields need not fill the record, so the length can be set
    // freely.
    write("long.json", R"({"record_length": )" + std::to_string(length) +
                           R"(, "fields": [{"label": "A", "type": "LONG", "offset": 0}]})");
    Result r = load(R"({"A": 7})"
                    "\n",
                    "long.json");
    if (length == larkspur::kMaxStoredRecordLength) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(fs::exists(file_));
    } else {
      EXPECT_EQ(r.status, 1);
      // The limit is written out here as 15067, so a change of kMaxStoredRecordLength needs a
      // change of this text too.
      EXPECT_NE(r.err.find("is longer than a record can be stored (at most 15067 bytes)"),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(file_));
    }
  }
}

// Each input is stored in two fields with different places, and each is rounded from the text as
// written. For example -1.005 stays -1.005 with three places and becomes -1.01 with two; going
// through a binary double, which holds slightly less than 1.005, would give -1.00. A value that
// rounds to zero loses its minus sign: -0.0004 is dumped as 0.000.
TEST_F(LkfLoad, DecimalsAreRoundedHalfAwayFromZeroAndKeepTheirSign) {
  struct Case {
    // Carries its own quotes when it is a JSON string, since it is pasted into the record
    // unchanged. A leading plus or a bare point, as in "+.5", is possible only in a string,
    // because JSON numbers do not allow them.
    const char* input;   // as written in the line: a string or a number
    const char* batavg;  // DECIMAL 3 bytes, 3 places, as dumped
    // With five whole digits this field takes 100.00, which 99.9994 rounds to, while the
    // three-place field gets 99.999 from the same input.
    const char* era;     // DECIMAL 4 bytes, 2 places, as dumped
  } cases[] = {
      {"\"0.3335\"", "0.334", "0.33"},     {"\"-0.3335\"", "-0.334", "-0.33"},
      {"0.3334", "0.333", "0.33"},         {"-0.3334", "-0.333", "-0.33"},
      {"\"0.0005\"", "0.001", "0.00"},     {"\"-0.0004\"", "0.000", "0.00"},
      {"\"9.9995\"", "10.000", "10.00"},   {"-1.005", "-1.005", "-1.01"},
      {"\"7\"", "7.000", "7.00"},          {"12", "12.000", "12.00"},
      {"\"+.5\"", "0.500", "0.50"},        {"2.5e-1", "0.250", "0.25"},
      {"1E1", "10.000", "10.00"},          {"\"-0\"", "0.000", "0.00"},
      {"\"99.9994\"", "99.999", "100.00"},
  };
  std::string records;
  for (const Case& c : cases)
    records += std::string(R"({"ROS:BATAVG": )") + c.input + R"(, "ROS:ERA": )" + c.input + "}\n";
  Result r = load(records);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = dump();
  // Fatal, because the loop pairs dumped line i with case i and would otherwise read past the
  // shorter of the two.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    lkfjson::Value v;
    lkfjson::ParseError e;
    ASSERT_TRUE(lkfjson::parse(lines[i], v, e)) << lines[i];
    EXPECT_EQ(v.find("ROS:BATAVG")->text, cases[i].batavg) << cases[i].input;
    EXPECT_EQ(v.find("ROS:ERA")->text, cases[i].era) << cases[i].input;
  }
}

// Having too many digits is judged after rounding: 99.9995 has two whole digits as written, but
// 100.000 needs six digits and three bytes hold five. The message quotes the input, not the
// rounded value.
TEST_F(LkfLoad, ADecimalThatRoundsPastItsDigitsIsRefused) {
  // Two whole digits fit DECIMAL 3 bytes with 3 places; 99.9995 rounds to 100.000.
  Result r = load(R"({"ROS:BATAVG": "99.9995"})"
                  "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("records.jsonl:1: \"ROS:BATAVG\": \"99.9995\" has too many digits"),
            std::string::npos)
      << r.err;
}

// Opens the loaded table with its stored definition and appends a record without its index
// entries, as a program in a hurry does.
void appendRecord(const std::string& file, const std::string& table, int32_t team, int32_t player,
                  const char* lastName) {
  larkspur::Definition def;
  {
    larkspur::PageFile pf;
    // A failed ASSERT returns from this helper only; the calling test goes on, and its later
    // record counts then fail as well.
    ASSERT_EQ(pf.open(file, "", platform::OpenMode::Read | platform::OpenMode::DenyNone), 0);
    larkspur::Access access(pf, false);
    auto t = larkspur::findTable(pf, "ROSTER");
    ASSERT_TRUE(t);
    int error = 0;
    ASSERT_TRUE(larkspur::decodeDefinition(larkspur::definitionBlocks(pf, *t), def, error));
  }
  // The offsets below repeat those of kRosterDefinition (team 0, player 4, last name 10) and must
  // change with it. The number and both decimals stay zero bytes.
  std::vector<uint8_t> buffer(def.recordLength, 0);
  // Covers offsets 10 to 36: 15 bytes of last name and 12 of first name, padded with spaces as
  // STRING fields.
  std::memset(buffer.data() + 10, ' ', 27);  // the two names
  std::memcpy(buffer.data(), &team, 4);
  std::memcpy(buffer.data() + 4, &player, 4);
  // Leaves out the terminating zero, so the padding after the name stays. The name may be at most
  // 15 bytes, or it would run into the first name.
  std::memcpy(buffer.data() + 10, lastName, std::strlen(lastName));
  // The handle works on the caller's buffer, which therefore has to outlive it. The block above
  // has ended by now, so the PageFile is gone before the same file is opened for writing.
  larkspur::TableHandle t(table, "", 0, buffer.data(), def);
  ASSERT_EQ(t.open(platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone), 0);
  ASSERT_EQ(t.append(), 0);
  t.close();
}

TEST_F(LkfLoad, RebuildIndexesAppendedRecordsAndKeysMaintainedOnlyByRebuild) {
  // A third key, maintained only by rebuild: a load leaves it empty.
  std::string definition = kRosterDefinition;
  // The last "]}" closes the keys array and the whole object, so text inserted before it becomes
  // one more element of keys.
  definition.insert(
      definition.rfind("]}"),
      R"(, {"label": "ROS:NAMEKEY", "flags": 39, "components": [{"field": "ROS:LASTNAME"}]})");
  write("def3.json", definition);
  ASSERT_EQ(load(join(kRosterLines), "def3.json").status, 0);
  EXPECT_TRUE(dump("ROS:NAMEKEY").empty());
  // Team 0 and the name Aaron are chosen so that the new record lands at a known place in each
  // order: second by team, first by name.
  appendRecord(file_, table_, 0, 5, "Aaron");
  // A dump without a key reads the records themselves, so it shows the appended one even before
  // the rebuild.
  EXPECT_EQ(dump().size(), 5u);
  EXPECT_EQ(dump("ROS:TEAPLAYERKEY").size(), 4u);  // the appended record is not in the key

  Result r = run({"rebuild", table_});
  ASSERT_EQ(r.status, 0) << r.err;
  // Both kinds of key are brought up to date: key 1 lacks only the appended record, while key 3
  // has had no entries at all.
  EXPECT_NE(r.out.find("key 1 (ROS:PLASYSIDKEY): rebuilt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("key 3 (ROS:NAMEKEY): rebuilt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("rebuilt 3 keys of ROSTER"), std::string::npos) << r.out;

  std::vector<std::string> byTeam = dump("ROS:TEAPLAYERKEY");
  ASSERT_EQ(byTeam.size(), 5u);
  EXPECT_NE(byTeam[1].find("\"Aaron\""), std::string::npos) << byTeam[1];  // team 0 after INT_MIN
  std::vector<std::string> byName = dump("ROS:NAMEKEY");
  ASSERT_EQ(byName.size(), 5u);
  EXPECT_NE(byName[0].find("\"Aaron\""), std::string::npos);
  Result check = run({"check", file_});
  EXPECT_EQ(check.status, 0) << check.out;

  // A second rebuild finds every key complete.
  r = run({"rebuild", table_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("rebuilt 0 keys of ROSTER"), std::string::npos) << r.out;
}

// The append succeeds although player 10 exists, since it touches no index. The duplicate comes to
// light only in the rebuild, which reports failure for key 1 but still goes on to the next key.
TEST_F(LkfLoad, RebuildNamesAUniqueKeyThatMeetsADuplicate) {
  ASSERT_EQ(load(join(kRosterLines)).status, 0);
  appendRecord(file_, table_, 9, 10, "Twin");  // player 10 is there already
  Result r = run({"rebuild", table_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("key 1 (ROS:PLASYSIDKEY)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("error 40"), std::string::npos) << r.err;
  // The other key is rebuilt all the same.
  EXPECT_EQ(dump("ROS:TEAPLAYERKEY").size(), 5u);
}

// The file exists and holds ROSTER, so the error can only be about the table name.
TEST_F(LkfLoad, RebuildOfAMissingTableSaysSo) {
  ASSERT_EQ(load(join(kRosterLines)).status, 0);
  Result r = run({"rebuild", file_ + "\\!NOSUCH"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no table \"NOSUCH\""), std::string::npos) << r.err;
}

// ---- The JSON reader -----------------------------------------------------------------------

// `lkf definition`, `lkf dump` and `lkf load` carry a table whole: a file made by the engine
// with arrays (of numbers, texts and decimals), a memo, a blob of every byte value and keys with
// external names, printed, dumped and loaded into a new file, gives a table whose definition,
// records, memos and keys equal the original's.
TEST_F(LkfLoad, DefinitionDumpAndLoadCarryEveryFieldMemoBlobAndKey) {
  // The record is 36 bytes: 4 + 12 + 10 + 6 + 2 + 2, with the fields back to back.
  larkspur::DefinitionBuilder b(36);
  const uint16_t id = b.field(larkspur::FieldType::Long, 0, 4, "A:ID");
  b.field(larkspur::FieldType::Long, 4, 12, "A:COUNTS");
  b.field(larkspur::FieldType::String, 16, 10, "A:NAMES");
  b.field(larkspur::FieldType::Decimal, 26, 6, "A:RATES", 2);
  const uint16_t n = b.field(larkspur::FieldType::Short, 32, 2, "A:N");
  b.field(larkspur::FieldType::Byte, 34, 2, "A:FLAGS");
  // A copy, adjusted by hand below: the builder was given whole sizes, and the element counts
  // split them, for example 12 bytes into three LONGs and 6 bytes into two 3-byte decimals.
  larkspur::Definition def = b.definition();
  def.fields[1].elements = 3;                            // LONG[3]
  def.fields[2].elements = 2, def.fields[2].length = 5;  // STRING(5)[2]
  def.fields[3].elements = 2, def.fields[3].bytes = 3;   // DECIMAL(5,2)[2]
  def.fields[5].elements = 2;                            // BYTE[2]
  def.fields[2].picture = "@s5";
  b.memo("A:NOTE", 600);
  b.memo("A:PHOTO", 0, larkspur::MemoFlag::Blob | larkspur::MemoFlag::Binary);
  // Only the memos are taken over from the builder. Copying its whole definition again would undo
  // the array settings made above.
  def.memos = b.definition().memos;
  def.memos[0].externalName = "Note";
  larkspur::KeyDesc idKey{"A:IDKEY", "IdKey", larkspur::KeyFlag::Primary, {{id, 0}}};
  larkspur::KeyDesc nKey{"A:NKEY", std::nullopt, larkspur::KeyFlag::Duplicates, {{n, 1}}};
  def.keys = {idKey, nKey};
  ASSERT_EQ(larkspur::checkDefinition(def), 0);

  const std::string source = path("SOURCE.LKF"), copy = path("COPY.LKF");
  std::string blob;
  // 768 bytes, the values 0 to 255 three times over, so that a piece of 256 bytes or more contains
  // every byte value.
  for (int i = 0; i < 3 * 256; ++i) blob += char(i % 256);
  {
    std::vector<uint8_t> buffer(def.recordLength);
    larkspur::TableHandle table(source, "", larkspur::TableHandle::kCreateAllowed, buffer.data(),
                                def);
    using namespace platform::OpenMode;
    ASSERT_EQ(table.open(ReadWrite | DenyNone | Create), 0);
    for (int r = 1; r <= 4; ++r) {
      std::string image(def.recordLength, '\0');
      // Sixteen bytes: the identifier followed by the three counts, one of them negative and one
      // as large as 1073741824.
      int32_t longs[4] = {r, r * 10, -r, 1 << 30};
      std::memcpy(image.data(), longs, 16);
      // "Lou  Caf\xe9" has nine characters, so the tenth byte copied is the literal's terminator.
      // The second name of records 2 and 4 thus ends in a zero byte instead of a space, and the
      // comparison of images requires it to survive the trip.
      std::memcpy(image.data() + 16, r % 2 ? "Ruth Babe " : "Lou  Caf\xe9", 10);
      // Each decimal is a sign half-byte and five digits, two of them after the point: 0 00342 is
      // 3.42, and D 00150 is -1.50.
      const char rates[6] = {0x00, 0x03, 0x42, char(0xD0), 0x01, 0x50};  // 3.42, -1.50
      std::memcpy(image.data() + 26, rates, 6);
      // Gives 1, 0, 1, 0, so the duplicates key holds two pairs of equal values.
      int16_t nValue = int16_t(r % 2);
      std::memcpy(image.data() + 32, &nValue, 2);
      image[34] = char(r), image[35] = char(250);
      // The handle was built on this buffer, so the record has to be in place before each add.
      std::memcpy(buffer.data(), image.data(), image.size());
      table.memo(0) = std::string(600, ' ');
      // Record 3 keeps a memo of spaces only. The others contain a line break and quotes, which
      // have to be escaped in JSON.
      if (r != 3) table.memo(0).replace(0, 21, "line one\nline \"two\" ");
      // Blob lengths are 190, 0, 570 and 760 bytes for records 1 to 4, so an empty blob is carried
      // too.
      table.memo(1) = r == 2 ? std::string() : blob.substr(0, size_t(r) * 190);
      ASSERT_EQ(table.add(), 0) << r;
    }
    // Closed before the tool, a separate process, opens the file.
    table.close();
  }
  Result definition = run({"definition", source});
  ASSERT_EQ(definition.status, 0) << definition.err;
  Result dumped = run({"dump", source});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  Result loaded = run({"load", copy, "--definition", write("carried.json", definition.out),
                       write("carried.jsonl", dumped.out)});
  ASSERT_EQ(loaded.status, 0) << loaded.err << "\n" << definition.out << "\n" << dumped.out;

  // The same definition, record images, memos and key entries (record numbers aside).
  struct Table {
    larkspur::Definition def;
    std::vector<std::string> images, memos;
    // Images stand in for record numbers, since the copy may number its records differently while
    // keeping the same order.
    std::vector<std::vector<std::string>> keyOrder;  // per key, the images in its order
  };
  // Reads the file through the page layer instead of the tool, so an error made alike by dump and
  // load cannot hide itself.
  auto read = [&](const std::string& file) {
    Table t;
    larkspur::PageFile pf;
    EXPECT_EQ(pf.open(file, "", platform::OpenMode::Read | platform::OpenMode::DenyNone), 0);
    larkspur::Access a(pf, false);
    // Both paths are given without a table part, and the table is then found under this name.
    auto number = larkspur::findTable(pf, "UNNAMED");
    EXPECT_TRUE(number.has_value());
    int error = 0;
    EXPECT_TRUE(larkspur::decodeDefinition(larkspur::definitionBlocks(pf, *number), t.def, error));
    // The first five bytes are common to the table's data entries; the record number follows them
    // in four big-endian bytes.
    std::string prefix = larkspur::dataKey(*number, 0).substr(0, 5);
    std::map<uint32_t, std::string> byNumber;
    for (auto& [key, data] : larkspur::entriesWithPrefix(pf, prefix)) {
      const uint32_t r = larkspur::getBE32(reinterpret_cast<const uint8_t*>(key.data()) + 5);
      byNumber[r] = data;
      t.images.push_back(data);
      for (size_t m = 0; m < t.def.memos.size(); ++m)
        t.memos.push_back(larkspur::readMemo(pf, *number, r, uint8_t(m), t.def.memos[m]));
    }
    for (size_t k = 0; k < t.def.keys.size(); ++k) {
      t.keyOrder.emplace_back();
      const bool unique = !(t.def.keys[k].flags & larkspur::KeyFlag::Duplicates);
      // An index entry starts with the same first four bytes as a data entry, but has the key's
      // position as its fifth.
      for (auto& [key, data] : larkspur::entriesWithPrefix(pf, prefix.substr(0, 4) + char(k))) {
        // The record number is the last four bytes of an entry's data in a unique key, and of the
        // entry's key in a duplicates key, where it also keeps equal values apart.
        const std::string& r = unique ? data : key;
        t.keyOrder.back().push_back(
            byNumber[larkspur::getBE32(reinterpret_cast<const uint8_t*>(r.data()) + r.size() - 4)]);
      }
    }
    return t;
  };
  const Table original = read(source), carried = read(copy);
  EXPECT_EQ(carried.def, original.def) << definition.out;
  // Compares with the definition built above, because a detail lost when the source was created
  // would be missing from both files and pass the previous check.
  EXPECT_EQ(original.def, def);
  EXPECT_EQ(carried.images, original.images);
  EXPECT_EQ(carried.memos, original.memos);
  EXPECT_EQ(carried.keyOrder, original.keyOrder);
  // Two empty tables would also compare equal, so the count shows that something was compared. It
  // is fatal because the next line indexes the memos.
  ASSERT_EQ(original.images.size(), 4u);
  // Memos are collected record by record, memo 0 before memo 1, so index 1 is the first record's
  // blob.
  EXPECT_EQ(original.memos[1], blob.substr(0, 190));
  Result check = run({"check", copy});
  EXPECT_EQ(check.status, 0) << check.out;
  // And a dump of the copy is the dump of the original.
  EXPECT_EQ(run({"dump", copy}).out, dumped.out);
}

// Numbers keep their spelling (-0.250, 3e+2), which lets a loader round decimals from the digits
// given instead of from a double.
TEST(LkfJson, ReadsValuesAndKeepsNumbersAsWritten) {
  lkfjson::Value v;
  lkfjson::ParseError e;
  ASSERT_TRUE(
      lkfjson::parse(" {\"a\": [1, -0.250, 3e+2, true, false, null], \"b\": "
                     "\"x\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u0041\", "
                     "\"c\": {}, \"d\": []}\n",
                     v, e))
      << e.message();
  ASSERT_TRUE(v.isObject());
  const lkfjson::Value* a = v.find("a");
  ASSERT_TRUE(a && a->isArray());
  ASSERT_EQ(a->items.size(), 6u);
  EXPECT_EQ(a->items[1].text, "-0.250");
  EXPECT_EQ(a->items[2].text, "3e+2");
  EXPECT_TRUE(a->items[3].isBoolean() && a->items[3].boolean);
  EXPECT_TRUE(a->items[4].isBoolean() && !a->items[4].boolean);
  EXPECT_TRUE(a->items[5].isNull());
  // The literal is split before the A because a hexadecimal escape takes in all the hexadecimal
  // digits that follow; "\xE9A" would be read as one escape.
  EXPECT_EQ(v.find("b")->text,
            "x\"\\/\b\f\n\r\t\xE9"
            "A");
  EXPECT_TRUE(v.find("c")->isObject());
  EXPECT_TRUE(v.find("d")->isArray());
  EXPECT_EQ(v.find("e"), nullptr);
}

// Two-byte UTF-8 sequences become single bytes: C3 A9 is U+00E9 and gives E9, C2 BD is U+00BD and
// gives BD. Code points above U+00FF have no such byte and are refused in the next test.
TEST(LkfJson, Utf8TextBecomesTheBytesOfItsCodePoints) {
  lkfjson::Value v;
  lkfjson::ParseError e;
  ASSERT_TRUE(lkfjson::parse("\"Jos\xC3\xA9 \xC2\xBD\"", v, e)) << e.message();
  EXPECT_EQ(v.text, "Jos\xE9 \xBD");
}

TEST(LkfJson, RefusesWhatIsNotStrictJsonWithLineAndColumn) {
  struct Case {
    const char* text;
    // Both count from 1. The column is that of the offending character: in {"a": 1,} it is the
    // closing brace at 9. A bad escape is reported at its backslash, and an unterminated string
    // just past the end of the text.
    int line, column;
    const char* what;
  } cases[] = {
      {"{\"a\": 1,}", 1, 9, "expected a member name"},
      {"[1 2]", 1, 4, "expected ',' or ']'"},
      {"{\"a\" 1}", 1, 6, "expected ':'"},
      {"{\n  \"a\": 01}", 2, 9, "may not start with 0"},
      {"[1.]", 1, 4, "after the decimal point"},
      {"[-]", 1, 3, "expected a digit"},
      {"[1e]", 1, 4, "exponent"},
      {"\"abc", 1, 5, "unterminated string"},
      {"\"a\tb\"", 1, 3, "control character"},
      {"\"\\x\"", 1, 2, "unknown escape"},
      {"\"\\u12\"", 1, 2, "four hexadecimal digits"},
      {"\"\\u0100\"", 1, 2, "U+0100 does not fit"},
      {"\"\xE2\x82\xAC\"", 1, 2, "U+20AC does not fit"},
      {"\"\xC3\"", 1, 2, "invalid UTF-8"},
      {"\"\xC0\x80\"", 1, 2, "invalid UTF-8"},
      {"[tru]", 1, 2, "unknown word"},
      {"{\"a\": 1, \"a\": 2}", 1, 10, "given twice"},
      {"1 2", 1, 3, "unexpected text after the value"},
      {"", 1, 1, "expected a value"},
      {"\n\n   'x'", 3, 4, "expected a value"},
  };
  for (const Case& c : cases) {
    lkfjson::Value v;
    lkfjson::ParseError e;
    EXPECT_FALSE(lkfjson::parse(c.text, v, e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    EXPECT_NE(e.what.find(c.what), std::string::npos) << c.text << ": " << e.what;
  }
}

// The brackets are not closed either, so the text is wrong in two ways; checking the reason shows
// that the depth limit stopped the reader and not the end of the input.
TEST(LkfJson, RefusesNestingTooDeepInsteadOfOverflowing) {
  std::string deep(100000, '[');
  lkfjson::Value v;
  lkfjson::ParseError e;
  EXPECT_FALSE(lkfjson::parse(deep, v, e));
  EXPECT_NE(e.what.find("nested too deeply"), std::string::npos);
}

}  // namespace
