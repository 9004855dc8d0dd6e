/*
 * Turns the season's standings and leaders into rows of text cells and describes the pages and
 * spreadsheets that print them. The run calls a definition's leagueLines once as the report opens,
 * then puts one row at a time into ReportRecords::cells; the layout's fields hold a reference to
 * that record and so pick up each new line. Row builders and layouts agree only by cell position,
 * so a column moved in one must move in the other.
 */
#include "app/reports/league_reports.h"

#include "app/reports/report_parts.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"

namespace app::reports {

using runtime::ReportAlign;
using runtime::ReportLayout;
using runtime::Value;

namespace {

constexpr const char* kIniFile = "PLATEBOX.INI";

// A column of a league report: its heading over it and the line's cell in it. A right-aligned
// column ends at x + width, heading and figures alike.
struct Column {
  const char* heading;
  int x;
  int width;
  ReportAlign align;
};

// Holds the record by reference and the index by value, so each call reads the line current at
// that moment. The layout is built before the first line is stored, while `cells` is still empty;
// the bounds check then yields an empty string.
std::function<Value()> Cell(const ReportRecords& r, size_t i) {
  return [&r, i] { return Value{i < r.cells.size() ? r.cells[i] : std::string()}; };
}

// The heading field keeps a reference to `heading`, so it must outlive the layout. The header band
// ends at 500 + 800 = 1300, where the area for the lines starts, and the heading is centred on the
// 7500 width: 594 + 6313 / 2 is about 3750.
ReportLayout LeagueLayout(const char* job, const std::string& heading) {
  ReportLayout l;
  l.jobName = job;
  l.font = Times(10);
  l.area = {250, 1300, 7500, 8800};
  l.pageHeader = {.left = 250, .top = 500, .width = 7500, .height = 800};
  l.pageHeader.fields.push_back(Heading(heading, 594, 6313));
  l.pageForm = PageForm("Plateboard For Windows V2.0", 2865, 10500);
  return l;
}

void AddColumnHeadings(runtime::ReportBand& band, std::span<const Column> columns, int y) {
  for (const Column& c : columns)
    band.texts.push_back({.x = c.x,
                          .y = y,
                          .text = c.heading,
                          .width = c.width,
                          .align = c.align,
                          .font = Times(10, true, true)});
}

// The detail of one line: cell `first + i` in column i.
void AddCells(runtime::ReportBand& band, std::span<const Column> columns, const ReportRecords& r,
              size_t first) {
  // With kLeaders and `first` 2, columns 0 to 3 read cells 2 to 5: rank, player, team and figure.
  for (size_t i = 0; i < columns.size(); ++i)
    band.fields.push_back({.x = columns[i].x,
                           .y = 10,
                           .picture = "",  // the cell as it stands
                           .value = Cell(r, first + i),
                           .width = columns[i].width,
                           .align = columns[i].align});
}

// The spreadsheet: the headings, and each line's cells from `first` on.
runtime::ReportSheet Sheet(std::vector<std::string> headings, const ReportRecords& r,
                           size_t first) {
  runtime::ReportSheet sheet;
  sheet.headings = std::move(headings);
  // Clamping `first` to the size gives an empty row for a line with fewer cells; an iterator past
  // the end would be undefined.
  sheet.detail = [&r, first] {
    return std::vector<std::string>(r.cells.begin() + std::min(first, r.cells.size()),
                                    r.cells.end());
  };
  return sheet;
}

// In the cell order of StandingsLines. The columns abut: 240 + 2100 = 2340 starts Played, and the
// last ends at 6700 + 620 = 7320, inside the 7500 width.
constexpr Column kStandings[] = {
    {"Team", 240, 2100, ReportAlign::Left},     {"Played", 2340, 620, ReportAlign::Right},
    {"Won", 2960, 620, ReportAlign::Right},     {"Lost", 3580, 620, ReportAlign::Right},
    {"Tied", 4200, 620, ReportAlign::Right},    {"Pct.", 4820, 620, ReportAlign::Right},
    {"Behind", 5440, 620, ReportAlign::Right},  {"Runs For", 6060, 640, ReportAlign::Right},
    {"Against", 6700, 620, ReportAlign::Right},
};

constexpr Column kLeaders[] = {
    {"Rank", 240, 400, ReportAlign::Right},
    {"Player", 900, 2800, ReportAlign::Left},
    {"Team", 3800, 2400, ReportAlign::Left},
    {"", 6300, 700, ReportAlign::Right},  // the category's figure: its heading is the line's
};

}  // namespace

std::string PercentageText(const runtime::Decimal& pct) {
  std::string text = pct.toString();
  // Drops just the zero before the point: "0.667" becomes ".667". The number of decimals is
  // whatever the Decimal's text carries.
  if (text.starts_with("0.")) text.erase(0, 1);
  return text;
}

const char* LeaderFigureHeading(LeaderCategory c) {
  // There is no default case, so a compiler can warn of a category left out; a value outside the
  // list gets an empty heading.
  switch (c) {
    case LeaderCategory::BattingAverage: return "AVG";
    case LeaderCategory::HomeRuns: return "HR";
    case LeaderCategory::RunsBattedIn: return "RBI";
    case LeaderCategory::EarnedRunAverage: return "ERA";
    case LeaderCategory::Strikeouts: return "SO";
  }
  return "";
}

// Keeps the order of `rows`. No rows give no lines, and the run then ends without a report.
LeagueLines StandingsLines(const std::vector<StandingsRow>& rows) {
  LeagueLines lines;
  for (const StandingsRow& r : rows)
    lines.push_back({r.team, std::to_string(r.played), std::to_string(r.won),
                     std::to_string(r.lost), std::to_string(r.tied), PercentageText(r.percentage),
                     gamesBehindText(r.halfGamesBehind), std::to_string(r.runsFor),
                     std::to_string(r.runsAgainst)});
  return lines;
}

LeagueLines LeadersLines(const std::vector<CategoryLeaders>& leaders) {
  LeagueLines lines;
  for (const CategoryLeaders& c : leaders) {
    const std::string title = leaderCategoryTitle(c.category);
    const std::string figure = LeaderFigureHeading(c.category);
    // The message stands in the player cell with a blank rank, so the category still gets its
    // group on the page and its row in the spreadsheet.
    if (c.rows.empty()) lines.push_back({title, figure, "", "No player qualifies.", "", ""});
    for (const LeaderRow& r : c.rows)
      lines.push_back({title, figure, std::to_string(r.rank), r.player, r.team, r.figure});
  }
  return lines;
}

namespace {

// A league report named `title` ("League Standings"): its procedure, progress title, heading
// and file name all say so; `walked` is the file it reads besides TEAMS.
ReportDefinition LeagueReport(const char* procedure, const std::string& title, FileId walked) {
  // `key`, `filter` and `lineTeam` keep their defaults, since a run with `leagueLines` doesn't
  // read them. For the season "1997 Spring" the heading becomes "League Standings - 1997 Spring".
  ReportDefinition d;
  d.procedure = procedure;
  d.progressTitle = "Printing " + title;
  d.walked = walked;
  d.headingText = title + " - ";
  d.fileTitle = title;
  return d;
}

}  // namespace

ReportDefinition LeagueStandingsReport() {
  ReportDefinition d = LeagueReport("LeagueStandingsRpt", "League Standings", FileId::Games);
  // The season is read when the report opens, not when the definition is made.
  d.leagueLines = [] { return StandingsLines(seasonStandings(Glo.SeaSysid)); };
  d.layout = [](const ReportRecords& r, const std::string& heading) {
    ReportLayout l = LeagueLayout("League Standings", heading);
    AddColumnHeadings(l.pageHeader, kStandings, 600);
    l.detail = {.height = 240};
    AddCells(l.detail, kStandings, r, 0);
    std::vector<std::string> headings;
    for (const Column& c : kStandings) headings.push_back(c.heading);
    l.sheet = Sheet(std::move(headings), r, 0);
    return l;
  };
  return d;
}

ReportDefinition LeagueLeadersReport() {
  ReportDefinition d = LeagueReport("LeagueLeadersRpt", "League Leaders", FileId::Roster);
  d.leagueLines = [] {
    return LeadersLines(seasonLeaders(Glo.SeaSysid, leaderRulesFrom(kIniFile)));
  };
  d.layout = [](const ReportRecords& r, const std::string& heading) {
    ReportLayout l = LeagueLayout("League Leaders", heading);
    // One group a category: its title and column headings over its players, a space under them.
    runtime::ReportGroup group;
    // Cells 0 and 1 are the same on every line of a category, so the title can serve as the
    // group's key and the header can read both from the line.
    group.by = Cell(r, 0);
    group.repeatHeader = true;
    group.header = {.height = 480};
    group.header.fields.push_back(
        {.x = 240, .y = 20, .picture = "s40", .value = Cell(r, 0), .font = Times(11, true)});
    // Only the first three headings are fixed text; the fourth changes with the category, so it is
    // a field that reads cell 1, at the same height and in the same font.
    AddColumnHeadings(group.header, std::span(kLeaders).first(3), 260);
    group.header.fields.push_back({.x = kLeaders[3].x,
                                   .y = 260,
                                   .picture = "",
                                   .value = Cell(r, 1),
                                   .width = kLeaders[3].width,
                                   .align = ReportAlign::Right,
                                   .font = Times(10, true, true)});
    group.footer = {.height = 200};
    l.groups.push_back(std::move(group));
    l.detail = {.height = 240};
    AddCells(l.detail, kLeaders, r, 2);
    // The spreadsheet names the category and its figure on every line.
    runtime::ReportSheet sheet;
    sheet.headings = {"Category", "Rank", "Player", "Team", "Figure"};
    sheet.detail = [&r] {
      std::vector<std::string> row;
      // Skips cell 1, the figure heading, so that the five indexes match the five sheet headings
      // in order.
      for (size_t i : {0, 2, 3, 4, 5}) row.push_back(i < r.cells.size() ? r.cells[i] : "");
      return row;
    };
    l.sheet = std::move(sheet);
    return l;
  };
  return d;
}

}  // namespace app::reports

namespace app {

runtime::Procedure LeagueStandingsRpt() {
  // RunReport takes the definition by value into its coroutine, so this temporary may end while
  // the report runs on.
  return reports::RunReport(reports::LeagueStandingsReport());
}
runtime::Procedure LeagueLeadersRpt() { return reports::RunReport(reports::LeagueLeadersReport()); }

void registerLeagueReports() {
  registerProcedure("LeagueStandingsRpt", [] { return LeagueStandingsRpt(); });
  registerProcedure("LeagueLeadersRpt", [] { return LeagueLeadersRpt(); });
}

}  // namespace app
