// The packed form of a DECIMAL field, the one codec of it for the engine's tools, the runtime
// and the tests.
//
// A field of b bytes (1..16) holds a sign and 2b - 1 decimal digits: the high nibble of the
// first byte is the sign (0 positive, any other value negative), then one digit per nibble,
// most significant first. Where the point stands (the field's places) is the caller's: the
// codec moves the digits as one whole number, the magnitude.
//
// Writing gives sign nibble 0 to positive values and to zero (there is no negative zero), 0xD
// to negative ones. Reading takes a damaged digit nibble (above 9) as 0, never as a wrong large
// digit, and says that it did.
#pragma once
#include <cstdint>

namespace platform::packed {

using Magnitude = unsigned __int128;

// The widest field whose magnitude unpack() and pack() take whole (31 digits).
constexpr int kMaxBytes = 16;
// The digits a field of `bytes` bytes holds.
constexpr int digits(int bytes) { return 2 * bytes - 1; }

// Whether a field reads as negative.
inline bool negative(const uint8_t* p) { return (p[0] >> 4) != 0; }
// Digit `i` of a field of any width (0 the most significant, digits(bytes) - 1 the last); a
// damaged nibble reads as 0 and sets `damaged`.
inline unsigned digit(const uint8_t* p, int i, bool* damaged = nullptr) {
  const int nibble = i + 1;
  const unsigned d = nibble % 2 == 1 ? (p[nibble / 2] & 0x0F) : (p[nibble / 2] >> 4);
  if (d <= 9) return d;
  if (damaged) *damaged = true;
  return 0;
}

struct Unpacked {
  bool negative = false;  // the sign nibble is not 0 (also when every digit is 0)
  Magnitude magnitude = 0;
  bool damaged = false;  // a digit nibble was above 9 and was read as 0
};

// Reads a field of `bytes` bytes (1..kMaxBytes).
inline Unpacked unpack(const uint8_t* p, int bytes) {
  Unpacked u;
  u.negative = negative(p);
  for (int i = 0; i < digits(bytes); ++i) u.magnitude = u.magnitude * 10 + digit(p, i, &u.damaged);
  return u;
}

// Writes a field of any width from its sign and every one of its digits(bytes) digits ('0' to
// '9', most significant first).
inline void packDigits(uint8_t* p, int bytes, bool negative, const char* digits) {
  bool zero = true;
  for (int i = 0; i < bytes; ++i) p[i] = 0;
  for (int nibble = 1; nibble <= packed::digits(bytes); ++nibble) {
    const auto d = static_cast<uint8_t>(digits[nibble - 1] - '0');
    zero = zero && d == 0;
    p[nibble / 2] |= nibble % 2 == 1 ? d : static_cast<uint8_t>(d << 4);
  }
  if (negative && !zero) p[0] |= 0xD0;
}

// Writes a field of `bytes` bytes (1..kMaxBytes); false, with `p` untouched, when `magnitude`
// has more digits than the field holds or `bytes` is out of range.
inline bool pack(uint8_t* p, int bytes, bool negative, Magnitude magnitude) {
  if (bytes < 1 || bytes > kMaxBytes) return false;
  char text[2 * kMaxBytes];
  for (int i = digits(bytes) - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  }
  if (magnitude != 0) return false;  // more digits than the field holds
  packDigits(p, bytes, negative, text);
  return true;
}

}  // namespace platform::packed
