/*
 * Checks the INI functions against real files in a temporary folder. Each test starts with an
 * empty folder and no INI file, writes the text it needs, and then compares either the values read
 * or the exact bytes left on disk. The byte comparisons are what show that a write leaves other
 * lines, line ends and refused files alone.
 */
#include "platform/runtime/ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace runtime {
namespace {

namespace fs = std::filesystem;

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name give each test its own folder, so tests running in parallel do
    // not disturb each other.
    dir_ = fs::temp_directory_path() /
           ("ini_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "PLATEBOX.INI").string();
  }
  void TearDown() override {
    // Deleting files needs write permission on their folder, which one of the tests takes away for
    // a while.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  // Binary mode keeps "\r\n" and "\n" as given. The temporary stream closes at the end of the
  // statement, so the text is in the file before the next call reads it.
  void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string contents() {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
  std::string file_;
};

TEST_F(Ini, MissingFileSectionOrEntryReadsTheDefault) {
  EXPECT_EQ(iniRead(file_, "ViewSeasons", "XPos", "12"), "12");
  EXPECT_EQ(iniReadInt(file_, "ViewSeasons", "XPos", -1), -1);
  EXPECT_FALSE(iniFind(file_, "ViewSeasons", "XPos").has_value());
  write("[Main]\nXPos=10\n");
  // The entry exists, but only under another section, so it must not be found.
  EXPECT_EQ(iniReadInt(file_, "ViewSeasons", "XPos", 7), 7);
  EXPECT_EQ(iniReadInt(file_, "Main", "YPos", 8), 8);
  EXPECT_EQ(iniRead((dir_ / "none" / "x.ini").string(), "Main", "XPos", "d"), "d");
}

TEST_F(Ini, ReadsEntriesWithoutRegardToCase) {
  write(
      "; window positions\r\n[Main]\r\n  XPos = 10 "
      "\r\nYPos=-20\r\nWidth=abc\r\n\r\n[viewseasons]\r\nXPos=3\r\n");
  // Both sections hold an XPos; 10 rather than 3 shows that the search stays within [Main].
  EXPECT_EQ(iniReadInt(file_, "main", "xpos"), 10);
  EXPECT_EQ(iniReadInt(file_, "MAIN", "YPOS"), -20);
  EXPECT_EQ(iniReadInt(file_, "Main", "Width", 5), 5);  // not a number: the default
  EXPECT_EQ(iniRead(file_, "Main", "Width"), "abc");
  EXPECT_EQ(iniReadInt(file_, "ViewSeasons", "XPos"), 3);
}

TEST_F(Ini, WriteKeepsEveryOtherLine) {
  const std::string before =
      "; kept\n[Main]\nXPos=10\n# also kept\nYPos=20\n\n[ViewSeasons]\nXPos=3\nodd line\n";
  write(before);
  // The names are given in lower case, yet the line must keep its own spelling, "YPos".
  ASSERT_TRUE(iniWriteInt(file_, "main", "ypos", 25));
  EXPECT_EQ(contents(),
            "; kept\n[Main]\nXPos=10\n# also kept\nYPos=25\n\n[ViewSeasons]\nXPos=3\nodd line\n");
  ASSERT_TRUE(iniWriteInt(file_, "Main", "Maximized", 1));  // new entry at the end of its section
  EXPECT_EQ(contents(),
            "; kept\n[Main]\nXPos=10\n# also "
            "kept\nYPos=25\nMaximized=1\n\n[ViewSeasons]\nXPos=3\nodd line\n");
  // The value holds characters such as '|', '~' and '@', which must come back unchanged.
  ASSERT_TRUE(iniWrite(file_, "ViewGames", "Format", "50C|~Date~@d2b@"));  // new section at the end
  EXPECT_EQ(iniRead(file_, "ViewGames", "Format"), "50C|~Date~@d2b@");
  EXPECT_EQ(iniReadInt(file_, "Main", "XPos"), 10);
  EXPECT_EQ(iniReadInt(file_, "ViewSeasons", "XPos"), 3);
  EXPECT_EQ(contents(),
            "; kept\n[Main]\nXPos=10\n# also "
            "kept\nYPos=25\nMaximized=1\n\n[ViewSeasons]\nXPos=3\nodd line\n"
            "\n[ViewGames]\nFormat=50C|~Date~@d2b@\n");
}

TEST_F(Ini, RoundTripsIntoAnEmptyFolder) {
  // The first round creates the file and the later ones replace the same line. INT64_MIN needs the
  // one extra step of magnitude that iniReadInt allows negative numbers.
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{2147483647}, INT64_MIN, INT64_MAX}) {
    ASSERT_TRUE(iniWriteInt(file_, "Main", "Value", v));
    EXPECT_EQ(iniReadInt(file_, "Main", "Value", 99), v);
  }
  // Only the first '=' separates name from value, so one inside the value survives.
  ASSERT_TRUE(iniWrite(file_, "Main", "Text", "a = b"));
  EXPECT_EQ(iniRead(file_, "Main", "Text"), "a = b");
  EXPECT_EQ(contents(), "[Main]\nValue=9223372036854775807\nText=a = b\n");
}

