// The six reports printed to real PDF files from a small league and read back with the PDF
// tools, their spreadsheets read back beside them, and the report run's progress, Cancel, its
// refusals and the windows it runs beside.
#include "app/reports/team_reports.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProgressBar>

#include "app/browse/view_games.h"
#include "app/browse/view_team_stats.h"
#include "app/browse/view_teams.h"
#include "app/records/team_forms.h"
#include "app/reports/league_reports.h"
#include "app/reports/report_test_league.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/ini.h"
#include "platform/ui/reports/report_test_support.h"

namespace app::reports {
namespace {

using namespace testing;
using app::testing::Click;
using app::testing::EditOf;
using app::testing::Rows;
using app::testing::RunUntil;
using app::testing::Settle;
using app::testing::Shot;
using app::testing::TypeInto;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using Row = std::vector<std::string>;

// Extraction with >> swallows leading, trailing and repeated blanks, so a line of blanks alone
// gives an empty list, which PageLines takes as its sign to drop the line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The lines of the pages, each as its words.
std::vector<Row> PageLines(const std::vector<std::string>& pages) {
  // The lines of all pages run on in one list, so a greater index means further down the same page
  // or on a later one. The order checks compare these indexes.
  std::vector<Row> out;
  for (const std::string& page : pages) {
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);)
      if (Row w = Words(line); !w.empty()) out.push_back(w);
  }
  return out;
}

// An empty cell adds no word, just as a blank figure leaves nothing to read on the page. The row
// "Gus Hill" with thirteen empty cells becomes the two words Gus and Hill.
Row WordsOf(const Row& cells) {
  Row out;
  for (const std::string& c : cells)
    for (const std::string& w : Words(c)) out.push_back(w);
  return out;
}

// A CSV file as RFC 4180 reads it.
std::vector<Row> ReadCsv(const std::string& path) {
  // Opened without QIODevice::Text, so the CR LF pairs reach the parser as they stand in the file.
  // A file that can't be opened fails the expectation here and then reads as no rows.
  QFile f(QString::fromStdString(path));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
  const std::string text = f.readAll().toStdString();
  std::vector<Row> rows;
  Row row;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one quote of the text, so "c/o ""Red"" Baker" reads as
      // c/o "Red" Baker. This test has to come before the one for a single quote, which would end
      // the quoted part at the first of the two.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // A moved-from string holds no promised value, so clear() is what makes the next cell start
      // empty. The same goes for the row further down.
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // A row ends at CR LF and nowhere else. A lone CR or LF falls through to the last branch and
      // becomes part of the cell, so a wrong line end shows up as a difference in the rows.
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
      ++i;
    } else {
      cell += c;
    }
  }
  // A last line without its CR LF would leave its cells here: they are reported by this check and
  // are not among the rows returned.
  EXPECT_TRUE(row.empty() && cell.empty()) << "every row ends with CR LF";
  return rows;
}

// The titles windows take, as they take them (a report without lines opens and closes its
// window before the test sees it).
class TitleWatch : public QObject {
 public:
  // A filter on the application object sees the events of the widgets before they do, so no window
  // has to be known in advance. Create the watch before the report starts, or its first title is
  // missed.
  TitleWatch() { qApp->installEventFilter(this); }
  ~TitleWatch() override { qApp->removeEventFilter(this); }
  std::vector<std::string> titles;

 protected:
  // The event comes after the title has changed, so windowTitle() is already the new one. The
  // isWindow() test keeps out child widgets, and isWidgetType() has to come first because the
  // casts rely on it.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange && o->isWidgetType() &&
        static_cast<QWidget*>(o)->isWindow())
      titles.push_back(static_cast<QWidget*>(o)->windowTitle().toStdString());
    // False lets the event go on to its widget: the watch listens and holds nothing back.
    return false;
  }
};

// Each test starts with a freshly made league and an empty Reports folder. A report is run in one
// of two ways: print() lets it run by its own timer to the end, while startHeld() and tick() move
// it on step by step, so that a test can act between two batches of lines.
class TeamReports : public app::testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    MakeLeague();
  }

  // Only the path is made here, not the folder. Before a first report the folder need not exist,
  // and files() then gives an empty list.
  QString reportsFolder() const { return QDir(dir_.path()).filePath(QStringLiteral("Reports")); }
  // With the default pattern the list holds every plain file, spreadsheets and leftovers included,
  // so a count over it also shows that nothing partial was left behind.
  QStringList files(const char* pattern = "*") const {
    return QDir(reportsFolder()).entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name);
  }
  std::string pathOf(const QString& name) const {
    return QDir(reportsFolder()).filePath(name).toStdString();
  }

  // Starts a report with its ticks held back (the test gives them), and lets its window open.
  int32_t startHeld(runtime::ProcedureFunction report) {
    const int32_t thread = runtime::Start(std::move(report), 30000);
    // The window is looked up before any events are processed, so the report must have opened it
    // by the time Start returns.
    runtime::Window* w = runtime::TopWindow(thread);
    EXPECT_NE(w, nullptr);
    // Stopping the window's timer has to come before Settle, which processes events and could let
    // a first batch of lines print before the test asks for it.
    if (w) w->setTimer(0);
    Settle(5);
    return thread;
  }
  void tick(int32_t thread) {
    // Posts by hand the event the stopped timer would have sent. A report that has already closed
    // its window has no top window, and the tick then does nothing.
    if (runtime::Window* w = runtime::TopWindow(thread)) w->post(runtime::EventCode::Timer);
    Settle(3);
  }
  // Waits until no started procedure is left, whichever it is. A test that keeps a list or a form
  // open can't use this and has to wait for something narrower, such as the report's window going
  // away.
  bool finished() {
    return RunUntil([] { return runtime::StartedProcedures() == 0; }, 20000);
  }

  // Runs a report to its end; the PDF written (empty when none), kept in PLATEBOX_SHOTS.
  // *titles: the titles the progress window took.
  std::string print(runtime::ProcedureFunction report, std::vector<std::string>* titles = nullptr) {
    // The names already there are noted first, and the new PDF is whatever is in the folder
    // afterwards and not in this list. That way a test can print several reports one after
    // another.
    const QStringList before = files("*.pdf");
    TitleWatch watch;
    runtime::Start(std::move(report), 30000);
    EXPECT_TRUE(finished());
    if (titles) *titles = watch.titles;
    QStringList now = files("*.pdf");
    for (const QString& f : before) now.removeAll(f);
    // No new PDF and more than one both give the empty string, so a caller has to check for it
    // before using the path.
    if (now.size() != 1) return {};
    // Copies are kept only when the variable is set and not empty. QFile::copy does not replace a
    // file that is already there.
    if (const char* keep = std::getenv("PLATEBOX_SHOTS"); keep && *keep)
      QFile::copy(QString::fromStdString(pathOf(now.front())), QDir(keep).filePath(now.front()));
    return pathOf(now.front());
  }
  // The spreadsheet stands beside the PDF under the same name, with the last four characters,
  // ".pdf", replaced. The path must be that of a PDF that was written, so callers check that it
  // isn't empty first.
  static std::string csvOf(const std::string& pdf) {
    return pdf.substr(0, pdf.size() - 4) + ".csv";
  }
};

