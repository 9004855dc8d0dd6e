/*
 * Converts a Value, which holds an int64_t, a Decimal or a std::string, to numbers and text, moves
 * it to and from the bytes of a field, and compares two of them. Numeric work goes through
 * toDecimal unless an int64_t can be used directly. Text that is no number becomes 0 in toDecimal,
 * but writeField refuses it for a numeric field.
 */
#include "platform/runtime/value.h"

#include <algorithm>
#include <cstring>

namespace runtime {
namespace {

// A text that is a number, or nullopt.
std::optional<Decimal> numberIn(const std::string& s) { return Decimal::parse(s); }

int sign(std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

}  // namespace

// Removes blanks only, not tabs or zero bytes.
std::string clip(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

Decimal toDecimal(const Value& v) {
  if (auto i = std::get_if<int64_t>(&v)) return Decimal(*i);
  if (auto d = std::get_if<Decimal>(&v)) return *d;
  return numberIn(std::get<std::string>(v)).value_or(Decimal());
}

int64_t toInteger(const Value& v) {
  if (auto i = std::get_if<int64_t>(&v)) return *i;
  return toDecimal(v).truncated();
}

std::string toText(const Value& v) {
  if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto d = std::get_if<Decimal>(&v)) return d->toString();
  return std::get<std::string>(v);
}

// The number 0 is empty, but the text "0" is not.
bool isEmptyValue(const Value& v) {
  if (auto s = std::get_if<std::string>(&v)) return s->find_first_not_of(' ') == std::string::npos;
  return toDecimal(v).isZero();
}

// A short takes 2 bytes at p and a long 4, whatever size says. The low byte comes first: FE FF as
// a short gives -2.
std::optional<Value> readField(const uint8_t* p, uint8_t type, uint16_t size, uint8_t places) {
  switch (type) {
    case kFieldShort:
      return Value(int64_t{static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8))});
    case kFieldLong:
      return Value(int64_t{static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                                uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)});
    case kFieldDecimal: return Value(Decimal::unpack(p, size, places));
    case kFieldString: return Value(std::string(reinterpret_cast<const char*>(p), size));
    default: return std::nullopt;
  }
}

// Text too long for a string field is cut and still reported as written, while a number that does
// not fit a short or long returns false and leaves p untouched.
bool writeField(uint8_t* p, uint8_t type, uint16_t size, uint8_t places, const Value& v) {
  if (type == kFieldString) {
    std::string text = toText(v);
    size_t n = std::min<size_t>(size, text.size());
    std::memcpy(p, text.data(), n);
    std::memset(p + n, ' ', size - n);
    return true;
  }
  std::optional<Decimal> number;
  // Not toDecimal for text, which would store "abc" as 0.
  if (const auto* s = std::get_if<std::string>(&v))
    number = numberIn(*s);
  else
    number = toDecimal(v);
  if (!number) return false;
  if (type == kFieldDecimal) return number->pack(p, size, places);
  if (type != kFieldShort && type != kFieldLong) return false;
  // A fraction is refused, not rounded: 2.5 fails, 2.00 passes.
  if (number->rounded(0) != *number) return false;
  int64_t whole = number->truncated();
  int64_t lo = type == kFieldShort ? INT16_MIN : INT32_MIN,
          hi = type == kFieldShort ? INT16_MAX : INT32_MAX;
  // Must precede the narrowing below, which would wrap 70000 in a short to 4464.
  if (*number < Decimal(lo) || *number > Decimal(hi)) return false;
  uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(whole));
  int bytes = type == kFieldShort ? 2 : 4;
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
  return true;
}

int compareValues(const Value& a, const Value& b) {
  const auto* sa = std::get_if<std::string>(&a);
  const auto* sb = std::get_if<std::string>(&b);
  if (sa && sb) {
    // Trailing blanks do not count, so "NY" equals "NY  ".
    int c = clip(*sa).compare(clip(*sb));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (!sa && !sb) {
    if (auto ia = std::get_if<int64_t>(&a))
      if (auto ib = std::get_if<int64_t>(&b)) return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    return sign(toDecimal(a) <=> toDecimal(b));
  }
  // A number and a text: as numbers when the text is one, else the number sorts first.
  const std::string& text = sa ? *sa : *sb;
  auto n = numberIn(text);
  // 5 against "abc" gives -1, and "abc" against 5 gives 1.
  if (!n) return sa ? 1 : -1;
  return sa ? sign(*n <=> toDecimal(b)) : sign(toDecimal(a) <=> *n);
}

}  // namespace runtime
