/*
 * Builds the season update form and the window that picks the active season, and keeps the stored
 * choice and the global one in step. UpdateSeasons hands a form definition to the shared form
 * runner, which calls back for the full description, the clean-up after a delete and the closing
 * step. That closing step can lead into ActiveSeason, which runs its own event loop. The two share
 * the SEA and CFG record buffers and the season globals, so a caller changing or deleting a season
 * must have its record in SEA before UpdateSeasons starts.
 */
#include "app/records/season_forms.h"

#include <optional>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_controls.h"
#include "app/forms/update_form.h"
#include "app/shell/data_files.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/globals.h"
#include "app/shell/referential_integrity.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/files/view.h"
#include "platform/ui/help.h"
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
using runtime::Event;
using runtime::EventCode;
using runtime::Value;

namespace {

// The CONFIG record with the active season cleared (a season deleted that was the active one).
void ClearActiveSeason() {
  FileUse use{FileId::Config};
  runtime::DataFile& config = dataFile(FileId::Config);
  config.clear();
  // Reads the first record in physical order. If there is none, CONFIG is left alone and only the
  // globals below are cleared.
  if (config.setPhysical() == 0 && config.next() == 0) {
    CFG.SEASYSID = 0;
    CFG.DESCRIPTION = "";
    UpdateRecordCascading(FileId::Config);
  }
  Glo.SeaSysid = 0;
  Glo.SeaDesc = "";
  ShowActiveSeason();
}

// The season form's closing step: with no active season, offer to set it.
runtime::Procedure OfferActiveSeason() {
  if (Glo.SeaSysid > 0) co_return;
  const int answer = runtime::Message("Do You Want to Set the Active Season Now?",
                                      "No Active Season Set", runtime::IconExclamation,
                                      runtime::ButtonYes | runtime::ButtonNo, runtime::ButtonYes);
  if (answer == runtime::ButtonYes) co_await ActiveSeason();
}

}  // namespace

