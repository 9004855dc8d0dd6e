// Exact decimal fixed point, and the packed DECIMAL fields of the record buffers.
//
// A Decimal is units() / 10^places(): an integer count of units and the number of places after
// the point. Arithmetic is exact (+, - and * never round); the only places where digits are
// dropped are rounded() and divide(), and both go through the program's one rounding rule:
// round half away from zero (6.4285... to 2 places is 6.43, 2/3 to 3 places is 0.667, -0.0005 to
// 3 places is -0.001).
//
// Invariants:
//  - |units()| < 10^31 and 0 <= places() <= 31. A result that would leave that range (an
//    overflowing sum or product) saturates to the largest value of its sign at the same places;
//    pack() refuses any value a field cannot hold, so such a value never reaches a record.
//  - Values compare by value: 1.50 == 1.5, and -0 is 0.
//  - No floating point is used anywhere.
//
// Packed storage (the DECIMAL field type) is read and written by the one codec of it,
// platform/os/packed_decimal.h; the last `places` digits of a field are the fraction.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

class Decimal {
 public:
  static constexpr int kMaxDigits = 31;

  Decimal() = default;     // 0, no places
  Decimal(int64_t whole);  // NOLINT: implicit on purpose, places 0

  // `units` is clamped to the 31-digit range; `places` to 0..31.
  static Decimal fromUnits(__int128 units, int places);
  // "-12.375", " 7", ".5", "+3", "12." ; blanks around the number are allowed. nullopt for
  // anything else, or for more than 31 digits.
  static std::optional<Decimal> parse(std::string_view text);

  __int128 units() const { return units_; }
  int places() const { return places_; }
  bool isZero() const { return units_ == 0; }
  bool isNegative() const { return units_ < 0; }

  // The value at `places` places, rounded half away from zero when digits are dropped,
  // extended with zeros when places are added.
  Decimal rounded(int places) const;
  // The whole part, toward zero (clamped to the int64 range).
  int64_t truncated() const;

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal operator-() const { return fromUnits(-units_, places_); }
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  Decimal& operator*=(const Decimal& b) { return *this = *this * b; }

  // a / b to `places` places, rounded by the rounding rule; nullopt when b is zero.
  static std::optional<Decimal> divide(const Decimal& a, const Decimal& b, int places);

  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  // "-12.375"; keeps its places ("0.500" for places 3); a leading zero before the point.
  std::string toString() const;

  static Decimal unpack(const uint8_t* p, int bytes, int places);
  // Rounded to `places`; false with `p` untouched when the value does not fit.
  bool pack(uint8_t* p, int bytes, int places) const;
  // The largest value a field of `bytes` bytes and `places` places holds (3 bytes, 2 places:
  // 999.99).
  static Decimal largest(int bytes, int places);

 private:
  Decimal(__int128 units, int places) : units_(units), places_(places) {}
  __int128 units_ = 0;
  int places_ = 0;
};

// A DECIMAL field inside a packed record struct: exactly `Bytes` bytes, no padding.
template <int Bytes, int Places>
struct PackedDecimal {
  static_assert(Bytes >= 1 && Bytes <= 16 && Places >= 0 && Places <= 2 * Bytes - 1);
  uint8_t raw[Bytes];

  Decimal value() const { return Decimal::unpack(raw, Bytes, Places); }
  // False when the value does not fit (raw untouched).
  bool set(const Decimal& d) { return d.pack(raw, Bytes, Places); }
  void clear() {
    for (auto& b : raw) b = 0;
  }
};

}  // namespace runtime
