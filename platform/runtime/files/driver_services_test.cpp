// The services the engine calls back, driven through real engine calls.
#include "platform/runtime/files/driver_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/files/files_test_fixture.h"
#include "tests/support/child.h"

namespace runtime {
namespace {

using namespace runtime::testing;

TEST(DriverServices, RegistersTheLarkspurDriverOnce) {
  EXPECT_EQ(registerDriver(), 0);
  EXPECT_EQ(registerDriver(), 0);
}

TEST(DriverServices, CompletesDosNamesForTheDisk) {
  ::setenv("PLATEBOARD_DRIVE_Q", "/srv/league", 1);
  struct Case {
    const char* name;
    const char* extension;
    std::string expected;
  } cases[] = {
      {"q:\\larkspur.tcf", "TCF", "/srv/league/larkspur.tcf"},
      {"Q:\\DATA\\TEAMS", "LKF", "/srv/league/DATA/TEAMS.LKF"},
      {"DATA\\TEAMS", "LKF", "DATA/TEAMS.LKF"},
      {"TEAMS.OLD", "LKF", "TEAMS.OLD"},
      {"/abs/ROSTER", "LKF", "/abs/ROSTER.LKF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(completeFileName(c.name, c.extension), c.expected) << c.name;
  ::unsetenv("PLATEBOARD_DRIVE_Q");
}

// The engine completes declared names through the runtime: a drive letter in a declared name
// lands in the drive's directory.
TEST(DriverServices, DeclaredNamesAreCompletedByTheRuntime) {
  lktest::TempDir dir;
  std::string folder = folderOf(dir);
  ::setenv("PLATEBOARD_DRIVE_T", folder.c_str(), 1);
  TeamRecord rec{};
  FileDeclaration d = teamsDeclaration("", &rec);
  d.name = "t:\\TEAMS";
  DataFile teams(d);
  ASSERT_EQ(teams.create(), 0) << teams.lastError().engineText;
  EXPECT_TRUE(std::filesystem::exists(folder + "/TEAMS.LKF"));
  ::unsetenv("PLATEBOARD_DRIVE_T");
}

TEST(DriverServices, DynamicIndexFiltersReadTheIndexedRecord) {
  lktest::TempDir dir;
  TeamRecord rec{};
  FileDeclaration d = teamsDeclaration(folderOf(dir), &rec);
  d.keys.push_back(KeyDecl{"TEA:PICKKEY", {{2}}, 0x47, ""});  // dynamic, duplicates
  DataFile teams(d);
  ASSERT_EQ(teams.create(), 0);
  ASSERT_EQ(teams.open(), 0);
  const char* names[] = {"Hawks", "Larks", "Wrens", "Crows"};
  for (int i = 0; i < 4; ++i) {
    teams.clear();
    rec.SEASYSID = i % 2 + 1;
    rec.TEASYSID = i + 1;
    setText(rec.TEAMNAME, names[i]);
    ASSERT_EQ(teams.add(), 0);
  }
  int season = 2;
  Bindings bound;
  bound.bind("Glo:SeaSysid", [&] { return Value(int64_t(season)); });
  int key = teams.keyNumber("TEA:PICKKEY");
  std::memset(&rec, 0, sizeof rec);  // the buffer plays no part in the filter
  ASSERT_EQ(teams.buildIndex(key, "TEA:TEAMNAME", "TEA:SEASYSID = Glo:SeaSysid", bound), 0)
      << teams.lastError().engineText;
  ASSERT_EQ(teams.setKey(key), 0);
  std::string listed;
  while (teams.next() == 0) listed += textOf(rec.TEAMNAME) + " ";
  EXPECT_EQ(listed, "Crows Larks ");

  EXPECT_EQ(teams.buildIndex(key, "TEA:TEAMNAME", "TEA:SEASYSID = = 2", bound),
            ErrorCode::InvalidFilter);
  EXPECT_EQ(lastFileError().code, ErrorCode::InvalidFilter);
}

// The import windows come from whatever the UI installed; without them an import that needs a
// window ends as cancelled.
TEST(DriverServices, ImportAsksTheInstalledWindows) {
  lktest::TempDir dir;
  TeamRecord rec{};
  DataFile teams(teamsDeclaration(folderOf(dir), &rec));
  ASSERT_EQ(teams.create(), 0);

  FileDeclaration blank = teamsDeclaration("", &rec);
  blank.name = "";
  DataFile request(blank);
  EXPECT_EQ(request.send("IMPORTFILE"), "");  // no windows: cancelled
  EXPECT_EQ(request.lastError().code, 0);

  static std::string chosen;
  static int asked;
  chosen = folderOf(dir) + "/TEAMS.LKF";
  asked = 0;
  static const larkspur::ImportUi scripted{
      [](char* name, size_t capacity, char*, size_t, char*, size_t,
         const larkspur::OpenFileRequest*) {
        ++asked;
        std::snprintf(name, capacity, "%s", chosen.c_str());
        return 1;
      },
      [](const char*, const char*, const char* const*, size_t) { return 0; }};
  setImportUi(&scripted);
  EXPECT_EQ(request.send("IMPORTFILE"), chosen);
  EXPECT_EQ(asked, 1);
  setImportUi(nullptr);
}

// While a timed table lock waits for another process, the application's queue keeps running.
TEST(DriverServices, ALockWaitRunsThePumpAndGivesUpAtItsTimeOut) {
  FourFiles f(false);
  ASSERT_EQ(f.stats->create(), 0);
  lktest::Spawned child([&](int in, int out) { holdTableLock(f.stats->declaration(), in, out); });
  ASSERT_EQ(child.next(), "locked");
  ASSERT_EQ(f.stats->open(), 0);
  int pumped = 0;
  setPump([&] { ++pumped; });
  EXPECT_EQ(beginTransaction({f.stats.get()}, 1), ErrorCode::IsLocked);
  EXPECT_EQ(lastFileError().text, "File Is Already Locked");
  EXPECT_GT(pumped, 0);
  setPump(nullptr);
  child.send("unlock");
  ASSERT_EQ(child.next(), "unlocked");
  ASSERT_EQ(beginTransaction({f.stats.get()}, 1), 0) << lastFileError().text;
  EXPECT_EQ(rollbackTransaction(), 0);
  child.send("stop");
}

// The engine's fatal exits (here a damaged header found at open) show through the display the
// runtime installed, although the engine library carries its own copy of the platform layer.
TEST(DriverServicesDeathTest, TheEnginesFatalErrorsReachTheRuntimesDisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  lktest::TempDir dir;
  TeamRecord rec{};
  const std::string path = folderOf(dir) + "/TEAMS.LKF";
  {
    DataFile teams(teamsDeclaration(folderOf(dir), &rec));
    ASSERT_EQ(teams.create(), 0);
  }
  std::string bytes = lktest::readBytes(path);
  bytes[272 + 4 + 2] = bytes[272 + 4 + 3] = '\xff';  // the end of region 1 in the header
  lktest::writeBytes(path, bytes);
  EXPECT_EXIT(
      {
        setFatalDisplay([](int code, const std::string& message) {
          std::fprintf(stderr, "shown by the runtime: %d %s\n", code, message.c_str());
        });
        DataFile teams(teamsDeclaration(folderOf(dir), &rec));
        teams.open();
      },
      ::testing::ExitedWithCode(3), "shown by the runtime: 215 Internal error : lkfbt line 215");
}

// The maps the program sets reach the engine at registration: with an upper-casing that maps
// e-acute to E-acute, a case-ignoring key finds "\xE9quipe" by "\xC9QUIPE"; with the standard
// maps it does not. Each case runs in a fresh process, since the engine takes the maps once.
TEST(DriverServicesDeathTest, TheProgramsCollatingMapsBuildTheKeys) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto findAccented = [](bool ownMaps) {
    if (ownMaps) {
      CollatingMaps maps;
      for (int i = 0; i < 256; ++i) {
        maps.ansi[i] = maps.oem[i] = uint8_t(i);
        maps.upper[i] = uint8_t(i >= 'a' && i <= 'z' ? i - 32 : i);
      }
      maps.upper[0xE9] = 0xC9;
      setCollatingMaps(maps);
    }
    lktest::TempDir dir;
    TeamRecord rec{};
    DataFile teams(teamsDeclaration(folderOf(dir), &rec));
    if (teams.create() || teams.open()) std::_Exit(3);
    rec.SEASYSID = 1;
    rec.TEASYSID = 10;
    setText(rec.TEAMNAME, "\xE9quipe");
    if (teams.add()) std::_Exit(3);
    teams.clear();
    rec.SEASYSID = 1;
    setText(rec.TEAMNAME, "\xC9QUIPE");
    int rc = teams.fetch(teams.keyNumber("TEA:SEANAMEKEY"));
    std::_Exit(rc == 0 && rec.TEASYSID == 10 ? 0 : 1);
  };
  EXPECT_EXIT(findAccented(true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(findAccented(false), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace runtime
