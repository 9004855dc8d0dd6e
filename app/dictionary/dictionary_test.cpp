// The six declarations against the record layouts, written out here as tables of what each file
// must hold, independently of how dictionary.cpp builds them.
#include "app/dictionary/dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace app {
namespace {

using runtime::FieldType;

// Short aliases that keep each row of the layout tables on one line. A type that a table needs
// beyond these four requires another alias here.
constexpr FieldType LONG = FieldType::Long;
constexpr FieldType SHORT = FieldType::Short;
constexpr FieldType STRING = FieldType::String;
constexpr FieldType DECIMAL = FieldType::Decimal;

// One expected field. Offset and size count bytes within the record; places is the number of
// digits after the decimal point and is 0 in the rows that are not DECIMAL. A DECIMAL holds two
// digits per byte less one nibble for the sign, so size 3 gives five digits and size 4 gives
// seven.
struct FieldRow {
  const char* name;
  FieldType type;
  int offset;
  int size;
  int places;
};

// Components by field name; a leading "-" marks a descending component.
struct KeyRow {
  const char* name;
  // Written as text rather than as field indexes, so a row stays readable and does not shift when
  // a field is inserted. KeysListTheirComponentsInOrder turns the declared indexes back into this
  // form before comparing.
  std::vector<std::string> components;
  // Held as an int, which a failure message prints as a number and not as a character.
  int flags;
  const char* description;
};

// The fields lie end to end without padding: 0+4=4, 4+4=8, 8+25=33, 33+30=63, the record length in
// kFileRows. Changing one size moves each later offset and the length.
const std::vector<FieldRow> kSeasonFields = {
    {"SEA:SEASYSID", LONG, 0, 4, 0},
    {"SEA:YEAR", STRING, 4, 4, 0},
    {"SEA:DESCRIPTION", STRING, 8, 25, 0},
    {"SEA:FULLDESC", STRING, 33, 30, 0},
};
// SEA:DESCKEY is unique on the pair, so one description may occur in several years, but not twice
// in the same year, even in different letter case.
const std::vector<KeyRow> kSeasonKeys = {
    {"SEA:SEASYSIDKEY", {"SEA:SEASYSID"}, 0x16, "Season system id key"},
    {"SEA:DESCKEY", {"SEA:YEAR", "SEA:DESCRIPTION"}, 0x06, "Season description key"},
};
// The two-byte SHORTs and three-byte DECIMALs leave later numbers at odd or otherwise unaligned
// offsets, such as TEA:GAMESLOST at 37, so the record structure must be packed. TEA:WINLOSSPCT has
// three bytes and three places: five digits, at most 99.999. The last field ends at 197+4=201.
const std::vector<FieldRow> kTeamsFields = {
    {"TEA:SEASYSID", LONG, 0, 4, 0},
    {"TEA:TEASYSID", LONG, 4, 4, 0},
    {"TEA:TEAMNAME", STRING, 8, 25, 0},
    {"TEA:ERACALC", SHORT, 33, 2, 0},
    {"TEA:GAMESWON", SHORT, 35, 2, 0},
    {"TEA:GAMESLOST", LONG, 37, 4, 0},
    {"TEA:GAMESPLAYED", SHORT, 41, 2, 0},
    {"TEA:WINLOSSPCT", DECIMAL, 43, 3, 3},
    {"TEA:HITS", LONG, 46, 4, 0},
    {"TEA:ATBATS", LONG, 50, 4, 0},
    {"TEA:SINGLES", LONG, 54, 4, 0},
    {"TEA:DOUBLES", LONG, 58, 4, 0},
    {"TEA:TRIPLES", LONG, 62, 4, 0},
    {"TEA:HOMERUNS", LONG, 66, 4, 0},
    {"TEA:BBALLS", LONG, 70, 4, 0},
    {"TEA:HITBP", LONG, 74, 4, 0},
    {"TEA:FIELDCHOICE", LONG, 78, 4, 0},
    {"TEA:ROE", LONG, 82, 4, 0},
    {"TEA:STRIKEOUTS", LONG, 86, 4, 0},
    {"TEA:SACFLY", LONG, 90, 4, 0},
    {"TEA:SACBUNT", LONG, 94, 4, 0},
    {"TEA:SAC", LONG, 98, 4, 0},
    {"TEA:STOLENBASES", LONG, 102, 4, 0},
    {"TEA:CSTEALING", LONG, 106, 4, 0},
    {"TEA:PICKEDOFF", LONG, 110, 4, 0},
    {"TEA:RBI", LONG, 114, 4, 0},
    {"TEA:RUNS", LONG, 118, 4, 0},
    {"TEA:PUTOUTS", LONG, 122, 4, 0},
    {"TEA:ASSISTS", LONG, 126, 4, 0},
    {"TEA:ERRORS", LONG, 130, 4, 0},
    {"TEA:DOUBLEPLAYS", LONG, 134, 4, 0},
    {"TEA:TRIPLEPLAYS", LONG, 138, 4, 0},
    {"TEA:INTWALKS", LONG, 142, 4, 0},
    {"TEA:HITBATSMEN", LONG, 146, 4, 0},
    {"TEA:INNINGSPITCHED", DECIMAL, 150, 4, 2},
    {"TEA:UNEARNED", LONG, 154, 4, 0},
    {"TEA:EARNED", LONG, 158, 4, 0},
    {"TEA:HITSALLOWED", LONG, 162, 4, 0},
    {"TEA:HRUNS", LONG, 166, 4, 0},
    {"TEA:SO", LONG, 170, 4, 0},
    {"TEA:WILDPITCH", LONG, 174, 4, 0},
    {"TEA:BALKS", LONG, 178, 4, 0},
    {"TEA:BATAVG", DECIMAL, 182, 3, 3},
    {"TEA:SLUGAVG", DECIMAL, 185, 3, 3},
    {"TEA:FIELDAVG", DECIMAL, 188, 3, 3},
    {"TEA:OBPCT", DECIMAL, 191, 3, 3},
    {"TEA:ERA", DECIMAL, 194, 3, 2},
    {"TEA:WALKS", LONG, 197, 4, 0},
};
// The order of the rows matters, since TeaKey counts the keys from 1 in this order.
// TEA:SEASYSIDKEY must allow duplicates because a season has several teams, and TEA:SEANAMEKEY
// lets two teams of a season share a name.
const std::vector<KeyRow> kTeamsKeys = {
    {"TEA:SEASYSIDKEY", {"TEA:SEASYSID"}, 0x07, ""},
    {"TEA:TEASYSIDKEY", {"TEA:TEASYSID"}, 0x16, "Team system id number key"},
    {"TEA:SEANAMEKEY", {"TEA:SEASYSID", "TEA:TEAMNAME"}, 0x07, ""},
};
// The statistics resemble those of TEAMS but do not line up with them: ROS:INTWALKS follows
// ROS:WILDPITCH, while TEA:INTWALKS follows TEA:TRIPLEPLAYS, and ROS:HITBATSMAN is spelled
// TEA:HITBATSMEN there. Values cannot be carried between the two files by position or by swapping
// the prefix alone.
const std::vector<FieldRow> kRosterFields = {
    {"ROS:TEASYSID", LONG, 0, 4, 0},
    {"ROS:PLASYSID", LONG, 4, 4, 0},
    {"ROS:FIRSTNAME", STRING, 8, 15, 0},
    {"ROS:LASTNAME", STRING, 23, 15, 0},
    {"ROS:MI", STRING, 38, 1, 0},
    {"ROS:ADDRESS1", STRING, 39, 30, 0},
    {"ROS:ADDRESS2", STRING, 69, 30, 0},
    {"ROS:CITY", STRING, 99, 25, 0},
    {"ROS:STATE", STRING, 124, 2, 0},
    {"ROS:ZIPCODE", STRING, 126, 5, 0},
    {"ROS:PHONE", STRING, 131, 8, 0},
    {"ROS:FULLNAME", STRING, 139, 30, 0},
    {"ROS:HITS", LONG, 169, 4, 0},
    {"ROS:ATBATS", LONG, 173, 4, 0},
    {"ROS:SINGLES", LONG, 177, 4, 0},
    {"ROS:DOUBLES", LONG, 181, 4, 0},
    {"ROS:TRIPLES", LONG, 185, 4, 0},
    {"ROS:HOMERUNS", LONG, 189, 4, 0},
    {"ROS:BBALLS", LONG, 193, 4, 0},
    {"ROS:HITBP", LONG, 197, 4, 0},
    {"ROS:FIELDCHOICE", LONG, 201, 4, 0},
    {"ROS:ROE", LONG, 205, 4, 0},
    {"ROS:STRIKEOUTS", LONG, 209, 4, 0},
    {"ROS:SACFLY", LONG, 213, 4, 0},
    {"ROS:SACBUNT", LONG, 217, 4, 0},
    {"ROS:SAC", LONG, 221, 4, 0},
    {"ROS:STOLENBASES", LONG, 225, 4, 0},
    {"ROS:CSTEALING", LONG, 229, 4, 0},
    {"ROS:PICKEDOFF", LONG, 233, 4, 0},
    {"ROS:RBI", LONG, 237, 4, 0},
    {"ROS:RUNS", LONG, 241, 4, 0},
    {"ROS:PUTOUTS", LONG, 245, 4, 0},
    {"ROS:ASSISTS", LONG, 249, 4, 0},
    {"ROS:ERRORS", LONG, 253, 4, 0},
    {"ROS:DOUBLEPLAYS", LONG, 257, 4, 0},
    {"ROS:TRIPLEPLAYS", LONG, 261, 4, 0},
    {"ROS:INNINGSPITCHED", DECIMAL, 265, 4, 2},
    {"ROS:UNEARNED", LONG, 269, 4, 0},
    {"ROS:EARNED", LONG, 273, 4, 0},
    {"ROS:HITSALLOWED", LONG, 277, 4, 0},
    {"ROS:HRUNS", LONG, 281, 4, 0},
    {"ROS:SO", LONG, 285, 4, 0},
    {"ROS:WILDPITCH", LONG, 289, 4, 0},
    {"ROS:INTWALKS", LONG, 293, 4, 0},
    {"ROS:HITBATSMAN", LONG, 297, 4, 0},
    {"ROS:BALKS", LONG, 301, 4, 0},
    {"ROS:BATAVG", DECIMAL, 305, 3, 3},
    {"ROS:SLUGAVG", DECIMAL, 308, 3, 3},
    {"ROS:FIELDAVG", DECIMAL, 311, 3, 3},
    {"ROS:OBPCT", DECIMAL, 314, 3, 3},
    {"ROS:ERA", DECIMAL, 317, 3, 2},
    {"ROS:WALKS", LONG, 320, 4, 0},
    {"ROS:WINS", LONG, 324, 4, 0},
    {"ROS:LOSSES", LONG, 328, 4, 0},
    {"ROS:SAVES", LONG, 332, 4, 0},
    {"ROS:NODECISION", LONG, 336, 4, 0},
};
// The ranking keys start with the team, so the players of one team stand together. The averages
// and home runs then descend to put the highest first, while ROS:ERA ascends to put the lowest
// first. ROS:PLAYERKEY has no team component and orders players by name across all teams.
const std::vector<KeyRow> kRosterKeys = {
    {"ROS:TEAPLAYERKEY", {"ROS:TEASYSID", "ROS:LASTNAME", "ROS:FIRSTNAME"}, 0x07, ""},
    {"ROS:BATAVGKEY", {"ROS:TEASYSID", "-ROS:BATAVG"}, 0x07, ""},
    {"ROS:SLUGAVGKEY", {"ROS:TEASYSID", "-ROS:SLUGAVG"}, 0x07, ""},
    {"ROS:HRUNKEY", {"ROS:TEASYSID", "-ROS:HOMERUNS"}, 0x07, ""},
    {"ROS:ERAKEY", {"ROS:TEASYSID", "ROS:ERA"}, 0x07, ""},
    {"ROS:ONBASEKEY", {"ROS:TEASYSID", "-ROS:OBPCT"}, 0x07, ""},
    {"ROS:FIELDAVGKEY", {"ROS:TEASYSID", "-ROS:FIELDAVG"}, 0x07, ""},
    {"ROS:PLASYSIDKEY", {"ROS:PLASYSID"}, 0x16, "Player system id number key"},
    {"ROS:PLAYERKEY", {"ROS:LASTNAME", "ROS:FIRSTNAME"}, 0x07, ""},
};
// Rows are read left to right, then down; that is the declaration order. GAM:DATE is a LONG, so
// GAM:DATEKEY orders it as a number and not as text.
const std::vector<FieldRow> kGamesFields = {
    {"GAM:GAMSYSID", LONG, 0, 4, 0},     {"GAM:TEASYSID", LONG, 4, 4, 0},
    {"GAM:SEASYSID", LONG, 8, 4, 0},     {"GAM:OPPONENT", STRING, 12, 25, 0},
    {"GAM:DATE", LONG, 37, 4, 0},        {"GAM:INNINGS", SHORT, 41, 2, 0},
    {"GAM:RUNSFOR", SHORT, 43, 2, 0},    {"GAM:RUNSAGAINST", SHORT, 45, 2, 0},
    {"GAM:GAMETYPE", STRING, 47, 10, 0}, {"GAM:OUTCOME", STRING, 57, 4, 0},
};
// GAM:GAMSYSIDKEY is unique but lacks the primary bit (0x06, not 0x16), unlike the identifier keys
// of the other three parent files. In GAM:DATEKEY the date descends, so a team's latest game comes
// first, and GAM:GAMSYSID settles the order of games on the same date.
const std::vector<KeyRow> kGamesKeys = {
    {"GAM:GAMSYSIDKEY", {"GAM:GAMSYSID"}, 0x06, "GAM:GamSysidKey"},
    {"GAM:TEASYSIDKEY", {"GAM:TEASYSID"}, 0x07, ""},
    {"GAM:SEASYSIDKEY", {"GAM:SEASYSID"}, 0x07, ""},
    {"GAM:DATEKEY", {"GAM:TEASYSID", "-GAM:DATE", "GAM:GAMSYSID"}, 0x07, ""},
};
// STS:INNINGSPITCHED takes three bytes here and four in TEAMS and ROSTER: five digits with two
// places reach 999.99 for one line, seven digits reach 99999.99 for the totals. The next field
// therefore starts at 108+3=111.
const std::vector<FieldRow> kStatsFields = {
    {"STS:GAMSYSID", LONG, 0, 4, 0},      {"STS:TEASYSID", LONG, 4, 4, 0},
    {"STS:PLASYSID", LONG, 8, 4, 0},      {"STS:HITS", LONG, 12, 4, 0},
    {"STS:ATBATS", LONG, 16, 4, 0},       {"STS:SINGLES", LONG, 20, 4, 0},
    {"STS:DOUBLES", LONG, 24, 4, 0},      {"STS:TRIPLES", LONG, 28, 4, 0},
    {"STS:HOMERUNS", LONG, 32, 4, 0},     {"STS:BBALLS", LONG, 36, 4, 0},
    {"STS:HITBP", LONG, 40, 4, 0},        {"STS:FIELDCHOICE", LONG, 44, 4, 0},
    {"STS:ROE", LONG, 48, 4, 0},          {"STS:STRIKEOUTS", LONG, 52, 4, 0},
    {"STS:SACFLY", LONG, 56, 4, 0},       {"STS:SACBUNT", LONG, 60, 4, 0},
    {"STS:SAC", LONG, 64, 4, 0},          {"STS:RBI", LONG, 68, 4, 0},
    {"STS:STOLENBASES", LONG, 72, 4, 0},  {"STS:CSTEALING", LONG, 76, 4, 0},
    {"STS:PICKEDOFF", LONG, 80, 4, 0},    {"STS:RUNS", LONG, 84, 4, 0},
    {"STS:PUTOUTS", LONG, 88, 4, 0},      {"STS:ASSISTS", LONG, 92, 4, 0},
    {"STS:ERRORS", LONG, 96, 4, 0},       {"STS:DOUBLEPLAYS", LONG, 100, 4, 0},
    {"STS:TRIPLEPLAYS", LONG, 104, 4, 0}, {"STS:INNINGSPITCHED", DECIMAL, 108, 3, 2},
    {"STS:UNEARNED", LONG, 111, 4, 0},    {"STS:EARNED", LONG, 115, 4, 0},
    {"STS:HITSALLOWED", LONG, 119, 4, 0}, {"STS:HRUNS", LONG, 123, 4, 0},
    {"STS:SO", LONG, 127, 4, 0},          {"STS:WALKS", LONG, 131, 4, 0},
    {"STS:INTWALKS", LONG, 135, 4, 0},    {"STS:HITBATSMAN", LONG, 139, 4, 0},
    {"STS:WILDPITCH", LONG, 143, 4, 0},   {"STS:BALKS", LONG, 147, 4, 0},
    {"STS:DECISION", STRING, 151, 11, 0}, {"STS:BATAVG", DECIMAL, 162, 3, 3},
    {"STS:SLUGAVG", DECIMAL, 165, 3, 3},  {"STS:FIELDAVG", DECIMAL, 168, 3, 3},
    {"STS:OBPCT", DECIMAL, 171, 3, 3},    {"STS:ERA", DECIMAL, 174, 3, 2},
};
// All three keys allow duplicates, because a player, a team and a game each have many lines. No
// key identifies a single line, which is why positionKey is expected to be empty for STATS.
const std::vector<KeyRow> kStatsKeys = {
    {"STS:PLASYSIDKEY", {"STS:PLASYSID"}, 0x07, ""},
    {"STS:TEASYSIDKEY", {"STS:TEASYSID"}, 0x07, ""},
    {"STS:GAMSYSIDKEY", {"STS:GAMSYSID"}, 0x07, ""},
};
const std::vector<FieldRow> kConfigFields = {
    {"CFG:SEASYSID", LONG, 0, 4, 0},
    {"CFG:DESCRIPTION", STRING, 4, 30, 0},
    {"CFG:TEASYSID", LONG, 34, 4, 0},
};
// CONFIG has no keys, so the key test checks only that the declared list is empty; its loop does
// not run.
const std::vector<KeyRow> kConfigKeys = {};
// Everything expected of one file; this is the parameter of the FileLayout tests. The field and
// key tables are held by pointer, so copying a row does not copy them, and they must outlive the
// tests, which the constants above do.
struct FileRow {
  FileId file;
  const char* label;
  const char* prefix;
  int recordLength;
  uint8_t* buffer;
  const std::vector<FieldRow>* fields;
  const std::vector<KeyRow>* keys;
};

// The casts only take the addresses of the global buffers for comparison with the declaration's
// record pointer; nothing is read through them here. A new data file needs a row in this table to
// be covered by the FileLayout tests.
const FileRow kFileRows[] = {
    {FileId::Season, "SEASON", "SEA", 63, reinterpret_cast<uint8_t*>(&SEA), &kSeasonFields,
     &kSeasonKeys},
    {FileId::Teams, "TEAMS", "TEA", 201, reinterpret_cast<uint8_t*>(&TEA), &kTeamsFields,
     &kTeamsKeys},
    {FileId::Roster, "ROSTER", "ROS", 340, reinterpret_cast<uint8_t*>(&ROS), &kRosterFields,
     &kRosterKeys},
    {FileId::Games, "GAMES", "GAM", 61, reinterpret_cast<uint8_t*>(&GAM), &kGamesFields,
     &kGamesKeys},
    {FileId::Stats, "STATS", "STS", 177, reinterpret_cast<uint8_t*>(&STS), &kStatsFields,
     &kStatsKeys},
    {FileId::Config, "CONFIG", "CFG", 38, reinterpret_cast<uint8_t*>(&CFG), &kConfigFields,
     &kConfigKeys},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of FileRow.
// Without it a failing parameter would be printed as raw bytes instead of its label.
void PrintTo(const FileRow& row, std::ostream* os) { *os << row.label; }

// Needs no set-up of its own; it only ties the tests below to a FileRow parameter, so each of them
// runs once per file.
class FileLayout : public ::testing::TestWithParam<FileRow> {};

TEST_P(FileLayout, DeclarationNamesTheFileAndItsBuffer) {
  const FileRow& row = GetParam();
  const runtime::FileDeclaration& decl = declaration(row.file);
  EXPECT_EQ(decl.label, row.label);
  EXPECT_EQ(decl.prefix, row.prefix);
  EXPECT_EQ(decl.name, row.label);  // the engine completes it with its default extension
  // kDataFileAttributes spelled out as a number: 0x04 for Create plus 0x08 and 0x10 make 0x1C.
  // Using the constant itself would let a wrong change to it pass.
  EXPECT_EQ(decl.attributes, 0x1C);
  EXPECT_EQ(decl.owner, "");
  // Compares addresses, not contents: the program fills SEA, TEA and the others directly, so a
  // declaration that pointed at a copy would hand the engine a different record.
  EXPECT_EQ(decl.record, row.buffer);
  EXPECT_EQ(decl.recordLength, row.recordLength);
  // The second call must return the same address, since callers may keep the reference they were
  // given.
  EXPECT_EQ(&declaration(row.file), &decl) << "one declaration object per file";
}

TEST_P(FileLayout, FieldsFollowTheRecordLayout) {
  const FileRow& row = GetParam();
  const runtime::FileDeclaration& decl = declaration(row.file);
  // Must stop the test on a mismatch, because the loop uses one index for both lists and would
  // otherwise run past the end of the shorter one.
  ASSERT_EQ(decl.fields.size(), row.fields->size());
  int end = 0;
  for (size_t i = 0; i < decl.fields.size(); ++i) {
    const runtime::FieldDecl& got = decl.fields[i];
    const FieldRow& want = (*row.fields)[i];
    // Adds the field name to each failure below, which would otherwise show only the differing
    // numbers.
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.offset, want.offset);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.places, want.places);
    // Overwritten for each field, so after the loop it holds the end of the last one: 174+3=177
    // for STATS.
    end = want.offset + want.size;
  }
  EXPECT_EQ(end, row.recordLength) << "the fields cover the whole record";
}

