// Program start-up, in order: the runtime and the window system, the global state, the help
// file "PLATEBOX.HLP", the application icon, then the main frame `Main` until it returns.
// Nothing is read from the command line.
#pragma once
#include <cstdint>
#include <string>

namespace app {

int runProgram(int argc,
               char** argv);  // start-up in order; the platebox executable's main calls it

// The storage engine registered with the services the runtime gives it: the import windows, a
// pump that lets pending window events run while the engine waits for a lock, the question
// whether to keep waiting for a file another station holds (a message box with Retry and
// Cancel, whose text keepWaitingText gives), and the display of a fatal error as a message
// box. Needs the QApplication.
void installRuntimeServices();
std::string keepWaitingText(const std::string& file, uint32_t secondsWaited);

// With PLATEBOX_SCREENSHOT set to a file name, a picture of the screen is written to that file
// a few seconds after the frame opens (PLATEBOX_SCREENSHOT_DELAY seconds, 3 by default), for
// looking at the program on a display without a person at it. The program goes on running.
void scheduleScreenshotIfAsked();

}  // namespace app
