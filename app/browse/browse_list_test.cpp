// The browse engine over real data files, driven through the events a person causes: keys on
// the list, clicks on its buttons and rows, the thumb let go, the window gaining the focus.
#include "app/browse/browse_list.h"

#include <cstdio>

#include <QScrollBar>

#include "app/browse/browse_test_support.h"
#include "app/browse/browse_window.h"
#include "app/dictionary/record_buffers.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/windowlist/window_list.h"
#include "tests/support/child.h"

namespace app::browse {
namespace {

using runtime::ControlType;
using runtime::Value;
using testing::RunUntil;
using testing::Settle;

enum { kList = 1, kAdd, kChange, kDelete, kClose, kHelp };

// What the stand-in update form is asked and how it answers.
struct FormScript {
  std::vector<int32_t> requests;
  bool complete = true;          // completed or cancelled
  std::string addYear = "2050";  // an insert adds this season (or team name)
  std::string addText = "Added";
};
FormScript g_form;

// An update form reduced to its file change: it adds, renames or deletes the record in the
// buffer as asked and answers completed, or changes nothing and answers cancelled.
runtime::Procedure StandInForm(FileId file) {
  g_form.requests.push_back(Glo.Request);
  const int32_t request = Glo.Request;
  Glo.Request = 0;
  Glo.Response = Resp::Cancelled;
  runtime::DataFile& f = dataFile(file);
  if (g_form.complete) {
    int rc = 0;
    if (file == FileId::Season) {
      if (request == Req::Insert) {
        SEA.SEASYSID = 900 + int32_t(g_form.requests.size());
        SEA.YEAR = g_form.addYear;
        SEA.DESCRIPTION = g_form.addText;
        SEA.FULLDESC = g_form.addYear + " " + g_form.addText;
        rc = f.add();
      } else if (request == Req::Change) {
        SEA.DESCRIPTION = g_form.addText;
        SEA.FULLDESC = SEA.YEAR.clipped() + " " + g_form.addText;
        rc = f.rewrite();
      }
    } else if (request == Req::Insert) {
      TEA.TEASYSID = 900;
      TEA.TEAMNAME = g_form.addText;
      rc = f.add();
    }
    if (request == Req::Delete) rc = f.remove();
    if (rc == 0) Glo.Response = Resp::Completed;
  }
  co_return;
}

runtime::WindowDesc TestWindow(const char* title) {
  runtime::WindowDesc d;
  d.title = title;
  d.at = {0, 0, 200, 120};
  auto add = [&](int n, ControlType t, const char* text, runtime::Rect at) {
    runtime::ControlDesc c;
    c.number = n, c.type = t, c.text = text, c.at = at;
    if (t == ControlType::List) c.format = "120L(2)@s30@";
    d.controls.push_back(c);
  };
  add(kList, ControlType::List, "", {4, 4, 136, 100});
  add(kAdd, ControlType::Button, "&Add", {146, 4, 50, 14});
  add(kChange, ControlType::Button, "&Change", {146, 22, 50, 14});
  add(kDelete, ControlType::Button, "&Delete", {146, 40, 50, 14});
  add(kClose, ControlType::Button, "Close", {146, 84, 50, 14});
  add(kHelp, ControlType::Button, "Help", {146, 102, 50, 14});
  return d;
}

// All seasons by year and description: no range.
BrowseDefinition SeasonList() {
  BrowseDefinition b;
  b.procedure = "TestSeasons";
  b.caption = "Test seasons";
  b.layoutStamp = "000000000001";
  b.layoutControls = 6;
  b.closeButton = kClose, b.helpButton = kHelp;
  b.files = {FileId::Season};
  b.window = TestWindow("Seasons");
  ListDefinition l;
  l.file = FileId::Season;
  l.key = SeaKey::DESCKEY;
  l.shown = {"SEA:FULLDESC"};
  l.carried = {"SEA:SEASYSID", "SEA:YEAR", "SEA:DESCRIPTION"};
  l.updateForm = [] { return StandInForm(FileId::Season); };
  l.list = kList, l.add = kAdd, l.change = kChange, l.remove = kDelete;
  l.fileName = "Season";
  b.lists = {l};
  return b;
}

// The teams of the season in Glo:SeaSysid by name: a range on the first key component.
BrowseDefinition TeamList() {
  BrowseDefinition b = SeasonList();
  b.procedure = "TestTeams";
  b.files = {FileId::Teams};
  b.window = TestWindow("Teams");
  ListDefinition& l = b.lists.front();
  l.file = FileId::Teams;
  l.key = TeaKey::SEANAMEKEY;
  l.range = Range{"TEA:SEASYSID",
                  Variable{[] { return Value(int64_t{Glo.SeaSysid}); },
                           [](const Value& v) { Glo.SeaSysid = int32_t(runtime::toInteger(v)); }}};
  l.filter = "TEA:SeaSysid = Glo:SeaSysid";
  l.shown = {"TEA:TEAMNAME"};
  l.carried = {"TEA:SEASYSID", "TEA:TEASYSID"};
  l.updateForm = [] { return StandInForm(FileId::Teams); };
  l.fileName = "Teams";
  return b;
}

class BrowseEngine : public testing::ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    g_form = FormScript{};
  }
  // Seasons 1901 .. 1900 + n, "Season 1", "Season 2", ...
  void addSeasons(int n, int from = 1) {
    OpenDataFile(FileId::Season);
    for (int i = from; i < from + n; ++i) {
      SEA.SEASYSID = i;
      SEA.YEAR = std::to_string(1900 + i);
      SEA.DESCRIPTION = "Season " + std::to_string(i);
      SEA.FULLDESC = std::to_string(1900 + i) + " Season " + std::to_string(i);
      ASSERT_EQ(dataFile(FileId::Season).add(), 0);
    }
  }
  static std::string season(int i) {
    return std::to_string(1900 + i) + " Season " + std::to_string(i);
  }
  void addTeam(int season, int id, const char* name) {
    OpenDataFile(FileId::Teams);
    dataFile(FileId::Teams).clear();
    TEA.SEASYSID = season;
    TEA.TEASYSID = id;
    TEA.TEAMNAME = name;
    ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
  }
  void startSeasons() {
    startWindow([] { return RunBrowse(SeasonList()); });
  }
  void startTeams() {
    startWindow([] { return RunBrowse(TeamList()); });
  }
  void drag(int position) {
    list()->post(runtime::Event(runtime::EventCode::ScrollDrag).withPosition(position));
    Settle(20);
  }
};

