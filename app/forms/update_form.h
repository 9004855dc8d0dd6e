// The common behaviour of the update forms: a form edits one record of one file on a request
// from its caller (insert, change or delete in Glo:Request) and hands back completed or
// cancelled in Glo:Response.
//
//   Start     the request taken, the files taken into use, the record's identifier remembered
//             for the cascading update, a saved copy of the record kept. An insert sets the
//             form's defaults and, in the forms with a surrogate identifier, numbers the record
//             (the last identifier + 1, at most three attempts, then message 25) and adds it at
//             once, so it has its identifier while the user types. A delete asks message 32 and
//             deletes through the cascading delete (message 18 to try again) without opening the
//             window.
//   Window    OK validates every field and saves: an insert rewrites the numbered record (or
//             adds one), a change rewrites through the cascading update. A duplicate key is
//             message 24 naming the key, another insert error 14, a failed change 16 (Yes tries
//             again, No closes, Cancel goes back to the form). Closing unsaved asks message 33 in
//             the forms that confirm unsaved changes; a numbered insert not saved is removed.
//   End       the files released, the response handed back, the form's closing step run.
//
// The game form differs in two ways, each a part of its definition: its delete runs inside the
// open window (deletesInWindow: OK becomes Delete and asks "Confirm Delete" itself), and a write
// or delete of its record goes with a step on another record (the team's won/lost record), done
// in the record's own transaction, so that no station and no crash ever sees one without the
// other.
//
// No message is shown while the form holds a lock or a transaction: every write ends (commits or
// rolls back) before its message asks anything. When a change is refused because another
// station changed the record since it was read, message 16's Yes reads the record again (under
// watch) and saves the person's values over the other station's version: the fields the person
// edited keep the person's values, the others take the other station's.
//
// The form edits its own copy of the record, which its controls read and write (the rule is stated
// where the record buffers are declared): other windows may read the same file into the shared
// buffer at any moment the form waits, and what the person typed stays the form's and is written
// into the record the form opened.
//
// A form is a FormDefinition: its file, window, action messages, defaults, computations and
// closing step; RunForm runs it phase by phase (start, window, save, end) and does the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "app/shell/show_warning.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace runtime {
class Window;
}

namespace app::forms {

struct FormDefinition {
  FileId file = FileId::Season;
  std::vector<FileId> files;  // taken into use while the form runs (the file among them)
  runtime::WindowDesc window;
  std::string insertMessage;     // the title while inserting: "Adding New Season"
  std::string changeMessage;     // while changing: "Changing Season Record"
  std::string idField;           // automatic numbering: "SEA:SEASYSID"; empty for none
  int idKey = 0;                 // its key
  bool confirmsUnsaved = false;  // message 33 when closing with changes
  int okButton = 0, cancelButton = 0, helpButton = 0, firstField = 0;
  std::string helpTopic;
  std::function<void()> insertDefaults;
  std::function<void(runtime::Window&)> refresh;  // the form's own refresh
  std::function<void()> computations;             // before the record is written
  // The checks of the record at OK, once every field is valid, before the computations: the
  // control of the field refused (its message shown; the cursor goes there and nothing is
  // written), or 0 when the record may be written.
  std::function<int()> refuse;
  // A text field of a unique key besides the identifier's ("SEA:DESCRIPTION"): when the
  // numbered record would duplicate that key (a blank season of the same year is in the file:
  // another station's new season, say), it is added with a text of its own there, which the
  // person never sees and the save replaces.
  std::string numberedApartField;
  // The writes on other records that go with writing (insert, change) or deleting the record,
  // in its transaction, which companionFiles join; false: nothing is written, the message kept
  // in `failure` is shown once the transaction is rolled back.
  std::vector<FileId> companionFiles;
  std::function<bool(int32_t request, PendingWarning& failure)> companion;
  // After the record was read again to save over another station's version, before the
  // person's edits are put back into it.
  std::function<void()> reread;
  // The delete runs in the open window: the title is deleteMessage, prepareDelete shows the
  // window as a delete (fields disabled, OK as "Delete"), and OK asks the question itself.
  bool deletesInWindow = false;
  std::string deleteMessage;
  std::function<void(runtime::Window&)> prepareDelete;
  // When the window has opened, before its first refresh (a form fills its drop lists here);
  // false: the window closes.
  std::function<bool(runtime::Window&)> opened;
  // A control of the form's own accepted (a player chosen), or highlighted in a list (a new
  // selection not yet accepted); true: the window is refreshed.
  std::function<bool(runtime::Window&, int control)> accepted;
  std::function<bool(runtime::Window&, int control)> highlighted;
  // A form that decides its own request (the active-season window inserts or changes the one
  // CONFIG record, whatever its caller asked): called once its files are in use.
  std::function<int32_t()> request;
  // The line the delete confirmation adds under its question, naming the record and what goes
  // with it (DeletionLine); made before the question is asked.
  std::function<std::string()> deleteLine;
  // After a delete that completed (before the form ends).
  std::function<void()> afterDelete;
  // After the window has closed, whatever the request and its outcome.
  std::function<runtime::Procedure()> closingStep;
};

// The definition is taken by value: the coroutine keeps its own copy while it waits.
runtime::Procedure RunForm(FormDefinition d);

// The line of a delete confirmation for the current record of `file`, the records that go with
// it counted now (CountDescendants):
//   DeletionLine(FileId::Teams, "Team: Owls", "its",
//                {{FileId::Roster, "player", "players"}, {FileId::Games, "game", "games"}})
// gives "Team: Owls, with its 12 players and 1 game." or "Team: Owls, with no players or games.".
struct Counted {
  FileId file;
  const char* one;
  const char* many;
};
std::string DeletionLine(FileId file, std::string_view record, std::string_view possessive,
                         std::initializer_list<Counted> counted);

}  // namespace app::forms
