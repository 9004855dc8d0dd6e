/*
 * Builds two data-entry windows and the hooks that a shared form runner, forms::RunForm, calls
 * while each is open. One edits a SEASON record in the SEA buffer; the other picks a season and
 * stores its number and text in CFG. Both procedures fill a FormDefinition, move it into RunForm
 * and wait for it to end. Glo.SeaSysid and Glo.SeaDesc mirror the stored choice, with 0 and an
 * empty text standing for no active season, so code here that changes the choice also updates them
 * and calls ShowActiveSeason.
 */
#include "app/records/season_forms.h"

#include <optional>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_controls.h"
#include "app/forms/record_drop_list.h"
#include "app/forms/update_form.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/referential_integrity.h"
#include "app/shell/show_warning.h"
#include "app/shell/status_line.h"
#include "platform/runtime/dates.h"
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
using runtime::Value;

namespace {

// The CONFIG record with the active season cleared (a season deleted that was the active one).
void ClearActiveSeason() {
  FileUse use{FileId::Config};
  runtime::DataFile& config = dataFile(FileId::Config);
  config.clear();
  // Reads the first CONFIG record in file order. Both calls return 0 on success; if either fails
  // there is nothing to rewrite, and the globals below are still cleared.
  if (config.setPhysical() == 0 && config.next() == 0) {
    CFG.SEASYSID = 0;
    CFG.DESCRIPTION = "";
    UpdateRecordCascading(FileId::Config);
  }
  Glo.SeaSysid = 0;
  Glo.SeaDesc = "";
  ShowActiveSeason();
}

}  // namespace

// The season form's closing step: with no active season, offer to set it.
runtime::Procedure OfferActiveSeason() {
  if (Glo.SeaSysid > 0) co_return;
  const int answer = runtime::Message("Do You Want to Set the Active Season Now?",
                                      "No Active Season Set", runtime::IconExclamation,
                                      runtime::ButtonYes | runtime::ButtonNo, runtime::ButtonYes);
  // Waiting here holds the calling form open until the active-season window has ended.
  if (answer == runtime::ButtonYes) co_await ActiveSeason();
}

void ComputeSeasonFullDescription() {
  // The description loses its trailing blanks. The longest result is 4 + 1 + 25 = 30 characters,
  // the width the active-season list shows.
  SEA.FULLDESC = std::string(SEA.YEAR.text()) + " " + SEA.DESCRIPTION.clipped();
}

runtime::WindowDesc UpdateSeasonsWindow() {
  using namespace SeasonForm;
  runtime::WindowDesc d = FormWindow("Update Season Information", {0, 0, 216, 92});
  d.controls.push_back(Control(Sheet, ControlType::Sheet, "", {4, 4, 208, 64}));
  ControlDesc tab = Control(Tab, ControlType::Tab, "Season Information", {});
  tab.parent = Sheet;
  d.controls.push_back(tab);
  ControlDesc yearPrompt = Control(YearPrompt, ControlType::Prompt, "&Year:", {12, 26, 90, 10});
  yearPrompt.parent = Tab;
  d.controls.push_back(yearPrompt);
  ControlDesc year = Control(Year, ControlType::Spin, "", {106, 24, 40, 13}, "Select the year");
  year.picture = "s4";
  // The limits keep the year at four digits: 199 is refused as below 1000. The refuse hook in
  // UpdateSeasons therefore checks just the description.
  year.low = runtime::Decimal(1000);
  year.high = runtime::Decimal(9999);
  year.parent = Tab;
  // Ties the control to the record buffer by field name, so the hooks read what was entered from
  // SEA.
  year.use = Field(FileId::Season, "SEA:YEAR");
  d.controls.push_back(year);
  ControlDesc descPrompt =
      Control(DescriptionPrompt, ControlType::Prompt, "Season &Description:", {12, 44, 90, 10});
  descPrompt.parent = Tab;
  d.controls.push_back(descPrompt);
  ControlDesc desc = Control(Description, ControlType::Entry, "", {106, 42, 102, 13},
                             "Enter a description for the season");
  desc.picture = "s25";
  desc.parent = Tab;
  desc.use = Field(FileId::Season, "SEA:DESCRIPTION");
  d.controls.push_back(desc);
  FormButtons(d, Ok, 74, "Save Season Record", "Cancel Any Changes Made");
  return d;
}

// For a change or delete, SEA must already hold the record when this is called, because the
// afterDelete hook takes its id while the definition is being built.
runtime::Procedure UpdateSeasons(bool offerActiveSeason) {
  using namespace SeasonForm;
  forms::FormDefinition d;
  d.file = FileId::Season;
  d.files = {FileId::Season};
  d.window = UpdateSeasonsWindow();
  d.insertMessage = "Adding New Season";
  d.changeMessage = "Changing Season Record";
  d.idField = "SEA:SEASYSID";
  d.idKey = SeaKey::SEASYSIDKEY;
  d.okButton = Ok, d.cancelButton = Cancel, d.helpButton = Help, d.firstField = Year;
  d.helpTopic = "~Season_Update_Form";
  d.insertDefaults = [] { SEA.YEAR = std::to_string(runtime::civilDate(runtime::today()).year); };
  // Returns 0 to let the save go on, or the number of the control that gets the cursor back.
  d.refuse = [] {
    if (!SEA.DESCRIPTION.empty()) return 0;
    ShowWarning(Msg::RequiredField, "Season Description");
    return int(Description);
  };
  // A blank season of the same year (another station's new one) does not keep a new season
  // from being numbered.
  d.numberedApartField = "SEA:DESCRIPTION";
  d.computations = ComputeSeasonFullDescription;
  // The id is copied now, so the test does not depend on what SEA holds after the delete. The
  // check above 0 matters because 0 also means no active season: a blank id would otherwise match
  // it. With season 1 active, deleting 2 changes nothing and deleting 1 clears it.
  d.afterDelete = [deleted = SEA.SEASYSID] {
    if (deleted > 0 && deleted == Glo.SeaSysid) ClearActiveSeason();
  };
  // Reads SEA when the question is built. Each file comes with its singular and plural word,
  // giving for example "Season: 2026 Empty, with no teams, players, games or game lines."
  d.deleteLine = [] {
    return forms::DeletionLine(
        FileId::Season,
        "Season: " + SEA.FULLDESC.clipped() +
            (SEA.SEASYSID > 0 && SEA.SEASYSID == Glo.SeaSysid ? ", the active season" : ""),
        "its",
        {{FileId::Teams, "team", "teams"},
         {FileId::Roster, "player", "players"},
         {FileId::Games, "game", "games"},
         {FileId::Stats, "game line", "game lines"}});
  };
  if (offerActiveSeason) d.closingStep = OfferActiveSeason;
  co_await forms::RunForm(std::move(d));
}

