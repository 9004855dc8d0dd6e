/*
 * Does signed fixed-point arithmetic on 128-bit unit counts and converts the values to and from
 * text and packed fields. Operations that divide or rescale mostly strip the sign with
 * magnitude(), work on unsigned numbers and put the sign back with withSign(), so both signs round
 * alike. Division and the dropping of places meet in scaledQuotient(), which holds the rounding
 * rule. Results are clamped to 31 digits before they are stored, and later steps rely on that
 * bound to keep their intermediate products within 128 bits.
 */
#include "platform/runtime/decimal.h"

#include <algorithm>
#include <cstdlib>

#include "platform/os/packed_decimal.h"

namespace runtime {
namespace {

using u128 = unsigned __int128;

constexpr u128 pow10u(int n) {
  u128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// Values hold fewer than 32 digits.
constexpr u128 kLimit = pow10u(Decimal::kMaxDigits);
// 10^31 - 1. The signed type reaches about 1.7 * 10^38, so two values within this limit can be
// added without wrapping.
constexpr __int128 kMaxUnits = static_cast<__int128>(kLimit - 1);

// Negates in unsigned arithmetic, which is defined even for the lowest __int128, where -v would
// overflow.
u128 magnitude(__int128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

// Clamps before the cast, so a magnitude above the signed range cannot turn into a wrong sign. A
// zero magnitude gives plain 0 even when `negative` is set.
__int128 withSign(u128 m, bool negative) {
  if (m > u128(kMaxUnits)) m = u128(kMaxUnits);
  return negative ? -static_cast<__int128>(m) : static_cast<__int128>(m);
}

// 10^n as a magnitude, or nullopt when it does not fit in 128 bits.
std::optional<u128> pow10Checked(int n) {
  if (n > 38) return std::nullopt;
  return pow10u(n);
}

// round(m * 10^e / d) half away from zero, for magnitudes; saturates at the limit.
u128 scaledQuotient(u128 m, int e, u128 d) {
  if (e < 0) {
    auto scale = pow10Checked(-e);
    if (!scale) return 0;  // the divisor dwarfs any value below the limit
    u128 big;
    if (__builtin_mul_overflow(d, *scale, &big)) return 0;
    d = big;
    e = 0;
  }
  u128 q = m / d;
  u128 r = m % d;
  for (int i = 0; i < e; ++i) {
    r *= 10;  // r < d < 10^38 / 10 in every use, so this cannot wrap
    q = q * 10 + r / d;
    r %= d;
    // q can only grow from here, so stopping early gives the same saturated result and keeps q *
    // 10 from wrapping.
    if (q >= kLimit) return kLimit - 1;
  }
  // Compares r with d - r instead of 2 * r with d, since doubling r could overflow.
  if (r >= d - r) ++q;  // the rounding rule: half away from zero
  return std::min(q, kLimit - 1);
}

// Both values brought to the same places; false when a scaled value leaves 128 bits.
bool align(const Decimal& a, const Decimal& b, __int128* ua, __int128* ub, int* places) {
  *places = std::max(a.places(), b.places());
  *ua = a.units();
  *ub = b.units();
  auto sa = pow10Checked(*places - a.places());
  auto sb = pow10Checked(*places - b.places());
  return sa && sb && !__builtin_mul_overflow(*ua, static_cast<__int128>(*sa), ua) &&
         !__builtin_mul_overflow(*ub, static_cast<__int128>(*sb), ub);
}

__int128 saturated(__int128 v) { return std::clamp(v, -kMaxUnits, kMaxUnits); }

}  // namespace

// Needs no clamp: an int64_t has at most 19 digits.
Decimal::Decimal(int64_t whole) : units_(whole), places_(0) {}

// Clamping `places` does not rescale `units`.
Decimal Decimal::fromUnits(__int128 units, int places) {
  return Decimal(saturated(units), std::clamp(places, 0, kMaxDigits));
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::nullopt;
  size_t e = text.find_last_not_of(' ');
  text = text.substr(b, e - b + 1);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  u128 m = 0;
  int places = 0, digits = 0, significant = 0;
  bool point = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    ++digits;
    if (point) ++places;
    // Leading zeros do not count towards the 31 digits, but zeros after the point still count as
    // places.
    if (m != 0 || c != '0') ++significant;
    m = m * 10 + static_cast<unsigned>(c - '0');
    if (significant > kMaxDigits || places > kMaxDigits) return std::nullopt;
  }
  // Refuses a lone sign or a lone point, while "12." and ".5" pass.
  if (digits == 0) return std::nullopt;
  return Decimal(withSign(m, negative), places);
}

Decimal Decimal::rounded(int places) const {
  places = std::clamp(places, 0, kMaxDigits);
  if (places == places_) return *this;
  if (places > places_) {
    __int128 scaled;
    if (__builtin_mul_overflow(units_, static_cast<__int128>(pow10u(places - places_)), &scaled))
      scaled = units_ < 0 ? -kMaxUnits : kMaxUnits;
    return Decimal(saturated(scaled), places);
  }
  // Rounds the magnitude, so -0.0005 to 3 places is 5 / 10, giving 1, and then -0.001.
  u128 q = scaledQuotient(magnitude(units_), 0, pow10u(places_ - places));
  return Decimal(withSign(q, units_ < 0), places);
}

int64_t Decimal::truncated() const {
  __int128 whole = units_ / static_cast<__int128>(pow10u(places_));
  return static_cast<int64_t>(std::clamp<__int128>(whole, INT64_MIN, INT64_MAX));
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  __int128 ua, ub, sum;
  int places;
  if (align(a, b, &ua, &ub, &places) && !__builtin_add_overflow(ua, ub, &sum))
    return Decimal::fromUnits(sum, places);
  // Out of range: the result takes the sign of the operand with the larger magnitude.
  Decimal ma = a.isNegative() ? -a : a, mb = b.isNegative() ? -b : b;
  bool negative = (ma >= mb) ? a.isNegative() : b.isNegative();
  return Decimal::fromUnits(negative ? -kMaxUnits : kMaxUnits, places);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  bool negative = (a.units() < 0) != (b.units() < 0);
  u128 ma = magnitude(a.units()), mb = magnitude(b.units());
  int places;
  // Trailing zeros of the fractions carry no value; dropping them keeps exact products in range.
  int pa = a.places(), pb = b.places();
  while (pa > 0 && ma % 10 == 0 && ma != 0) ma /= 10, --pa;
  while (pb > 0 && mb % 10 == 0 && mb != 0) mb /= 10, --pb;
  // 1.50 * 2.0 strips to 15 at 1 place and 2 at 0 places: the product is 30 at 1 place, then
  // widened to 300 at 2 places, 3.00.
  places = pa + pb;
  u128 product;
  if (__builtin_mul_overflow(ma, mb, &product))
    return Decimal::fromUnits(negative ? -kMaxUnits : kMaxUnits, places);
  int keep = std::max(a.places(), b.places());  // never fewer places than the operands had
  keep = std::min(std::max(keep, places), Decimal::kMaxDigits);
  if (places > keep) {
    // Reached only when more than 31 places remain; the excess digits are rounded off.
    product = scaledQuotient(product, 0, pow10u(places - keep));
  } else if (places < keep) {
    u128 scaled;
    if (__builtin_mul_overflow(product, pow10u(keep - places), &scaled)) scaled = kLimit - 1;
    product = scaled;
  }
  if (product >= kLimit) product = kLimit - 1;
  return Decimal::fromUnits(withSign(product, negative), keep);
}

std::optional<Decimal> Decimal::divide(const Decimal& a, const Decimal& b, int places) {
  if (b.units_ == 0) return std::nullopt;
  places = std::clamp(places, 0, kMaxDigits);
  bool negative = (a.units_ < 0) != (b.units_ < 0);
  // a/b = (ua / 10^pa) / (ub / 10^pb); in units of 10^-places: ua * 10^(places + pb - pa) / ub.
  u128 q = scaledQuotient(magnitude(a.units_), places + b.places_ - a.places_, magnitude(b.units_));
  return Decimal(withSign(q, negative), places);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  bool na = a.units() < 0, nb = b.units() < 0;
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  u128 ma = magnitude(a.units()), mb = magnitude(b.units());
  u128 da = pow10u(a.places()), db = pow10u(b.places());
  // Whole parts are compared first, since scaling the full values to common places could overflow.
  // The scaled fractions stay below 10^31: 1.50 and 1.5 both give 50.
  u128 wa = ma / da, wb = mb / db;
  std::strong_ordering byMagnitude = std::strong_ordering::equal;
  if (wa != wb) {
    byMagnitude = wa < wb ? std::strong_ordering::less : std::strong_ordering::greater;
  } else {
    int p = std::max(a.places(), b.places());
    u128 fa = (ma % da) * pow10u(p - a.places());
    u128 fb = (mb % db) * pow10u(p - b.places());
    if (fa != fb)
      byMagnitude = fa < fb ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (!na) return byMagnitude;
  return 0 <=> byMagnitude;  // both negative: the larger magnitude is the smaller value
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

std::string Decimal::toString() const {
  // Digits are collected last first and padded to places_ + 1, so -0.5 (units -5) becomes "50" and
  // prints as "-0.5".
  u128 m = magnitude(units_);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  while (static_cast<int>(digits.size()) < places_ + 1) digits.push_back('0');
  std::string out;
  if (units_ < 0) out.push_back('-');
  for (size_t i = digits.size(); i-- > 0;) {
    out.push_back(digits[i]);
    if (i == static_cast<size_t>(places_) && places_ > 0) out.push_back('.');
  }
  return out;
}

// A negative zero in the field becomes plain 0, and damaged digits count as 0 without the caller
// being told.
Decimal Decimal::unpack(const uint8_t* p, int bytes, int places) {
  bytes = std::clamp(bytes, 1, 16);
  places = std::clamp(places, 0, 2 * bytes - 1);
  const platform::packed::Unpacked u = platform::packed::unpack(p, bytes);
  return Decimal(withSign(u.magnitude, u.negative), places);
}

bool Decimal::pack(uint8_t* p, int bytes, int places) const {
  if (bytes < 1 || bytes > platform::packed::kMaxBytes) return false;
  const int digits = platform::packed::digits(bytes);
  if (places < 0 || places > digits) return false;
  if (places > places_) {
    // Widening cannot lose digits; the value fits when its digits and the new zeros do.
    int room = digits - (places - places_);
    // Must come before rounded(), which saturates: 31 nines would fit a 16-byte field and be
    // stored as a wrong value. In 3 bytes, going from 0 to 2 places leaves room for 3 digits, so
    // 999 passes and 1000 is refused.
    if (room < 0 ? units_ != 0 : magnitude(units_) >= pow10u(room)) return false;
  }
  Decimal r = rounded(places);
  // Rounding can add a digit: 999.995 to 2 places is 100000 units, which the codec refuses for 3
  // bytes.
  return platform::packed::pack(p, bytes, r.units_ < 0, magnitude(r.units_));
}

Decimal Decimal::largest(int bytes, int places) {
  bytes = std::clamp(bytes, 1, 16);
  places = std::clamp(places, 0, 2 * bytes - 1);
  // At 16 bytes this equals kMaxUnits, so the unclamped constructor keeps the 31-digit limit.
  return Decimal(static_cast<__int128>(pow10u(2 * bytes - 1) - 1), places);
}

}  // namespace runtime
