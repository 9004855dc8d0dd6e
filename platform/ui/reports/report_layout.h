// The description of a printed report: its page, its bands and what stands in them.
//
// Every position and size is in thousandths of an inch. A band's own items (texts, fields,
// rules) are placed from the band's top left corner. The page header and the page form stand
// where their `left` and `top` put them on the page; the group headers and footers and the
// detail follow one another down the report area, starting at its top, and a band that does
// not fit below the last one begins a new page.
//
// A field is bound to a function that reads its value when the band prints (the program's
// record buffers change between details), and shows it through its display picture.
//
// Every member has a default, so a layout reads as designated initializers naming only what it
// sets: {.x = 2000, .picture = "n4b", .value = ..., .align = ReportAlign::Right}.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace runtime {

// A font by the names the program's layouts use ("Times New Roman", "Arial"); the report maps
// them to installed families of the same widths.
struct ReportFont {
  std::string family = "Times New Roman";
  int points = 10;
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

enum class ReportAlign { Left, Center, Right };

// A text that never changes: a column heading, a label, the product line.
//  - Left: starts at x; clipped to `width` when one is given.
//  - Right: ends at x + width (at x itself when width is 0).
//  - Center: centred in x .. x + width, or on x itself when width is 0.
struct ReportText {
  int x = 0;
  int y = 0;
  std::string text = {};
  int width = 0;
  ReportAlign align = ReportAlign::Left;
  std::optional<ReportFont> font = {};  // the band's font when empty
};

// A value shown through a picture ("n4b", "s30", "n-6.3b", "d2b", "K###-####KB"). The text
// formatted is aligned as a ReportText is, without its padding blanks on the aligned side; a
// right-aligned or centred field without a width takes the width of its picture (as many
// digit widths of its font as the picture has positions), so a column of numbers lines up on
// its last digit.
struct ReportField {
  int x = 0;
  int y = 0;
  std::string picture = {};
  std::function<Value()> value = {};
  int width = 0;
  ReportAlign align = ReportAlign::Left;
  std::optional<ReportFont> font = {};
};

// A line or a box. A line of height 0 is horizontal, of width 0 vertical, and one of neither
// width nor height runs across the band from x; a box is the outline of its rectangle.
struct ReportRule {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool box = false;
  int thickness = 10;
};

struct ReportBand {
  int left = 0;  // page position: the page header and the page form only
  int top = 0;
  int width = 0;  // the width of a band in the report area is the area's when 0
  int height = 0;
  std::optional<ReportFont> font = {};  // the report's base font when empty
  std::vector<ReportText> texts = {};
  std::vector<ReportField> fields = {};
  std::vector<ReportRule> rules = {};

  bool empty() const { return texts.empty() && fields.empty() && rules.empty() && height == 0; }
};

// A group of consecutive details with the same value of `by`: its header prints before the
// first detail of the group and its footer after the last (a change of the value ends the
// group). The footer's fields show the values they had when the group's last detail printed.
struct ReportGroup {
  std::function<Value()> by = {};
  ReportBand header = {};
  ReportBand footer = {};
  bool repeatHeader = false;  // the header again at the top of each page the group goes on to
};

struct ReportArea {
  int left = 250;
  int top = 1000;
  int width = 7500;
  int height = 9000;
};

// A spreadsheet beside a report printed to a PDF file: a CSV file of the same name holding a
// row of column headings, one row per detail (read when the detail prints) and the totals rows
// (as they stood when the last detail printed, like a group footer). The rows hold the texts
// as the page shows them, blank where the page is blank.
struct ReportSheet {
  std::vector<std::string> headings = {};
  std::function<std::vector<std::string>()> detail = {};
  std::function<std::vector<std::vector<std::string>>()> totals = {};
};

struct ReportLayout {
  std::string jobName = {};   // the print job's name
  std::string fileName = {};  // the start of the PDF file's name; the job name when empty
  std::optional<ReportSheet> sheet = {};  // written beside a PDF file, not for a printer
  ReportFont font;                        // the base font
  int pageWidth = 8500;                   // portrait letter
  int pageHeight = 11000;
  ReportArea area = {};
  ReportBand pageHeader = {};            // on every page
  ReportBand pageForm = {};              // on every page, behind everything else
  std::vector<ReportGroup> groups = {};  // outermost first
  ReportBand detail = {};
};

}  // namespace runtime