TEST_F(BrowseEngine, AnEmptyFileOffersOnlyAdd) {
  startSeasons();
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(window()->enabled(kChange));
  EXPECT_FALSE(window()->enabled(kDelete));
  EXPECT_TRUE(window()->enabled(kAdd));
  // Every scroll and alert key but Insert does nothing.
  for (int k :
       {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Delete})
    key(k);
  key(Qt::Key_Return, Qt::ControlModifier);
  typed("a");
  EXPECT_TRUE(g_form.requests.empty());
  EXPECT_TRUE(rows().empty());
  // The menu of the right button shows Change and Delete disabled.
  QTest::mouseClick(list()->view()->viewport(), Qt::RightButton, {}, QPoint(20, 20));
  Settle(12);
  ASSERT_EQ(responder.popups.size(), 1u);
  EXPECT_EQ(responder.popups[0].items, (std::vector<std::string>{"&Add", "&Change", "&Delete"}));
  EXPECT_EQ(responder.popups[0].enabled, (std::vector<bool>{true, false, false}));
  // Insert adds; the new record shows highlighted.
  key(Qt::Key_Insert);
  ASSERT_TRUE(RunUntil([&] { return !rows().empty(); }));
  EXPECT_EQ(g_form.requests, std::vector<int32_t>{Req::Insert});
  EXPECT_EQ(highlighted(), "2050 Added");
  EXPECT_TRUE(window()->enabled(kChange));
}

TEST_F(BrowseEngine, FewerRecordsThanAPageShowAllWithoutAScrollBar) {
  addSeasons(3);
  startSeasons();
  ASSERT_GT(pageSize(), 3);
  EXPECT_EQ(rows(), (std::vector<std::string>{season(1), season(2), season(3)}));
  EXPECT_EQ(highlighted(), season(1));
  EXPECT_FALSE(window()->scrollBarVisible(kList));
  key(Qt::Key_PageDown);
  EXPECT_EQ(highlighted(), season(3));
  EXPECT_EQ(rows().size(), 3u);
  key(Qt::Key_Down);  // the last row at the end of the records: nothing changes
  EXPECT_EQ(highlighted(), season(3));
  key(Qt::Key_PageUp);
  EXPECT_EQ(highlighted(), season(1));
}

