// The data files on disk and the file-use protocol: a first start in an empty folder, files
// opened once however many windows use them and closed with the last, and every way opening a
// file can fail, each ending the program (in a forked child) with its message and final text.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/shell/core_test_support.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/expression.h"
#include "platform/runtime/files/file_manager.h"

namespace app {
namespace {

using testing::DataFolder;
using testing::Ended;
using testing::runEnding;
namespace fs = std::filesystem;

class DataFilesTest : public DataFolder {
 protected:
  // The child showed `message` and ended with status 1 and `finalText` as its last line.
  static void expectEnded(const Ended& e, const std::string& message, const char* finalText) {
    EXPECT_TRUE(e.exitedWith(1)) << e.stderrText;
    EXPECT_NE(e.stderrText.find(message), std::string::npos) << e.stderrText;
    EXPECT_TRUE(e.stderrText.ends_with(std::string("\n") + finalText + "\n")) << e.stderrText;
  }
  bool exists(const char* name) const { return fs::exists(folder() / name); }
  std::string path(const char* name) const { return (folder() / name).string(); }
};

TEST_F(DataFilesTest, FirstStartCreatesEachFileOnItsFirstUse) {
  OpenDataFile(FileId::Config);
  EXPECT_TRUE(exists("CONFIG.LKF"));
  for (const char* other : {"SEASON.LKF", "TEAMS.LKF", "ROSTER.LKF", "GAMES.LKF", "STATS.LKF"})
    EXPECT_FALSE(exists(other)) << other;
  EXPECT_EQ(dataFile(FileId::Config).setPhysical(), 0);
  EXPECT_EQ(dataFile(FileId::Config).next(),
            runtime::ErrorCode::NoRecord);  // empty until a season is set

  {
    FileUse use{FileId::Teams, FileId::Roster};
    EXPECT_TRUE(exists("TEAMS.LKF"));
    EXPECT_TRUE(exists("ROSTER.LKF"));
    EXPECT_EQ(dataFile(FileId::Teams).records(), 0);
  }
  EXPECT_FALSE(exists("GAMES.LKF"));
  EXPECT_TRUE(responder.messages.empty());
}

TEST_F(DataFilesTest, TwoUsersOpenTheFileOnceAndTheSecondClosesIt) {
  runtime::DataFile& teams = dataFile(FileId::Teams);
  {
    FileUse first{FileId::Teams};
    EXPECT_EQ(useCount(FileId::Teams), 1);
    TEA.TEASYSID = 7;
    TEA.TEAMNAME = "Owls";
    ASSERT_EQ(teams.add(), 0);
    // Leave a known last error: a second user that opened the file again would replace it.
    runtime::DataFile stranger(declaration(FileId::Games));
    ASSERT_EQ(stranger.open(), runtime::ErrorCode::FileNotFound);
    {
      FileUse second{FileId::Teams};
      EXPECT_EQ(useCount(FileId::Teams), 2);
      EXPECT_EQ(runtime::lastFileError().code, runtime::ErrorCode::FileNotFound);
    }
    EXPECT_EQ(useCount(FileId::Teams), 1);
    EXPECT_TRUE(isFileOpen(FileId::Teams));
    EXPECT_EQ(teams.records(), 1);
  }
  EXPECT_EQ(useCount(FileId::Teams), 0);
  EXPECT_FALSE(isFileOpen(FileId::Teams));
  EXPECT_EQ(teams.records(), 0);
  EXPECT_EQ(teams.lastError().code, runtime::ErrorCode::NotOpen);

  // The next first user opens it again and finds the record.
  FileUse again{FileId::Teams};
  EXPECT_EQ(teams.records(), 1);
}

TEST_F(DataFilesTest, UsesAreReleasedOnEveryExitPath) {
  auto window = [](bool early) {
    FileUse use{FileId::Games, FileId::Stats};
    if (early) return useCount(FileId::Stats);
    return useCount(FileId::Games);
  };
  EXPECT_EQ(window(true), 1);
  EXPECT_EQ(window(false), 1);
  EXPECT_EQ(useCount(FileId::Games), 0);
  EXPECT_EQ(useCount(FileId::Stats), 0);
  EXPECT_FALSE(isFileOpen(FileId::Stats));
}

TEST_F(DataFilesTest, ConfigOpenedByTheFrameStaysOpenAfterItsLastUser) {
  OpenDataFile(FileId::Config);
  { FileUse setSeason{FileId::Config}; }
  EXPECT_TRUE(isFileOpen(FileId::Config));
  EXPECT_EQ(dataFile(FileId::Config).records(), 0);
  EXPECT_FALSE(dataFile(FileId::Config).lastError());
}

TEST_F(DataFilesTest, FiltersKnowTheGlobalsAndTheFieldsOfFilesInUse) {
  std::string why;
  FileUse use{FileId::Teams};
  auto filter = runtime::Filter::compile("TEA:SeaSysid = Glo:SeaSysid", globalNames(), &why);
  ASSERT_TRUE(filter) << why;
  Glo.SeaSysid = 3;
  TEA.SEASYSID = 3;
  EXPECT_TRUE(filter->matches());
  TEA.SEASYSID = 4;
  EXPECT_FALSE(filter->matches());
}

TEST_F(DataFilesTest, AFileThatIsNotALarkspurFileEndsTheProgram) {
  const std::string bytes(4096, 'x');
  lktest::writeBytes(path("TEAMS.LKF"), bytes);
  expectEnded(runEnding([] { OpenDataFile(FileId::Teams); }),
              "[Invalid File] Error: (Invalid Record Declaration (47)) accessing TEAMS.LKF.  Press "
              "OK to end this "
              "application.\n",
              "Invalid File!");
  EXPECT_EQ(lktest::readBytes(path("TEAMS.LKF")), bytes);
}

// TEAMS with records added without their keys, as an interrupted load leaves it.
class IncompleteKeyTest : public DataFilesTest {
 protected:
  void SetUp() override {
    DataFilesTest::SetUp();
    runtime::DataFile teams(declaration(FileId::Teams));
    ASSERT_EQ(teams.create(), 0);
    ASSERT_EQ(teams.open(), 0);
    for (int32_t id = 1; id <= 5; ++id) {
      teams.clear();
      TEA.SEASYSID = 1;
      TEA.TEASYSID = id;
      TEA.TEAMNAME = "Team " + std::to_string(id);
      ASSERT_EQ(teams.append(), 0) << teams.lastError().text;
    }
    ASSERT_EQ(teams.close(), 0);
  }
};

TEST_F(IncompleteKeyTest, NoEndsTheProgram) {
  expectEnded(runEnding([] { OpenDataFile(FileId::Teams); }, runtime::ButtonNo),
              "[Invalid Key] TEAMS.LKF key file is invalid.  Do you want to rebuild the key?\n",
              "Invalid Key!");
}

TEST_F(IncompleteKeyTest, YesRebuildsAndGoesOnWithEveryRecordInTheKey) {
  answerWith(runtime::ButtonYes);
  FileUse use{FileId::Teams};
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].caption, "Invalid Key");
  EXPECT_TRUE(isFileOpen(FileId::Teams));
  runtime::DataFile& teams = dataFile(FileId::Teams);
  std::vector<int32_t> ids;
  ASSERT_EQ(teams.setKey(TeaKey::TEASYSIDKEY), 0);
  while (teams.next() == 0) ids.push_back(TEA.TEASYSID);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  for (int key = 1; key <= 3; ++key) EXPECT_EQ(teams.entries(key), 5) << key;
}

TEST_F(DataFilesTest, CreationFailingEndsTheProgram) {
  // The file's name leads into a folder that does not exist: nothing can be created there.
  fs::create_symlink(folder() / "gone" / "TEAMS.LKF", folder() / "TEAMS.LKF");
  expectEnded(
      runEnding([] { OpenDataFile(FileId::Teams); }),
      "[File Creation Error] Error: (File Not Found (2)) creating TEAMS.LKF.  Press OK to end this "
      "application.\n",
      "File Creation Error!");
  EXPECT_FALSE(fs::exists(folder() / "gone"));
}

TEST_F(DataFilesTest, AnyOtherErrorEndsTheProgramWithDiskError) {
  // A folder where the file should be cannot be opened as a file.
  fs::create_directory(folder() / "TEAMS.LKF");
  expectEnded(
      runEnding([] { OpenDataFile(FileId::Teams); }),
      "[File Access Error] File (TEAMS.LKF) could not be opened.  Error: Access Denied (5).\n",
      "Disk Error");
  EXPECT_TRUE(fs::is_directory(folder() / "TEAMS.LKF"));
}

}  // namespace
}  // namespace app
