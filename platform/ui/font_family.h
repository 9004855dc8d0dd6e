// Fonts by the names the program's windows and reports use, mapped to installed families with
// the same character widths (scripts/deps installs them), so that a window or a page measured
// in one keeps its proportions in the other:
//
//   "Times New Roman"            a serif family ("Liberation Serif")
//   "Arial", "MS Sans Serif"     a sans family ("Liberation Sans")
//   "Courier New"                a fixed-pitch family ("Liberation Mono")
//
// Any other name is asked for as it stands.
#pragma once

#include <string_view>

#include <QFont>
#include <QString>

namespace runtime {

// The installed family that stands in for `family` (matched without regard to case).
QString installedFamily(std::string_view family);

// `family` at `points` (10 when not above 0), through the mapping, with its style hint.
QFont mappedFont(std::string_view family, double points);

}  // namespace runtime