TEST_F(BrowseEngine, SeveralPagesScrollByRowPageTopAndBottom) {
  addSeasons(1);
  const int P = [&] {
    startSeasons();
    int p = pageSize();
    window()->close();
    RunUntil([&] { return window() == nullptr; });
    return p;
  }();
  ASSERT_GE(P, 3);
  const int n = 3 * P + 2;
  addSeasons(n - 1, 2);
  startSeasons();
  ASSERT_EQ(int(rows().size()), P);
  EXPECT_TRUE(window()->scrollBarVisible(kList));
  EXPECT_EQ(rows().front(), season(1));
  key(Qt::Key_Up);  // the first row at the start: nothing changes
  EXPECT_EQ(rows().front(), season(1));
  EXPECT_EQ(highlighted(), season(1));
  // Down to the last row, then one more slides the page by one.
  for (int i = 1; i < P; ++i) key(Qt::Key_Down);
  EXPECT_EQ(highlighted(), season(P));
  key(Qt::Key_Down);
  EXPECT_EQ(rows().front(), season(2));
  EXPECT_EQ(highlighted(), season(P + 1));
  // A page down reads the next page; the highlight keeps its row.
  key(Qt::Key_PageDown);
  EXPECT_EQ(rows().front(), season(P + 2));
  EXPECT_EQ(highlighted(), season(2 * P + 1));
  // The last page: the records run out, the highlight moves to the last row.
  key(Qt::Key_PageDown);
  key(Qt::Key_PageDown);
  EXPECT_EQ(rows().back(), season(n));
  EXPECT_EQ(highlighted(), season(n));
  key(Qt::Key_Down);
  EXPECT_EQ(highlighted(), season(n));
  EXPECT_EQ(rows().back(), season(n));
  key(Qt::Key_Home);
  EXPECT_EQ(rows().front(), season(1));
  EXPECT_EQ(highlighted(), season(1));
  key(Qt::Key_End);
  EXPECT_EQ(rows().back(), season(n));
  EXPECT_EQ(highlighted(), season(n));
  EXPECT_EQ(int(rows().size()), P);
  key(Qt::Key_PageUp);
  EXPECT_EQ(rows().back(), season(n - P));
  // Up on the first row slides the page back by one.
  for (int i = 0; i < P; ++i) key(Qt::Key_Up);
  EXPECT_EQ(rows().front(), season(n - 2 * P));
  EXPECT_EQ(highlighted(), season(n - 2 * P));
}

TEST_F(BrowseEngine, TheLocatorGoesToTheFirstKeyAtOrAfterTheTypedCharacter) {
  Glo.SeaSysid = 4;
  for (const char* name : {"Aces", "Bats", "Cubs", "Dukes", "Eagles"}) addTeam(4, name[0], name);
  addTeam(5, 99, "Comets");  // another season's: out of the range
  startTeams();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Aces", "Bats", "Cubs", "Dukes", "Eagles"}));
  struct Case {
    const char* typed;
    const char* highlighted;
  };
  // Keys ignore letter case; a character after every key shows the last page, its last row
  // highlighted; a character before every key the first record.
  for (Case c : {Case{"c", "Cubs"}, Case{"C", "Cubs"}, Case{"z", "Eagles"}, Case{"b", "Bats"},
                 Case{"!", "Aces"}}) {
    SCOPED_TRACE(c.typed);
    typed(c.typed);
    EXPECT_EQ(highlighted(), c.highlighted);
  }
  EXPECT_EQ(Glo.SeaSysid, 4);  // the range global as the page was built
}

TEST_F(BrowseEngine, ANewRangeValueRebuildsThePageFromItsTopAndAddsInIt) {
  Glo.SeaSysid = 1;
  for (const char* name : {"Aces", "Bats", "Cubs"}) addTeam(1, name[0], name);
  for (const char* name : {"Dukes", "Eagles"}) addTeam(2, name[0], name);
  startTeams();
  key(Qt::Key_End);
  EXPECT_EQ(highlighted(), "Cubs");
  // The active season changes in another window; the list notices at its next gain of focus.
  Glo.SeaSysid = 2;
  window()->post(runtime::EventCode::GainFocus);
  Settle(20);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Dukes", "Eagles"}));
  EXPECT_EQ(highlighted(), "Dukes");
  // Add primes the range component: the new team lands in the season shown.
  g_form.addText = "Falcons";
  press(kAdd);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Dukes", "Eagles", "Falcons"}));
  EXPECT_EQ(highlighted(), "Falcons");
  EXPECT_EQ(TEA.SEASYSID, 2);
}

