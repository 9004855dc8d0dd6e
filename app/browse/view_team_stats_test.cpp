// The statistics windows in the real frame, as a person uses them: the Stats button runs the
// recount with its progress windows and then lists the teams with their figures; another team
// highlighted shows its figures and becomes the selected team; "Player Stats" opens its players.
#include "app/browse/view_team_stats.h"

#include "app/browse/view_teams.h"
#include "app/records/statistics_totals.h"
#include "app/records/team_forms.h"

#include <cstdlib>
#include <set>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTabWidget>

#include "app/dictionary/record_buffers.h"
#include "app/forms/batch_process.h"
#include "app/forms/form_test_support.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/ui/help.h"
#include "platform/ui/list_control.h"

namespace app {
namespace {

using testing::Click;
using testing::RunUntil;
using testing::Settle;
using testing::Shot;
using testing::Titled;
using testing::ToolButton;
using testing::TypeInto;

constexpr int32_t kHawks = 10, kOwls = 11;
const std::chrono::milliseconds kShare = forms::TickShare();

class StatsWindows : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerStatsWindows();
    FileUse use{FileId::Season, FileId::Teams, FileId::Roster, FileId::Stats, FileId::Config};
    SEA.SEASYSID = 1, SEA.YEAR = "1997", SEA.DESCRIPTION = "Summer", SEA.FULLDESC = "1997 Summer";
    ASSERT_EQ(dataFile(FileId::Season).add(), 0);
    for (auto [id, name, won] : {std::tuple{kHawks, "Hawks", 5}, std::tuple{kOwls, "Owls", 2}}) {
      dataFile(FileId::Teams).clear();
      TEA.SEASYSID = 1, TEA.TEASYSID = id, TEA.TEAMNAME = name, TEA.ERACALC = 9;
      TEA.GAMESWON = int16_t(won), TEA.GAMESPLAYED = int16_t(won + 1), TEA.GAMESLOST = 1;
      ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
    }
    struct P {
      int32_t team, id;
      const char *first, *last;
      int singles, atBats;
    };
    for (P p : {P{kHawks, 100, "Ann", "Abbot", 2, 4}, P{kHawks, 101, "Bob", "Baker", 1, 3},
                P{kOwls, 110, "Cy", "Cole", 3, 5}}) {
      dataFile(FileId::Roster).clear();
      ROS.TEASYSID = p.team, ROS.PLASYSID = p.id, ROS.FIRSTNAME = p.first, ROS.LASTNAME = p.last;
      ROS.FULLNAME = std::string(p.first) + " " + p.last;
      ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
      dataFile(FileId::Stats).clear();
      STS.GAMSYSID = 1, STS.TEASYSID = p.team, STS.PLASYSID = p.id, STS.SINGLES = p.singles;
      STS.HITS = p.singles, STS.ATBATS = p.atBats, STS.DECISION = "NA";
      ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
    }
    CFG.SEASYSID = 1, CFG.DESCRIPTION = "1997 Summer", CFG.TEASYSID = 0;
    ASSERT_EQ(dataFile(FileId::Config).add(), 0);
    Glo.SeaSysid = 1;
    Glo.TeaSysid = 0;
  }
  runtime::Window* teams() { return Titled("Team Stats"); }
  runtime::Window* players() { return Titled("Player Stats"); }
  // Presses the Stats button; the titles of the windows that showed until the team window did.
  // `during` sees each window as it takes its title.
  std::vector<std::string> openWithStats(const std::function<void(runtime::Window&)>& during = {}) {
    runtime::testing::TitleWatch watch;
    watch.onTitle = [&](QWidget*, const std::string& title) {
      if (during)
        for (runtime::Window* w : runtime::OpenWindows())
          if (w->title() == title) during(*w);
    };
    ToolButton("Stats")->trigger();
    EXPECT_TRUE(RunUntil([&] { return teams() != nullptr; }, 10000));
    Settle(30);
    std::vector<std::string> titles;
    // A progress window takes its process's title as it shows.
    for (const std::string& t : watch.titles)
      if (t != "Processing Records") titles.push_back(t);
    return titles;
  }
  static std::string trimmed(const std::string& s) {
    return QString::fromStdString(s).trimmed().toStdString();
  }
  std::string shown(runtime::Window* w, const char* field) {
    return trimmed(w->text(TeamStatsControl(field)));
  }
  std::string shownPlayer(const char* field) {
    return trimmed(players()->text(PlayerStatsControl(field)));
  }
  // The teams list opened, the Owls' form opened from it and "Night Owls" typed as its name: the
  // form, or null.
  runtime::Window* owlsFormWithNewName() {
    ToolButton("Teams")->trigger();
    if (!RunUntil([] { return Titled("Teams") != nullptr; })) return nullptr;
    Settle(30);
    runtime::Window* list = Titled("Teams");
    QTest::keyClick(
        static_cast<runtime::ListControl*>(list->controlWidget(TeamsList::List))->view(),
        Qt::Key_Down);
    Settle(20);
    Click(list, TeamsList::Change);
    if (!RunUntil([] { return Titled("Changing Team Record") != nullptr; })) return nullptr;
    runtime::Window* form = Titled("Changing Team Record");
    TypeInto(form, TeamForm::Name, "Night Owls");
    return form;
  }
};

