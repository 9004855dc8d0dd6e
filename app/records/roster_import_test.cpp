// A roster read from CSV files: the headings in any order, RFC 4180 quoting, every line checked
// as the player form checks it, and whole files refused in words when they are no roster.
#include "app/records/roster_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

// Sets the three fields that the duplicate check compares.
RosterRecord onTeam(const char* first, const char* last, const char* mi) {
  RosterRecord r;
  std::memset(&r, 0, sizeof r);
  r.FIRSTNAME = first;
  r.LASTNAME = last;
  r.MI = mi;
  return r;
}

// First and last names of the accepted players in file order, for comparing a whole result at
// once.
std::vector<std::string> names(const RosterFile& f) {
  std::vector<std::string> out;
  for (const ImportedPlayer& p : f.players) out.push_back(p.firstName + " " + p.lastName);
  return out;
}
std::vector<std::string> reasons(const RosterFile& f) {
  std::vector<std::string> out;
  for (const RefusedLine& r : f.refused) out.push_back(r.reason);
  return out;
}

// One file combines a byte-order mark, headings in mixed case and order, both kinds of line end, a
// blank line, doubled quotes and a line break inside quotes.
TEST(RosterImport, HeadingsInAnyOrderAndQuotedFields) {
  const std::string csv =
      "\xEF\xBB\xBFPhone,Last Name,first,City,state,ZIP,Address 1\r\n"
      "555-1234,Ellis,Ed,\"Springfield\",il,62701,\"12 Maple St, Apt \"\"B\"\"\"\r\n"
      "\r\n"
      ",Baker,Al,,,,\"two\nlines\"\n";
  const RosterFile f = readRosterCsv(csv, {});
  ASSERT_EQ(f.error, "");
  // Compared as a list, so a failure prints the reasons themselves.
  EXPECT_EQ(reasons(f), std::vector<std::string>{});
  // Must hold before players[0] and players[1] are read.
  ASSERT_EQ(names(f), (std::vector<std::string>{"Ed Ellis", "Al Baker"}));
  // The comma stays in the field, and each doubled quote becomes one.
  EXPECT_EQ(f.players[0].address1, "12 Maple St, Apt \"B\"");
  EXPECT_EQ(f.players[0].state, "IL") << "upper-cased as the form does";
  EXPECT_EQ(f.players[0].zip, "62701");
  EXPECT_EQ(f.players[0].line, 2);
  EXPECT_EQ(f.players[1].line, 4);
  EXPECT_EQ(f.players[1].address1, "two\nlines");

  // The team and player numbers come from the caller, not from the file.
  const RosterRecord r = rosterRecordOf(f.players[0], 7, 41);
  EXPECT_EQ(r.TEASYSID, 7);
  EXPECT_EQ(r.PLASYSID, 41);
  EXPECT_EQ(r.FULLNAME.clipped(), "Ed Ellis");
  EXPECT_EQ(r.PHONE.clipped(), "555-1234");
  // A figure that the file cannot supply starts at 0.
  EXPECT_EQ(r.ATBATS, 0);
}

// Each line breaks one rule or sits just beside one, and the good lines among them must still come
// through.
TEST(RosterImport, EachLineThePlayerFormWouldRefuseIsNamedWithItsReason) {
  const std::string csv =
      "First Name,Last Name,MI,Zip Code,Phone\n"
      "Ed,Ellis,J,62701,555-1234\n"  // 2: on the team already
      "Sam,,,,\n"                    // 3
      "Tom,Tucker,,62a01,\n"         // 4
      "Tom,Tucker,,,5551234\n"       // 5
      "Ray,Reyes,,\n"                // 6: one field short
      "Ray,Reyes,,,,extra\n"         // 7: one field over
      "Bartholomew-John,Smith,,,\n"  // 8: 15 letters at most
      "Al,Baker,,,\n"                // 9: accepted
      "al,BAKER,,,\n"                // 10: the line before, without regard to case
      "Al,Baker,Q,,\n";              // 11: another Al Baker
  const RosterFile f = readRosterCsv(csv, {onTeam("Ed", "Ellis", "J")});
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(names(f), (std::vector<std::string>{"Al Baker", "Al Baker"}));
  EXPECT_EQ(reasons(f),
            (std::vector<std::string>{
                "Line 2: Ed Ellis is already on the team.",
                "Line 3: the last name is missing.",
                "Line 4: the Zip Code \"62a01\" is not five digits.",
                "Line 5: the Phone \"5551234\" is not three digits, a dash and four digits "
                "(555-1234).",
                "Line 6: it has 4 fields, the heading row 5.",
                "Line 7: it has 6 fields, the heading row 5.",
                "Line 8: the First Name is longer than 15 characters.",
                "Line 10: al BAKER is already on the team.",
            }));
}

// The cases run through the whole-file checks: no rows, bytes that are not text, no last name
// heading, an unknown heading, a repeated column and an open quote.
TEST(RosterImport, FilesThatAreNoRosterAreRefusedWhole) {
  struct Case {
    // A std::string, so that the case with zero bytes can be built with its length given; a plain
    // literal would end at the first zero.
    std::string contents;
    const char* error;
  } cases[] = {
      {"", "The file is empty."},
      {"\n\n", "The file is empty."},
      {std::string("PK\x03\x04\x14\0\0\0", 8),
       "The file is not text: a roster is read from a CSV file saved as text."},
      {"\xff\xfe"
       "L\0a\0",
       "The file is not text: a roster is read from a CSV file saved as text."},
      {"Ed,Ellis\nAl,Baker\n",
       "The first line is not a heading row naming the columns: it needs at least a \"Last "
       "Name\" column (the others: First Name, MI, Address 1, Address 2, City, State, Zip Code, "
       "Phone)."},
      {"Last Name,Batting Average\nEllis,.300\n",
       "The heading \"Batting Average\" names no column of a roster (First Name, Last Name, MI, "
       "Address 1, Address 2, City, State, Zip Code, Phone)."},
      {"Last Name,Surname\nEllis,Ellis\n", "Two headings name the column Last Name."},
      {"Last Name\n\"Ellis\nBaker\n", "A quoted field opened on line 2 is never closed."},
  };
  for (const Case& c : cases) {
    const RosterFile f = readRosterCsv(c.contents, {});
    EXPECT_EQ(f.error, c.error) << c.contents;
    // Even where good lines follow a bad heading, no player is handed back.
    EXPECT_TRUE(f.players.empty());
  }
}

TEST(RosterImport, AFileLargerThanTenMegabytesIsNotRead) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("roster-large-" + std::to_string(getpid()) + ".csv");
  {
    // The stream lives in a block of its own, so it is flushed and closed before the size is
    // measured.
    std::ofstream out(path, std::ios::binary);
    out << "Last Name\n";
    const std::string line(1023, 'x');
    // 10,241 lines of 1,024 bytes are 10,486,784 bytes, just over the limit of 10,485,760.
    for (int i = 0; i < 10 * 1024 + 1; ++i) out << line << '\n';
  }
  EXPECT_EQ(readRosterCsvFile(path.string(), {}).error,
            "The file is larger than 10 MB; a roster file is much smaller.");
  std::filesystem::remove(path);
  // With the file gone, asking for its size fails, which must come back as an error text and not
  // as an exception.
  EXPECT_NE(readRosterCsvFile(path.string(), {}).error.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace app