TEST_F(BrowseEngine, TheThumbMapsToTheKeyDistribution) {
  Glo.SeaSysid = 1;
  const char* names[] = {"Aces",   "Bats",    "Cubs",   "Dukes", "Eagles", "Falcons", "Giants",
                         "Hawks",  "Ibis",    "Jays",   "Kings", "Lions",  "Mets",    "Nats",
                         "Owls",   "Pirates", "Quails", "Reds",  "Sox",    "Titans",  "Urchins",
                         "Vipers", "Wolves",  "Xebecs", "Yaks",  "Zebras"};
  int id = 0;
  for (const char* n : names) addTeam(1, ++id, n);
  startTeams();
  const int P = pageSize();
  ASSERT_LT(P, 26);
  struct Case {
    int position;
    const char* first;  // the page's first row
    const char* highlight;
  };
  for (Case c : {Case{100, nullptr, "Zebras"}, Case{0, "Aces", "Aces"}, Case{50, "Nats", "Nats"},
                 Case{100, nullptr, "Zebras"}, Case{1, "Aces", "Aces"}}) {
    SCOPED_TRACE(c.position);
    drag(c.position);
    if (c.first) {
      EXPECT_EQ(rows().front(), c.first);
    }
    EXPECT_EQ(highlighted(), c.highlight);
  }
  // The thumb follows the highlighted record.
  drag(50);
  EXPECT_GE(list()->thumb(), 45);
  EXPECT_LE(list()->thumb(), 55);
  key(Qt::Key_Home);
  EXPECT_EQ(list()->thumb(), 0);
  key(Qt::Key_End);
  EXPECT_EQ(list()->thumb(), 100);
}

TEST_F(BrowseEngine, TheButtonsRepositionOnTheRecordWritten) {
  addSeasons(1);
  const int P = [&] {
    startSeasons();
    int p = pageSize();
    window()->close();
    RunUntil([&] { return window() == nullptr; });
    return p;
  }();
  addSeasons(2 * P, 2);
  startSeasons();
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  const std::vector<std::string> page = rows();
  // Add cancelled: the same page, the same highlight.
  g_form.complete = false;
  press(kAdd);
  EXPECT_EQ(rows(), page);
  EXPECT_EQ(highlighted(), season(3));
  // Add completed: the new record is the first row and highlighted (1950 lies mid-file).
  g_form.complete = true;
  g_form.addYear = "1906";
  g_form.addText = "Spring";
  press(kAdd);
  EXPECT_EQ(rows().front(), "1906 Spring");
  EXPECT_EQ(highlighted(), "1906 Spring");
  // Near the end the page is the last page, the new record highlighted.
  g_form.addYear = "2100";
  g_form.addText = "Late";
  press(kAdd);
  EXPECT_EQ(rows().back(), "2100 Late");
  EXPECT_EQ(highlighted(), "2100 Late");
  EXPECT_EQ(int(rows().size()), P);
  // Change: re-positioned on the changed record.
  key(Qt::Key_Home);
  key(Qt::Key_Down);
  g_form.addText = "Renamed";
  press(kChange);
  EXPECT_EQ(highlighted(), "1902 Renamed");
  EXPECT_EQ(rows().front(), "1902 Renamed");
  // Delete of the last row of the page: the new last row is highlighted.
  key(Qt::Key_End);
  const std::string beforeLast = rows()[rows().size() - 2];
  press(kDelete);
  EXPECT_EQ(highlighted(), beforeLast);
  EXPECT_EQ(rows().back(), beforeLast);
  // Delete in the middle: the row that followed is highlighted.
  key(Qt::Key_Home);
  key(Qt::Key_Down);
  press(kDelete);
  EXPECT_EQ(highlighted(), season(3));
  EXPECT_EQ(g_form.requests, (std::vector<int32_t>{Req::Insert, Req::Insert, Req::Insert,
                                                   Req::Change, Req::Delete, Req::Delete}));
  // The popup of the right button presses the buttons too.
  responder.answerPopup = [](const runtime::PopupShown&) { return 2; };
  g_form.addText = "Popped";
  QTest::mouseClick(list()->view()->viewport(), Qt::RightButton, {},
                    list()->view()->visualRect(list()->view()->model()->index(0, 0)).center());
  Settle(30);
  EXPECT_EQ(g_form.requests.back(), Req::Change);
  EXPECT_EQ(highlighted(), "1901 Popped");
}

