/*
 * Formats the season, date and time and writes them to the status line zones. ShowStatusLine fills
 * all three in the window it is given; ShowActiveSeason updates the season alone, in the window
 * registered beforehand.
 */
#include "app/shell/status_line.h"

#include <string_view>

#include "app/shell/globals.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/value.h"
#include "platform/ui/window.h"

namespace app {

namespace {

// Seven 9-character names; name n (0 = Sunday) starts at 9 * n.
constexpr char kDayNames[] = "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";
static_assert(sizeof(kDayNames) == 63 + 1);

constexpr int kSeasonZone = 2, kDateZone = 3, kTimeZone = 4;

// Not owned: it must be set back to null before the window is destroyed, or ShowActiveSeason would
// use a dangling pointer.
runtime::Window* g_statusWindow = nullptr;

}  // namespace

std::string StatusDate(int32_t day) {
  int n = runtime::weekday(day);
  // Wednesday (3) starts at 27 and fills its nine characters; shorter names lose their padding
  // here, before the comma is added.
  std::string name =
      runtime::clip(std::string_view(kDayNames).substr(static_cast<size_t>(9 * n), 9));
  return name + ", " + runtime::formatValue("D4", runtime::Value(int64_t{day}));
}

std::string StatusTime(int32_t time) {
  return runtime::formatValue("T6", runtime::Value(int64_t{time}));
}

void ShowStatusLine(runtime::Window& w) {
  w.setStatusText(kSeasonZone, Glo.SeaDesc.clipped());
  w.setStatusText(kDateZone, StatusDate(runtime::today()));
  w.setStatusText(kTimeZone, StatusTime(runtime::clockTime()));
}

void setStatusLineWindow(runtime::Window* w) { g_statusWindow = w; }

void ShowActiveSeason() {
  if (g_statusWindow) g_statusWindow->setStatusText(kSeasonZone, Glo.SeaDesc.clipped());
}

}  // namespace app