TEST_P(FileLayout, KeysListTheirComponentsInOrder) {
  const FileRow& row = GetParam();
  const runtime::FileDeclaration& decl = declaration(row.file);
  // As with the fields, unequal counts end the test before the shared index can leave the table.
  ASSERT_EQ(decl.keys.size(), row.keys->size());
  for (size_t i = 0; i < decl.keys.size(); ++i) {
    const runtime::KeyDecl& got = decl.keys[i];
    const KeyRow& want = (*row.keys)[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.description, want.description);
    std::vector<std::string> components;
    for (const runtime::KeyComponent& c : got.components) {
      // Guards the lookup on the next line: a component index outside the field list would read
      // beyond it.
      ASSERT_LT(c.field, decl.fields.size());
      // Rebuilds the notation of KeyRow. The second component of GAM:DATEKEY is field 4 and
      // descending, so it becomes "-GAM:DATE". One comparison of the lists then covers the fields,
      // their order and their direction.
      components.push_back((c.descending ? "-" : "") + decl.fields[c.field].name);
    }
    EXPECT_EQ(components, want.components);
  }
}

// The label becomes the last part of the test name, as in
// SixFiles/FileLayout.FieldsFollowTheRecordLayout/TEAMS. GoogleTest requires these names to be
// unique and made of letters, digits and underscores, which a new label must respect.
INSTANTIATE_TEST_SUITE_P(SixFiles, FileLayout, ::testing::ValuesIn(kFileRows),
                         [](const auto& info) { return std::string(info.param.label); });

