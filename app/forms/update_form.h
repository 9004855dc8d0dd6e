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
// A form is a FormDefinition: its file, window, action messages, defaults, computations and
// closing step; RunForm does the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window_description.h"

namespace runtime {
class Window;
}

namespace app::forms {

struct FormDefinition {
  FileId file = FileId::Season;
  std::vector<FileId> files;          // taken into use while the form runs (the file among them)
  runtime::WindowDesc window;
  std::string insertMessage;          // the title while inserting: "Adding New Season"
  std::string changeMessage;          // while changing: "Changing Season Record"
  std::string idField;                // automatic numbering: "SEA:SEASYSID"; empty for none
  int idKey = 0;                      // its key
  bool confirmsUnsaved = false;       // message 33 when closing with changes
  int okButton = 0, cancelButton = 0, helpButton = 0, firstField = 0;
  std::string helpTopic;
  std::function<void()> insertDefaults;
  std::function<void(runtime::Window&)> refresh;   // the form's own refresh
  std::function<void()> computations;              // before the record is written
  // After a delete that completed (before the form ends).
  std::function<void()> afterDelete;
  // After the window has closed, whatever the request and its outcome.
  std::function<runtime::Procedure()> closingStep;
};

// The definition is taken by value: the coroutine keeps its own copy while it waits.
runtime::Procedure RunForm(FormDefinition d);

// The description text of the unique key the record buffer duplicates ("Season description
// key"), or empty when it duplicates none that has one.
std::string DuplicatedKey(FileId file);

}  // namespace app::forms
