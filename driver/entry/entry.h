// The driver's entry function and the runtime services it calls back.
//
//   int32_t LARKSPUR(uint16_t operation, ControlBlock* file, const ArgList* arguments)
//
// checks the operation against the table's state, carries it out on the file's TableHandle
// (created from the control block on the first call), applies the state rules, and posts any
// error to the runtime with the control block. The runtime installs its services with
// operation 60 and the text "REGISTER" followed by a pointer to a RuntimeServices table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "driver/entry/control_block.h"

namespace larkspur {

// The platform's open-file dialog, as the import service asks for it.
struct OpenFileRequest {
  const char* title;             // "Open Larkspur File"
  const char* filter;            // pairs of description and pattern separated by "|"
  const char* defaultExtension;  // "LKF"
  const char* initialDirectory;  // from the name already entered, up to its last "\\"
};

// The import windows and the open-file dialog, supplied by the runtime's UI (a scripted
// implementation stands in for it in tests). Texts are zero-terminated 8-bit strings.
struct ImportUi {
  // "Import File": the file name (80), owner (80) and options (255) entries, shown with the
  // texts passed in (blank-filled); its "..." button runs `browse` and puts the chosen path in
  // the name; the dialog's initial directory is the name entered at that moment up to its last
  // "\" (`browse->initialDirectory` is that of the name passed in). The owner entry is a
  // password (the cipher key of the file): it must hide what is typed (a masked entry) and its
  // text is never shown, logged or kept by the UI. On OK the entries are copied back
  // (zero-terminated, within their capacities; trailing blanks may stay, the driver removes
  // them) and the result is 1; Cancel gives 0; an error of the open-file dialog gives its
  // negative error code.
  int (*pickFile)(char* name, size_t nameCapacity, char* owner, size_t ownerCapacity,
                  char* options, size_t optionsCapacity, const OpenFileRequest* browse);
  // "Select" with caption "Select Larkspur Table" and prompt "Table &Name": the index of the
  // chosen item, or -1 for Cancel.
  int (*pickItem)(const char* caption, const char* prompt, const char* const* items, size_t count);
};

// What the driver needs of the runtime. Every member may be null.
struct RuntimeServices {
  // An error of an operation on `file` (the runtime keeps it for its error functions).
  void (*postError)(ControlBlock* file, int code);
  // The state of `file` changed (opened, closed, a record fetched or written).
  void (*notify)(ControlBlock* file, uint16_t operation);
  // The text result of operations 23, 60, 61, 62 and 79 (bytes and their number; the bytes
  // are followed by a zero byte that the length does not count).
  void (*textResult)(const char* text, size_t length);
  // Whether `record` of `file` passes the filter expression `filter` (dynamic indexes).
  bool (*filter)(ControlBlock* file, const char* filter, const uint8_t* record);
  // Completes a DOS-style file name for the disk: backslashes become "/", a drive letter
  // maps to its directory, `defaultExtension` (without the dot) is added when the name has
  // none. Returns the length written to `out` (zero-terminated), or 0 when it does not fit.
  size_t (*completeFileName)(const char* name, const char* defaultExtension, char* out,
                             size_t capacity);
  // Lets the application's message queue run between attempts of a table lock (20, 21):
  // pending events are handled, nothing waits. It must not call the driver for the file that
  // is waiting.
  void (*pump)();
  // The import windows; null when the runtime has no UI (the import then ends as cancelled).
  const ImportUi* importUi;
  // Shows a fatal error (an internal check, a disk read failure) before the engine ends the
  // process; the engine writes the text to standard error when this is null.
  void (*showFatal)(int code, const char* message);
  // Fills the collating maps of text key components: the sequence of ANSI tables, that of OEM
  // tables, and the upper-casing of keys that ignore case (each 256 bytes, filled with the
  // standard maps before the call). Taken once at registration; every process that shares a
  // file must supply the same maps, or their keys differ. Null: the standard maps.
  void (*collatingMaps)(uint8_t* ansi, uint8_t* oem, uint8_t* upper);
};

}  // namespace larkspur

extern "C" {
int32_t LARKSPUR(uint16_t operation, larkspur::ControlBlock* file, const larkspur::ArgList* arguments);
}