// The key number constants are written by hand, apart from the declarations, so inserting or
// moving a key would silently make them select another one. This test ties each number to its key
// name.
TEST(Dictionary, KeyNumbersNameTheirKeys) {
  struct Row {
    FileId file;
    int number;
    const char* name;
  };
  const Row rows[] = {
      {FileId::Season, SeaKey::SEASYSIDKEY, "SEA:SEASYSIDKEY"},
      {FileId::Season, SeaKey::DESCKEY, "SEA:DESCKEY"},
      {FileId::Teams, TeaKey::SEASYSIDKEY, "TEA:SEASYSIDKEY"},
      {FileId::Teams, TeaKey::TEASYSIDKEY, "TEA:TEASYSIDKEY"},
      {FileId::Teams, TeaKey::SEANAMEKEY, "TEA:SEANAMEKEY"},
      {FileId::Roster, RosKey::TEAPLAYERKEY, "ROS:TEAPLAYERKEY"},
      {FileId::Roster, RosKey::BATAVGKEY, "ROS:BATAVGKEY"},
      {FileId::Roster, RosKey::SLUGAVGKEY, "ROS:SLUGAVGKEY"},
      {FileId::Roster, RosKey::HRUNKEY, "ROS:HRUNKEY"},
      {FileId::Roster, RosKey::ERAKEY, "ROS:ERAKEY"},
      {FileId::Roster, RosKey::ONBASEKEY, "ROS:ONBASEKEY"},
      {FileId::Roster, RosKey::FIELDAVGKEY, "ROS:FIELDAVGKEY"},
      {FileId::Roster, RosKey::PLASYSIDKEY, "ROS:PLASYSIDKEY"},
      {FileId::Roster, RosKey::PLAYERKEY, "ROS:PLAYERKEY"},
      {FileId::Games, GamKey::GAMSYSIDKEY, "GAM:GAMSYSIDKEY"},
      {FileId::Games, GamKey::TEASYSIDKEY, "GAM:TEASYSIDKEY"},
      {FileId::Games, GamKey::SEASYSIDKEY, "GAM:SEASYSIDKEY"},
      {FileId::Games, GamKey::DATEKEY, "GAM:DATEKEY"},
      {FileId::Stats, StsKey::PLASYSIDKEY, "STS:PLASYSIDKEY"},
      {FileId::Stats, StsKey::TEASYSIDKEY, "STS:TEASYSIDKEY"},
      {FileId::Stats, StsKey::GAMSYSIDKEY, "STS:GAMSYSIDKEY"},
  };
  for (const Row& row : rows) {
    const runtime::FileDeclaration& decl = declaration(row.file);
    // Number 0 means record order and names no key; it would also turn the index below into -1.
    ASSERT_GE(row.number, 1) << row.name;
    ASSERT_LE(size_t(row.number), decl.keys.size()) << row.name;
    // Key numbers count from 1 and the list from 0: GamKey::DATEKEY is 4 and stands at keys[3].
    EXPECT_EQ(decl.keys[row.number - 1].name, row.name);
  }
}

