// The texts of the frame's status line: zone 2 the active season (Glo:SeaDesc without trailing
// blanks), zone 3 the weekday and date ("Saturday, June 14, 1997"), zone 4 the time of day
// ("2:05:09 PM"). Zone 1 holds the hint of the item under the pointer (the window system's).
#pragma once

#include <cstdint>
#include <string>

namespace runtime {
class Window;
}

namespace app {

std::string StatusDate(int32_t day);
std::string StatusTime(int32_t time);

// Sets zones 2, 3 and 4 of `w` from Glo:SeaDesc, today's date and the clock.
void ShowStatusLine(runtime::Window& w);

// The window whose status line ShowActiveSeason writes (the open frame), or null.
void setStatusLineWindow(runtime::Window* w);

// Shows Glo:SeaDesc in the season zone at once (the frame's timer shows it within a second
// anyway); the active-season window calls it when it ends.
void ShowActiveSeason();

}  // namespace app
