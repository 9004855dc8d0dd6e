// The key distribution of a list: 100 stop values of the locator component spread from the
// first record's value to the last's, which map the list's scroll thumb (0..100) to places in
// the key and back.
//
// For a text component the stops are written in a stop alphabet (the letters, digits and other
// characters that the options admit, in code order): the low and high values share a common
// prefix, and only the four characters after it vary, read as numbers in base A + 1 (A being the
// alphabet's length) and stepped evenly between them. Numeric components step evenly between
// the low and high numbers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace app::browse {

// Which characters a text component's stops are written in.
namespace StopOptions {
constexpr int Letters = 1;  // upper-case letters (the default)
constexpr int Others =
    2;  // the blank, the punctuation of codes 32-47, 58, 59, 61, 63, 64, 91-96, 124, 126 and 163
constexpr int Digits = 4;
constexpr int CaseSensitive = 8;  // with Letters: the lower-case letters too
}  // namespace StopOptions

// The alphabet of the options, in code order.
std::string StopAlphabet(int options);

class KeyDistribution {
 public:
  static constexpr int kStops = 100;

  // BuildStringDistribution with the NextStringValue stops; `length` is the component's.
  void buildString(std::string_view low, std::string_view high, size_t length, int options);
  // BuildRealDistribution with the NextRealValue stops.
  void buildReal(const runtime::Decimal& low, const runtime::Decimal& high);

  bool built() const { return built_; }
  bool isString() const { return string_; }
  // Stop k, 1..100: text cut or blank-padded to the component's length, or a number.
  const runtime::Value& stop(int k) const { return stops_[size_t(k - 1)]; }

  // The thumb for a record whose locator component is `value`: the first stop at or above
  // it (text compared upper-cased), 1 giving 0; 100 when none is.
  int thumbFor(const runtime::Value& value) const;

 private:
  std::array<runtime::Value, kStops> stops_{};
  bool built_ = false;
  bool string_ = false;
};

}  // namespace app::browse
