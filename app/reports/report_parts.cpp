/*
 * Builds the small pieces shared by report pages, namely fonts, heading and product line, and
 * trims formatted values for the spreadsheet.
 */
#include "app/reports/report_parts.h"

#include "platform/runtime/picture.h"

namespace app::reports {

using runtime::ReportAlign;
using runtime::ReportFont;
using runtime::Value;

ReportFont Times(int points, bool bold, bool underline) {
  return ReportFont{"Times New Roman", points, bold, underline};
}

// The field keeps a reference to `heading`, so the string must outlive the layout.
runtime::ReportField Heading(const std::string& heading, int x, int width) {
  return {.x = x,
          .y = 0,
          .picture = "s70",
          .value = [&heading] { return Value{heading}; },
          .width = width,
          .align = ReportAlign::Center,
          .font = Times(11, true)};
}

// The width leaves `x` free on both sides: 2865 gives 7500 - 5730 = 1770, centred on the form.
runtime::ReportBand PageForm(const char* product, int x, int y) {
  runtime::ReportBand form{.left = 250, .top = 0, .width = 7500, .height = 11000};
  form.texts.push_back({.x = x,
                        .y = y,
                        .text = product,
                        .width = 7500 - 2 * x,
                        .align = ReportAlign::Center,
                        .font = ReportFont{"Arial", 8}});
  return form;
}

std::string Shown(std::string_view picture, const Value& v) {
  std::string s = runtime::formatValue(picture, v);
  const size_t first = s.find_first_not_of(' ');
  // A value of nothing but blanks gives an empty string; otherwise only the ends are cut and inner
  // blanks stay.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace app::reports
