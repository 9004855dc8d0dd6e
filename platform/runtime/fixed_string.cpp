/*
 * Pads, trims, searches and compares text whose trailing blanks carry no meaning. The helpers work
 * on views with explicit lengths, so nothing here looks for a terminator. The comparisons and
 * clippedLength share one trimming step, which makes them agree on where a text ends.
 */
#include "platform/runtime/fixed_string.h"

#include <algorithm>

namespace runtime {
namespace {

char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view clipped(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

int signOf(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

}  // namespace

void assignFixed(char* dst, size_t n, std::string_view text) {
  // With len at most n, the fill length n - len below cannot wrap below zero.
  size_t len = std::min(n, text.size());
  std::memmove(dst, text.data(), len);  // the text may be a piece of the field itself
  std::memset(dst + len, ' ', n - len);
}

void clearFixed(char* dst, size_t n) { std::memset(dst, ' ', n); }

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), upperChar);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lowerChar);
  return out;
}

std::string leftTrim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string subString(std::string_view s, size_t start, size_t length) {
  if (start == 0) {  // position 0 lies before the text: its one character is left out
    if (length == 0) return {};
    start = 1;
    --length;
  }
  // This test keeps substr from throwing; a length running past the end is cut by substr itself.
  if (start > s.size()) return {};
  return std::string(s.substr(start - 1, length));
}

size_t search(std::string_view s, std::string_view needle, size_t from) {
  if (from == 0) from = 1;
  // An empty needle counts as not found, whereas find would report a match at the starting
  // position.
  if (needle.empty() || from > s.size()) return 0;
  size_t at = s.find(needle, from - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

int compareClipped(std::string_view a, std::string_view b) {
  return signOf(clipped(a).compare(clipped(b)));
}

int compareClippedNoCase(std::string_view a, std::string_view b) {
  // Only a to z are folded, so other bytes must match exactly.
  return signOf(upper(clipped(a)).compare(upper(clipped(b))));
}

size_t clippedLength(std::string_view s) { return clipped(s).size(); }

}  // namespace runtime
