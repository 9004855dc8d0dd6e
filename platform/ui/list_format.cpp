/*
 * Turns a list's format string into columns and groups, and tells whether a list has heading lines
 * to draw. ParseListFormat makes one Parser for one text. It walks left to right with a single
 * index, i_, which the reading methods share and which never moves back. Columns go into one flat
 * vector, inside a group or not; a group records the range it covers and each column its group's
 * index, or -1. The first error ends the parse with no format.
 */
#include "platform/ui/list_format.h"

#include <cctype>

namespace runtime {

bool ListFormat::hasHeadings() const {
  // A heading on a group alone also counts, through the fallback below.
  for (const ListColumn& c : columns)
    if (!c.heading.empty()) return true;
  return hasGroupHeadings();
}

bool ListFormat::hasGroupHeadings() const {
  for (const ListGroup& g : groups)
    if (!g.heading.empty()) return true;
  return false;
}

namespace {

class Parser {
 public:
  Parser(std::string_view text, std::string* error) : s_(text), error_(error) {}

  std::optional<ListFormat> parse() {
    ListFormat f;
    while (!done()) {
      if (peek() == '[') {
        if (!group(f)) return std::nullopt;
      } else if (!column(f, -1)) {
        return std::nullopt;
      }
    }
    if (f.columns.empty()) return fail("no columns");
    return f;
  }

 private:
  bool done() const { return i_ >= s_.size(); }
  // The '\0' at the end matches no digit, letter or bracket, so callers can test the next
  // character without checking for the end first.
  char peek() const { return done() ? '\0' : s_[i_]; }

  std::nullopt_t fail(const std::string& what) {
    // The position is 1-based and is where reading stopped, which may be past the start of the
    // faulty item. Callers returning bool write "fail(...), false" to set the message and return
    // in one statement.
    if (error_) *error_ = "List format: " + what + " at position " + std::to_string(i_ + 1);
    return std::nullopt;
  }

  std::optional<int> number() {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return std::nullopt;
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      n = n * 10 + (s_[i_++] - '0');
      // Checked after every digit, so n is at most 100000 before the next multiplication and
      // cannot overflow an int.
      if (n > 100000) return std::nullopt;
    }
    return n;
  }

  // "(n)" after an alignment or a group; absent gives 0.
  bool parenthesised(int* out) {
    *out = 0;
    if (peek() != '(') return true;
    ++i_;
    std::optional<int> n = number();
    if (!n || peek() != ')') return fail("expected a number in parentheses"), false;
    ++i_;
    *out = *n;
    return true;
  }

  static bool isAlign(char c) { return c == 'L' || c == 'R' || c == 'C' || c == 'D'; }

  bool heading(std::string* text, Align* align, int* indent) {
    ++i_;  // '~'
    size_t end = s_.find('~', i_);
    if (end == std::string_view::npos) return fail("unterminated heading"), false;
    *text = std::string(s_.substr(i_, end - i_));
    i_ = end + 1;
    if (isAlign(peek())) {
      *align = static_cast<Align>(s_[i_++]);
      if (!parenthesised(indent)) return false;
    }
    return true;
  }

  bool column(ListFormat& f, int group) {
    ListColumn c;
    c.group = group;
    std::optional<int> width = number();
    if (!width) return fail("expected a column width"), false;
    c.width = *width;
    if (!isAlign(peek())) return fail("expected an alignment (L, R, C or D)"), false;
    c.align = static_cast<Align>(s_[i_++]);
    if (!parenthesised(&c.indent)) return false;
    // The heading follows the column's alignment unless its own letter replaces it:
    // "105L(2)|~Opponent~C(0)" gives left-aligned cells under a centred heading.
    c.headingAlign = c.align;
    for (;;) {
      char ch = peek();
      if (ch == '|') {
        c.rightBorder = true;
        ++i_;
      } else if (ch == '~') {
        if (!heading(&c.heading, &c.headingAlign, &c.headingIndent)) return false;
      } else if (ch == 'M' || ch == '_' || ch == '/' || ch == 'Y') {
        ++i_;  // resizable, underline, last on line, style: accepted, no effect here
      } else if (ch == '@') {
        ++i_;
        size_t end = s_.find('@', i_);
        if (end == std::string_view::npos) return fail("unterminated picture"), false;
        c.picture = std::string(s_.substr(i_, end - i_));
        if (c.picture.empty()) return fail("empty picture"), false;
        i_ = end + 1;
        // The picture ends a column, so borders and headings must come before it.
        f.columns.push_back(std::move(c));
        return true;
      } else {
        return fail(done() ? "column without a picture" : std::string("unexpected '") + ch + "'"),
               false;
      }
    }
  }

  bool group(ListFormat& f) {
    ++i_;  // '['
    int index = static_cast<int>(f.groups.size());
    f.groups.emplace_back();
    size_t first = f.columns.size();
    while (peek() != ']') {
      if (done()) return fail("unterminated group"), false;
      if (peek() == '[') return fail("a group inside a group"), false;
      if (!column(f, index)) return false;
    }
    ++i_;
    if (f.columns.size() == first) return fail("empty group"), false;
    ListGroup& g = f.groups[index];
    // Both ends are inclusive: three columns followed by a group of two give first 3 and last 4.
    g.first = static_cast<int>(first);
    g.last = static_cast<int>(f.columns.size()) - 1;
    if (!parenthesised(&g.width)) return false;
    for (;;) {
      char ch = peek();
      if (ch == '|') {
        g.rightBorder = true;
        ++i_;
      } else if (ch == '~') {
        int indent = 0;
        if (!heading(&g.heading, &g.headingAlign, &indent)) return false;
      } else if (ch == 'S') {
        ++i_;
        // A missing "(n)" reads as 0, so both "S" and "S(0)" are refused.
        if (!parenthesised(&g.scrollWidth) || g.scrollWidth == 0)
          return fail("expected the scroll width of a group"), false;
      } else {
        // Any other character ends the group without an error and is left for parse(), as the 4 of
        // "45L" in "](60)|~Runs Scored~45L(2)".
        return true;
      }
    }
  }

  std::string_view s_;
  std::string* error_;
  size_t i_ = 0;
};

}  // namespace

std::optional<ListFormat> ParseListFormat(std::string_view text, std::string* error) {
  return Parser(text, error).parse();
}

}  // namespace runtime
