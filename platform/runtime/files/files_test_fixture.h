// Small declarations shaped like the program's files (a few of their fields, the same kinds of
// keys) over packed record buffers, in a scratch directory, for the file manager's and the
// views' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/files/file_manager.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

namespace runtime::testing {

#pragma pack(push, 1)
struct TeamRecord {
  int32_t SEASYSID;
  int32_t TEASYSID;
  char TEAMNAME[25];
  int16_t ERACALC;
  int32_t GAMESLOST;
  PackedDecimal<3, 3> WINLOSSPCT;
};
struct PlayerRecord {
  int32_t TEASYSID;
  int32_t PLASYSID;
  char LASTNAME[15];
  char FULLNAME[30];
  int32_t ATBATS;
  PackedDecimal<3, 3> BATAVG;
};
struct GameRecord {
  int32_t GAMSYSID;
  int32_t TEASYSID;
  char OPPONENT[25];
  int32_t DATE;
};
struct StatRecord {
  int32_t GAMSYSID;
  int32_t TEASYSID;
  int32_t PLASYSID;
  int32_t ATBATS;
  PackedDecimal<3, 2> INNINGSPITCHED;
};
#pragma pack(pop)
static_assert(sizeof(TeamRecord) == 42 && offsetof(TeamRecord, WINLOSSPCT) == 39);
static_assert(sizeof(PlayerRecord) == 60 && offsetof(PlayerRecord, BATAVG) == 57);
static_assert(sizeof(GameRecord) == 37);
static_assert(sizeof(StatRecord) == 19);

constexpr uint8_t kDuplicates = 0x07, kUnique = 0x06, kPrimary = 0x16;

inline FieldDecl longField(std::string name, uint16_t offset) {
  return FieldDecl{std::move(name), FieldType::Long, offset, 4};
}
inline FieldDecl textField(std::string name, uint16_t offset, uint16_t size) {
  return FieldDecl{std::move(name), FieldType::String, offset, size};
}

// A data file as the program declares its six: created when missing, no owner.
template <typename Record>
FileDeclaration declare(const char* label, const char* prefix, const std::string& dir,
                        Record* rec) {
  FileDeclaration d;
  d.label = label;
  d.prefix = prefix;
  d.name = dir + "/" + label;
  d.attributes = 0x1C;
  d.record = reinterpret_cast<uint8_t*>(rec);
  d.recordLength = sizeof(Record);
  return d;
}

inline FileDeclaration teamsDeclaration(const std::string& dir, TeamRecord* rec) {
  FileDeclaration d = declare("TEAMS", "TEA", dir, rec);
  d.fields = {
      longField("TEA:SEASYSID", 0),     longField("TEA:TEASYSID", 4),
      textField("TEA:TEAMNAME", 8, 25), FieldDecl{"TEA:ERACALC", FieldType::Short, 33, 2},
      longField("TEA:GAMESLOST", 35),   FieldDecl{"TEA:WINLOSSPCT", FieldType::Decimal, 39, 3, 3}};
  d.keys = {KeyDecl{"TEA:SEASYSIDKEY", {{0}}, kDuplicates, ""},
            KeyDecl{"TEA:TEASYSIDKEY", {{1}}, kPrimary, "Team system id number key"},
            KeyDecl{"TEA:SEANAMEKEY", {{0}, {2}}, kDuplicates, ""}};
  return d;
}

inline FileDeclaration rosterDeclaration(const std::string& dir, PlayerRecord* rec) {
  FileDeclaration d = declare("ROSTER", "ROS", dir, rec);
  d.fields = {
      longField("ROS:TEASYSID", 0),     longField("ROS:PLASYSID", 4),
      textField("ROS:LASTNAME", 8, 15), textField("ROS:FULLNAME", 23, 30),
      longField("ROS:ATBATS", 53),      FieldDecl{"ROS:BATAVG", FieldType::Decimal, 57, 3, 3}};
  d.keys = {KeyDecl{"ROS:PLASYSIDKEY", {{1}}, kPrimary, "Player system id number key"},
            KeyDecl{"ROS:BATAVGKEY", {{0}, {5, true}}, kDuplicates, ""},
            KeyDecl{"ROS:TEAPLAYERKEY", {{0}, {2}}, kDuplicates, ""}};
  return d;
}

inline FileDeclaration gamesDeclaration(const std::string& dir, GameRecord* rec) {
  FileDeclaration d = declare("GAMES", "GAM", dir, rec);
  d.fields = {longField("GAM:GAMSYSID", 0), longField("GAM:TEASYSID", 4),
              textField("GAM:OPPONENT", 8, 25), longField("GAM:DATE", 33)};
  d.keys = {KeyDecl{"GAM:GAMSYSIDKEY", {{0}}, kUnique, ""},
            KeyDecl{"GAM:DATEKEY", {{1}, {3, true}, {0}}, kDuplicates, ""}};
  return d;
}

inline FileDeclaration statsDeclaration(const std::string& dir, StatRecord* rec) {
  FileDeclaration d = declare("STATS", "STS", dir, rec);
  d.fields = {longField("STS:GAMSYSID", 0), longField("STS:TEASYSID", 4),
              longField("STS:PLASYSID", 8), longField("STS:ATBATS", 12),
              FieldDecl{"STS:INNINGSPITCHED", FieldType::Decimal, 16, 3, 2}};
  d.keys = {KeyDecl{"STS:PLASYSIDKEY", {{2}}, kDuplicates, ""},
            KeyDecl{"STS:GAMSYSIDKEY", {{0}}, kDuplicates, ""}};
  return d;
}

inline void setText(char* field, size_t size, const char* text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text, std::min(size, std::strlen(text)));
}
template <size_t N>
void setText(char (&field)[N], const char* text) {
  setText(field, N, text);
}
template <size_t N>
std::string textOf(const char (&field)[N]) {
  return clip(std::string_view(field, N));
}

