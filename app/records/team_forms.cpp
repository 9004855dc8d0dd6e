#include "app/records/team_forms.h"

#include <string>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_controls.h"
#include "app/forms/update_form.h"
#include "app/records/statistics_formulas.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/selected_team.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace app {

using forms::Button;
using forms::Control;
using forms::Field;
using forms::FormButtons;
using forms::FormWindow;
using runtime::ControlDesc;
using runtime::ControlType;

namespace {

// An entry on a tab: its picture and its field.
ControlDesc Entry(int number, runtime::Rect at, std::string tip, std::string picture, FileId file,
                  std::string field, int tab) {
  // The caption stays empty because a separate prompt control carries the label.
  ControlDesc c = Control(number, ControlType::Entry, "", at, std::move(tip), tab);
  c.picture = std::move(picture);
  c.use = Field(file, std::move(field));
  return c;
}

// The team form's closing step: the team just handled becomes the selected team. A team that
// is no longer in the file (deleted, or its numbered record removed after Cancel) is not
// selected: the team selected before stays so if it still exists, else none is.
runtime::Procedure SelectHandledTeam(int32_t previous) {
  // The handled team is known only from the TEA buffer, so this step has to run before anything
  // else loads another team there.
  int32_t team = TEA.TEASYSID;
  // If team 9 was handled but is gone, the earlier team 5 is selected again; if 5 is gone too, the
  // result is 0.
  if (!TeamExists(team)) team = TeamExists(previous) ? previous : 0;
  StoreSelectedTeam(team);
  // Nothing is awaited here; the co_return is what makes this function a coroutine, as its return
  // type requires.
  co_return;
}

// The team of the same season whose name equals the team's in the buffer but for letter case
// and trailing blanks (read through a handle of its own, so the form's current record stays);
// empty when there is none.
std::string SameNamedTeam() {
  TeamsRecord other{};
  runtime::FileDeclaration decl = declaration(FileId::Teams);
  decl.record = reinterpret_cast<uint8_t*>(&other);
  runtime::DataFile teams(decl);
  if (teams.open() != 0) return {};
  const std::string name = runtime::upper(TEA.TEAMNAME.clipped());
  other.SEASYSID = TEA.SEASYSID;
  other.TEAMNAME = TEA.TEAMNAME.clipped();
  if (teams.setKeyFromValues(TeaKey::SEANAMEKEY) != 0) return {};
  while (teams.next() == 0 && other.SEASYSID == TEA.SEASYSID &&
         runtime::upper(other.TEAMNAME.clipped()) == name)
    if (other.TEASYSID != TEA.TEASYSID) return other.TEAMNAME.clipped();
  return {};
}

// The team form's checks at OK: a name, and one that no other team of the season has.
int RefuseTeam() {
  if (TEA.TEAMNAME.empty()) {
    ShowWarning(Msg::RequiredField, "Team Name");
    return TeamForm::Name;
  }
  const std::string other = SameNamedTeam();
  if (other.empty()) return 0;
  ShowWarning(Msg::DuplicateTeamName, TEA.TEAMNAME.clipped(), other);
  return TeamForm::Name;
}

// The player form's refresh: the tab names the player's team.
void ShowPlayersTeam(runtime::Window& w) {
  FileUse use{FileId::Teams};
  runtime::DataFile& teams = dataFile(FileId::Teams);
  // The lookup goes through the shared TEA buffer, so whatever team record was there is replaced.
  teams.clear();
  TEA.TEASYSID = ROS.TEASYSID;
  // A nonzero result means that no team was read. The buffer is then cleared again, so the title
  // shows a blank team name and not the remains of a failed lookup.
  if (teams.fetch(TeaKey::TEASYSIDKEY) != 0) teams.clear();
  w.setText(PlayerForm::Tab, TEA.TEAMNAME.clipped() + " Player Information");
}

}  // namespace

// ---- The team form ------------------------------------------------------------------------

runtime::WindowDesc UpdateTeamsWindow() {
  using namespace TeamForm;
  runtime::WindowDesc d = FormWindow("Team Update Form", {0, 0, 216, 92});
  d.controls.push_back(Control(Sheet, ControlType::Sheet, "", {4, 4, 208, 64}));
  // The last argument ties a control to its parent: the tab to the sheet, the prompts and entries
  // to the tab.
  d.controls.push_back(Control(Tab, ControlType::Tab, "Team Update", {}, {}, Sheet));
  d.controls.push_back(
      Control(NamePrompt, ControlType::Prompt, "Team &Name:", {12, 26, 70, 10}, {}, Tab));
  d.controls.push_back(Entry(Name, {86, 24, 110, 13}, "Enter the team name", "s25", FileId::Teams,
                             "TEA:TEAMNAME", Tab));
  d.controls.push_back(
      Control(EraPrompt, ControlType::Prompt, "&Era Calculation:", {12, 44, 70, 10}, {}, Tab));
  d.controls.push_back(Entry(Era, {86, 42, 16, 13}, "Enter number for ERA calculation", "n1b",
                             FileId::Teams, "TEA:ERACALC", Tab));
  FormButtons(d, Ok, 74, "Save Team Record", "Cancel Any Changes Made");
  return d;
}

