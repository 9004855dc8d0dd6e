#include "app/shell/window_memory.h"

#include <cstdint>
#include <string>

#include "platform/runtime/ini.h"
#include "platform/runtime/value.h"
#include "platform/ui/procedure.h"
#include "platform/ui/window.h"

namespace app {

namespace {
// A position or size entry in the window's own units, which are 16-bit coordinates; a number
// outside them (a hand-edited or damaged file) reads as 0, the value of a missing entry, and is
// never cut down to some other number that would place the window somewhere.
int readCoordinate(const std::string& file, std::string_view procedure, std::string_view entry) {
  return int(runtime::iniReadInt(file, procedure, entry, 0, INT16_MIN, INT16_MAX));
}
}  // namespace

void RestoreWindowPosition(std::string_view procedure, std::string_view iniFile) {
  runtime::Window* w = runtime::TopWindow(runtime::CurrentThread());
  if (!w) return;
  const std::string file(iniFile);
  const int x = readCoordinate(file, procedure, "XPosit");
  if (x == 0) return;
  if (!w->isMaximized()) {
    const int y = readCoordinate(file, procedure, "YPosit");
    if (y != 0) {
      runtime::Rect r = w->position();
      if (w->resizable()) {
        const int width = readCoordinate(file, procedure, "Width");
        const int height = readCoordinate(file, procedure, "Height");
        if (width != 0 && height != 0) w->setPosition({x, y, width, height});
      } else {
        w->setPosition({x, y, r.width, r.height});
      }
    }
  }
  std::string maximize = runtime::iniRead(file, procedure, "Maximize").substr(0, 20);
  w->setMaximized(runtime::clip(maximize) == "Yes");
}

void SaveWindowPosition(std::string_view procedure, std::string_view iniFile) {
  runtime::Window* w = runtime::TopWindow(runtime::CurrentThread());
  if (!w) return;
  const std::string file(iniFile);
  // A minimized window saves nothing, also one that was maximized before: taking it back
  // from maximized would first bring it back from minimized.
  if (w->isMinimized()) return;
  const bool maximized = w->isMaximized();
  // The normal window's position and size, read before the window system has carried out the
  // change back from maximized.
  const runtime::Rect r = w->position();
  w->setMaximized(false);
  runtime::iniWrite(file, procedure, "Maximize", maximized ? "Yes" : "No");
  runtime::iniWriteInt(file, procedure, "XPosit", r.x);
  runtime::iniWriteInt(file, procedure, "YPosit", r.y);
  runtime::iniWriteInt(file, procedure, "Width", r.width);
  runtime::iniWriteInt(file, procedure, "Height", r.height);
}

}  // namespace app