TEST(Dictionary, NamesAreFoundWithoutRegardToCase) {
  const runtime::FileDeclaration& teams = declaration(FileId::Teams);
  EXPECT_EQ(fieldIndex(teams, "TEA:SeaSysid"), 0);
  // The last of the 48 fields, so the search is shown to reach the end of the list.
  EXPECT_EQ(fieldIndex(teams, "tea:walks"), 47);
  // A name that merely begins with an existing field name must not match; the whole name is
  // compared.
  EXPECT_EQ(fieldIndex(teams, "TEA:SEASYSIDX"), -1);
  EXPECT_EQ(fieldIndex(teams, "ROS:SEASYSID"), -1) << "another file's prefix";
  EXPECT_EQ(keyIndex(teams, "Tea:SeaNameKey"), 2);
  EXPECT_EQ(keyIndex(declaration(FileId::Config), "CFG:SEASYSID"), -1);

  // Starts with a value other than the expected one, so the check after the call proves that the
  // lookup stored its result.
  FileId file = FileId::Config;
  ASSERT_TRUE(fileByLabel("roster", &file));
  EXPECT_EQ(file, FileId::Roster);
  EXPECT_FALSE(fileByLabel("ROSTERS", &file));
  EXPECT_EQ(file, FileId::Roster) << "left alone when there is no such file";
}

