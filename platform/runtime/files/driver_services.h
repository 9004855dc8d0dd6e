// The runtime's side of the driver contract: registration of the engine with the services it
// calls back, and the one place every entry call goes through.
//
// The engine keeps one service table per process, installed by operation 60 "REGISTER". The
// services are fixed functions of this file that forward to settable hooks, so the UI can fill
// the hooks (the pump, the import windows, the fatal display) at any time after registration.
//
// Errors: the engine posts an error with the control block of the call; call() collects what
// was posted during that call (the runtime keeps the last error per call) and hands it back
// with the call's result and text result.
//
// Everything here is used from the application's single thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "larkspur/contract.h"
#include "platform/os/fatal.h"

namespace runtime {

// Registers the engine for this process (once; later calls only repeat the result). Checks that
// the registration record names the "LARKSPUR" driver. 0, or 90 when it does not.
int registerDriver();

// What one entry call produced.
struct EngineCall {
  int32_t result = 0;
  int error = 0;         // the code the engine posted during the call, 0 for none
  bool refused = false;  // refused without a code (result -1, nothing posted)
  bool hasText = false;  // the call produced a text result
  std::string text;
};

// One call of the entry function: registers the engine first if needed.
EngineCall callEngine(uint16_t operation, larkspur::ControlBlock& file,
                      std::initializer_list<larkspur::Arg> arguments = {});

// Frees the engine's handle of a file that is not open (the handle a call on a closed file
// leaves behind), so that the control block can go.
void discardHandle(larkspur::ControlBlock& file);

// Argument builders for callEngine.
larkspur::Arg argU16(uint16_t v);
larkspur::Arg argU32(uint32_t v);
larkspur::Arg argText(std::string_view text);
larkspur::Arg argPointer(const void* p);

// File-name completion as the engine asks for it (platform::completeDosName): backslashes
// become "/", a drive letter maps to PLATEBOARD_DRIVE_<letter> or the current directory, and
// the default extension is added when the name has none.
std::string completeFileName(std::string_view name, std::string_view defaultExtension);

// Lets the application's message queue run while the engine waits for a lock another station
// holds (a table lock, or the file's access locks). Empty: the engine just retries.
void setPump(std::function<void()> pump);

// Asked while the engine waits for a data file that another station holds (its full path and
// the seconds waited): true keeps waiting, false gives the operation up (it fails with 32).
// Empty: the engine waits as long as needed.
void setKeepWaiting(std::function<bool(const std::string& file, uint32_t secondsWaited)> ask);

// The import windows ("Import File", "Select") and the open-file dialog. Null: an import that
// needs a window ends as cancelled.
void setImportUi(const larkspur::ImportUi* ui);

// Shows a fatal message before the process ends (a message box, installed by the UI).
void setFatalDisplay(platform::FatalDisplay display);

// The collating maps the engine builds text key components with: the sequence of ANSI tables,
// that of OEM tables, and the upper-casing of keys that ignore case. The engine's standard maps
// (identity sequences, a-z to A-Z) unless the program sets others before the engine is first
// used (the engine takes them once, at registration). Every copy of the program that shares
// the data files must use the same maps, or each computes other key bytes for one value.
struct CollatingMaps {
  uint8_t ansi[256];
  uint8_t oem[256];
  uint8_t upper[256];
};
void setCollatingMaps(const CollatingMaps& maps);

// While `pass` is installed for `file`, the engine's filter callback (a dynamic index built
// with a filter) asks it whether a record passes. The file manager installs it around the
// one call that builds the index.
class ScopedRecordFilter {
 public:
  ScopedRecordFilter(larkspur::ControlBlock& file, std::function<bool(const uint8_t*)> pass);
  ~ScopedRecordFilter();
  ScopedRecordFilter(const ScopedRecordFilter&) = delete;
  ScopedRecordFilter& operator=(const ScopedRecordFilter&) = delete;
};

}  // namespace runtime
