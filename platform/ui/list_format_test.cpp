// Format strings of lists: columns, headings, borders, groups, and malformed formats.
#include "platform/ui/list_format.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

// The fourth and fifth columns stand inside "[ ]". The "(60)" after it is the group's own width,
// not the 31 + 10 = 41 of its columns.
constexpr const char* kGames =
    "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@35L(8)|~Outcome~C(0)@s4@[31L(10)|~For~C(0)@n2b@10L("
    "3)|~Against~C(0)@n2b@]"
    "(60)|~Runs Scored~45L(2)~Game Type~C(0)@s10@";

TEST(ListFormat, TheGamesListHasSixColumnsAndTheRunsGroup) {
  std::string error;
  auto f = ParseListFormat(kGames, &error);
  ASSERT_TRUE(f) << error;
  // One row per column, in the order of the text. Game Type follows the "]", so its group is -1
  // again.
  struct Want {
    int width;
    Align align;
    int indent;
    bool border;
    const char* heading;
    const char* picture;
    int group;
  } want[] = {
      {50, Align::Center, 0, true, "Date", "d2b", -1},
      {105, Align::Left, 2, true, "Opponent", "s25", -1},
      {35, Align::Left, 8, true, "Outcome", "s4", -1},
      {31, Align::Left, 10, true, "For", "n2b", 0},
      {10, Align::Left, 3, true, "Against", "n2b", 0},
      {45, Align::Left, 2, false, "Game Type", "s10", -1},
  };
  // Stops the test on a wrong count, so that the loop can't index past the end of the columns.
  ASSERT_EQ(f->columns.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const ListColumn& c = f->columns[i];
    EXPECT_EQ(c.width, want[i].width);
    EXPECT_EQ(c.align, want[i].align);
    EXPECT_EQ(c.indent, want[i].indent);
    EXPECT_EQ(c.rightBorder, want[i].border);
    EXPECT_EQ(c.heading, want[i].heading);
    // Date writes no alignment after its heading, so this also fixes what an omitted one means:
    // Center, although a fresh ListColumn starts with Left.
    EXPECT_EQ(c.headingAlign, Align::Center);
    EXPECT_EQ(c.picture, want[i].picture);
    EXPECT_EQ(c.group, want[i].group);
  }
  ASSERT_EQ(f->groups.size(), 1u);
  EXPECT_EQ(f->groups[0].first, 3);
  EXPECT_EQ(f->groups[0].last, 4);
  EXPECT_EQ(f->groups[0].width, 60);
  EXPECT_TRUE(f->groups[0].rightBorder);
  EXPECT_EQ(f->groups[0].heading, "Runs Scored");
  EXPECT_TRUE(f->hasGroupHeadings());
}

TEST(ListFormat, SimpleListsAndASidewaysScrollingGroup) {
  auto one = ParseListFormat("120L(2)@s30@", nullptr);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->columns.size(), 1u);
  EXPECT_EQ(one->columns[0].width, 120);
  EXPECT_EQ(one->columns[0].indent, 2);
  EXPECT_FALSE(one->hasHeadings());

  // Players, eleven columns from the loop and Runs make 13, so Runs is column 12 and the group
  // starts at 1. The grouped columns take 12 * 22 = 264 units, which "S(110)" scrolls within 110.
  std::string stats = "126L(2)|~Players~C(0)@s30@[";
  const char* heads[] = {"AB", "1B", "2B", "3B", "HR", "BB", "SO", "HBP", "SAC", "SB", "RBI"};
  for (const char* h : heads) stats += std::string("22L(2)|~") + h + "~C(0)@n4b@";
  stats += "22L(2)~Runs~C(0)@n4b@]|~Game Stats~S(110)";
  std::string error;
  auto f = ParseListFormat(stats, &error);
  ASSERT_TRUE(f) << error;
  ASSERT_EQ(f->columns.size(), 13u);
  EXPECT_EQ(f->columns[12].heading, "Runs");
  EXPECT_FALSE(f->columns[12].rightBorder);
  EXPECT_TRUE(f->columns[11].rightBorder);
  ASSERT_EQ(f->groups.size(), 1u);
  EXPECT_EQ(f->groups[0].heading, "Game Stats");
  EXPECT_EQ(f->groups[0].scrollWidth, 110);
  EXPECT_EQ(f->groups[0].first, 1);
}

TEST(ListFormat, MalformedFormatsAreRefusedWithThePlace) {
  // Each text breaks one rule, in order: nothing at all, no width, no alignment, an unclosed
  // indent, heading, picture and group, an empty group, a scroll width without its number, a
  // column without a picture.
  const char* bad[] = {"",
                       "L@s30@",
                       "120@s30@",
                       "120L(2@s30@",
                       "120L~Name@s30@",
                       "120L@s30",
                       "[120L@s30@",
                       "[]",
                       "120L@s30@[20L@n4b@]S()",
                       "120L(2)"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(ParseListFormat(text, &error)) << text;
    EXPECT_NE(error.find("List format: "), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace runtime