// The buffers are the record images: a number lands little-endian at its offset and a DECIMAL
// as sign nibble and digits.
TEST(Dictionary, BuffersAreTheRecordImages) {
  // TEA is the program's global buffer, shared by every test in this process. It is cleared first
  // so that leftovers cannot influence the bytes checked, and again at the end so that nothing is
  // left for later tests.
  std::memset(&TEA, 0, sizeof TEA);
  TEA.TEASYSID = 0x01020304;
  TEA.ERACALC = -2;
  // Built from whole units and a count of places: 750 with 3 places is 0.750. set reports whether
  // it succeeded, and a failure ends the test before the image is examined.
  ASSERT_TRUE(TEA.WINLOSSPCT.set(runtime::Decimal::fromUnits(750, 3)));
  ASSERT_TRUE(TEA.ERA.set(-runtime::Decimal::fromUnits(1234, 2)));
  TEA.TEAMNAME = "Hawks";

  // Points at TEA itself, so the assignments above are visible through it without any copying. The
  // offsets used below are those of kTeamsFields.
  const uint8_t* image = declaration(FileId::Teams).record;
  const uint8_t id[] = {0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(image + 4, id, 4), 0);
  // -2 as a 16-bit two's complement number is 0xFFFE, stored low byte first.
  const uint8_t eraCalc[] = {0xFE, 0xFF};
  EXPECT_EQ(std::memcmp(image + 33, eraCalc, 2), 0);
  const uint8_t pct[] = {0x00, 0x07, 0x50};  // +0.750: sign 0, digits 00750
  EXPECT_EQ(std::memcmp(image + 43, pct, 3), 0);
  // -12.34: a non-zero sign nibble, then the digits 01234.
  EXPECT_NE(image[194] >> 4, 0);
  // The first byte holds the sign in its high nibble and the first of the five digits in its low
  // one. The digits 01234 therefore split into 0, then 12 and 34 in the next two bytes.
  EXPECT_EQ(image[194] & 0x0F, 0);
  EXPECT_EQ(image[195], 0x12);
  EXPECT_EQ(image[196], 0x34);
  // Strings have a fixed length and no terminator: five letters and twenty spaces fill the 25
  // bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 8), 25),
            "Hawks" + std::string(20, ' '));
  std::memset(&TEA, 0, sizeof TEA);
}

