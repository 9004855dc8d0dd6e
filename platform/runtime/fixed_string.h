// Fixed-length, blank-padded text: the STRING(n) fields of the record buffers and the string
// helpers of the program.
//
// A fixed string of n characters always holds exactly n bytes: assigning shorter text pads
// with blanks, longer text is cut at n; there is no terminator. Comparisons ignore trailing
// blanks ("ABC" equals "ABC   "). Positions given to subString and search count from 1, as the
// program's own string operations do; 0 from search means "not found".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace runtime {

// Copies `text` into `dst[0..n)`, cut at n or padded with blanks.
void assignFixed(char* dst, size_t n, std::string_view text);
// n blanks.
void clearFixed(char* dst, size_t n);
// The n bytes as text (with the padding).
inline std::string_view fixedView(const char* src, size_t n) { return {src, n}; }

std::string upper(std::string_view s);  // ASCII letters to upper case
std::string lower(std::string_view s);
std::string leftTrim(std::string_view s);  // leading blanks removed
// `length` characters from position `start` (1-based); the part outside the text is left out.
std::string subString(std::string_view s, size_t start, size_t length);
// 1-based position of `needle` in `s` at or after `from`, or 0 when it is not there.
size_t search(std::string_view s, std::string_view needle, size_t from = 1);
// Compared with trailing blanks removed: <0, 0, >0.
int compareClipped(std::string_view a, std::string_view b);
// Compared with trailing blanks removed and without regard to case.
int compareClippedNoCase(std::string_view a, std::string_view b);
// Length without the trailing blanks.
size_t clippedLength(std::string_view s);

// A STRING(N) field inside a packed record struct: exactly N bytes.
template <size_t N>
struct FixedString {
  char raw[N];

  FixedString& operator=(std::string_view text) {
    assignFixed(raw, N, text);
    return *this;
  }
  void assign(std::string_view text) { assignFixed(raw, N, text); }
  void clear() { clearFixed(raw, N); }
  std::string_view text() const { return {raw, N}; }    // with the padding
  std::string clipped() const { return clip(text()); }  // without trailing blanks
  bool empty() const { return clippedLength(text()) == 0; }
  static constexpr size_t size() { return N; }
  friend bool operator==(const FixedString& a, const FixedString& b) {
    return compareClipped(a.text(), b.text()) == 0;
  }
  friend bool operator==(const FixedString& a, std::string_view b) {
    return compareClipped(a.text(), b) == 0;
  }
};

}  // namespace runtime
