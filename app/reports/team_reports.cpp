/*
 * Describes six printed reports as data: each builder returns a ReportDefinition with the file to
 * walk, its key, a filter and a layout function, and RunReport carries it out. The layout function
 * binds fields to the run's own records through small readers, so the figures are fetched while
 * printing and not while the layout is built. Beside the printed bands each layout fills a sheet
 * with the same figures as rows of text. The four statistics reports share one layout and differ
 * in their column tables, filters and texts; the roster and the games have layouts of their own.
 */
#include "app/reports/team_reports.h"

#include <span>

#include "app/reports/report_parts.h"
#include "app/shell/procedures.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/picture.h"
#include "platform/ui/reports/report_font.h"

namespace app::reports {

using runtime::ReportAlign;
using runtime::ReportBand;
using runtime::ReportField;
using runtime::ReportFont;
using runtime::ReportLayout;
using runtime::ReportText;
using runtime::Value;
using Row = std::vector<std::string>;

namespace {

// A file other than Teams and Roster falls through to the games record, so a fourth file would
// need its own line here.
const uint8_t* RecordOf(FileId f, const ReportRecords& r) {
  if (f == FileId::Teams) return reinterpret_cast<const uint8_t*>(&r.TEA);
  if (f == FileId::Roster) return reinterpret_cast<const uint8_t*>(&r.ROS);
  return reinterpret_cast<const uint8_t*>(&r.GAM);
}

// A reader of the field `name` ("ROS:ATBATS") of the run's own record of its file.
std::function<Value()> Read(const ReportRecords& r, std::string_view name) {
  // The prefix picks the file, and whatever is neither TEA: nor ROS: counts as a games field.
  FileId f = name.starts_with("TEA:")   ? FileId::Teams
             : name.starts_with("ROS:") ? FileId::Roster
                                        : FileId::Games;
  // The name has to be a declared field of that file, since its index goes straight into d.fields.
  const runtime::FileDeclaration& d = declaration(f);
  const runtime::FieldDecl field = d.fields[size_t(fieldIndex(d, name))];
  const uint8_t* record = RecordOf(f, r);
  // Holds a copy of the field's declaration but a bare pointer to the record. Each call therefore
  // reads what the record holds at that moment, and the ReportRecords must stay in place for as
  // long as the layout is used.
  return [field, record] { return runtime::readField(field, record); };
}

// --- The four statistics reports: one scheme ------------------------------------------------

struct StatColumn {
  // headingX is where the heading stands at the least; StatsLayout may move it to the right. x is
  // where the figures are placed.
  const char* heading;
  int headingX;
  const char* field;      // the player's field (ROS:) and, by default, the team's (TEA:)
  const char* teamField;  // when the team's has another name
  const char* picture;
  int x;
  // 0 stands for "same as x", so a team figure cannot be placed at 0 itself.
  int teamX = 0;  // when the team's figure stands elsewhere
};

constexpr int kHeadingGap = 60;  // the least room between two column headings

// `columns` is a view, not a copy. Copying a StatsPage is cheap, but the table behind it has to
// outlive the copies; the tables below are constants of the file and do.
struct StatsPage {
  const char* job;
  int points;
  int productX;
  std::span<const StatColumn> columns;
};

// Turns each column of the table into a heading, a player's figure in the detail line, a team's
// figure in the footer and a cell of the sheet, so that a new row in a table is enough for a new
// column.
ReportLayout StatsLayout(const StatsPage& page, const ReportRecords& r,
                         const std::string& heading) {
  ReportLayout l;
  l.jobName = page.job;
  l.font = Times(page.points);
  l.area = {250, 1500, 7500, 8000};
  l.pageHeader = {.left = 250, .top = 500, .width = 7500, .height = 500};
  l.pageHeader.fields.push_back(Heading(heading, 594, 6313));
  l.pageForm = PageForm("Plateboard For Windows V2.0", page.productX, 10500);

  runtime::ReportGroup group;
  // The filters let one team through, so there is one group, and its footer with the totals comes
  // once, after the last player.
  group.by = Read(r, "ROS:TEASYSID");
  group.header = {.height = 313, .font = Times(9, true)};
  group.repeatHeader = true;  // the column headings over every page of a long team
  group.header.texts.push_back({.x = 438, .y = 10, .text = "PLAYERS"});
  group.header.rules.push_back({.y = 208});
  group.footer = {.height = 521};
  group.footer.rules.push_back({.y = 125});
  group.footer.texts.push_back({.x = 1156, .y = 177, .text = "Team Totals -"});
  l.detail = {.height = 250};
  l.detail.fields.push_back(
      {.x = 10, .y = 0, .picture = "s30", .value = Read(r, "ROS:FULLNAME"), .width = 1948});

  runtime::ReportSheet sheet;
  sheet.headings = {"PLAYERS"};
  struct Cell {
    std::string picture;
    std::function<Value()> player, team;
  };
  std::vector<Cell> cells;
  // A heading narrower than its figures ends where they end, right-aligned over them, as far as
  // the headings beside it leave room; a wider one stands where the layout puts it.
  const ReportFont headingFont = *group.header.font;
  // Starts at the end of "PLAYERS", which stands at 438, so that the first column's heading keeps
  // its distance from it too.
  int previousEnd = 438 + runtime::reportTextWidth(headingFont, "PLAYERS");
  for (size_t i = 0; i < page.columns.size(); ++i) {
    const StatColumn& c = page.columns[i];
    // Uses the next heading's place in the table, before any move. That bound holds, because
    // headings are moved to the right and never to the left. The last column is bounded by 7500,
    // the width of the area.
    const int nextStart = i + 1 < page.columns.size() ? page.columns[i + 1].headingX : 7500;
    const std::string player = std::string("ROS:") + c.field;
    const std::string team = std::string("TEA:") + (c.teamField ? c.teamField : c.field);
    const int width = runtime::reportTextWidth(headingFont, c.heading);
    // The room the picture needs, counted in digits of the detail font, added to the place of the
    // figures.
    const int figuresEnd =
        c.x + runtime::pictureWidth(c.picture) * runtime::reportTextWidth(l.font, "0");
    // For HITS the next heading stands at 2750, so its end is held to 2750 - 60 = 2690 however far
    // the figures reach.
    const int end = std::min(figuresEnd, nextStart - kHeadingGap);
    int headingX = c.headingX;
    // Both conditions must hold: the move goes to the right, and the gap to the heading before
    // remains. If HITS were 150 wide and its figures ended at 2600, it would move from 2385 to
    // 2450; if it were 250 wide, 2350 lies left of 2385 and it would stay.
    if (end - width > headingX && end - width >= previousEnd + kHeadingGap) headingX = end - width;
    // Taken from the place chosen, not the one in the table, as the next column must be measured
    // against where this heading really ends.
    previousEnd = headingX + width;
    group.header.texts.push_back({.x = headingX, .y = 10, .text = c.heading});
    l.detail.fields.push_back({.x = c.x,
                               .y = 0,
                               .picture = c.picture,
                               .value = Read(r, player),
                               .align = ReportAlign::Right});
    // The totals come from the team's stored record and are not added up from the lines printed,
    // so they also cover players the filter leaves out.
    group.footer.fields.push_back({.x = c.teamX ? c.teamX : c.x,
                                   .y = 177,
                                   .picture = c.picture,
                                   .value = Read(r, team),
                                   .align = ReportAlign::Right});
    sheet.headings.push_back(c.heading);
    cells.push_back({c.picture, Read(r, player), Read(r, team)});
  }
  // Moved in after the loop, which was still adding to its header and footer.
  l.groups.push_back(std::move(group));

  auto name = Read(r, "ROS:FULLNAME");
  // The cells are captured by value because the sheet is used after this function has returned.
  sheet.detail = [cells, name] {
    Row row{Shown("s30", name())};
    for (const Cell& c : cells) row.push_back(Shown(c.picture, c.player()));
    return row;
  };
  // One row with the label in the name's column, so the team's figures fall under the same
  // headings as the players'.
  sheet.totals = [cells] {
    Row row{"Team Totals -"};
    for (const Cell& c : cells) row.push_back(Shown(c.picture, c.team()));
    return std::vector<Row>{row};
  };
  l.sheet = std::move(sheet);
  return l;
}

// A nullptr in the fourth place means that player and team use one field name: ATBATS is read as
// ROS:ATBATS in the lines and as TEA:ATBATS in the totals.
constexpr StatColumn kHitting[] = {
    {"AB", 2042, "ATBATS", nullptr, "n4b", 2000},
    {"HITS", 2385, "HITS", nullptr, "n4b", 2354},
    {"1B", 2750, "SINGLES", nullptr, "n4b", 2708},
    {"2B", 3104, "DOUBLES", nullptr, "n4b", 3063},
    {"3B", 3458, "TRIPLES", nullptr, "n4b", 3417},
    {"HR", 3813, "HOMERUNS", nullptr, "n4b", 3771},
    {"BB", 4167, "BBALLS", nullptr, "n4b", 4125},
    {"HBP", 4521, "HITBP", nullptr, "n4b", 4479},
    {"SAC", 4875, "SAC", nullptr, "n4b", 4833},
    {"SO", 5229, "STRIKEOUTS", nullptr, "n4b", 5188},
    {"RBI", 5604, "RBI", nullptr, "n4b", 5563},
    {"BA", 6188, "BATAVG", nullptr, "n-6.3b", 6188},
    {"SA", 6771, "SLUGAVG", nullptr, "n-6.3b", 6771},
};

// The column headed "RUNS" holds the unearned runs; the team's hit batsmen are HITBATSMEN.
constexpr StatColumn kPitching[] = {
    {"IP", 1948, "INNINGSPITCHED", nullptr, "n8.2b", 1948},
    {"RUNS", 2427, "UNEARNED", nullptr, "n4b", 2500},
    {"ER", 2906, "EARNED", nullptr, "n4b", 2865},
    {"HA", 3271, "HITSALLOWED", nullptr, "n4b", 3229},
    {"HR", 3635, "HRUNS", nullptr, "n4b", 3594},
    {"SO", 4000, "SO", nullptr, "n4b", 3958},
    {"BB", 4365, "WALKS", nullptr, "n4b", 4323},
    {"IW", 4729, "INTWALKS", nullptr, "n4b", 4688},
    {"HBP", 5094, "HITBATSMAN", "HITBATSMEN", "n4b", 5052},
    {"WP", 5458, "WILDPITCH", nullptr, "n4b", 5417},
    {"BK", 5854, "BALKS", nullptr, "n4b", 5813},
    {"ERA", 6448, "ERA", nullptr, "n-6.2b", 6448},
};

// As in the other tables, headingX has to rise from row to row, because StatsLayout measures each
// heading against the ones before and after it.
constexpr StatColumn kBaseRunning[] = {
    {"SB", 2292, "STOLENBASES", nullptr, "n4b", 2240},
    {"CS", 2760, "CSTEALING", nullptr, "n4b", 2708},
    {"PO", 3229, "PICKEDOFF", nullptr, "n4b", 3177},
    {"RUNS", 3646, "RUNS", nullptr, "n4b", 3646},
    {"OBP", 4188, "OBPCT", nullptr, "n-6.3b", 4135},
};

// The last row is the one use of teamX: the players' averages are placed at 5427, the team's at
// 5417.
constexpr StatColumn kFielding[] = {
    {"PUT OUTS", 2125, "PUTOUTS", nullptr, "n4b", 2302},
    {"ASSISTS", 2875, "ASSISTS", nullptr, "n4b", 3031},
    {"ERRORS", 3563, "ERRORS", nullptr, "n4b", 3667},
    {"DP", 4313, "DOUBLEPLAYS", nullptr, "n4b", 4260},
    {"TP", 4802, "TRIPLEPLAYS", nullptr, "n4b", 4750},
    {"FIELD AVG.", 5229, "FIELDAVG", nullptr, "n-6.3b", 5427, 5417},
};

// Fills in what the four statistics reports have in common: they walk the roster by the given key
// and belong to the team in ROS:TEASYSID.
ReportDefinition StatsReport(const char* procedure, const char* progress, int key,
                             const char* filter, const char* headingText, const char* fileTitle,
                             StatsPage page) {
  ReportDefinition d;
  d.procedure = procedure;
  d.progressTitle = progress;
  d.walked = FileId::Roster;
  d.key = key;
  d.filter = filter;
  d.lineTeam = "ROS:TEASYSID";
  d.headingText = headingText;
  d.fileTitle = fileTitle;
  // `page` is captured by copy, since the parameter is gone by the time the layout is asked for.
  d.layout = [page](const ReportRecords& r, const std::string& heading) {
    return StatsLayout(page, r, heading);
  };
  return d;
}

}  // namespace

// Filters by team alone, so a player without a single at-bat gets a line as well; the other three
// statistics reports add a condition on the player's figures.
ReportDefinition TeamHitReport() {
  return StatsReport("TeamHitRpt", "Printing Hitting Stats", RosKey::BATAVGKEY,
                     "ROS:TeaSysid = Glo:TeaSysid", " Team Hitting Stats - ", "Hitting Stats",
                     {"Team Hitting Stats Report", 9, 2885, kHitting});
}

// Players with no innings pitched are left out, which keeps the rest of the roster off the page.
ReportDefinition TeamPitchReport() {
  return StatsReport("TeamPitchRpt", "Printing Pitching Stats", RosKey::ERAKEY,
                     "ROS:TeaSysid = Glo:TeaSysid AND (Ros:InningsPitched > 0)",
                     " Pitching Stats - ", "Pitching Stats",
                     {"Team Pitching Stats Report", 9, 2833, kPitching});
}

// The condition is on the on-base figure, not on steals: a player with a figure of 0 gets no line,
// whatever his other columns hold.
ReportDefinition TeamBaseReport() {
  return StatsReport("TeamBaseRpt", "Printing Base Running Stats", RosKey::ONBASEKEY,
                     "ROS:TeaSysid = Glo:TeaSysid AND (Ros:OBPct > 0)", " Base Running Stats - ",
                     "Base Running Stats",
                     {"Team Base Running Stats Report", 10, 2823, kBaseRunning});
}

// Tests for "not 0" where the two reports above test for "more than 0"; a player whose average is
// 0 gets no line.
ReportDefinition TeamFieldReport() {
  return StatsReport("TeamFieldRpt", "Printing Fielding Stats", RosKey::FIELDAVGKEY,
                     "ROS:TeaSysid = Glo:TeaSysid AND (Ros:FieldAvg <> 0)", " Fielding Stats - ",
                     "Fielding Stats", {"Team Fielding Stats Report", 10, 2854, kFielding});
}

// --- The roster report ---------------------------------------------------------------------

ReportDefinition TeamRosterReport() {
  // Walks the teams and not the players: the filter passes the selected team, and
  // expandsIntoPlayers asks for lines from its players, which is why the detail below reads ROS:
  // fields.
  ReportDefinition d;
  d.procedure = "TeamRosterRpt";
  d.progressTitle = "Printing Team Roster";
  d.walked = FileId::Teams;
  d.key = TeaKey::TEASYSIDKEY;
  d.filter = "TEA:TeaSysid = Glo:TeaSysid";
  d.headingText = "  TEAM ROSTER -  ";
  d.upperCaseTeam = true;
  d.fileTitle = "Team Roster";
  d.expandsIntoPlayers = true;
  d.layout = [](const ReportRecords& r, const std::string& heading) {
    ReportLayout l;
    l.jobName = "Team Roster";
    l.font = Times(10);
    l.area = {250, 1563, 7500, 8000};
    l.pageHeader = {.left = 250, .top = 500, .width = 7500, .height = 1000};
    l.pageHeader.fields.push_back(Heading(heading, 542, 6417));
    // Just the first entry names std::pair; it fixes the type the others are converted to.
    for (auto [text, x] : {std::pair{"Player", 740}, {"Address", 3167}, {"Telephone #", 5958}})
      l.pageHeader.texts.push_back({.x = x, .y = 729, .text = text, .font = Times(10, true, true)});
    l.pageForm = PageForm("Plateboard For Windows V2.0", 2865, 10302);
    // Three lines a player; a text field is cut where the next one begins.
    struct Place {
      const char* field;
      const char* picture;
      int x, y, width;
    };
    // The widths follow from the neighbours. City starts at 2729 and is 1740 wide, ending at 4469
    // before the state at 4510; the state ends at 4810 before the ZIP code at 4833. Moving one
    // field means checking the one to its left.
    static constexpr Place kPlaces[] = {
        {"ROS:FULLNAME", "s30", 240, 0, 2440},     {"ROS:ADDRESS1", "s30", 2729, 21, 3250},
        {"ROS:PHONE", "K###-####KB", 6031, 21, 0}, {"ROS:ADDRESS2", "s30", 2729, 208, 3250},
        {"ROS:CITY", "s25", 2729, 396, 1740},      {"ROS:STATE", "s2", 4510, 396, 300},
        {"ROS:ZIPCODE", "K#####KB", 4833, 396, 0},
    };
    l.detail = {.height = 698};
    for (const Place& p : kPlaces)
      l.detail.fields.push_back(
          {.x = p.x, .y = p.y, .picture = p.picture, .value = Read(r, p.field), .width = p.width});

    runtime::ReportSheet sheet;
    sheet.headings = {"Player", "Address", "Address 2", "City", "State", "ZIP", "Telephone #"};
    struct Cell {
      const char* picture;
      std::function<Value()> value;
    };
    std::vector<Cell> cells;
    // The sheet wants another order than the page: the telephone number is third in kPlaces but
    // last here. The names must follow sheet.headings, while the picture is looked up in kPlaces
    // so that it is stated once. A name missing there would add no cell and shift the later ones
    // to the left.
    for (const char* f : {"ROS:FULLNAME", "ROS:ADDRESS1", "ROS:ADDRESS2", "ROS:CITY", "ROS:STATE",
                          "ROS:ZIPCODE", "ROS:PHONE"})
      for (const Place& p : kPlaces)
        if (std::string_view(p.field) == f) cells.push_back({p.picture, Read(r, f)});
    sheet.detail = [cells] {
      Row row;
      for (const Cell& c : cells) row.push_back(Shown(c.picture, c.value()));
      return row;
    };
    l.sheet = std::move(sheet);
    return l;
  };
  return d;
}

// --- The game report -----------------------------------------------------------------------

ReportDefinition GameStatsReport() {
  // Walks the games by the date key; the team's own figures appear just in the footer.
  ReportDefinition d;
  d.procedure = "GameStatsRpt";
  d.progressTitle = "Printing Game Stats";
  d.walked = FileId::Games;
  d.key = GamKey::DATEKEY;
  d.filter = "GAM:TeaSysid = Glo:TeaSysid";
  d.lineTeam = "GAM:TEASYSID";
  d.headingText = " Game Stats - ";
  d.headingLength = 60;
  d.fileTitle = "Game Stats";
  d.layout = [](const ReportRecords& r, const std::string& heading) {
    ReportLayout l;
    l.jobName = "Game Statistics Report";
    l.font = Times(10);
    l.area = {250, 1250, 7500, 8500};
    l.pageHeader = {.left = 250, .top = 250, .width = 7500, .height = 1000};
    l.pageHeader.fields.push_back(Heading(heading, 750, 6010));
    // "For      Against" is one text spaced to stand over two columns, under "Runs Scored"; the
    // sheet has a heading for each of the two.
    for (auto [text, x] : {std::pair{"Date", 896},
                           {"Opponent", 2458},
                           {"Game Type", 4115},
                           {"Outcome", 5104},
                           {"For      Against", 6042}})
      l.pageHeader.texts.push_back({.x = x, .y = 729, .text = text, .font = Times(10, true, true)});
    l.pageHeader.texts.push_back(
        {.x = 6073, .y = 500, .text = "Runs Scored", .font = Times(10, true)});
    l.pageForm = PageForm("Plateboard V2.0 For Windows", 2875, 10500);

    struct Column {
      const char* heading;
      const char* field;
      const char* picture;
      int x;
      int width;
      bool number;
    };
    // Drives the detail line and the sheet together, so the two keep the same order. Text widths
    // stop short of the next column: the opponent ends at 2125 + 1950 = 4075, before the game type
    // at 4125.
    static constexpr Column kColumns[] = {
        {"Date", "GAM:DATE", "d2b", 708, 1350, false},
        {"Opponent", "GAM:OPPONENT", "s25", 2125, 1950, false},
        {"Game Type", "GAM:GAMETYPE", "s10", 4125, 1100, false},
        {"Outcome", "GAM:OUTCOME", "s4", 5260, 700, false},
        {"For", "GAM:RUNSFOR", "n2b", 6083, 0, true},
        {"Against", "GAM:RUNSAGAINST", "n2b", 6594, 0, true},
    };
    l.detail = {.height = 219};
    runtime::ReportSheet sheet;
    struct Cell {
      const char* picture;
      std::function<Value()> value;
    };
    std::vector<Cell> cells;
    for (const Column& c : kColumns) {
      l.detail.fields.push_back({.x = c.x,
                                 .y = 10,
                                 .picture = c.picture,
                                 .value = Read(r, c.field),
                                 .width = c.width,
                                 .align = c.number ? ReportAlign::Right : ReportAlign::Left});
      sheet.headings.push_back(c.heading);
      cells.push_back({c.picture, Read(r, c.field)});
    }
    sheet.detail = [cells] {
      Row row;
      for (const Cell& c : cells) row.push_back(Shown(c.picture, c.value()));
      return row;
    };

    // The team's stored won/lost record under its games.
    runtime::ReportGroup group;
    // The filter passes one team, so the footer with its record comes once, below the last game.
    group.by = Read(r, "GAM:TEASYSID");
    group.footer = {.height = 1000, .font = Times(10)};
    group.footer.rules.push_back({.y = 83});
    struct Figure {
      int y;
      const char* label;
      const char* field;
      const char* picture;
    };
    // Must stay static: `totals` keeps pointers to these entries, and the sheet reads them after
    // the layout function has returned.
    static constexpr Figure kFigures[] = {
        {146, "Total Games Played:", "TEA:GAMESPLAYED", "n3b"},
        {344, "Total Games Won:", "TEA:GAMESWON", "n3b"},
        {542, "Total Games Lost:", "TEA:GAMESLOST", "n3b"},
        {750, "Win/Loss Pct.:", "TEA:WINLOSSPCT", "n-6.3b"},
    };
    std::vector<std::pair<const Figure*, std::function<Value()>>> totals;
    // The four figures end at one edge: that of the widest picture.
    const int figuresWidth =
        runtime::pictureWidth("n-6.3b") * runtime::reportTextWidth(l.font, "0");
    for (const Figure& f : kFigures) {
      group.footer.texts.push_back({.x = 250, .y = f.y, .text = f.label});
      group.footer.fields.push_back({.x = 1625,
                                     .y = f.y,
                                     .picture = f.picture,
                                     .value = Read(r, f.field),
                                     .width = figuresWidth,
                                     .align = ReportAlign::Right});
      totals.emplace_back(&f, Read(r, f.field));
    }
    l.groups.push_back(std::move(group));
    // Here the totals are four rows of label and figure, not one row under the column headings as
    // in the statistics reports.
    sheet.totals = [totals] {
      std::vector<Row> rows;
      for (const auto& [f, value] : totals) rows.push_back({f->label, Shown(f->picture, value())});
      return rows;
    };
    l.sheet = std::move(sheet);
    return l;
  };
  return d;
}

}  // namespace app::reports