// ---- The active season -------------------------------------------------------------------

runtime::WindowDesc ActiveSeasonWindow() {
  using namespace ActiveSeasonForm;
  runtime::WindowDesc d = FormWindow("Set Active Season", {0, 0, 216, 56});
  d.controls.push_back(Control(Prompt, ControlType::Prompt, "&Active Season:", {6, 10, 62, 10}));
  ControlDesc list =
      Control(Seasons, ControlType::DropList, "", {70, 8, 140, 14}, "Select the active season");
  list.format = "120L(2)@s30@";
  d.controls.push_back(list);
  FormButtons(d, Ok, 36, "Save Active Season", "Do Not Change Active Season");
  return d;
}

namespace {

// What the active-season window keeps while it runs: the CONFIG record as it was read, and the
// season list.
struct ActiveSeasonRun {
  // Restored into CFG by end() when the window is cancelled.
  ConfigRecord atStart{};
  // Empty until fill() runs, since the list needs the open window; choose() and the computations
  // hook test for that.
  std::optional<forms::RecordDropList> seasons;

  // The window inserts the CONFIG record when there is none (or it cannot be read), else
  // changes it.
  int32_t request() {
    runtime::DataFile& config = dataFile(FileId::Config);
    config.clear();
    const bool inserting = config.setPhysical() != 0 || config.next() != 0;
    // Drops whatever the failed read left in the buffer, so atStart is a blank record and
    // cancelling an insert brings back season 0.
    if (inserting) config.clear();
    atStart = CFG;
    return inserting ? Req::Insert : Req::Change;
  }
  // Every season by year and description, the active one shown.
  bool fill(runtime::Window& w) {
    seasons.emplace(w, ActiveSeasonForm::Seasons,
                    forms::RecordListSource{.file = FileId::Season,
                                            .key = SeaKey::DESCKEY,
                                            .filter = {},  // every season
                                            .range = {},
                                            .shownField = "SEA:FULLDESC",
                                            .idField = "SEA:SEASYSID",
                                            .fileName = "Season"});
    // Selects the stored season, so request() must have loaded CFG first.
    return seasons->fill(CFG.SEASYSID);
  }
  bool choose(int control) {
    if (control != ActiveSeasonForm::Seasons || !seasons) return false;
    // With no season chosen, CFG keeps the number it had.
    if (std::optional<int32_t> season = seasons->choose()) CFG.SEASYSID = *season;
    return false;
  }
  // Stored: the chosen season is the active one. Cancelled: nothing stored, the buffer as it
  // was read.
  runtime::Procedure end() {
    if (Glo.Response == Resp::Completed)
      Glo.SeaSysid = CFG.SEASYSID;
    else
      CFG = atStart;
    // Must follow the branch above. If season 1 is active and 2 is picked but cancelled, CFG is
    // first put back to season 1, so the text again matches the untouched Glo.SeaSysid.
    Glo.SeaDesc = CFG.DESCRIPTION.text();
    ShowActiveSeason();
    co_return;
  }
};

}  // namespace

runtime::Procedure ActiveSeason() {
  using namespace ActiveSeasonForm;
  // The hooks below hold this by reference. It lives in this coroutine's frame, which lasts until
  // the co_await on RunForm finishes.
  ActiveSeasonRun run;
  forms::FormDefinition d;
  d.file = FileId::Config;
  d.files = {FileId::Config, FileId::Season};
  d.window = ActiveSeasonWindow();
  d.insertMessage = d.changeMessage = "Set Active Season";
  d.okButton = Ok, d.cancelButton = Cancel, d.helpButton = Help, d.firstField = Seasons;
  d.helpTopic = "~Setting_the_Active_Season";
  d.request = [&run] { return run.request(); };
  d.opened = [&run](runtime::Window& w) { return run.fill(w); };
  // One handler serves both events, so CFG.SEASYSID follows the highlight as well as a confirmed
  // pick.
  d.accepted =
      d.highlighted = [&run](runtime::Window&, int control) { return run.choose(control); };
  // Stores the list's shown text beside the number, so end() can set Glo.SeaDesc without reading
  // SEASON again.
  d.computations = [&run] { CFG.DESCRIPTION = run.seasons ? run.seasons->value() : ""; };
  d.closingStep = [&run] { return run.end(); };
  co_await forms::RunForm(std::move(d));
}

}  // namespace app
