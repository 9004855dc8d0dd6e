// The import service: describing a table from the definition stored in its file, for callers
// that have no declaration of it. The file and the table may be asked of the user through the
// runtime's import windows (ImportUi, larkspur/contract.h).
#pragma once
#include <string>

#include "driver/table/descriptors.h"
#include "larkspur/contract.h"

namespace larkspur {

// What the caller gives: the file name (possibly empty: then the user is asked), the owner
// string and the options text.
struct ImportRequest {
  std::string name;
  std::string owner;
  std::string options;
};

struct ImportOutcome {
  int error = 0;           // 0, or the open's error (2, 3, 5, 36), 8, 47, or a dialog's error
  bool cancelled = false;  // the user cancelled a window (no error, no result)
  Definition definition;   // the stored definition
  std::string fullName;    // full path, plus "\!" and the table unless it is "UNNAMED"
  std::string owner;       // as taken from the request or the window
  std::string options;
};

// Imports the definition. Without a name, "Import File" asks for the file, the owner and the
// options; a file asked for that way and naming no table ("\!") is listed, and with more than
// one table "Select" asks which. `ui` may be null: asking then ends as cancelled.
ImportOutcome importFile(const ImportRequest& request, const ImportUi* ui);

}  // namespace larkspur
