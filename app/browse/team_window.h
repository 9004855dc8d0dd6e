// A list window whose lists follow the team drop list above them (the roster and games
// windows): the drop list filled when the window opens and again whenever the window gains the
// focus (so that a team added, renamed or deleted in another window, or at another station,
// shows, and the list names the selected team the lists show and add to), a team chosen there
// made the selected team and the lists rebuilt for it, Print starting the window's report, a
// tab chosen refreshing the window.
#pragma once

#include <optional>
#include <string>

#include "app/browse/browse_window.h"
#include "app/browse/team_drop_list.h"

namespace app::browse {

// The active season's teams by name, as the teams list and the statistics window list them:
// TEAMS by TEA:SEANAMEKEY within Glo:SeaSysid, the name shown, the season and team identifiers
// carried, letters typed locating a team. A window adds its own list control and carried fields.
ListDefinition ActiveSeasonTeams();

class TeamListWindow : public ListWindow {
 public:
  // `teams` is the drop list's control, `print` and `sheet` the Print button and the tab sheet;
  // `report` the procedure Print starts.
  TeamListWindow(BrowseDefinition d, int teams, int print, int sheet, std::string report);

 protected:
  void opened() override;
  void gainedFocus() override;
  QCoro::Task<bool> handle(const runtime::Event& e) override;
  // The team shown in the drop list (empty while the selected team is not among its entries).
  std::string teamShown() const;

 private:
  int teamsControl_, print_, sheet_;
  std::string report_;
  std::optional<TeamDropList> teams_;  // made when the window opens
};

}  // namespace app::browse