// --- Relations ---------------------------------------------------------------------------------

TEST(Relations, ChildrenComeInCascadeOrder) {
  struct Row {
    FileId parent;
    // Compared in order, since this is the order in which a cascade works through the children.
    std::vector<std::string> children;  // "child link via key"
  };
  const Row rows[] = {
      {FileId::Season, {"GAM:SEASYSID via GAM:SEASYSIDKEY", "TEA:SEASYSID via TEA:SEASYSIDKEY"}},
      {FileId::Teams,
       {"GAM:TEASYSID via GAM:TEASYSIDKEY", "ROS:TEASYSID via ROS:TEAPLAYERKEY",
        "STS:TEASYSID via STS:TEASYSIDKEY"}},
      {FileId::Games, {"STS:GAMSYSID via STS:GAMSYSIDKEY"}},
      {FileId::Roster, {"STS:PLASYSID via STS:PLASYSIDKEY"}},
      {FileId::Stats, {}},
      {FileId::Config, {}},
  };
  // Adds up the children of all six files, 2+3+1+1=7, so that the final check also finds a
  // relation in the full list that childrenOf does not return for any file.
  size_t total = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(displayName(row.parent));
    std::vector<std::string> got;
    for (const Relation& r : childrenOf(row.parent)) {
      EXPECT_EQ(r.parent, row.parent);
      got.push_back(std::string(r.childLink) + " via " + std::string(r.childKey));
    }
    EXPECT_EQ(got, row.children);
    total += got.size();
  }
  EXPECT_EQ(relations().size(), total);
}