TEST_F(StatsWindows, TheStatsButtonRecountsThenShowsEveryTeamsFigures) {
  StartFrame();
  EXPECT_EQ(openWithStats(),
            (std::vector<std::string>{"Clearing Player Stats", "Updating Player Stats",
                                      "Clearing Team Stats", "Updating Team Stats", "Team Stats"}));
  runtime::Window* w = teams();
  Shot(w, "team-stats");
  EXPECT_EQ(testing::Listed("ViewTeamStats"), 1);
  EXPECT_EQ(w->rowCount(StatsWindow::List), 2);
  EXPECT_EQ(runtime::clip(w->cellText(StatsWindow::List, 1, 0)), "Hawks");
  // Hawks: 3 for 7.
  EXPECT_EQ(shown(w, "TEA:ATBATS"), "7");
  EXPECT_EQ(shown(w, "TEA:SINGLES"), "3");
  EXPECT_EQ(shown(w, "TEA:BATAVG"), "0.429");
  EXPECT_EQ(shown(w, "TEA:GAMESWON"), "5");
  EXPECT_EQ(shown(w, "TEA:HOMERUNS"), "") << "a zero is shown blank";
  EXPECT_EQ(Glo.TeaSysid, kHawks);
  // Another team highlighted: its figures on every tab, and it is the selected team.
  QTest::keyClick(static_cast<runtime::ListControl*>(w->controlWidget(StatsWindow::List))->view(),
                  Qt::Key_Down);
  Settle(30);
  EXPECT_EQ(Glo.TeaSysid, kOwls);
  EXPECT_EQ(shown(w, "TEA:ATBATS"), "5");
  EXPECT_EQ(shown(w, "TEA:BATAVG"), "0.600");
  EXPECT_EQ(shown(w, "TEA:GAMESWON"), "2");
  auto* sheet = qobject_cast<QTabWidget*>(w->controlWidget(StatsWindow::FigureSheet));
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->count(), 5);
  for (int i = 0; i < 5; ++i) {
    sheet->setCurrentIndex(i);
    Settle(10);
    Shot(w, ("team-stats-tab" + std::to_string(i)).c_str());
  }
  EXPECT_EQ(shown(w, "TEA:FIELDAVG"), "");
  // Every control a person can use has a name.
  for (int c = 1; c <= w->controlCount(); ++c) {
    QWidget* widget = w->controlWidget(c);
    const runtime::ControlType type = w->description().controls[size_t(c - 1)].type;
    if (widget && type != runtime::ControlType::Prompt && type != runtime::ControlType::Group &&
        type != runtime::ControlType::Sheet) {
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << c;
    }
  }
  // The second press, and the menu item, bring the same window to the front.
  ToolButton("Stats")->trigger();
  Settle(30);
  testing::MenuItem("Team S&tatistics")->trigger();
  Settle(30);
  EXPECT_EQ(testing::WindowsTitled("Team Stats").size(), 1u);
  EXPECT_TRUE(testing::WindowsTitled("Updating Player Stats").empty());
  CloseFrame();
}