namespace app {

using reports::RunReport;

// Each call builds a definition of its own, so two runs of one report at the same time share no
// layout.
runtime::Procedure TeamRosterRpt() { return RunReport(reports::TeamRosterReport()); }
runtime::Procedure GameStatsRpt() { return RunReport(reports::GameStatsReport()); }
runtime::Procedure TeamHitRpt() { return RunReport(reports::TeamHitReport()); }
runtime::Procedure TeamPitchRpt() { return RunReport(reports::TeamPitchReport()); }
runtime::Procedure TeamBaseRpt() { return RunReport(reports::TeamBaseReport()); }
runtime::Procedure TeamFieldRpt() { return RunReport(reports::TeamFieldReport()); }

// The names have to match both the `procedure` set in each definition and the report names in the
// selection windows' table, which look them up here when Print is pressed.
void registerReports() {
  registerProcedure("TeamRosterRpt", [] { return TeamRosterRpt(); });
  registerProcedure("GameStatsRpt", [] { return GameStatsRpt(); });
  registerProcedure("TeamHitRpt", [] { return TeamHitRpt(); });
  registerProcedure("TeamPitchRpt", [] { return TeamPitchRpt(); });
  registerProcedure("TeamBaseRpt", [] { return TeamBaseRpt(); });
  registerProcedure("TeamFieldRpt", [] { return TeamFieldRpt(); });
}

}  // namespace app