// A number beyond 64 bits is no number: it must not wrap round to a small one on the way.
TEST_F(Ini, NumbersBeyondTheirRangeReadTheDefault) {
  struct Case {
    const char* text;
    int64_t expected;
  };
  // The default -1 differs from what a wrapped result would give: 184467440737095516165 is 2^64 x
  // 10 + 5 and would read as 5. The row of leading zeros shows that size decides, not the count of
  // digits.
  const Case cases[] = {
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", -1},
      {"-9223372036854775809", -1},
      {"92233720368547758080", -1},  // 2^63 x 10 wraps to 0
      {"92233720368547758085", -1},  // ... and this one to 5
      {"18446744073709551616", -1},  // 2^64 wraps to 0
      {"184467440737095516165", -1},
      {"00000000000000000000000000042", 42},  // long, but a small number
  };
  for (const Case& c : cases) {
    // One EXPECT line serves all the rows, so the trace names the text that failed.
    SCOPED_TRACE(c.text);
    write(std::string("[Main]\nXPosit=") + c.text + "\n");
    EXPECT_EQ(iniReadInt(file_, "Main", "XPosit", -1), c.expected);
  }
  // 4294967396 is 2^32 + 100: it fits 64 bits, but cut to 32 it would pass for 100.
  write("[Main]\nXPosit=4294967396\nYPosit=-32768\n");
  EXPECT_EQ(iniReadInt(file_, "Main", "XPosit", 0, INT32_MIN, INT32_MAX), 0);
  // The bounds are inclusive: -32768 is accepted at its own limit, and refused below once the
  // limit is -32767.
  EXPECT_EQ(iniReadInt(file_, "Main", "YPosit", 0, -32768, 32767), -32768);
  EXPECT_EQ(iniReadInt(file_, "Main", "YPosit", 7, -32767, 32767), 7);
}

TEST_F(Ini, KeepsWindowsLineEnds) {
  write("[Main]\r\nXPos=1\r\n");
  ASSERT_TRUE(iniWriteInt(file_, "Main", "YPos", 2));
  // The added line takes the CRLF found in the file, not the "\n" a new file would get.
  EXPECT_EQ(contents(), "[Main]\r\nXPos=1\r\nYPos=2\r\n");
}

TEST_F(Ini, RefusedWritesLeaveTheFileAsItWas) {
  write("[Main]\nXPos=1\n");
  // Written as given, this value would add a section header of its own to the file.
  EXPECT_FALSE(iniWrite(file_, "Main", "XPos", "1\n[Evil]"));
  EXPECT_FALSE(iniWrite(file_, "Ma]in", "XPos", "2"));
  EXPECT_FALSE(iniWrite(file_, "Main", "X=Pos", "2"));
  EXPECT_FALSE(iniWrite(file_, "", "XPos", "2"));
  EXPECT_EQ(contents(), "[Main]\nXPos=1\n");
  // The missing folder loads as an empty file, so the failure comes from store, which cannot
  // create its temporary file there.
  EXPECT_FALSE(iniWriteInt((dir_ / "missing" / "PLATEBOX.INI").string(), "Main", "XPos", 1));
  if (::geteuid() != 0) {  // permissions do not stop the superuser
    // Read and execute still let the file be loaded; what fails is creating the new file beside
    // it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(iniWriteInt(file_, "Main", "XPos", 5));
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(contents(), "[Main]\nXPos=1\n");
  }
  // A folder in the file's place cannot be written over.
  EXPECT_FALSE(iniWriteInt(dir_.string(), "Main", "XPos", 1));
  EXPECT_TRUE(fs::is_directory(dir_));
  // After all the refused writes the folder may hold the INI file alone, with no ".tmp" file next
  // to it.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename(), "PLATEBOX.INI") << "a temporary file was left behind";
}

}  // namespace
}  // namespace runtime
