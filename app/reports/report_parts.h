// The parts every report's page is made of: its fonts, the heading across the page header, the
// product line on the page form, and a value as the spreadsheet shows it.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"
#include "platform/ui/reports/report_layout.h"

namespace app::reports {

runtime::ReportFont Times(int points, bool bold = false, bool underline = false);

// The heading centred in bold (Times New Roman 11) across its place in the page header; it
// reads `heading` when the page prints.
runtime::ReportField Heading(const std::string& heading, int x, int width);

// The product line centred near the foot of every page (Arial 8).
runtime::ReportBand PageForm(const char* product, int x, int y);

// A value as the page shows it, without the blanks of its picture: the spreadsheet's cell.
std::string Shown(std::string_view picture, const runtime::Value& v);

}  // namespace app::reports
