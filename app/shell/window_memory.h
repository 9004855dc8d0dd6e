// Window position memory: a browse reopens where the user left it. The position of the normal
// (not maximized) window and whether it was maximized are kept in the INI file, in the section
// named after the window's procedure ("ViewSeasons"), entries "XPosit", "YPosit", "Width",
// "Height" and "Maximize" ("Yes"/"No"), in the window's own units. An XPosit of 0 means nothing
// was saved: the window keeps its designed position. A missing file or section, and numbers
// that cannot be read, count as 0.
#pragma once

#include <string_view>

namespace app {

// Both act on the window of the calling thread (nothing happens when it has none). A browse
// restores after building its window and saves on its close event, while the window is still
// open.
void RestoreWindowPosition(std::string_view procedure, std::string_view iniFile);
void SaveWindowPosition(std::string_view procedure, std::string_view iniFile);

}  // namespace app
