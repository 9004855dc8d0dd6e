// The runtime's icons by name: "Insert", "Change", "Delete", "Print", "Help", "Exit",
// "Cancel", "OK", "Save", "Season", "Teams", "Roster", "Games", "Stats", "Information",
// "Exclamation", "Application"; any other name is taken as an image file.
#pragma once
#include <string_view>

#include <QIcon>

namespace runtime {

QIcon RuntimeIcon(std::string_view name);

}  // namespace runtime
