// Report fonts: the families the program's layouts name, mapped to installed families with the
// same character widths, so that a layout measured in one keeps its columns in the other.
//
//   "Times New Roman"            a serif family ("Liberation Serif")
//   "Arial", "MS Sans Serif"     a sans family ("Liberation Sans")
//   "Courier New"                a fixed-pitch family ("Liberation Mono")
//
// Any other name is asked for as it stands, with a style hint from its name.
#pragma once

#include <string_view>

#include <QFont>
#include <QString>

#include "platform/ui/reports/report_layout.h"

namespace runtime {

// The installed family that stands in for `family` (matched without regard to case).
QString reportFamily(std::string_view family);

// The font to draw `font` with.
QFont reportQFont(const ReportFont& font);

}  // namespace runtime