TEST_F(StatsWindows, PlayerStatsOpensTheTeamsPlayersAndWaitsForThem) {
  StartFrame();
  openWithStats();
  runtime::Window* w = teams();
  Click(w, TeamStatsControl("Player Stats"));
  ASSERT_TRUE(RunUntil([&] { return players() != nullptr; }));
  Settle(30);
  Shot(players(), "player-stats");
  EXPECT_EQ(players()->text(StatsWindow::Tab), "Hawks Player Stats");
  EXPECT_EQ(players()->rowCount(StatsWindow::List), 2);
  EXPECT_EQ(runtime::clip(players()->cellText(StatsWindow::List, 1, 0)), "Ann Abbot");
  EXPECT_EQ(shownPlayer("ROS:ATBATS"), "4");
  EXPECT_EQ(shownPlayer("ROS:BATAVG"), "0.500");
  EXPECT_EQ(testing::Listed("ViewTeamStats"), 1);
  EXPECT_EQ(testing::Listed("ViewPlyrStats"), 0) << "the player window is not in the window list";
  Click(players(), PlayerStatsControl("Close"));
  ASSERT_TRUE(RunUntil([&] { return players() == nullptr; }));
  Settle(20);
  EXPECT_NE(teams(), nullptr);
  CloseFrame();
}

TEST_F(StatsWindows, CancellingARecountStillOpensTheWindowWithTheStoredTotals) {
  // One cycle a tick: each progress window stays up for a tick at least.
  forms::SetTickShare(std::chrono::milliseconds(0));
  StartFrame();
  bool pressed = false;
  std::set<runtime::Window*> clearings;
  openWithStats([&](runtime::Window& w) {
    if (w.title() == "Clearing Player Stats" && clearings.insert(&w).second)
      ToolButton("Stats")->trigger();  // pressed again while the recount runs
    if (pressed || w.title() != "Updating Player Stats") return;
    pressed = true;
    QTest::mouseClick(w.controlWidget(4), Qt::LeftButton);  // Cancel
  });
  EXPECT_TRUE(pressed);
  Settle(30);
  EXPECT_EQ(clearings.size(), 1u) << "the second press started no second recount";
  EXPECT_EQ(testing::WindowsTitled("Team Stats").size(), 1u);
  runtime::Window* w = teams();
  ASSERT_NE(w, nullptr);
  // The players kept their stored totals (none), and the teams were totalled from them.
  EXPECT_EQ(shown(w, "TEA:ATBATS"), "");
  EXPECT_EQ(shown(w, "TEA:GAMESWON"), "5");
  CloseFrame();
  forms::SetTickShare(kShare);
}

TEST_F(StatsWindows, WithoutAnActiveSeasonTheListIsEmptyAndNoTeamSelected) {
  StartFrame();
  Glo.SeaSysid = 0;
  Glo.TeaSysid = kOwls;
  openWithStats();
  runtime::Window* w = teams();
  Shot(w, "team-stats-empty");
  EXPECT_EQ(w->rowCount(StatsWindow::List), 0);
  EXPECT_EQ(shown(w, "TEA:ATBATS"), "");
  EXPECT_EQ(shown(w, "TEA:GAMESWON"), "");
  EXPECT_EQ(Glo.TeaSysid, 0);
  EXPECT_FALSE(w->enabled(TeamStatsControl("Player Stats")));
  EXPECT_FALSE(w->enabled(TeamStatsControl("Print Hitting")));
  CloseFrame();
}

