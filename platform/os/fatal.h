// Ends the process after showing a fatal message. The runtime may install a display hook
// (a message box); without one the text goes to standard error. Nothing runs after it.
#pragma once
#include <functional>
#include <string>

namespace platform {

// Shows `message` to the user before the process ends; installed by the runtime.
//
// A test harness that must survive fatal errors (the fuzz target) may throw an exception
// derived from FatalUnwind from its hook: fatalExit lets it through instead of ending the
// process. Any other exception from a hook still ends the process.
struct FatalUnwind {
  virtual ~FatalUnwind() = default;
};
using FatalDisplay = std::function<void(int code, const std::string& message)>;
void setFatalDisplay(FatalDisplay display);
FatalDisplay fatalDisplay();  // the installed display (empty when none)

// Shows the message and ends the process at once with exit status 3.
[[noreturn]] void fatalExit(int code, const std::string& message);

}  // namespace platform
