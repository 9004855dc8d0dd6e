// The clearing and totalling processes through their real progress windows, offscreen, over
// real data files: the sums as one table of cases, a recount that leaves the old totals when it
// is cancelled or cannot write, progress by the rows walked, and the windows beside a run
// keeping their records.
#include "app/records/statistics_totals.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QProgressBar>
#include <QTest>

#include "app/browse/browse_test_support.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/batch_process.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "tests/support/child.h"

namespace app {
namespace {

using runtime::Decimal;
using runtime::testing::RunUntil;

Decimal dec(const char* text) { return *Decimal::parse(text); }

struct Line {
  int32_t player;
  int singles = 0, doubles = 0, atBats = 0, earned = 0;
  const char* innings = "0";
  const char* decision = "NA";
  int bases = 0, hitByPitch = 0, sacFly = 0, hitBatsmen = 0, putOuts = 0;
};

class Totals : public browse::testing::ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    FileUse use{FileId::Teams, FileId::Roster, FileId::Stats};
  }
  void TearDown() override {
    forms::SetTickShare(std::chrono::milliseconds(15));
    ListWindowTest::TearDown();
  }
  void addTeam(int32_t id, const char* name, int16_t eraCalc, int16_t won = 0, int32_t lost = 0) {
    FileUse use{FileId::Teams};
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = 1, TEA.TEASYSID = id, TEA.TEAMNAME = name, TEA.ERACALC = eraCalc;
    TEA.GAMESWON = won, TEA.GAMESLOST = lost, TEA.GAMESPLAYED = int16_t(won + lost);
    TEA.WINLOSSPCT.set(won + lost ? dec("0.714") : dec("0"));
    TEA.HITS = 50, TEA.OBPCT.set(dec("0.321"));  // stale totals of an earlier count
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
  }
  void addPlayer(int32_t team, int32_t id, const char* first, const char* last) {
    FileUse use{FileId::Roster};
    dataFile(FileId::Roster).clear();
    ROS.TEASYSID = team, ROS.PLASYSID = id, ROS.FIRSTNAME = first, ROS.LASTNAME = last;
    ROS.FULLNAME = std::string(first) + " " + last, ROS.ADDRESS1 = "1 Field Road";
    ROS.HITS = 99, ROS.WINS = 4, ROS.BATAVG.set(dec("0.999"));  // stale
    ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
  }
  void addLine(int32_t game, const Line& l) {
    FileUse use{FileId::Stats};
    dataFile(FileId::Stats).clear();
    STS.GAMSYSID = game, STS.PLASYSID = l.player, STS.TEASYSID = 0;
    STS.SINGLES = l.singles, STS.DOUBLES = l.doubles, STS.HITS = l.singles + l.doubles;
    STS.ATBATS = l.atBats, STS.EARNED = l.earned, STS.INNINGSPITCHED.set(dec(l.innings));
    STS.DECISION = l.decision, STS.BBALLS = l.bases, STS.HITBP = l.hitByPitch;
    STS.SACFLY = l.sacFly, STS.HITBATSMAN = l.hitBatsmen, STS.PUTOUTS = l.putOuts;
    ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
  }
  RosterRecord player(int32_t id) {
    FileUse use{FileId::Roster};
    RosterRecord saved = ROS;
    dataFile(FileId::Roster).clear();
    ROS.PLASYSID = id;
    EXPECT_EQ(dataFile(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0) << id;
    RosterRecord r = ROS;
    ROS = saved;
    return r;
  }
  TeamsRecord team(int32_t id) {
    FileUse use{FileId::Teams};
    TeamsRecord saved = TEA;
    dataFile(FileId::Teams).clear();
    TEA.TEASYSID = id;
    EXPECT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0) << id;
    TeamsRecord r = TEA;
    TEA = saved;
    return r;
  }
  // Every stored record's bytes, to compare before and after a run.
  std::vector<std::string> stored(FileId f) {
    FileUse use{f};
    runtime::DataFile& file = dataFile(f);
    std::vector<std::string> out;
    file.setPhysical();
    while (file.next() == 0)
      out.emplace_back(reinterpret_cast<const char*>(file.record()),
                       file.declaration().recordLength);
    return out;
  }
  // Runs `procedure` to its end; the titles of the progress windows it showed, in order.
  // `during` sees each window as it takes its title.
  std::vector<std::string> run(runtime::ProcedureFunction procedure,
                               const std::function<void(runtime::Window&)>& during = {}) {
    runtime::testing::TitleWatch watch;
    watch.onTitle = [&](QWidget*, const std::string& title) {
      if (during)
        for (runtime::Window* w : runtime::OpenWindows())
          if (w->title() == title) during(*w);
    };
    runtime::Start(std::move(procedure));
    EXPECT_TRUE(RunUntil([&] { return runtime::StartedProcedures() == 0; }, 20000));
    std::vector<std::string> titles;
    // A progress window takes its process's title as it shows.
    for (const std::string& t : watch.titles)
      if (t != "Processing Records") titles.push_back(t);
    return titles;
  }
  static runtime::Procedure Both() {
    co_await TotalPlyrStats();
    co_await TotlTeamStats();
  }
  void league() {
    addTeam(10, "Hawks", 9, 5, 2);
    addTeam(11, "Owls", 7);
    addTeam(12, "Empty", 9, 3, 1);
    addPlayer(10, 100, "Ann", "Abbot");  // two games at bat
    addPlayer(10, 101, "Bob", "Baker");  // four decisions
    addPlayer(10, 102, "Cy", "Cole");    // pitcher, 9-inning team
    addPlayer(11, 110, "Cy", "Cole");    // the same lines, 7-inning team
    addPlayer(10, 103, "Di", "Dunn");    // no lines
    addLine(1, {.player = 100, .singles = 2, .atBats = 4, .bases = 2, .hitByPitch = 1});
    addLine(2, {.player = 100, .doubles = 1, .atBats = 3, .sacFly = 1, .putOuts = 3});
    for (const char* d : {"Win", "Win", "NA", "No Decision"})
      addLine(3, {.player = 101, .innings = "1.10", .decision = d});
    for (int32_t p : {102, 110})
      addLine(4, {.player = p, .earned = 3, .innings = "9.00", .hitBatsmen = 2});
  }
};