// Each tab's averages stand in a frame at its bottom with the tab's Print, and the frame is no
// larger than what it holds: Print beside the averages when their last row leaves room, else
// in a row of its own under them; nothing overlaps and nothing sticks out of the frame.
TEST_F(StatsWindows, EachTabsFrameHoldsItsAveragesAndPrintWithoutEmptyRows) {
  StartFrame();
  openWithStats();
  runtime::Window* w = teams();
  ASSERT_NE(w, nullptr);
  auto* sheet = qobject_cast<QTabWidget*>(w->controlWidget(StatsWindow::FigureSheet));
  ASSERT_NE(sheet, nullptr);
  const struct {
    const char* tab;
    std::vector<const char*> averages;
  } cases[] = {{"Game Stats", {"TEA:WINLOSSPCT"}},
               {"Hitting", {"TEA:BATAVG", "TEA:SLUGAVG"}},
               {"Pitching", {"TEA:ERA"}},
               {"Base Running", {"TEA:OBPCT"}},
               {"Fielding", {"TEA:FIELDAVG"}}};
  for (size_t t = 0; t < std::size(cases); ++t) {
    SCOPED_TRACE(cases[t].tab);
    sheet->setCurrentIndex(int(t));
    Settle(10);
    ASSERT_EQ(sheet->tabText(int(t)).toStdString(), cases[t].tab);
    Shot(w, ("team-stats-frame" + std::to_string(t)).c_str());
    QWidget* top = w->widget();
    auto at = [&](QWidget* c) { return QRect(c->mapTo(top, QPoint(0, 0)), c->size()); };
    QWidget* frame = nullptr;
    for (int c = 1; c <= w->controlCount(); ++c)
      if (auto* group = qobject_cast<QGroupBox*>(w->controlWidget(c)); group && group->isVisible())
        frame = group;
    ASSERT_NE(frame, nullptr);
    QWidget* print = w->controlWidget(TeamStatsControl(std::string("Print ") + cases[t].tab));
    ASSERT_NE(print, nullptr);
    std::vector<QWidget*> held{print};
    for (const char* field : cases[t].averages) {
      const int value = TeamStatsControl(field);
      held.push_back(w->controlWidget(value - 1));  // its prompt
      held.push_back(w->controlWidget(value));
    }
    for (QWidget* c : held)
      EXPECT_TRUE(at(frame).contains(at(c))) << c->accessibleName().toStdString();
    for (size_t i = 1; i < held.size(); ++i)
      EXPECT_FALSE(at(print).intersects(at(held[i]))) << held[i]->accessibleName().toStdString();
    const int rows = int(cases[t].averages.size() + 1) / 2;
    const bool room = cases[t].averages.size() % 2 == 1;
    QWidget* last = w->controlWidget(TeamStatsControl(cases[t].averages.back()));
    if (room) {
      EXPECT_LT(std::abs(at(print).center().y() - at(last).center().y()), print->height() / 2)
          << "Print stands in the averages' last row";
    } else {
      EXPECT_GE(at(print).top(), at(last).bottom()) << "Print stands in a row under them";
    }
    EXPECT_LT(frame->height(), (rows + (room ? 1 : 2)) * print->height()) << "no empty row";
  }
  CloseFrame();
}

