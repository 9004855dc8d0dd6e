// The format string of a list: its columns, their widths, alignment, headings, pictures,
// right borders, and groups of columns under a heading of their own.
//
//   "50C|~Date~@d2b@105L(2)|~Opponent~C(0)@s25@"
//   width, alignment L R C D with an optional indent "(n)", "|" a right border,
//   "~heading~" with its own alignment, "@picture@" ending the column;
//   "[columns](width)|~heading~S(width)" a group: its width, border, heading, and "S(n)" a
//   group whose columns scroll sideways within n.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

enum class Align : char { Left = 'L', Right = 'R', Center = 'C', Decimal = 'D' };

struct ListColumn {
  int width = 0;  // dialog units
  Align align = Align::Left;
  int indent = 0;  // dialog units from the aligned edge
  bool rightBorder = false;
  std::string heading;  // empty: no heading
  Align headingAlign = Align::Left;
  int headingIndent = 0;
  std::string picture;  // without the "@"s
  int group = -1;       // index into ListFormat::groups, -1 when in none
};

struct ListGroup {
  int first = 0, last = 0;  // column indices
  int width = 0;            // 0 when not given
  bool rightBorder = false;
  std::string heading;
  Align headingAlign = Align::Center;
  int scrollWidth = 0;  // "S(n)": the group scrolls sideways within n; 0 when it does not
};

struct ListFormat {
  std::vector<ListColumn> columns;
  std::vector<ListGroup> groups;
  bool hasHeadings() const;
  bool hasGroupHeadings() const;
};

// nullopt with *error set ("List format: ... at position n") when `text` is malformed.
std::optional<ListFormat> ParseListFormat(std::string_view text, std::string* error);

}  // namespace runtime