TEST_F(Totals, TheSumsOfTheRecountAsOneTable) {
  league();
  EXPECT_EQ(run(Both), (std::vector<std::string>{"Clearing Player Stats", "Updating Player Stats",
                                                 "Clearing Team Stats", "Updating Team Stats"}));
  EXPECT_TRUE(responder.messages.empty());

  struct Case {
    const char* what;
    int32_t id;
    int hits, atBats, wins, noDecision, losses, saves, hitBatsman;
    const char *innings, *batting, *onBase, *era;
  } const players[] = {
      // 2-for-4 and 1-for-3: 3 for 7, not the mean of .500 and .333; on base (3 + 2 + 1) / (7 +
      // 2 + 1 + 1)
      {"two games at bat", 100, 3, 7, 0, 0, 0, 0, 0, "0.00", "0.429", "0.545", "0.00"},
      {"decisions Win, Win, NA, No Decision", 101, 0, 0, 2, 1, 0, 0, 0, "4.40", "0.000", "0.000",
       "0.00"},
      {"3 earned in 9 innings, 9-inning team", 102, 0, 0, 0, 0, 0, 0, 2, "9.00", "0.000", "0.000",
       "3.00"},
      {"the same lines, 7-inning team", 110, 0, 0, 0, 0, 0, 0, 2, "9.00", "0.000", "0.000", "2.33"},
      {"no lines: every figure 0", 103, 0, 0, 0, 0, 0, 0, 0, "0.00", "0.000", "0.000", "0.00"},
  };
  for (const Case& c : players) {
    SCOPED_TRACE(c.what);
    RosterRecord p = player(c.id);
    EXPECT_EQ(p.HITS, c.hits);
    EXPECT_EQ(p.ATBATS, c.atBats);
    EXPECT_EQ(p.WINS, c.wins);
    EXPECT_EQ(p.NODECISION, c.noDecision);
    EXPECT_EQ(p.LOSSES, c.losses);
    EXPECT_EQ(p.SAVES, c.saves);
    EXPECT_EQ(p.HITBATSMAN, c.hitBatsman);
    EXPECT_EQ(p.INNINGSPITCHED.value().toString(), c.innings);
    EXPECT_EQ(p.BATAVG.value().toString(), c.batting);
    EXPECT_EQ(p.OBPCT.value().toString(), c.onBase);
    EXPECT_EQ(p.ERA.value().toString(), c.era);
    // The clearing and the totalling leave the name and the address alone.
    EXPECT_EQ(p.ADDRESS1.clipped(), "1 Field Road");
    EXPECT_EQ(p.FULLNAME.clipped(), p.FIRSTNAME.clipped() + " " + p.LASTNAME.clipped());
  }

  TeamsRecord hawks = team(10), owls = team(11), empty = team(12);
  EXPECT_EQ(hawks.HITS, 3);
  EXPECT_EQ(hawks.ATBATS, 7);
  EXPECT_EQ(hawks.HITBATSMEN, 2) << "HITBATSMAN of the players into TEA:HITBATSMEN";
  EXPECT_EQ(hawks.INNINGSPITCHED.value().toString(), "13.40");
  EXPECT_EQ(hawks.PUTOUTS, 3);
  EXPECT_EQ(hawks.BATAVG.value().toString(), "0.429");
  EXPECT_EQ(hawks.ERA.value().toString(), "2.01");  // 3 x 9 / 13.40
  EXPECT_EQ(owls.ERA.value().toString(), "2.33");
  EXPECT_EQ(hawks.GAMESWON, 5) << "the won/lost record is the game form's";
  EXPECT_EQ(hawks.WINLOSSPCT.value().toString(), "0.714");
  EXPECT_EQ(empty.HITS, 0) << "a team without players";
  EXPECT_TRUE(empty.OBPCT.value().isZero());
  EXPECT_EQ(empty.GAMESWON, 3);
  EXPECT_EQ(empty.GAMESLOST, 1);

  // Two runs in a row give the totals of one, and the second has nothing to write.
  const std::vector<std::string> roster = stored(FileId::Roster), teams = stored(FileId::Teams);
  run(Both);
  EXPECT_TRUE(stored(FileId::Roster) == roster);
  EXPECT_TRUE(stored(FileId::Teams) == teams);
}