void ComputeSeasonFullDescription() {
  // With the form's limits, a year of 4 characters, a blank and a description of 25 make at most
  // 30, which fits the s30 format of the active-season list.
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
  // The limits keep the year at four digits: 199 is refused, 1999 is accepted.
  year.low = runtime::Decimal(1000);
  year.high = runtime::Decimal(9999);
  year.parent = Tab;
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

runtime::Procedure UpdateSeasons() {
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
  d.computations = ComputeSeasonFullDescription;
  // The id is copied when the definition is built, before the form runs, so the comparison does
  // not depend on what SEA holds after the delete.
  d.afterDelete = [deleted = SEA.SEASYSID] {
    // Without the test for a positive id, a zero id would match the zero that means no active
    // season.
    if (deleted > 0 && deleted == Glo.SeaSysid) ClearActiveSeason();
  };
  d.closingStep = OfferActiveSeason;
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

// Works directly in the CFG buffer: a selection changes CFG at once, the globals change only on
// completion, and any other ending puts the starting copy back.
runtime::Procedure ActiveSeason() {
  using namespace ActiveSeasonForm;
  // The caller's request plays no part: the window inserts or changes the one CONFIG record.
  Glo.Request = 0;
  Glo.Response = 0;
  int32_t response = Resp::Cancelled;
  // Held in an optional so that the use of both files can be ended by reset() before the procedure
  // itself ends.
  std::optional<FileUse> files;
  files.emplace(std::initializer_list<FileId>{FileId::Config, FileId::Season});
  runtime::DataFile& config = dataFile(FileId::Config);
  config.clear();
  // No record (or one that cannot be read): the window works as an insert.
  const bool inserting = config.setPhysical() != 0 || config.next() != 0;
  // Drops whatever a failed read left behind, so the starting copy and a later add both begin from
  // a cleared record.
  if (inserting) config.clear();
  const ConfigRecord atStart = CFG;

  struct Entry {
    std::string fullDesc, year, description;
    int32_t id;
  };
  // Kept in the same order as the drop list's items, so a selection number leads straight to its
  // season's id.
  std::vector<Entry> seasons;
  std::string shown;

  {
    runtime::Window w{ActiveSeasonWindow()};
    w.setTitle("Set Active Season");
    bool closing = false;
    // Every season by year and description.
    {
      runtime::View view(dataFile(FileId::Season), SeaKey::DESCKEY);
      if (view.open() != 0) ShowWarning(36);
      int rc;
      while ((rc = view.next()) == 0) {
        seasons.push_back(
            {SEA.FULLDESC.clipped(), SEA.YEAR.clipped(), SEA.DESCRIPTION.clipped(), SEA.SEASYSID});
        // Matches on the id, not the stored text. If no season has the id in CFG, shown stays
        // empty and nothing is preselected.
        if (shown.empty() && SEA.SEASYSID == CFG.SEASYSID) shown = SEA.FULLDESC.clipped();
      }
      // NoRecord is the normal end of the list. The isOpen test avoids a second warning when the
      // failed open has already given warning 36.
      if (rc != runtime::ErrorCode::NoRecord && view.isOpen()) {
        ShowWarning(35, "Season");
        // Stops the OpenWindow case from selecting a control in a window that is already closing.
        closing = true;
        w.close();
      }
    }
    std::vector<std::string> items;
    for (const Entry& e : seasons) items.push_back(e.fullDesc);
    w.setItems(Seasons, items);
    if (!shown.empty())
      for (size_t i = 0; i < seasons.size(); ++i)
        if (seasons[i].fullDesc == shown) {
          // Selections count from 1: the season at index 1 is selection 2.
          w.setSelection(Seasons, int(i) + 1);
          break;
        }

    while (Event e = co_await w.nextEvent()) {
      switch (e.code()) {
        case EventCode::OpenWindow:
          if (!closing) w.select(Seasons);
          break;
        case EventCode::Rejected:
          runtime::Beep(150, 16);
          w.display(e.control());
          break;
        case EventCode::NewSelection:
        case EventCode::Accepted:
          if (e.control() == Seasons) {
            const int chosen = w.selection(Seasons);
            // A number outside the list leaves CFG and shown as they were.
            if (chosen >= 1 && size_t(chosen) <= seasons.size()) {
              CFG.SEASYSID = seasons[size_t(chosen - 1)].id;
              shown = seasons[size_t(chosen - 1)].fullDesc;
            }
          } else if (e.is(EventCode::Accepted, Ok)) {
            // OK writes nothing itself; storing waits for the Completed event.
            w.validateAll();
          } else if (e.is(EventCode::Accepted, Cancel)) {
            w.close();
          } else if (e.is(EventCode::Accepted, Help)) {
            runtime::OpenHelpTopic("~Setting_the_Active_Season");
          }
          break;
        case EventCode::Completed: {
          // CONFIG keeps the full description, such as "1998 Summer League", not the season's bare
          // description.
          CFG.DESCRIPTION = shown;
          const int32_t previous = Glo.SeaSysid;
          Glo.SeaSysid = CFG.SEASYSID;
          bool stored = false;
          // An insert gets one attempt. A failed change repeats on Yes, closes with the response
          // still Cancelled on No, and otherwise leaves the window open for another choice.
          for (;;) {
            if (inserting) {
              stored = config.add() == 0;
              if (!stored) ShowWarning(14);
              break;
            }
            if (UpdateRecordCascading(FileId::Config) == 0) {
              stored = true;
              break;
            }
            const int answer = ShowWarning(16);
            if (answer == runtime::ButtonYes) continue;
            if (answer == runtime::ButtonNo) w.close();
            break;
          }
          if (stored) {
            response = Resp::Completed;
            w.close();
          } else {
            Glo.SeaSysid = previous;  // nothing was stored: the active season stays as it was
          }
          break;
        }
        default: break;
      }
    }
  }
  files.reset();
  // Cancelled: nothing stored, the buffer as it was read.
  if (response != Resp::Completed) CFG = atStart;
  // Must follow the restore above: CFG now holds either the stored choice or the record as it was
  // at the start, and the description shown follows it.
  Glo.SeaDesc = CFG.DESCRIPTION.text();
  ShowActiveSeason();
  Glo.Response = response;
}

}  // namespace app