// Where the expected lines stand among the page's lines, in order: -1 for one not found.
std::vector<int> Positions(const std::vector<Row>& lines, const std::vector<Row>& expected) {
  // Finds lines by their whole list of words, so a line with one word more or fewer does not count
  // as found. The order is not judged here: the callers compare the positions.
  std::vector<int> at;
  for (const Row& e : expected) {
    // The search does not stop at the first match, so of several equal lines the last one gives
    // the position.
    int found = -1;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == e) found = int(i);
    at.push_back(found);
  }
  return at;
}

// What one report must show. The heading is compared with runs of blanks folded into one, the
// product line exactly as written, since the games report words it differently from the others.
struct ReportCase {
  const char* name;
  runtime::ProcedureFunction report;
  const char* progressTitle;
  const char* heading;
  const char* product;
  // Compared whole with the spreadsheet, headings included. Its rows after the headings are also
  // looked for on the page, unless pageLines is given.
  std::vector<Row> sheet;  // headings, the rows in key order, the totals
  // Texts that may not occur anywhere on the page: players or teams the report has to leave out.
  std::vector<std::string> absent;
  std::vector<Row> pageLines = {};  // the words of the rows' lines, when not one line a row
};

// Totals come from the team's record and are not added up from the lines: the hitters' at bats
// make 20 + 20 + 10 = 50, the team's line says 60. Gus has no figures and still stands in the
// hitting list, but not in pitching, base running or fielding. In the games report the tie is left
// out of the percentage: 2 won of 2 + 1 decided is 0.667, though 4 were played.
std::vector<ReportCase> Cases() {
  return {
      {"hitting",
       [] { return TeamHitRpt(); },
       "Printing Hitting Stats",
       "Hawks Team Hitting Stats - 1997 Spring",
       "Plateboard For Windows V2.0",
       {{"PLAYERS", "AB", "HITS", "1B", "2B", "3B", "HR", "BB", "HBP", "SAC", "SO", "RBI", "BA",
         "SA"},
        {"Ann Baker", "20", "8", "5", "2", "", "1", "4", "", "", "", "6", "0.400", "0.700"},
        {"Carl Diaz", "20", "6", "4", "2", "", "", "", "", "", "", "", "0.300", "0.400"},
        {"Eve Fox", "10", "3", "2", "", "1", "", "", "", "", "4", "", "0.300", "0.500"},
        {"Gus Hill", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"Team Totals -", "60", "17", "11", "4", "1", "1", "7", "", "", "12", "9", "0.283",
         "0.417"}},
       {"Olga", "999"}},
      {"pitching",
       [] { return TeamPitchRpt(); },
       "Printing Pitching Stats",
       "Hawks Pitching Stats - 1997 Spring",
       "Plateboard For Windows V2.0",
       {{"PLAYERS", "IP", "RUNS", "ER", "HA", "HR", "SO", "BB", "IW", "HBP", "WP", "BK", "ERA"},
        {"Carl Diaz", "12.33", "", "4", "", "", "", "", "", "2", "", "", "2.92"},
        {"Eve Fox", "5.00", "2", "3", "", "", "", "", "", "", "", "", "5.40"},
        {"Team Totals -", "17.33", "2", "7", "", "", "", "", "", "3", "", "", "3.63"}},
       {"Ann", "Gus", "Olga"}},
      {"base running",
       [] { return TeamBaseRpt(); },
       "Printing Base Running Stats",
       "Hawks Base Running Stats - 1997 Spring",
       "Plateboard For Windows V2.0",
       {{"PLAYERS", "SB", "CS", "PO", "RUNS", "OBP"},
        {"Ann Baker", "5", "", "", "7", "0.500"},
        {"Carl Diaz", "", "", "", "", "0.333"},
        {"Eve Fox", "", "", "", "", "0.300"},
        {"Team Totals -", "5", "", "", "11", "0.350"}},
       {"Gus", "Olga"}},
      {"fielding",
       [] { return TeamFieldRpt(); },
       "Printing Fielding Stats",
       "Hawks Fielding Stats - 1997 Spring",
       "Plateboard For Windows V2.0",
       // Carl's put outs are in the team's totals, not in a line of his own.
       {{"PLAYERS", "PUT OUTS", "ASSISTS", "ERRORS", "DP", "TP", "FIELD AVG."},
        {"Ann Baker", "30", "10", "1", "", "", "0.976"},
        {"Eve Fox", "19", "10", "3", "", "", "0.906"},
        {"Team Totals -", "52", "20", "4", "", "", "0.947"}},
       {"Carl", "Gus", "Olga"}},
      {"games",
       [] { return GameStatsRpt(); },
       "Printing Game Stats",
       "Hawks Game Stats - 1997 Spring",
       "Plateboard V2.0 For Windows",
       // Newest first; two games of one day in the order of their identifiers; 0 is blank.
       {{"Date", "Opponent", "Game Type", "Outcome", "For", "Against"},
        {"04/19/1997", "Larks", "League", "Won", "7", "1"},
        {"04/12/1997", "Jays", "Tournament", "Lost", "2", "5"},
        {"04/12/1997", "Crows", "Non-League", "Tie", "", ""},
        {"04/05/1997", "Robins", "League", "Won", "12", "3"},
        {"Total Games Played:", "4"},
        {"Total Games Won:", "2"},
        {"Total Games Lost:", "1"},
        {"Win/Loss Pct.:", "0.667"}},
       {"Owls"}},
      {"roster",
       [] { return TeamRosterRpt(); },
       "Printing Team Roster",
       "HAWKS  TEAM ROSTER -  1997 Spring",
       "Plateboard For Windows V2.0",
       // Last name, first name order; the name as stored in ROS:FULLNAME.
       {{"Player", "Address", "Address 2", "City", "State", "ZIP", "Telephone #"},
        {"Ann Baker", "4 Oak Lane, Apt 2", "c/o \"Red\" Baker", "Shelbyville", "IL", "62565",
         "555-0102"},
        {"Carl Diaz", "12 Elm Street", "", "Springfield", "IL", "62701", "555-0101"},
        {"Eve Fox", "", "", "", "", "", ""},
        {"Gus Hill", "", "", "", "", "", ""}},
       {"Olga"},
       // Three lines a player: name, first address line and telephone; second line; city.
       {{"Ann", "Baker", "4", "Oak", "Lane,", "Apt", "2", "555-0102"},
        {"c/o", "\"Red\"", "Baker"},
        {"Shelbyville", "IL", "62565"},
        {"Carl", "Diaz", "12", "Elm", "Street", "555-0101"},
        {"Springfield", "IL", "62701"},
        {"Eve", "Fox"},
        {"Gus", "Hill"}}},
  };
}