TEST_F(Totals, ClearingAloneZeroesTheFiguresAndNothingElse) {
  league();
  run([] { return ClearPlyrStats(); });
  run([] { return ClrTeamStats(); });
  RosterRecord p = player(100);
  EXPECT_EQ(p.HITS, 0);
  EXPECT_EQ(p.WINS, 0);
  EXPECT_TRUE(p.BATAVG.value().isZero());
  EXPECT_EQ(p.FULLNAME.clipped(), "Ann Abbot");
  EXPECT_EQ(p.ADDRESS1.clipped(), "1 Field Road");
  TeamsRecord t = team(10);
  EXPECT_EQ(t.HITS, 0);
  EXPECT_TRUE(t.OBPCT.value().isZero());
  EXPECT_EQ(t.GAMESWON, 5);
  EXPECT_EQ(t.WINLOSSPCT.value().toString(), "0.714");
  EXPECT_EQ(t.TEAMNAME.clipped(), "Hawks");
  EXPECT_EQ(t.ERACALC, 9);
}

TEST_F(Totals, CancelHalfWayThroughEitherRunLeavesEveryTotalAsItWas) {
  league();
  for (int32_t id = 200; id < 240; ++id) {
    addTeam(id, ("Extra " + std::to_string(id)).c_str(), 9);
    addPlayer(id, id, "Extra", ("Player" + std::to_string(id)).c_str());
    addLine(5, {.player = id, .singles = 1, .atBats = 2});
  }
  run(Both);
  // A new game for every player: a recount would change every player's and team's totals.
  for (int32_t id = 200; id < 240; ++id) addLine(6, {.player = id, .doubles = 1, .atBats = 3});
  // One cycle of 25 rows per tick: the runs take several ticks.
  forms::SetTickShare(std::chrono::milliseconds(0));
  for (const char* title : {"Clearing Player Stats", "Updating Player Stats", "Clearing Team Stats",
                            "Updating Team Stats"}) {
    SCOPED_TRACE(title);
    const bool players = std::string(title).find("Player") != std::string::npos;
    const FileId unit = players ? FileId::Roster : FileId::Teams;
    const std::vector<std::string> before = stored(unit);
    bool pressed = false;
    int percentWhenPressed = 0;
    // Cancel is pressed as the bar first moves, while the rows are being walked.
    run(Both, [&](runtime::Window& w) {
      if (w.title() != title) return;
      auto* bar = qobject_cast<QProgressBar*>(w.controlWidget(forms::Progress::Bar));
      QWidget* cancel = w.controlWidget(forms::Progress::Cancel);
      QObject::connect(bar, &QProgressBar::valueChanged, [&, cancel](int v) {
        if (pressed) return;
        percentWhenPressed = v;
        pressed = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
      });
    });
    ASSERT_TRUE(pressed);
    EXPECT_LT(percentWhenPressed, 100);
    EXPECT_TRUE(stored(unit) == before) << "the records of the cancelled recount changed";
  }
  // Not cancelled, the recount takes the new game.
  run(Both);
  EXPECT_EQ(player(200).HITS, 2);
  EXPECT_EQ(team(200).HITS, 2);
}

// Counts the queued calls the event loop delivers: each tick of a progress window is a resume of
// its procedure, a queued call of its own, so values taken under one count came in one tick.
class QueuedCalls : public QObject {
 public:
  QueuedCalls() { qApp->installEventFilter(this); }
  ~QueuedCalls() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MetaCall) ++count;
    return false;
  }
};

