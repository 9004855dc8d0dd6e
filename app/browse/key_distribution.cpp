#include "app/browse/key_distribution.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace app::browse {

namespace {

using runtime::Decimal;
using runtime::Value;

// The 30 characters besides letters and digits that the Others option admits.
bool IsOther(int c) {
  return (c >= 32 && c <= 47) || c == 58 || c == 59 || c == 61 || c == 63 || c == 64 ||
         (c >= 91 && c <= 96) || c == 124 || c == 126 || c == 163;
}
// Letters are the ASCII ones: the codes above 127 count as neither letters nor upper case.
bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(int c) { return c >= 'a' && c <= 'z'; }

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

}  // namespace

std::string StopAlphabet(int options) {
  std::string out;
  for (int c = 1; c <= 255; ++c) {
    bool take;
    if (c >= '0' && c <= '9')
      take = options & StopOptions::Digits;
    else if (IsOther(c))
      take = options & StopOptions::Others;
    else
      take = (options & StopOptions::Letters) &&
             (IsUpper(c) || (IsLower(c) && (options & StopOptions::CaseSensitive)));
    if (take) out += char(c);
  }
  return out;
}

void KeyDistribution::buildString(std::string_view lowIn, std::string_view highIn, size_t n,
                                  int options) {
  const std::string alphabet = StopAlphabet(options);
  const int64_t A = int64_t(alphabet.size());
  if (A == 0 || n == 0) {
    for (Value& v : stops_) v = Pad(std::string(lowIn.substr(0, n)), n);
    built_ = true, string_ = true;
    return;
  }
  std::string L = Pad(std::string(lowIn.substr(0, n)), n);
  std::string H = Pad(std::string(highIn.substr(0, n)), n);
  // A high value shorter than the component runs on with the alphabet's last character.
  if (std::string clipped = runtime::clip(H); clipped.size() < n)
    H = clipped + std::string(n + 1 - clipped.size(), alphabet.back());
  size_t p = 0;
  while (p < n && p < L.size() && p < H.size() && L[p] == H[p]) ++p;
  const std::string prefix = L.substr(0, p);
  std::string lowSuffix = L.size() > p ? L.substr(p, 4) : std::string();
  std::string highSuffix = H.size() > p ? H.substr(p, 4) : std::string();
  if ((options & StopOptions::Letters) && !(options & StopOptions::CaseSensitive)) {
    lowSuffix = Upper(lowSuffix);
    highSuffix = Upper(highSuffix);
  }
  // The suffix as a number in base A + 1: a character's digit is its place in the alphabet; one
  // not in it counts 0, but a blank inside the suffix when the blank is not in the alphabet
  // counts A + 1 (the alphabet is held blank-padded).
  auto number = [&](const std::string& suffix) {
    const size_t used = runtime::clip(suffix).size();
    int64_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
      v *= A + 1;
      if (used > i) {
        char c = suffix[i];
        size_t at = alphabet.find(c);
        if (at != std::string::npos)
          v += int64_t(at) + 1;
        else if (c == ' ')
          v += A + 1;
      }
    }
    return v;
  };
  const int64_t lowNumber = number(lowSuffix), highNumber = number(highSuffix);
  const int64_t step = (highNumber - lowNumber) / 99;
  for (int k = 1; k <= kStops; ++k) {
    std::string four;
    if (k == 1) {
      four = lowSuffix;
    } else if (k == kStops) {
      four = highSuffix;
    } else {
      int64_t v = lowNumber + int64_t(k - 1) * step;
      for (int i = 0; i < 4; ++i) {
        int64_t r = v % (A + 1);
        v = (v - r) / (A + 1);
        // The alphabet has no 0th character: a 0 digit is written as a blank.
        char c = r >= 1 && r <= A ? alphabet[size_t(r - 1)] : ' ';
        four.insert(four.begin(), c);
      }
      four = four.substr(0, 4);
    }
    stops_[size_t(k - 1)] = Pad(prefix + four, n);
  }
  built_ = true, string_ = true;
}

void KeyDistribution::buildReal(const Decimal& low, const Decimal& high) {
  const int places = std::max(low.places(), high.places()) + 4;
  const Decimal step =
      Decimal::divide(high - low, Decimal(int64_t{99}), places).value_or(Decimal());
  for (int k = 1; k <= kStops; ++k) {
    if (k == 1)
      stops_[0] = low;
    else if (k == kStops)
      stops_[kStops - 1] = high;
    else
      stops_[size_t(k - 1)] = low + Decimal(int64_t(k - 1)) * step;
  }
  built_ = true, string_ = false;
}

int KeyDistribution::thumbFor(const Value& value) const {
  if (!built_) return 0;
  const Value wanted = string_ ? Value(Upper(runtime::toText(value))) : value;
  for (int k = 1; k <= kStops; ++k) {
    const Value& s = stops_[size_t(k - 1)];
    const Value stop = string_ ? Value(Upper(runtime::toText(s))) : s;
    if (runtime::compareValues(stop, wanted) >= 0) return k == 1 ? 0 : k;
  }
  return kStops;
}

}  // namespace app::browse
