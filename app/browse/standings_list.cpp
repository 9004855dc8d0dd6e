/*
 * Fills a list control with the season's standings, which pass from stored records through the
 * report's line formatter into cells, so the format's columns must keep the order of those cells.
 */
#include "app/browse/standings_list.h"

#include "app/records/league_records.h"
#include "app/reports/league_reports.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"

namespace app::browse {

std::string StandingsListFormat() {
  std::string format = "112L(2)|~Team~C(0)@s25@";
  // Six equal columns between the team and the two run totals make nine.
  for (const char* heading : {"Played", "Won", "Lost", "Tied", "Pct.", "Behind"})
    format += std::string("34R(4)|~") + heading + "~C(0)@s6@";
  return format + "40R(4)|~Runs For~C(0)@s6@40R(4)~Against~C(0)@s6@";
}

void ShowStandings(runtime::Window& w, int list) {
  std::vector<StandingsRow> rows;
  {
    // Held only for the reading; formatting works on the returned rows.
    FileUse use{FileId::Teams, FileId::Games};
    rows = seasonStandings(Glo.SeaSysid);
  }
  std::vector<std::vector<runtime::Value>> shown;
  for (const std::vector<std::string>& line : reports::StandingsLines(rows)) {
    std::vector<runtime::Value> cells;
    for (const std::string& cell : line) cells.emplace_back(cell);
    shown.push_back(std::move(cells));
  }
  w.setRows(list, std::move(shown));
}

}  // namespace app::browse