TEST_F(Totals, ProgressFollowsTheRowsWalkedToTheEnd) {
  league();
  for (int32_t game = 10; game < 110; ++game) addLine(game, {.player = 100, .atBats = 1});
  forms::SetTickShare(std::chrono::milliseconds(0));
  QueuedCalls calls;
  struct Seen {
    int call, value;
  };
  std::vector<Seen> seen;  // every value the bar of the player totalling takes, and its tick
  QProgressBar* watched = nullptr;
  run([] { return TotalPlyrStats(); },
      [&](runtime::Window& w) {
        if (watched || w.title() != "Updating Player Stats") return;
        watched = qobject_cast<QProgressBar*>(w.controlWidget(forms::Progress::Bar));
        if (watched) {
          QObject::connect(watched, &QProgressBar::valueChanged, [&](int v) {
            seen.push_back({calls.count, v});
          });
        }
      });
  ASSERT_NE(watched, nullptr);
  ASSERT_FALSE(seen.empty());
  // 108 lines, 25 a tick: at most 24 more at each tick, so five ticks, and 100 only at the end
  // (the players are 5: counted by them, the bar would be full within the first tick).
  int ticks = 0, before = 0;  // the ticks seen, and the bar before the tick
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i + 1 < seen.size()) {
      EXPECT_LT(seen[i].value, 100) << i;
    }
    if (i) {
      EXPECT_GT(seen[i].value, seen[i - 1].value) << i;
    }
    if (!i || seen[i].call != seen[i - 1].call) {
      ++ticks;
      before = i ? seen[i - 1].value : 0;
    }
    EXPECT_LE(seen[i].value - before, 24) << i << ": more than a tick's rows in one tick";
  }
  EXPECT_GE(ticks, 5) << "the bar moves at each tick of the run";
  EXPECT_EQ(seen.back().value, 100);
  EXPECT_EQ(forms::PercentText(7), "  7% Completed");
}

TEST_F(Totals, ARewriteRefusedMidRunShowsMessage31AndLeavesEveryTotalAsItWas) {
  league();
  const std::vector<std::string> roster = stored(FileId::Roster);
  resetDataFiles();
  // Another station holds player 102's record.
  lktest::Spawned station([](int in, int out) {
    RosterRecord rec{};
    runtime::FileDeclaration d = declaration(FileId::Roster);
    d.record = reinterpret_cast<uint8_t*>(&rec);
    runtime::DataFile theirs(d);
    rec.PLASYSID = 102;
    if (theirs.open()) return lktest::sendLine(out, "failed\n");
    theirs.hold();
    if (theirs.fetch(RosKey::PLASYSIDKEY)) return lktest::sendLine(out, "failed\n");
    lktest::sendLine(out, "held\n");
    lktest::Spawned::readLineFrom(in, 20000);
  });
  ASSERT_EQ(station.next(), "held");
  run([] { return TotalPlyrStats(); });
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].caption, "Process PUT Error");
  EXPECT_EQ(
      responder.messages[0].text.rfind(
          "An error was experienced when making changes to the Process:View file.  Error: ", 0),
      0u)
      << responder.messages[0].text;
  EXPECT_TRUE(stored(FileId::Roster) == roster) << "players written before 102 are taken back";
  station.send("stop");
}

TEST_F(Totals, AnEmptyRosterOpensAndClosesTheWindowsAtOnceAndWritesNothing) {
  const std::vector<std::string> before = stored(FileId::Roster);
  int opened = 0;
  run(Both, [&](runtime::Window&) { ++opened; });
  EXPECT_TRUE(stored(FileId::Roster).empty());
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(Glo.Response, Resp::Cancelled);
}

TEST_F(Totals, AFormBesideARunKeepsItsRecordAndItsCurrentRecord) {
  league();
  FileUse use{FileId::Teams};
  runtime::DataFile& teams = dataFile(FileId::Teams);
  // A team form has Owls in the buffer, as the person typed a new name into it.
  TEA.TEASYSID = 11;
  ASSERT_EQ(teams.fetch(TeaKey::TEASYSIDKEY), 0);
  TEA.TEAMNAME = "Night Owls";
  const TeamsRecord typed = TEA;
  run(Both);
  EXPECT_EQ(std::memcmp(&TEA, &typed, sizeof TEA), 0) << "the team buffer is the form's";
  // Its save writes the record it opened, not the last one the run read.
  ASSERT_EQ(teams.rewrite(), 0);
  EXPECT_EQ(team(11).TEAMNAME.clipped(), "Night Owls");
  EXPECT_EQ(team(10).TEAMNAME.clipped(), "Hawks");
  EXPECT_EQ(team(12).TEAMNAME.clipped(), "Empty");
}

}  // namespace
}  // namespace app