// Every name in the relations resolves, the child key starts with the link field, the link has
// the parent identifier's type, and the parent field is the identifier the update remembers.
TEST(Relations, NamesResolveAgainstTheDeclarations) {
  for (const Relation& r : relations()) {
    SCOPED_TRACE(std::string(r.childLink));
    const runtime::FileDeclaration& parent = declaration(r.parent);
    const runtime::FileDeclaration& child = declaration(r.child);
    int parentField = fieldIndex(parent, r.parentField);
    int link = fieldIndex(child, r.childLink);
    int key = keyIndex(child, r.childKey);
    // Both lookups return -1 for an unknown name, so these three checks must end the test before
    // the results are used as indexes.
    ASSERT_GE(parentField, 0);
    ASSERT_GE(link, 0);
    ASSERT_GE(key, 0);
    // A cascade positions on the leading component alone. ROS:TEAPLAYERKEY serves for the link
    // ROS:TEASYSID because that field comes first in it; the names after it do not matter.
    EXPECT_EQ(child.keys[key].components.front().field, link);
    // The parent's identifier is searched for in the link field and written into it, so both must
    // have the same type.
    EXPECT_EQ(child.fields[link].type, parent.fields[parentField].type);
    EXPECT_EQ(r.parentField, identifierField(r.parent));
  }
}