// A scratch directory's path without its trailing "/".
inline std::string folderOf(const lktest::TempDir& dir) {
  std::string p = dir.file("");
  p.pop_back();
  return p;
}

// The four files, created empty and opened shared, in a scratch directory.
struct FourFiles {
  lktest::TempDir dir;
  TeamRecord team{};
  PlayerRecord player{};
  GameRecord game{};
  StatRecord stat{};
  std::unique_ptr<DataFile> teams, roster, games, stats;

  // Declares the files; `open` also creates and opens them.
  explicit FourFiles(bool open = true) {
    teams = std::make_unique<DataFile>(teamsDeclaration(path(), &team));
    roster = std::make_unique<DataFile>(rosterDeclaration(path(), &player));
    games = std::make_unique<DataFile>(gamesDeclaration(path(), &game));
    stats = std::make_unique<DataFile>(statsDeclaration(path(), &stat));
    if (open)
      for (DataFile* f : all()) {
        EXPECT_EQ(f->create(), 0) << f->label() << ": " << f->lastError().text;
        EXPECT_EQ(f->open(), 0) << f->label() << ": " << f->lastError().text;
      }
  }
  std::string path() const { return folderOf(dir); }
  std::vector<DataFile*> all() { return {teams.get(), roster.get(), games.get(), stats.get()}; }

  int addTeam(int32_t season, int32_t id, const char* name) {
    teams->clear();
    team.SEASYSID = season;
    team.TEASYSID = id;
    setText(team.TEAMNAME, name);
    return teams->add();
  }
  int addPlayer(int32_t team_, int32_t id, const char* name, const char* avg, int32_t atBats = 1) {
    roster->clear();
    player.TEASYSID = team_;
    player.PLASYSID = id;
    setText(player.LASTNAME, name);
    setText(player.FULLNAME, name);
    player.ATBATS = atBats;
    player.BATAVG.set(*Decimal::parse(avg));
    return roster->add();
  }
  int addGame(int32_t id, int32_t team_, int32_t date, const char* opponent) {
    games->clear();
    game.GAMSYSID = id;
    game.TEASYSID = team_;
    game.DATE = date;
    setText(game.OPPONENT, opponent);
    return games->add();
  }
  int addStat(int32_t gameId, int32_t team_, int32_t playerId, int32_t atBats) {
    stats->clear();
    stat.GAMSYSID = gameId;
    stat.TEASYSID = team_;
    stat.PLASYSID = playerId;
    stat.ATBATS = atBats;
    return stats->add();
  }
};

// The body of a child process that stands for another station holding a table lock: it opens
// the declared file, locks its table and answers "locked"; at the next line it unlocks and
// answers "unlocked", then waits for one more line ("failed" when the open or lock fails).
// The declaration's record buffer is the child's own copy of the parent's.
inline void holdTableLock(const FileDeclaration& declaration, int in, int out) {
  DataFile theirs(declaration);
  if (theirs.open() || theirs.lock(-1)) return lktest::sendLine(out, "failed\n");
  lktest::sendLine(out, "locked\n");
  lktest::Spawned::readLineFrom(in, 20000);
  theirs.unlock();
  lktest::sendLine(out, "unlocked\n");
  lktest::Spawned::readLineFrom(in, 20000);
}

}  // namespace runtime::testing
