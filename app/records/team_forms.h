// The team form and the player form.
//
// UpdateTeams adds, changes and deletes a TEAMS record on the request of the teams list; a new
// team belongs to the active season. When the form ends, the team it handled becomes the
// selected team (Glo:TeaSysid and CFG:TEASYSID), unless that team is gone: deleted, or a new
// record removed again after Cancel. Then the team selected before stays selected if it still
// exists, else none is.
//
// UpdateRoster adds, changes and deletes a ROSTER record on the request of the roster list; it
// refuses to open while no team is selected. Its tab names the player's team ("Hawks Player
// Information") and ROS:FULLNAME is made from the first and last name at the save.
#pragma once

#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace app {

runtime::Procedure UpdateTeams();
runtime::Procedure UpdateRoster();

// The windows as data (for their tests and pictures).
runtime::WindowDesc UpdateTeamsWindow();
runtime::WindowDesc UpdateRosterWindow();

// The control numbers of the two forms.
namespace TeamForm {
enum : int { Sheet = 1, Tab, NamePrompt, Name, EraPrompt, Era, Ok, Cancel, Help };
}
namespace PlayerForm {
enum : int {
  Sheet = 1,
  Tab,
  FirstNamePrompt,
  FirstName,
  LastNamePrompt,
  LastName,
  MiPrompt,
  Mi,
  Address1Prompt,
  Address1,
  Address2Prompt,
  Address2,
  CityPrompt,
  City,
  StatePrompt,
  State,
  ZipPrompt,
  Zip,
  PhonePrompt,
  Phone,
  Ok,
  Cancel,
  Help
};
}

}  // namespace app