TEST(Relations, TransactionsFrameTheFileAndEveryDescendant) {
  struct Row {
    FileId file;
    std::vector<FileId> files;
    const char* displayName;
    const char* identifier;
    const char* positionKey;
  };
  using D = FileId;
  // The order of the files is part of what is checked: the file itself, then its descendants in a
  // fixed order that differs from the cascade's. Season's direct children are Games and Teams, yet
  // Roster and Stats, reached through Teams, stand between them.
  const Row rows[] = {
      {D::Season,
       {D::Season, D::Games, D::Roster, D::Stats, D::Teams},
       "Season",
       "SEA:SEASYSID",
       "SEA:SEASYSIDKEY"},
      {D::Teams,
       {D::Teams, D::Games, D::Roster, D::Stats},
       "Teams",
       "TEA:TEASYSID",
       "TEA:TEASYSIDKEY"},
      {D::Roster, {D::Roster, D::Stats}, "Roster", "ROS:PLASYSID", "ROS:PLASYSIDKEY"},
      {D::Games, {D::Games, D::Stats}, "Games", "GAM:GAMSYSID", "GAM:GAMSYSIDKEY"},
      {D::Stats, {D::Stats}, "Stats", "", ""},
      {D::Config, {D::Config}, "Config", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.displayName);
    auto files = transactionFiles(row.file);
    // A span has no equality operator, so it is copied into a vector for the comparison.
    EXPECT_EQ(std::vector<FileId>(files.begin(), files.end()), row.files);
    EXPECT_EQ(displayName(row.file), row.displayName);
    EXPECT_EQ(identifierField(row.file), row.identifier);
    EXPECT_EQ(positionKey(row.file), row.positionKey);
    // STATS and CONFIG have an empty position key, which there is no point in looking up; for the
    // other files the name must be a declared key.
    if (*row.positionKey) {
      EXPECT_GE(keyIndex(declaration(row.file), row.positionKey), 0);
    }

    // A cascade touches only files its transaction holds.
    std::set<FileId> framed(files.begin(), files.end());
    // Walks the relations from the file down. For Season, Games and Teams are added first, then
    // Teams adds Games, Roster and Stats. A file reached by several paths is visited again, which
    // is harmless, but the loop ends only because the relations form no cycle; one that led back
    // to a parent would keep it running forever.
    std::vector<FileId> pending{row.file};
    while (!pending.empty()) {
      FileId f = pending.back();
      pending.pop_back();
      EXPECT_TRUE(framed.count(f)) << displayName(f) << " is not framed";
      for (const Relation& r : childrenOf(f)) pending.push_back(r.child);
    }
  }
}

}  // namespace
}  // namespace app
