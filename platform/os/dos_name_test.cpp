/*
 * Checks completeDosName by comparing whole result strings, first without drive settings and then
 * with them. The settings are environment variables shared by the process, so the fixture clears
 * those for C and D around each test.
 */
#include "platform/os/dos_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

struct NameCase {
  const char* name;
  const char* extension;
  const char* expected;
};

class DosName : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("PLATEBOARD_DRIVE_C");
    unsetenv("PLATEBOARD_DRIVE_D");
  }
  // Removes what the test itself set, so nothing carries over to tests that run later.
  void TearDown() override { SetUp(); }
};

TEST_F(DosName, CompletesNamesAsTheProgramWritesThem) {
  // "c:\" ends up as "./" with an empty last component, so no extension is added.
  const NameCase cases[] = {
      {"TEAMS", "LKF", "TEAMS.LKF"},
      {"TEAMS.LKF", "LKF", "TEAMS.LKF"},
      {"teams.dat", "LKF", "teams.dat"},
      {"DATA\\TEAMS", "LKF", "DATA/TEAMS.LKF"},
      {"DATA.OLD\\TEAMS", "LKF", "DATA.OLD/TEAMS.LKF"},  // a dot in a folder is no extension
      {"c:\\larkspur.tcf", "TCF", "./larkspur.tcf"},     // drive C: the current directory
      {"C:larkspur", "TCF", "./larkspur.TCF"},
      {"c:\\", "LKF", "./"},
      {"/var/data/TEAMS", ".LKF", "/var/data/TEAMS.LKF"},
      {"TEAMS", "", "TEAMS"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(platform::completeDosName(c.name, c.extension), c.expected) << c.name;
}

// One setting ends in a slash and the other doesn't; both must yield exactly one before the file
// name.
TEST_F(DosName, ADriveMapsToTheDirectoryOfItsSetting) {
  setenv("PLATEBOARD_DRIVE_C", "/srv/league", 1);
  setenv("PLATEBOARD_DRIVE_D", "/mnt/share/", 1);
  EXPECT_EQ(platform::completeDosName("c:\\larkspur.tcf", "TCF"), "/srv/league/larkspur.tcf");
  EXPECT_EQ(platform::completeDosName("C:\\SUB\\GAMES", "LKF"), "/srv/league/SUB/GAMES.LKF");
  EXPECT_EQ(platform::completeDosName("d:\\x.lkf", "LKF"), "/mnt/share/x.lkf");
  // Another drive without a setting is the current directory.
  EXPECT_EQ(platform::completeDosName("e:\\x.lkf", "LKF"), "./x.lkf");
}

}  // namespace