TEST_F(StatsWindows, ATeamFormOpenBesideTheRecountSavesWhatWasTypedIntoItsTeam) {
  // The processes read and write through files of their own: the form's buffer and its current
  // record stay the form's.
  registerTeamWindows();
  StartFrame();
  // The Owls' form is open with a new name typed, not yet saved.
  runtime::Window* form = owlsFormWithNewName();
  ASSERT_NE(form, nullptr);
  // The recount runs beside it, reading and writing both teams.
  bool recounted = false;
  runtime::Start([&]() -> runtime::Procedure {
    co_await TotalPlyrStats();
    co_await TotlTeamStats();
    recounted = true;
  });
  ASSERT_TRUE(RunUntil([&] { return recounted; }));
  Settle(20);
  // OK saves the typed name into the Owls. The recount changed the Owls' figures since the
  // form read them, so the form asks, as for any other station's change, and Yes saves.
  responder_.answerMessage = [](const runtime::MessageShown& m) -> int32_t {
    return m.caption == "Record Update Error" ? runtime::ButtonYes : m.defaultButton;
  };
  form->activate();
  Click(form, TeamForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") == nullptr; }));
  Settle(30);
  FileUse use{FileId::Teams};
  for (auto [id, name] : {std::pair{kHawks, "Hawks"}, std::pair{kOwls, "Night Owls"}}) {
    dataFile(FileId::Teams).clear();
    TEA.TEASYSID = id;
    ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    EXPECT_EQ(TEA.TEAMNAME.clipped(), name);
    EXPECT_EQ(TEA.ERACALC, 9);
    if (id == kHawks) {
      EXPECT_EQ(TEA.ATBATS, 7) << "the recount's figures";
    }
  }
  EXPECT_EQ(testing::Captions(responder_),
            (std::vector<std::string>{"Update Operation Error", "Record Update Error"}));
  CloseFrame();
}

// ---- What is typed in a form stays the form's while other windows read its file ----------

// A record of the file as stored now, by its identifier.
struct StoredTeam {
  std::string name;
  int16_t era = 0;
};
StoredTeam storedTeam(int32_t id) {
  FileUse use{FileId::Teams};
  dataFile(FileId::Teams).clear();
  TEA.TEASYSID = id;
  if (dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY) != 0) return {};
  return {TEA.TEAMNAME.clipped(), TEA.ERACALC};
}
std::string storedPlayer(int32_t id) {
  FileUse use{FileId::Roster};
  dataFile(FileId::Roster).clear();
  ROS.PLASYSID = id;
  if (dataFile(FileId::Roster).fetch(RosKey::PLASYSIDKEY) != 0) return {};
  return ROS.FIRSTNAME.clipped() + " " + ROS.LASTNAME.clipped() + " / " + ROS.FULLNAME.clipped();
}

