// The parent-with-children view over the real engine: parents in key order, each with its
// children by a key, parents without children giving no row, the looked-up record with each
// parent, and an empty parent file.
#include "platform/runtime/files/parent_child_view.h"

#include <gtest/gtest.h>

#include "platform/runtime/files/files_test_fixture.h"

namespace runtime {
namespace {

using namespace runtime::testing;

// Every row as "parent:child" (with "first" marks), or the error that ended the walk.
std::string walk(ParentChildView& rows, const std::function<std::string()>& show) {
  std::string out;
  if (int rc = rows.open()) return "open " + std::to_string(rc);
  int rc;
  while ((rc = rows.next()) == 0) out += (rows.firstOfParent() ? "|" : "") + show() + " ";
  if (rc != ErrorCode::NoRecord) out += "error " + std::to_string(rc);
  return out;
}

TEST(ParentChildView, EachParentInKeyOrderWithItsChildrenOnce) {
  FourFiles f;
  ASSERT_EQ(f.addTeam(1, 20, "Larks"), 0);
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  ASSERT_EQ(f.addTeam(1, 30, "Empty"), 0);
  ASSERT_EQ(f.addPlayer(10, 9, "Zane", "0"), 0);
  ASSERT_EQ(f.addPlayer(20, 7, "Moss", "0"), 0);
  ASSERT_EQ(f.addPlayer(10, 8, "Abel", "0"), 0);   // no lines
  ASSERT_EQ(f.addPlayer(99, 6, "Ghost", "0"), 0);  // a team that is gone
  ASSERT_EQ(f.addStat(1, 20, 7, 4), 0);
  ASSERT_EQ(f.addStat(2, 10, 9, 2), 0);
  ASSERT_EQ(f.addStat(2, 20, 7, 3), 0);
  ASSERT_EQ(f.addStat(3, 10, 5, 1), 0);  // a player who is gone: no parent, no row
  ASSERT_EQ(f.addStat(3, 99, 6, 5), 0);

  // Players by identifier, each with his lines and his team.
  ParentChildView lines(*f.roster, f.roster->keyNumber("ROS:PLASYSIDKEY"), "ROS:PLASYSID", *f.stats,
                        f.stats->keyNumber("STS:PLASYSIDKEY"));
  lines.lookup(*f.teams, "ROS:TEASYSID", f.teams->keyNumber("TEA:TEASYSIDKEY"));
  auto line = [&] {
    return std::to_string(f.player.PLASYSID) + ":" + std::to_string(f.stat.ATBATS) + "/" +
           textOf(f.team.TEAMNAME) + std::to_string(f.team.TEASYSID);
  };
  EXPECT_EQ(walk(lines, line), "|6:5/99 |7:4/Larks20 7:3/Larks20 |9:2/Hawks10 ");

  // Teams by identifier, each with its players by last name.
  ParentChildView players(*f.teams, f.teams->keyNumber("TEA:TEASYSIDKEY"), "TEA:TEASYSID",
                          *f.roster, f.roster->keyNumber("ROS:TEAPLAYERKEY"));
  auto player = [&] { return std::to_string(f.team.TEASYSID) + ":" + textOf(f.player.LASTNAME); };
  EXPECT_EQ(walk(players, player), "|10:Abel 10:Zane |20:Moss ");
  // A second walk gives the same rows.
  EXPECT_EQ(walk(players, player), "|10:Abel 10:Zane |20:Moss ");
}

TEST(ParentChildView, NoParentsOrNoChildrenGiveNoRows) {
  FourFiles f;
  ParentChildView rows(*f.teams, f.teams->keyNumber("TEA:TEASYSIDKEY"), "TEA:TEASYSID", *f.roster,
                       f.roster->keyNumber("ROS:TEAPLAYERKEY"));
  EXPECT_EQ(walk(rows, [] { return std::string("row"); }), "");
  ASSERT_EQ(f.addTeam(1, 10, "Hawks"), 0);
  EXPECT_EQ(walk(rows, [] { return std::string("row"); }), "");
  // A link field the parent does not have is refused at open.
  ParentChildView wrong(*f.teams, 1, "TEA:NOSUCH", *f.roster, 1);
  EXPECT_EQ(wrong.open(), ErrorCode::InvalidFilter);
}

}  // namespace
}  // namespace runtime