// The words of the page: a run of blanks reads as one.
std::string OneBlank(const std::string& text) {
  // Line ends count as blanks too, so a whole page becomes a single line of text. Apply it to both
  // the page and the text looked for, or two blanks in a heading would keep them from matching.
  std::string out;
  for (const std::string& w : Words(text)) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Runs each case through the same checks: titles, response, page and spreadsheet. The page is
// compared by words, because column gaps in extracted text vary, while the spreadsheet is compared
// cell by cell.
TEST_F(TeamReports, EachReportPrintsItsHeadingRowsInKeyOrderAndTotalsAndItsSpreadsheetTheSame) {
  for (const ReportCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The starter leaves another team in the shared buffer: the heading names the Hawks.
    TEA.TEAMNAME = "Owls";
    std::vector<std::string> titles;
    const std::string pdf = print(c.report, &titles);
    ASSERT_FALSE(pdf.empty());
    // The window first opens under a general title and then takes the report's own, so exactly
    // these two are seen, in this order.
    EXPECT_THAT(titles, ElementsAre("Printing Report", c.progressTitle));
    EXPECT_EQ(Glo.Response, Resp::Completed);
    const std::vector<std::string> pages = runtime::testing::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(OneBlank(pages[0]), HasSubstr(OneBlank(c.heading)));
    EXPECT_THAT(pages[0], HasSubstr(c.product));
    for (const std::string& a : c.absent) EXPECT_THAT(pages[0], Not(HasSubstr(a)));

    // The rows stand on the page as in the spreadsheet, word for word, in this order.
    const std::vector<Row> lines = PageLines(pages);
    // Where one row takes several lines on the page, as in the roster, the case gives those lines
    // itself. Otherwise they are made from the sheet, leaving out its first row, the column
    // headings.
    std::vector<Row> rows = c.pageLines;
    if (rows.empty())
      for (auto r = c.sheet.begin() + 1; r != c.sheet.end(); ++r) rows.push_back(WordsOf(*r));
    const std::vector<Row>& expected = rows;
    std::vector<int> at = Positions(lines, expected);
    // Each line must be found and must stand below the one before it, which proves the sort order
    // as well as the contents. The first has no predecessor to be compared with.
    for (size_t i = 0; i < at.size(); ++i) {
      EXPECT_GE(at[i], 0) << ::testing::PrintToString(rows[i]) << " not on the page:\n" << pages[0];
      if (i > 0) {
        EXPECT_GT(at[i], at[i - 1]) << ::testing::PrintToString(rows[i]);
      }
    }
    // The page shows a blank figure as nothing at all, so only the spreadsheet proves which column
    // a figure stands in.
    EXPECT_EQ(ReadCsv(csvOf(pdf)), c.sheet);
  }
  // Checked after the loop, so it covers all the runs: none of them may have put up a message.
  EXPECT_TRUE(responder_.messages.empty());
}

// Extracted text doesn't tell reliably how many blanks stood between two words, so this test
// measures the gaps from the words' positions on the page.
TEST_F(TeamReports, TheRosterHeadingKeepsTheTwoBlanksOfItsText) {
  const std::string pdf = print([] { return TeamRosterRpt(); });
  ASSERT_FALSE(pdf.empty());
  const std::vector<runtime::testing::PdfWord> words = runtime::testing::pdfWords(pdf);
  auto word = [&](const char* w) { return runtime::testing::findWord(words, w); };
  // "HAWKS  TEAM ROSTER -  1997": two blanks before TEAM and before 1997, one elsewhere.
  const double one = word("ROSTER").xMin - word("TEAM").xMax;
  // Two blanks should measure about 2 times the single one and one blank about 1. The limits 1.7
  // and 1.3 lie between them, with room for rounding and letter spacing.
  EXPECT_GT(word("TEAM").xMin - word("HAWKS").xMax, 1.7 * one);
  EXPECT_GT(word("1997").xMin - word("-").xMax, 1.7 * one);
  EXPECT_LT(word("-").xMin - word("ROSTER").xMax, 1.3 * one);
}

// The cut is proved from both sides: the first 70 or 60 characters are on the page, and the same
// text with one character more is not.
TEST_F(TeamReports, TheHeadingIsCutToItsLength) {
  AddTeam(60, kSeason, "Wappingers Falls Herons");  // 23 characters
  // The new team needs a player and a game of its own, because a report without lines writes no
  // PDF to read the heading from.
  AddPlayer(60, 601, "Hal", "Heron", [](RosterRecord& r) { r.ATBATS = 1; });
  AddGame(60, 61, *runtime::dayNumber(1997, 5, 1), "Egrets", 3, 2);
  Glo.TeaSysid = 60;
  Glo.SeaDesc = "1997 Spring and Summer League";  // 29 characters
  struct Case {
    runtime::ProcedureFunction report;
    std::string full;
    size_t length;
  };
  // Hitting: 23 + 22 + 29 = 74 characters, so the cut at 70 ends in "Summer Le". Games: 23 + 14 +
  // 29 = 66, so the cut at 60 falls just before "League" and leaves a blank at the end, which
  // OneBlank drops.
  for (const Case& c :
       {Case{[] { return TeamHitRpt(); },
             "Wappingers Falls Herons Team Hitting Stats - 1997 Spring and Summer League", 70},
        Case{[] { return GameStatsRpt(); },
             "Wappingers Falls Herons Game Stats - 1997 Spring and Summer League", 60}}) {
    // Guards the samples themselves: a text no longer than the limit would not be cut, and the
    // check for one character more would mean nothing.
    ASSERT_GT(c.full.size(), c.length);
    const std::string pdf = print(c.report);
    ASSERT_FALSE(pdf.empty());
    const std::string first = runtime::testing::pdfPages(pdf).front();
    const std::string cut = c.full.substr(0, c.length);
    EXPECT_THAT(OneBlank(first), HasSubstr(OneBlank(cut)));
    EXPECT_THAT(OneBlank(first), Not(HasSubstr(OneBlank(c.full.substr(0, c.length + 1)))));
  }
}

// Two runs in a row may fall within the same second or not. The pattern allows for both: the names
// differ either in their time or by the " (2)" added to the second.
TEST_F(TeamReports, APdfIsNamedByTeamReportAndTimeAndNeverOverwritesAnother) {
  const std::string first = print([] { return TeamHitRpt(); });
  const std::string second = print([] { return TeamHitRpt(); });
  EXPECT_NE(first, second);
  for (const std::string& f : {first, second})
    EXPECT_THAT(f.substr(f.rfind('/') + 1),
                MatchesRegex("Hawks Hitting Stats [0-9]{4}-[0-9]{2}-[0-9]{2} "
                             "[0-9]{2}-[0-9]{2}-[0-9]{2}( \\(2\\))?\\.pdf"));
  EXPECT_EQ(files().size(), 4u);  // two PDFs, two spreadsheets, nothing partial
}

// The setting is looked up again at each use, so a change in the file takes effect without a
// restart. With "off" the PDF is still written and only the spreadsheet is left out.
TEST_F(TeamReports, TheSettingInPlateboxIniTurnsTheSpreadsheetsOff) {
  ASSERT_TRUE(runtime::iniWrite("PLATEBOX.INI", "Reports", "Spreadsheet", "off"));
  EXPECT_FALSE(SpreadsheetsWanted());
  EXPECT_FALSE(print([] { return GameStatsRpt(); }).empty());
  EXPECT_TRUE(files("*.csv").isEmpty());
  ASSERT_TRUE(runtime::iniWrite("PLATEBOX.INI", "Reports", "Spreadsheet", "on"));
  EXPECT_TRUE(SpreadsheetsWanted());
}

TEST_F(TeamReports, NoTeamAGoneTeamOrATeamWithoutLinesOpensTheWindowPrintsNothingAndCloses) {
  AddTeam(30, kSeason, "Doves");
  AddPlayer(30, 301, "Dan", "Dove", [](RosterRecord& r) { r.ATBATS = 3; });
  // A player without any figures: she has to appear in the hitting report at the end of this test,
  // though the fielding and pitching reports find no line in this team.
  AddPlayer(30, 302, "Dot", "Dove");
  struct Case {
    const char* what;
    int32_t team;
    runtime::ProcedureFunction report;
    const char* title;
  };
  const Case cases[] = {
      {"no team selected", 0, [] { return TeamHitRpt(); }, "Printing Hitting Stats"},
      {"a team that is gone", 99, [] { return TeamRosterRpt(); }, "Printing Team Roster"},
      {"a team without games", 30, [] { return GameStatsRpt(); }, "Printing Game Stats"},
      {"players without innings", 30, [] { return TeamPitchRpt(); }, "Printing Pitching Stats"},
      {"players without a fielding average", 30, [] { return TeamFieldRpt(); },
       "Printing Fielding Stats"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Glo.TeaSysid = c.team;
    // Set to the opposite of what is expected, so that Cancelled below can only have been set by
    // this run and isn't left over from the case before.
    Glo.Response = Resp::Completed;
    std::vector<std::string> titles;
    EXPECT_TRUE(print(c.report, &titles).empty());
    // The window takes both titles even when there is nothing to print, so the filter on lines is
    // not applied before it opens.
    EXPECT_THAT(titles, ElementsAre("Printing Report", c.title));
    EXPECT_EQ(Glo.Response, Resp::Cancelled);
  }
  EXPECT_TRUE(files().isEmpty());
  EXPECT_TRUE(responder_.messages.empty());
  // The same team's hitting report lists both players.
  Glo.TeaSysid = 30;
  const std::string pdf = print([] { return TeamHitRpt(); });
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(ReadCsv(csvOf(pdf)).size(), 4u);  // headings, two players, totals
}

// The ticks are given by hand, so the bar can be read at known points. The report prints 25 lines
// a tick: 40 players take two ticks, the second with 15.
TEST_F(TeamReports, TheBarIsMeasuredAgainstTheLinesAndALongReportSpansPages) {
  AddBigTeam(40, "Giants", 40);
  Glo.TeaSysid = 40;
  const int32_t thread = startHeld([] { return TeamHitRpt(); });
  runtime::Window* w = runtime::TopWindow(thread);
  ASSERT_NE(w, nullptr);
  // The text the window opens with has no blank in front, while the one written by a tick has, as
  // in " 62% Completed" below.
  EXPECT_EQ(w->text(ProgressWindow::Percent), "0% Completed");
  EXPECT_EQ(w->progress(ProgressWindow::Bar), 0);
  tick(thread);  // 25 of 40 lines
  // 25 * 100 / 40 is 62.5, and the fraction is dropped.
  EXPECT_EQ(w->progress(ProgressWindow::Bar), 62);
  EXPECT_EQ(w->text(ProgressWindow::Percent), " 62% Completed");
  Shot(w, "progress-window");
  tick(thread);  // the last 15: the bar is full as the last line prints
  ASSERT_TRUE(finished());
  EXPECT_EQ(Glo.Response, Resp::Completed);

  const QStringList pdfs = files("*.pdf");
  ASSERT_EQ(pdfs.size(), 1);
  const std::string pdf = pathOf(pdfs.front());
  const std::vector<std::string> pages = runtime::testing::pdfPages(pdf);
  // Heading and product line have to be on both pages, since they belong to the page and not to
  // the lines; the totals come once, after the last player.
  ASSERT_EQ(pages.size(), 2u);
  for (const std::string& page : pages) {
    EXPECT_THAT(page, HasSubstr("Giants Team Hitting Stats - 1997 Spring"));
    EXPECT_THAT(page, HasSubstr("Plateboard For Windows V2.0"));
  }
  EXPECT_THAT(pages[1], HasSubstr("Team Totals -"));
  EXPECT_THAT(pages[1], HasSubstr("PLAYERS")) << "the column headings over the rest of the team";
  // Headings, 40 players and the totals make 42. The column headings repeated on the second page
  // are not repeated in the spreadsheet.
  EXPECT_EQ(ReadCsv(csvOf(pdf)).size(), 42u);
}

// Cancel stops the reading of further lines but not the printing: both files are finished, with
// the totals under the 25 lines done, and the response still says Cancelled. A report without any
// line also ends as Cancelled, but leaves no file.
TEST_F(TeamReports, CancelAfterTheFirstTickPrintsTheLinesSoFar) {
  AddBigTeam(40, "Giants", 40);
  Glo.TeaSysid = 40;
  const int32_t thread = startHeld([] { return TeamHitRpt(); });
  tick(thread);
  runtime::Window* w = runtime::TopWindow(thread);
  ASSERT_NE(w, nullptr);
  Click(w, ProgressWindow::Cancel);
  ASSERT_TRUE(finished());
  EXPECT_EQ(Glo.Response, Resp::Cancelled);
  const QStringList pdfs = files("*.pdf");
  ASSERT_EQ(pdfs.size(), 1);
  const std::vector<Row> rows = ReadCsv(csvOf(pathOf(pdfs.front())));
  ASSERT_EQ(rows.size(), 27u);  // headings, 25 lines, totals
  EXPECT_EQ(rows.back().front(), "Team Totals -");
}

// The heading and the totals take the team's record at different times, the heading at the start
// and the totals at the end. Deleting the team between two ticks makes the difference visible.
TEST_F(TeamReports, ATeamDeletedWhileItsLinesPrintGivesEmptyTeamFields) {
  AddBigTeam(40, "Giants", 40);
  Glo.TeaSysid = 40;
  const int32_t thread = startHeld([] { return TeamHitRpt(); });
  tick(thread);
  {
    // The file is in use only within this block, so the test has let go of it before the next tick
    // lets the report go on.
    FileUse use{FileId::Teams};
    TEA.TEASYSID = 40;
    // The record is fetched first because remove() acts on the record last read, not on the key in
    // the buffer.
    ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    ASSERT_EQ(dataFile(FileId::Teams).remove(), 0);
  }
  tick(thread);
  ASSERT_TRUE(finished());
  const QStringList pdfs = files("*.pdf");
  ASSERT_EQ(pdfs.size(), 1);
  const std::vector<Row> rows = ReadCsv(csvOf(pathOf(pdfs.front())));
  // All 40 players still print after the team is gone: the lines come from the roster, and only
  // the team's own figures are missing below them.
  ASSERT_EQ(rows.size(), 42u);
  EXPECT_EQ(rows.back(),
            Row({"Team Totals -", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
  // The heading was built once, with the team as it stood when the report opened.
  EXPECT_THAT(runtime::testing::pdfPages(pathOf(pdfs.front())).back(),
              HasSubstr("Giants Team Hitting Stats - 1997 Spring"));
}

TEST_F(TeamReports, AReportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  // A Reports folder where no file can be made, whoever runs the test.
  ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), reportsFolder()));
  // Set beforehand, so that Cancelled below must come from the failed report.
  Glo.Response = Resp::Completed;
  EXPECT_TRUE(print([] { return TeamHitRpt(); }).empty());
  EXPECT_EQ(Glo.Response, Resp::Cancelled);
  // Exactly one message: the failure is reported once for the report and not again for its
  // spreadsheet.
  ASSERT_EQ(responder_.messages.size(), 1u);
  EXPECT_EQ(responder_.messages[0].caption, "Report Not Printed");
  EXPECT_THAT(responder_.messages[0].text, HasSubstr("The report could not be written in "));
}

// Three procedures work on the roster file at the same time: a list, a form with unsaved input and
// a report that walks through the whole team. Each must keep its own place and record, which the
// test checks on the screen first and in the file at the end.
TEST_F(TeamReports, AFormAndAListBesideARunningReportKeepTheirRecords) {
  // The roster list of the Hawks, and the player form changing Ann Baker's record.
  const int32_t list = runtime::Start([] { return ViewRoster(); });
  ASSERT_TRUE(RunUntil([&] { return runtime::TopWindow(list) != nullptr; }));
  Settle(20);
  runtime::Window* roster = runtime::TopWindow(list);
  const std::vector<std::string> shown = Rows(roster, RosterWindow::List);
  ASSERT_THAT(shown, ElementsAre("Ann Baker", "Carl Diaz", "Eve Fox", "Gus Hill"));

  FileUse use{FileId::Roster, FileId::Teams};
  // The form changes the record that is in the buffer when it starts, so the player is fetched and
  // the request set before it is started.
  ROS.TEASYSID = kHawks;
  ROS.PLASYSID = 102;
  ASSERT_EQ(dataFile(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0);
  Glo.Request = Req::Change;
  // The form runs inside a small procedure that sets this flag when the form returns. It is
  // captured by reference, so the test has to wait for it before it leaves the function.
  bool formDone = false;
  runtime::Start([&]() -> runtime::Procedure {
    co_await UpdateRoster();
    formDone = true;
  });
  Settle(10);
  // The window opened last is at the end of the list, and here that is the form, not the roster
  // list.
  runtime::Window* form = runtime::TopWindow(runtime::OpenWindows().back()->thread());
  ASSERT_NE(form, nullptr);
  // Typed but not yet saved when the report starts: a report that disturbed the form's record
  // would lose this address or save it under another player.
  TypeInto(form, PlayerForm::Address1, "77 Birch Road");

  // The report reads every player of the team while the form is open.
  const int32_t report = startHeld([] { return TeamHitRpt(); });
  // One tick is enough, as the four Hawks fit into a single batch of 25 lines.
  tick(report);
  // Waits for the report's own window to go, because the list and the form are still running and
  // finished() would never come true.
  ASSERT_TRUE(RunUntil([&] { return runtime::TopWindow(report) == nullptr; }));
  EXPECT_EQ(Glo.Response, Resp::Completed);
  EXPECT_EQ(Rows(roster, RosterWindow::List), shown);

  // A second field is changed after the report has ended, so the saved record has to hold input
  // from before and after it.
  TypeInto(form, PlayerForm::City, "Ogdenville");
  Click(form, PlayerForm::Ok);
  ASSERT_TRUE(RunUntil([&] { return formDone; }));
  EXPECT_EQ(Glo.Response, Resp::Completed);

  struct Expected {
    int32_t player;
    const char* address;
    const char* city;
    int32_t atBats;
  };
  // Ann must have both new fields and her 20 at bats unchanged. The other three must be as they
  // were, which would fail if the form had saved over a record the report had read.
  for (const Expected& e : {Expected{102, "77 Birch Road", "Ogdenville", 20},
                            Expected{101, "12 Elm Street", "Springfield", 20},
                            Expected{103, "", "", 10}, Expected{104, "", "", 0}}) {
    ROS.PLASYSID = e.player;
    ASSERT_EQ(dataFile(FileId::Roster).fetch(RosKey::PLASYSIDKEY), 0) << e.player;
    EXPECT_EQ(ROS.ADDRESS1.clipped(), e.address) << e.player;
    EXPECT_EQ(ROS.CITY.clipped(), e.city) << e.player;
    EXPECT_EQ(ROS.ATBATS, e.atBats) << e.player;
  }
}

// Goes the way a user does, from the list window by its button, so it also covers the names under
// which the reports are registered.
TEST_F(TeamReports, ThePrintButtonsOfTheRosterAndGamesWindowsStartTheirReports) {
  registerReports();  // before the windows are built: their Print buttons are enabled
  struct Case {
    const char* window;
    runtime::ProcedureFunction procedure;
    int print;
    const char* file;
  };
  for (const Case& c :
       {Case{"roster", [] { return ViewRoster(); }, RosterWindow::Print, "Hawks Team Roster "},
        Case{"games", [] { return ViewGames(); }, GamesWindow::Print, "Hawks Game Stats "}}) {
    SCOPED_TRACE(c.window);
    const QStringList before = files("*.pdf");
    const int32_t thread = runtime::Start(c.procedure);
    ASSERT_TRUE(RunUntil([&] { return runtime::TopWindow(thread) != nullptr; }));
    Settle(20);
    runtime::Window* w = runtime::TopWindow(thread);
    // A Print button is enabled only if its report was found in the registry when the window was
    // built.
    ASSERT_TRUE(w->enabled(c.print));
    Click(w, c.print);
    // The report runs on its own; the window stays usable at once.
    ASSERT_TRUE(RunUntil([] { return runtime::StartedProcedures() == 1; }, 20000));
    // The one procedure still running is the list, and its window is the same as before the click.
    EXPECT_EQ(runtime::TopWindow(thread), w);
    QStringList now = files("*.pdf");
    for (const QString& f : before) now.removeAll(f);
    ASSERT_EQ(now.size(), 1);
    // Only the start of the name is compared, since the date and time follow it.
    EXPECT_THAT(now.front().toStdString(), ::testing::StartsWith(c.file));
    // Closed and waited for before the next case, which counts the running procedures and would
    // otherwise count this one too.
    w->close();
    ASSERT_TRUE(RunUntil([] { return runtime::StartedProcedures() == 0; }));
  }
  // The registry outlives the test, so the names are taken out again. Otherwise later tests would
  // start with these reports already registered.
  for (const char* name : {"TeamRosterRpt", "GameStatsRpt", "TeamHitRpt", "TeamPitchRpt",
                           "TeamBaseRpt", "TeamFieldRpt"})
    unregisterProcedure(name);
}

// The figures of this one game differ from those the league was made with, so the reports show
// whether they print the recounted totals or the old ones.
TEST_F(TeamReports, TheFivePrintButtonsOfTheStatisticsWindowPrintTheTotalsJustCounted) {
  registerReports();
  {
    // One game's lines: the recount makes the season totals of them.
    FileUse use{FileId::Stats, FileId::Teams};
    struct Line {
      int32_t player;
      int atBats, singles, putOuts, assists;
      const char* innings;
      int earned;
    };
    for (const Line& l : {Line{102, 4, 2, 3, 1, "0", 0}, Line{101, 3, 1, 0, 0, "5", 2}}) {
      // Clears the buffer before each line, so that fields not set below don't carry over from the
      // line before.
      dataFile(FileId::Stats).clear();
      STS.GAMSYSID = 1, STS.TEASYSID = kHawks, STS.PLASYSID = l.player;
      STS.ATBATS = l.atBats, STS.SINGLES = l.singles, STS.HITS = l.singles;
      STS.PUTOUTS = l.putOuts, STS.ASSISTS = l.assists, STS.EARNED = l.earned;
      STS.INNINGSPITCHED.set(Dec(l.innings));
      STS.DECISION = "NA";
      ASSERT_EQ(dataFile(FileId::Stats).add(), 0);
    }
    // The team's record is read before it is rewritten, so only ERACALC changes and the other
    // fields are written back as they were.
    TEA.TEASYSID = kHawks;
    ASSERT_EQ(dataFile(FileId::Teams).fetch(TeaKey::TEASYSIDKEY), 0);
    TEA.ERACALC = 9;
    ASSERT_EQ(dataFile(FileId::Teams).rewrite(), 0);
  }
  const int32_t thread = runtime::Start([] { return ViewTeamStats(); });
  // Looked for by its title and not as the top window of the thread, since opening it includes the
  // recount, and the test needs the window that stands afterwards.
  ASSERT_TRUE(RunUntil([] { return app::testing::Titled("Team Stats") != nullptr; }, 10000));
  Settle(20);
  runtime::Window* w = app::testing::Titled("Team Stats");
  ASSERT_EQ(Glo.TeaSysid, kHawks);  // the highlighted team, first by name
  struct Case {
    const char* button;
    const char* file;
  };
  const Case cases[] = {{"Print Game Stats", "Hawks Game Stats "},
                        {"Print Hitting", "Hawks Hitting Stats "},
                        {"Print Pitching", "Hawks Pitching Stats "},
                        {"Print Base Running", "Hawks Base Running Stats "},
                        {"Print Fielding", "Hawks Fielding Stats "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The control is found by the text of its button; a number above 0 shows that there is one.
    const int control = TeamStatsControl(c.button);
    ASSERT_GT(control, 0);
    EXPECT_TRUE(w->enabled(control));
    const QStringList before = files("*.pdf");
    w->post(runtime::EventCode::Accepted, control);  // as its click does, on a tab not shown
    // Waits for one PDF more than before. The statistics window goes on running, so the end of all
    // procedures can't be the sign here.
    ASSERT_TRUE(RunUntil([&] { return files("*.pdf").size() == before.size() + 1; }, 10000));
    QStringList now = files("*.pdf");
    for (const QString& f : before) now.removeAll(f);
    EXPECT_THAT(now.front().toStdString(), ::testing::StartsWith(c.file));
    // Ann and Carl by their counted figures: Carl pitched, Ann fielded; Eve and Gus have none.
    const std::vector<Row> rows = ReadCsv(csvOf(pathOf(now.front())));
    if (std::string(c.button) == "Print Pitching") {
      // Headings, one pitcher and the totals: Eve, who had 5 innings in the league as made, has
      // none after the recount and drops out.
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[1][0], "Carl Diaz");
      EXPECT_EQ(rows[1][1], "5.00");
    }
    if (std::string(c.button) == "Print Fielding") {
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[1][0], "Ann Baker");
      // 3 put outs and 1 assist without an error give 4 / 4 = 1.000. Before the recount the same
      // line had 52, 20 and 4 errors with 0.947.
      EXPECT_EQ(rows[2], Row({"Team Totals -", "3", "1", "", "", "", "1.000"}));
    }
  }
  EXPECT_EQ(runtime::TopWindow(thread), w) << "the window stays usable while its reports print";
  w->close();
  ASSERT_TRUE(finished());
  for (const char* name : {"TeamRosterRpt", "GameStatsRpt", "TeamHitRpt", "TeamPitchRpt",
                           "TeamBaseRpt", "TeamFieldRpt"})
    unregisterProcedure(name);
}

// ---- The league reports: the whole active season, no team needed ------------------------

class LeagueReports : public TeamReports {
 protected:
  // The league is made first and changed afterwards. The other season's team gets figures that
  // would put it at the top of the standings and the leaders, so a missing season filter can't go
  // unnoticed. Clearing the team comes last, as the base set-up leaves the Hawks selected.
  void SetUp() override {
    TeamReports::SetUp();
    // A team of another season, better than both: in neither report.
    AddTeam(90, 2, "Crows", [](TeamsRecord& t) {
      t.GAMESPLAYED = 9;
      t.GAMESWON = 9;
      t.WINLOSSPCT.set(Dec("1.000"));
    });
    AddPlayer(90, 901, "Cy", "Crow", [](RosterRecord& r) {
      r.ATBATS = 30;
      r.HOMERUNS = 9;
      r.BATAVG.set(Dec("0.900"));
    });
    AddGame(90, 91, *runtime::dayNumber(1997, 4, 1), "Rooks", 20, 0);
    Glo.TeaSysid = 0;  // no team selected: the league reports print all the same
  }
};

// Won, lost and played come from the teams' records, the runs from the games. That is why the Owls
// show 3 runs for and 4 against with 0 games played.
TEST_F(LeagueReports, TheStandingsListEveryTeamOfTheSeasonByPercentageWithGamesBehindAndRuns) {
  std::vector<std::string> titles;
  const std::string pdf = print([] { return LeagueStandingsRpt(); }, &titles);
  ASSERT_FALSE(pdf.empty());
  EXPECT_THAT(titles, ElementsAre("Printing Report", "Printing League Standings"));
  EXPECT_EQ(Glo.Response, Resp::Completed);
  EXPECT_THAT(pdf, HasSubstr("League Standings "));
  // The Hawks: 4 played, 2 won, 1 lost, so 1 tied; their games' runs 21 for, 9 against. The
  // Owls, no game on their record, stand half a game behind: (2 - 0 + 0 - 1) / 2.
  const std::vector<Row> sheet = {
      {"Team", "Played", "Won", "Lost", "Tied", "Pct.", "Behind", "Runs For", "Against"},
      {"Hawks", "4", "2", "1", "1", ".667", "-", "21", "9"},
      {"Owls", "0", "0", "0", "0", ".000", "0.5", "3", "4"},
  };
  // The Hawks' runs are 7 + 2 + 0 + 12 = 21 for and 1 + 5 + 0 + 3 = 9 against. The percentage has
  // no zero before the point here, unlike in the team reports.
  EXPECT_EQ(ReadCsv(csvOf(pdf)), sheet);
  const std::vector<std::string> pages = runtime::testing::pdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_THAT(OneBlank(pages[0]), HasSubstr("League Standings - 1997 Spring"));
  EXPECT_THAT(pages[0], HasSubstr("Plateboard For Windows V2.0"));
  EXPECT_THAT(pages[0], Not(HasSubstr("Crows")));
  const std::vector<int> at =
      Positions(PageLines(pages), {WordsOf(sheet[0]), WordsOf(sheet[1]), WordsOf(sheet[2])});
  // Checked before the order, because a line that isn't found has the position -1 and could pass
  // as standing first.
  EXPECT_THAT(at, ::testing::Each(::testing::Ge(0))) << pages[0];
  EXPECT_TRUE(at[0] < at[1] && at[1] < at[2]) << pages[0];
  // It writes nothing: the teams keep their records.
  EXPECT_TRUE(responder_.messages.empty());
}

TEST_F(LeagueReports, TheLeadersListTheBestOfEachCategoryUnderTheRuleOfTheIniFile) {
  // 3 at bats a team game: the Hawks played 4, so 12 at bats; Eve's 10 leave her out. The
  // Owls played none, so Olga's 5 are enough.
  runtime::iniWrite("PLATEBOX.INI", "Leaders", "AtBatsPerGame", "3");
  std::vector<std::string> titles;
  const std::string pdf = print([] { return LeagueLeadersRpt(); }, &titles);
  ASSERT_FALSE(pdf.empty());
  EXPECT_THAT(titles, ElementsAre("Printing Report", "Printing League Leaders"));
  EXPECT_EQ(Glo.Response, Resp::Completed);
  // In the counted categories a player with none is not listed, so home runs and runs batted in
  // have Ann alone, while an earned run average of 0.00 is a real figure and leads its list. A
  // category without players keeps one line, with the rank left empty and the text in the player's
  // column.
  const std::vector<Row> sheet = {
      {"Category", "Rank", "Player", "Team", "Figure"},
      {"Batting Average", "1", "Olga Owl", "Owls", ".600"},
      {"Batting Average", "2", "Ann Baker", "Hawks", ".400"},
      {"Batting Average", "3", "Carl Diaz", "Hawks", ".300"},
      {"Home Runs", "1", "Ann Baker", "Hawks", "1"},
      {"Runs Batted In", "1", "Ann Baker", "Hawks", "6"},
      // 1 inning a team game: Carl's 12.33 and Eve's 5 of the Hawks' 4, Olga's 3 of none.
      {"Earned Run Average", "1", "Olga Owl", "Owls", "0.00"},
      {"Earned Run Average", "2", "Carl Diaz", "Hawks", "2.92"},
      {"Earned Run Average", "3", "Eve Fox", "Hawks", "5.40"},
      {"Strikeouts", "", "No player qualifies.", "", ""},
  };
  EXPECT_EQ(ReadCsv(csvOf(pdf)), sheet);
  const std::vector<std::string> pages = runtime::testing::pdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_THAT(OneBlank(pages[0]), HasSubstr("League Leaders - 1997 Spring"));
  // "Crow" covers both the team Crows and its player Cy Crow, whose average of .900 and 9 home
  // runs would lead their lists.
  EXPECT_THAT(pages[0], Not(HasSubstr("Crow")));
  // Each category's title and column headings over its lines, in the order of the categories.
  const std::vector<int> at = Positions(PageLines(pages), {{"Batting", "Average"},
                                                           {"Rank", "Player", "Team", "AVG"},
                                                           {"1", "Olga", "Owl", "Owls", ".600"},
                                                           {"Home", "Runs"},
                                                           {"Rank", "Player", "Team", "HR"},
                                                           {"Earned", "Run", "Average"},
                                                           {"3", "Eve", "Fox", "Hawks", "5.40"},
                                                           {"Strikeouts"},
                                                           {"No", "player", "qualifies."}});
  // Both checks are needed: a sorted list could still begin with -1, the mark of a line not found.
  EXPECT_THAT(at, ::testing::Each(::testing::Ge(0))) << pages[0];
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << pages[0];
}

// The first part prints for a season that has no teams; the second starts both reports from the
// menu of the main window, with the season set back.
TEST_F(LeagueReports, ASeasonWithoutTeamsPrintsNothingAndTheReportsMenuStartsBoth) {
  Glo.SeaSysid = 3;
  EXPECT_TRUE(print([] { return LeagueStandingsRpt(); }).empty());
  EXPECT_EQ(Glo.Response, Resp::Cancelled);
  EXPECT_TRUE(files().empty());

  // Registered before the frame is started, so that the menu items are there to be found and
  // enabled.
  registerLeagueReports();
  StartFrame();
  // Set after the frame has started, so the reports run on this season whatever the start of the
  // frame has put there.
  Glo.SeaSysid = kSeason;
  Glo.SeaDesc = "1997 Spring";
  // The & stands before the letter Qt underlines as the shortcut and is part of the item's text,
  // so it has to be given here too.
  for (const char* item : {"League &Standings Report", "League &Leaders Report"}) {
    SCOPED_TRACE(item);
    QAction* a = app::testing::MenuItem(item);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
  }
  // Both reports were triggered without waiting in between and may run side by side. Each is known
  // by its own file name, so it doesn't matter which one ends first.
  EXPECT_TRUE(RunUntil(
      [&] {
        return files("League Standings *.pdf").size() == 1 &&
               files("League Leaders *.pdf").size() == 1;
      },
      20000))
      << files().join(QStringLiteral(", ")).toStdString();
  CloseFrame();
}

}  // namespace
}  // namespace app::reports