TEST_F(BrowseEngine, ARecordAddedByAnotherProcessShowsAfterTheNextGainOfFocus) {
  // The other station is forked before this process opens anything.
  lktest::Spawned other([](int in, int out) {
    SeasonRecord rec{};
    runtime::FileDeclaration decl = declaration(FileId::Season);
    decl.record = reinterpret_cast<uint8_t*>(&rec);
    runtime::DataFile theirs(decl);
    for (std::string line;
         !(line = lktest::Spawned::readLineFrom(in, 20000)).empty() && line != "stop";) {
      if (!theirs.isOpen() && theirs.open()) return lktest::sendLine(out, "open failed\n");
      rec.SEASYSID = 77;
      rec.YEAR = "1900";
      rec.DESCRIPTION = "Theirs";
      rec.FULLDESC = "1900 Theirs";
      lktest::sendLine(out, theirs.add() ? "failed\n" : "added\n");
    }
  });
  addSeasons(3);
  startSeasons();
  EXPECT_EQ(rows().front(), season(1));
  other.send("add");
  ASSERT_EQ(other.next(), "added");
  EXPECT_EQ(rows().front(), season(1));  // nothing read yet
  window()->post(runtime::EventCode::GainFocus);
  Settle(20);
  EXPECT_EQ(rows().front(), "1900 Theirs");
  EXPECT_EQ(highlighted(), season(1));
  other.send("stop");
}

TEST_F(BrowseEngine, AGainOfFocusRebuildsThePageFromTheHighlightedRecord) {
  addSeasons(40);
  startSeasons();
  ASSERT_LT(pageSize(), 30);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  window()->post(runtime::EventCode::GainFocus);
  Settle(20);
  EXPECT_EQ(rows().front(), season(3));  // the highlighted record becomes the first row
  EXPECT_EQ(highlighted(), season(3));
  window()->close();
  ASSERT_TRUE(RunUntil([&] { return window() == nullptr; }));
  for (int i = 5; i <= 40; ++i) {
    SEA.YEAR = std::to_string(1900 + i);
    SEA.DESCRIPTION = "Season " + std::to_string(i);
    ASSERT_EQ(dataFile(FileId::Season).fetch(SeaKey::DESCKEY), 0);
    ASSERT_EQ(dataFile(FileId::Season).remove(), 0);
  }
  startSeasons();
  key(Qt::Key_Down);
  // Another window changes the file meanwhile: a season before the highlighted one.
  SEA.SEASYSID = 50;
  SEA.YEAR = "1901";
  SEA.DESCRIPTION = "Season 1b";
  SEA.FULLDESC = "1901 Season 1b";
  ASSERT_EQ(dataFile(FileId::Season).add(), 0);
  window()->post(runtime::EventCode::GainFocus);
  Settle(20);
  // The page starts at the highlighted record as near the top as the records allow: here
  // they run out, so the page is completed upwards and shows the new one.
  EXPECT_EQ(rows(), (std::vector<std::string>{season(1), "1901 Season 1b", season(2), season(3),
                                              season(4)}));
  EXPECT_EQ(highlighted(), season(2));
  key(Qt::Key_Up);
  EXPECT_EQ(highlighted(), "1901 Season 1b");
}

// A list window with a caption enters the window list while it is open; one without (a window
// another calls and waits for) never does, and leaves the notifications to whoever called it.
TEST_F(BrowseEngine, OnlyAWindowWithACaptionEntersTheWindowList) {
  addSeasons(3);
  auto listed = [](const char* procedure) {
    runtime::WindowListQueue queue;
    return runtime::FindProcedureWindows(queue, {}, {}, procedure);
  };
  for (bool captioned : {true, false}) {
    SCOPED_TRACE(captioned);
    startWindow([captioned] {
      BrowseDefinition d = SeasonList();
      if (!captioned) d.caption.clear();
      return RunBrowse(d);
    });
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(listed("TestSeasons"), captioned ? 1 : 0);
    window()->minimize();
    Settle(5);
    window()->post(runtime::EventCode::ComeToFront);
    Settle(10);
    EXPECT_EQ(window()->isMinimized(), !captioned);  // only a listed window answers
    window()->close();
    ASSERT_TRUE(RunUntil([&] { return window() == nullptr; }));
    EXPECT_EQ(listed("TestSeasons"), 0);
  }
}

}  // namespace
}  // namespace app::browse
