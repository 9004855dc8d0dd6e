// The drop list of the active season's teams that the roster and games windows put above their
// lists: a record drop list of TEAMS (app/forms), not an engine list.
//
// It is filled when its window opens, and again each time the window gains the focus, with every
// team of the active season in TEA:SEANAMEKEY order (by name) through a view of its own with the
// filter "TEA:SeaSysid = Glo:SeaSysid", and shows the selected team (Glo:TeaSysid) when that
// team is among them; a selected team of another season, or one deleted, shows an empty value.
// Choosing a team makes it the selected team of the whole program (Glo:TeaSysid and
// CFG:TEASYSID); the window then rebuilds its lists, whose range is Glo:TeaSysid.
//
//   TeamDropList teams(w, RosterWindow::Teams);
//   teams.fill();          // on the open-window event and each gain of the focus, before a refresh
//   if (e.is(EventCode::Accepted, RosterWindow::Teams) && teams.choose(e.chosen())) refresh();
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/browse_list.h"
#include "app/forms/record_drop_list.h"
#include "platform/ui/event.h"

namespace runtime {
class Window;
}

namespace app::browse {

class TeamDropList {
 public:
  TeamDropList(runtime::Window& w, int control);

  // Reads the active season's teams into the list. A view that will not open shows message 36;
  // a failed read shows message 35 naming "Teams", posts a close to the window and returns false.
  bool fill();

  // The team accepted in the list becomes the selected team: Glo:TeaSysid, then CFG:TEASYSID
  // rewritten. `chosen` is the team's name as the Accepted event carries it (the list may have
  // been refilled with the former team since); empty: the entry highlighted. False when no
  // entry is chosen.
  bool choose(const std::string& chosen = {});

  // The list's own events in its window: a team accepted becomes the selected team and the
  // window's lists, whose range it is, are rebuilt; a new highlight not yet accepted refreshes
  // the window. True when `e` was one of them.
  bool handle(const runtime::Event& e, WindowState& state, const std::function<void()>& refresh);

  // The team shown in the closed list (its 25-character name without trailing blanks); empty
  // when the selected team is not among the entries.
  const std::string& value() const { return list_.value(); }
  // The teams listed, by name (TEA:TEAMNAME) and identifier (TEA:TEASYSID).
  const std::vector<forms::RecordDropList::Entry>& entries() const { return list_.entries(); }

 private:
  runtime::Window& w_;
  int control_;
  forms::RecordDropList list_;
};

}  // namespace app::browse
