// A roster from a spreadsheet: the roster window's "Import..." button. It asks for a CSV file,
// reads it (roster_import.h), shows the players found and the lines refused with their reasons,
// and on "Add Players" adds the players found to the selected team in one transaction, numbered
// as the player form numbers (the last ROS:PLASYSID + 1, read inside the transaction). Nothing
// is added when the person cancels at either step or when the file itself is refused. No lock is
// held while a window waits for the person; a failure rolls every player back and is shown only
// after the rollback.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/records/roster_import.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

class QWidget;

namespace app {

// The file the person chose, or empty when he cancelled. The program asks through a Qt
// open-file dialog; a test names the file instead.
using RosterFileChooser = std::function<std::string(QWidget* parent)>;
void setRosterFileChooser(RosterFileChooser chooser);  // an empty function: the dialog again

// The whole import for team `teaSysid` named `team`, from the file dialog to the message that
// ends it; `parent` is the roster window's widget. Completed when players were added.
runtime::Procedure ImportRoster(int32_t teaSysid, std::string team, QWidget* parent);

// The preview window "Import Roster".
namespace ImportWindow {
enum : int { Found = 1, Players, RefusedPrompt, Refused, Add, Cancel };
}
runtime::WindowDesc ImportRosterWindow();

// Adds `players` to team `teaSysid` in one transaction: 0 when all were added (their numbers in
// *numbers), 1 when none was (the message shown after the rollback).
int AddImportedPlayers(int32_t teaSysid, const std::vector<ImportedPlayer>& players,
                       std::vector<int32_t>* numbers = nullptr);

}  // namespace app