runtime::Procedure UpdateTeams() {
  using namespace TeamForm;
  // A new team belongs to the active season: with none (deleted since the teams list opened,
  // say), no team is added that would belong to no season.
  if (Glo.Request == Req::Insert && Glo.SeaSysid <= 0) {
    Glo.Request = 0;
    runtime::Message("Set the Active Season Before Adding Teams to the Database.",
                     "No Active Season Set", runtime::IconExclamation, runtime::ButtonOk);
    Glo.Response = Resp::Cancelled;
    co_return;
  }
  const int32_t previous = Glo.TeaSysid;
  forms::FormDefinition d;
  d.file = FileId::Teams;
  d.files = {FileId::Teams};
  d.window = UpdateTeamsWindow();
  d.insertMessage = "Adding New Team";
  d.changeMessage = "Changing Team Record";
  d.idField = "TEA:TEASYSID";
  d.idKey = TeaKey::TEASYSIDKEY;
  d.okButton = Ok, d.cancelButton = Cancel, d.helpButton = Help, d.firstField = Name;
  d.helpTopic = "~Team_Update_Form";
  d.insertDefaults = [] {
    TEA.SEASYSID = Glo.SeaSysid;
  };  // a new team belongs to the active season
  d.refuse = RefuseTeam;
  d.deleteLine = [] {
    return forms::DeletionLine(FileId::Teams, "Team: " + TEA.TEAMNAME.clipped(), "its",
                               {{FileId::Roster, "player", "players"},
                                {FileId::Games, "game", "games"},
                                {FileId::Stats, "game line", "game lines"}});
  };
  d.closingStep = [previous] { return SelectHandledTeam(previous); };
  co_await forms::RunForm(std::move(d));
}

// ---- The player form ----------------------------------------------------------------------

runtime::WindowDesc UpdateRosterWindow() {
  using namespace PlayerForm;
  runtime::WindowDesc d = FormWindow("Team Roster Update", {0, 0, 216, 196});
  d.controls.push_back(Control(Sheet, ControlType::Sheet, "", {4, 4, 208, 168}));
  d.controls.push_back(Control(Tab, ControlType::Tab, "Player Information", {}, {}, Sheet));
  struct Row {
    int prompt;
    const char* text;
    int width;
    const char* tip;
    const char* picture;
    const char* field;
  };
  const Row rows[] = {
      {FirstNamePrompt, "&First Name:", 66, "Enter the first name of the player", "s15",
       "ROS:FIRSTNAME"},
      {LastNamePrompt, "&Last Name:", 66, "Enter the last name of the player", "s15",
       "ROS:LASTNAME"},
      {MiPrompt, "&MI:", 12, "Enter the middle initial of the player", "s1", "ROS:MI"},
      {Address1Prompt, "Address &1:", 126, "Enter the street address of the player", "s30",
       "ROS:ADDRESS1"},
      {Address2Prompt, "Address &2:", 126, "Enter the street address of the player", "s30",
       "ROS:ADDRESS2"},
      {CityPrompt, "&City:", 106, "Enter the city where the player lives", "s25", "ROS:CITY"},
      {StatePrompt, "&State:", 16, "Enter the state abbreviation", "s2", "ROS:STATE"},
      {ZipPrompt, "&Zip Code:", 30, "Enter the zip code", "K#####KB", "ROS:ZIPCODE"},
      {PhonePrompt, "&Phone:", 42, "Enter the telephone number of the player", "K###-####KB",
       "ROS:PHONE"},
  };
  int y = 24;
  for (const Row& r : rows) {
    d.controls.push_back(
        Control(r.prompt, ControlType::Prompt, r.text, {12, y + 2, 58, 10}, {}, Tab));
    d.controls.push_back(
        Entry(r.prompt + 1, {74, y, r.width, 13}, r.tip, r.picture, FileId::Roster, r.field, Tab));
    if (r.prompt == StatePrompt) d.controls.back().upper = true;  // "il" is typed as IL
    y += 16;
  }
  FormButtons(d, Ok, 178, "Save record information", "Cancel any changes made",
              "Open the help file");
  return d;
}

runtime::Procedure UpdateRoster() {
  using namespace PlayerForm;
  // No team selected: nothing opens, whatever the request.
  if (Glo.TeaSysid <= 0) {
    Glo.Request = 0;
    runtime::Message("Select a Team Before Adding Players to the Roster", "No Team Selected",
                     runtime::IconExclamation, runtime::ButtonOk);
    Glo.Response = Resp::Cancelled;
    co_return;
  }
  forms::FormDefinition d;
  d.file = FileId::Roster;
  d.files = {FileId::Roster, FileId::Teams};
  d.window = UpdateRosterWindow();
  d.insertMessage = "Adding New Player";
  d.changeMessage = "Changing Existing Player";
  d.idField = "ROS:PLASYSID";
  d.idKey = RosKey::PLASYSIDKEY;
  d.confirmsUnsaved = true;
  d.okButton = Ok, d.cancelButton = Cancel, d.helpButton = Help, d.firstField = FirstName;
  d.helpTopic = "~Roster_Update_Form";
  d.refresh = ShowPlayersTeam;
  // Two players may share a name, but none is saved without a last name.
  d.refuse = [] {
    if (!ROS.LASTNAME.empty()) return 0;
    ShowWarning(Msg::RequiredField, "Last Name");
    return int(LastName);
  };
  d.deleteLine = [] {
    return forms::DeletionLine(FileId::Roster, "Player: " + ROS.FULLNAME.clipped(), "his",
                               {{FileId::Stats, "game line", "game lines"}});
  };
  d.computations = [] { setFullName(ROS); };
  co_await forms::RunForm(std::move(d));
}

}  // namespace app