TEST_F(StatsWindows, ATeamFormKeepsWhatWasTypedWhileTheStatisticsWindowOpensBesideIt) {
  registerTeamWindows();
  StartFrame();
  // The Owls' form, opened from the teams list, with a new name and innings typed.
  runtime::Window* form = owlsFormWithNewName();
  ASSERT_NE(form, nullptr);
  TypeInto(form, TeamForm::Era, "7");
  // The statistics window opens beside it (its recount, then its list of every team, Hawks
  // highlighted), and the teams list gains the focus and rebuilds its page.
  openWithStats();
  ASSERT_NE(teams(), nullptr);
  Titled("Teams")->activate();
  Settle(30);
  EXPECT_EQ(testing::Rows(teams(), StatsWindow::List), (std::vector<std::string>{"Hawks", "Owls"}));
  EXPECT_EQ(shown(teams(), "TEA:GAMESWON"), "5") << "the statistics window shows its Hawks";
  // The form still shows what was typed, and OK stores exactly that in the Owls. The recount
  // changed the Owls' figures since the form read them: the form asks, and Yes saves. While
  // its message waits, another window reads the Hawks into the shared buffer.
  EXPECT_EQ(runtime::clip(form->text(TeamForm::Name)), "Night Owls");
  Shot(testing::Frame(), "team-form-beside-stats");
  Shot(form, "team-form-typed");
  responder_.messages.clear();
  responder_.answerMessage = [asked = 0](const runtime::MessageShown& m) mutable -> int32_t {
    if (m.caption != "Record Update Error") return m.defaultButton;
    if (++asked > 1) return runtime::ButtonNo;  // asked again: the form gives up
    dataFile(FileId::Teams).clear();
    TEA.TEASYSID = kHawks;
    EXPECT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    return runtime::ButtonYes;
  };
  form->activate();
  Click(form, TeamForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Team Record") == nullptr; }));
  Settle(30);
  const StoredTeam owls = storedTeam(kOwls), hawks = storedTeam(kHawks);
  EXPECT_EQ(owls.name, "Night Owls");
  EXPECT_EQ(owls.era, 7);
  EXPECT_EQ(hawks.name, "Hawks");
  EXPECT_EQ(hawks.era, 9);
  EXPECT_EQ(testing::Captions(responder_),
            (std::vector<std::string>{"Update Operation Error", "Record Update Error"}));
  EXPECT_EQ(testing::Rows(Titled("Teams"), TeamsList::List),
            (std::vector<std::string>{"Hawks", "Night Owls"}));
  CloseFrame();
}

TEST_F(StatsWindows, ANewTeamTypedWhileTheStatisticsWindowOpensIsStoredAsItsOwnRecord) {
  // The new team is numbered and added when its form opens; OK writes over that record, wherever
  // the statistics window's reads left the shared file meanwhile.
  registerTeamWindows();
  StartFrame();
  ToolButton("Teams")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Teams") != nullptr; }));
  Settle(30);
  Click(Titled("Teams"), TeamsList::Add);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Team") != nullptr; }));
  runtime::Window* form = Titled("Adding New Team");
  TypeInto(form, TeamForm::Name, "Larks");
  TypeInto(form, TeamForm::Era, "6");
  openWithStats();
  ASSERT_NE(teams(), nullptr);
  form->activate();
  Click(form, TeamForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Adding New Team") == nullptr; }));
  Settle(30);
  const StoredTeam larks = storedTeam(kOwls + 1), owls = storedTeam(kOwls),
                   hawks = storedTeam(kHawks);
  EXPECT_EQ(larks.name, "Larks");
  EXPECT_EQ(larks.era, 6);
  EXPECT_EQ(owls.name, "Owls");
  EXPECT_EQ(owls.era, 9);
  EXPECT_EQ(hawks.name, "Hawks");
  EXPECT_EQ(hawks.era, 9);
  EXPECT_EQ(testing::Rows(Titled("Teams"), TeamsList::List),
            (std::vector<std::string>{"Hawks", "Larks", "Owls"}));
  CloseFrame();
}

TEST_F(StatsWindows, APlayerFormKeepsWhatWasTypedWhileAnotherWindowListsTheRoster) {
  registerTeamWindows();
  Glo.TeaSysid = kHawks;
  {
    FileUse use{FileId::Config};
    dataFile(FileId::Config).clear();
    ASSERT_EQ(dataFile(FileId::Config).setPhysical(), 0);
    ASSERT_EQ(dataFile(FileId::Config).next(), 0);
    CFG.TEASYSID = kHawks;
    ASSERT_EQ(dataFile(FileId::Config).rewrite(), 0);
  }
  StartFrame();
  // Bob Baker's form, opened from the roster window, with a new first name typed.
  ToolButton("Roster")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Team Roster") != nullptr; }));
  Settle(30);
  runtime::Window* roster = Titled("Team Roster");
  ASSERT_EQ(testing::Rows(roster, RosterWindow::List).size(), 2u);
  QTest::keyClick(
      static_cast<runtime::ListControl*>(roster->controlWidget(RosterWindow::List))->view(),
      Qt::Key_End);
  Settle(20);
  ASSERT_EQ(testing::Highlighted(roster, RosterWindow::List), "Bob Baker");
  Click(roster, RosterWindow::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Existing Player") != nullptr; }));
  runtime::Window* form = Titled("Changing Existing Player");
  TypeInto(form, PlayerForm::FirstName, "Robert");
  // The statistics window lists the Hawks' players (Ann Abbot highlighted) beside the form,
  // and the roster window gains the focus and rebuilds its page.
  openWithStats();
  Click(teams(), TeamStatsControl("Player Stats"));
  ASSERT_TRUE(RunUntil([&] { return players() != nullptr; }));
  Settle(30);
  EXPECT_EQ(testing::Highlighted(players(), StatsWindow::List), "Ann Abbot");
  roster->activate();
  Settle(30);
  EXPECT_EQ(runtime::clip(form->text(PlayerForm::FirstName)), "Robert");
  EXPECT_EQ(runtime::clip(form->text(PlayerForm::LastName)), "Baker");
  responder_.answerMessage = [](const runtime::MessageShown& m) -> int32_t {
    return m.caption == "Record Update Error" ? runtime::ButtonYes : m.defaultButton;
  };
  form->activate();
  Click(form, PlayerForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Existing Player") == nullptr; }));
  Settle(30);
  EXPECT_EQ(storedPlayer(101), "Robert Baker / Robert Baker");
  EXPECT_EQ(storedPlayer(100), "Ann Abbot / Ann Abbot");
  EXPECT_EQ(testing::Rows(players(), StatsWindow::List),
            (std::vector<std::string>{"Ann Abbot", "Bob Baker"}))
      << "the statistics window keeps its own rows until it rebuilds";
  CloseFrame();
}

TEST_F(StatsWindows, HelpOpensEachWindowsTopicAndPrintStartsTheTabsReportOnTheHighlightedTeam) {
  QFile help(PLATEBOX_HELP_PATH);
  ASSERT_TRUE(help.open(QIODevice::ReadOnly));
  const runtime::HelpFile topics = runtime::HelpFile::parse(help.readAll().toStdString());
  runtime::SetHelpFile(PLATEBOX_HELP_PATH);
  // Stand-ins for two of the reports: each notes the team it was started for.
  std::vector<std::pair<std::string, int32_t>> started;
  for (const char* report : {"TeamHitRpt", "TeamFieldRpt"})
    registerProcedure(report, [&started, report]() -> runtime::Procedure {
      started.emplace_back(report, Glo.TeaSysid);
      co_return;
    });
  StartFrame();
  openWithStats();
  runtime::Window* w = teams();
  EXPECT_FALSE(w->enabled(TeamStatsControl("Print Pitching"))) << "no report registered";
  QTest::keyClick(static_cast<runtime::ListControl*>(w->controlWidget(StatsWindow::List))->view(),
                  Qt::Key_Down);
  Settle(20);
  for (const char* tab : {"Hitting", "Fielding"}) {
    qobject_cast<QTabWidget*>(w->controlWidget(StatsWindow::FigureSheet))
        ->setCurrentIndex(tab[0] == 'H' ? 1 : 4);
    Settle(10);
    Click(w, TeamStatsControl(std::string("Print ") + tab));
    Settle(20);
  }
  EXPECT_EQ(started, (std::vector<std::pair<std::string, int32_t>>{{"TeamHitRpt", kOwls},
                                                                   {"TeamFieldRpt", kOwls}}));
  auto expectTopic = [&](runtime::Window* window, int button, const char* topic) {
    SCOPED_TRACE(topic);
    ASSERT_NE(window, nullptr);
    Click(window, button);
    ASSERT_TRUE(RunUntil([] { return runtime::HelpViewerWidget() != nullptr; }));
    ASSERT_NE(topics.find(topic), nullptr);
    EXPECT_EQ(runtime::HelpViewerTitle(), topics.find(topic)->title);
  };
  expectTopic(w, TeamStatsControl("Help"), "~Team_Stats");
  Click(w, TeamStatsControl("Player Stats"));
  ASSERT_TRUE(RunUntil([&] { return players() != nullptr; }));
  expectTopic(players(), PlayerStatsControl("Help"), "~Player_Stats");
  Click(players(), PlayerStatsControl("Close"));
  ASSERT_TRUE(RunUntil([&] { return players() == nullptr; }));
  CloseFrame();
  for (const char* report : {"TeamHitRpt", "TeamFieldRpt"}) unregisterProcedure(report);
}

}  // namespace
}  // namespace app
