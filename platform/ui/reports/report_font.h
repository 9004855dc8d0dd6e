// Report fonts: the families the program's layouts name, through the mapping of
// platform/ui/font_family.h, so that a layout measured in one keeps its columns in the other.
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

// How wide `text` (the program's 8-bit text) stands in `font` on the page, in thousandths of an
// inch, as the report draws it.
int reportTextWidth(const ReportFont& font, std::string_view text);

}  // namespace runtime
