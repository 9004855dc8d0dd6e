// The key distribution: the stop alphabet of each option, string stops around a long common
// prefix, numeric stops, and the thumb of a value.
#include "app/browse/key_distribution.h"

#include <gtest/gtest.h>

namespace app::browse {
namespace {

using runtime::Value;

std::string Text(const Value& v) { return runtime::toText(v); }

TEST(StopAlphabet, EachOptionAdmitsItsCharactersInCodeOrder) {
  EXPECT_EQ(StopAlphabet(StopOptions::Letters), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(StopAlphabet(StopOptions::Digits), "0123456789");
  EXPECT_EQ(StopAlphabet(StopOptions::Letters | StopOptions::Digits),
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(StopAlphabet(StopOptions::Letters | StopOptions::CaseSensitive),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const std::string others = StopAlphabet(StopOptions::Others);
  EXPECT_EQ(others.size(), 30u);
  EXPECT_EQ(others.front(), ' ');
  EXPECT_EQ(uint8_t(others.back()), 163);
  EXPECT_EQ(others.find('A'), std::string::npos);
}

TEST(KeyDistribution, StringStopsVaryOnlyInTheFourCharactersAfterTheCommonPrefix) {
  struct Case {
    const char* low;
    const char* high;
    size_t length;
    int options;
    // stop 1, stop 2, stop 100
    const char* first;
    const char* second;
    const char* last;
  };
  const Case cases[] = {
      // Base 27: ACES = 22024, ZEPH = 515843, step 4988; 22024 + 4988 = 27012 = AJAL.
      {"Springfield Aces", "Springfield Zephyrs", 25, StopOptions::Letters, "Springfield ACES",
       "Springfield AJAL", "Springfield ZEPH"},
      // Lower-case suffixes are upper-cased unless the case counts: BATS = 40654, OWLS = 312355,
      // step 2744; 43398 = BENI.
      {"bats", "owls", 4, StopOptions::Letters, "BATS", "BENI", "OWLS"},
      // A short high value runs on with the alphabet's last character: APEX = 31506, BZZZ = 59048,
      // step 278; 31784 = APPE.
      {"Apex", "B", 10, StopOptions::Letters, "APEX", "APPE", "BZZZ"},
      // Years in the letters alphabet: the digits count nothing, so the stops between are blank.
      {"1997", "2003", 4, StopOptions::Letters, "1997", "", "2003"},
      // In the digits alphabet (base 11) they step: 1997 = 3990, 2003 = 4129, step 1; 3991 = 1998.
      {"1997", "2003", 4, StopOptions::Digits, "1997", "1998", "2003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.low) + " .. " + c.high);
    KeyDistribution d;
    d.buildString(c.low, c.high, c.length, c.options);
    ASSERT_TRUE(d.isString());
    EXPECT_EQ(runtime::clip(Text(d.stop(1))), c.first);
    EXPECT_EQ(runtime::clip(Text(d.stop(2))), c.second);
    EXPECT_EQ(runtime::clip(Text(d.stop(100))), c.last);
    for (int k = 1; k <= 100; ++k) EXPECT_EQ(Text(d.stop(k)).size(), c.length) << k;
  }
  // Around a long shared prefix every stop keeps it, and the stops never go down.
  KeyDistribution d;
  d.buildString("Springfield Aces", "Springfield Zephyrs", 25, StopOptions::Letters);
  for (int k = 1; k <= 100; ++k) {
    EXPECT_EQ(Text(d.stop(k)).substr(0, 12), "Springfield ") << k;
    if (k > 1) {
      EXPECT_LE(Text(d.stop(k - 1)), Text(d.stop(k))) << k;
    }
  }
}

TEST(KeyDistribution, NumericStopsStepEvenlyAndTheThumbFindsTheFirstStopAtOrAbove) {
  KeyDistribution d;
  d.buildReal(runtime::Decimal(1), runtime::Decimal(100));
  EXPECT_FALSE(d.isString());
  EXPECT_EQ(runtime::toInteger(d.stop(1)), 1);
  EXPECT_EQ(runtime::toInteger(d.stop(50)), 50);
  EXPECT_EQ(runtime::toInteger(d.stop(100)), 100);
  EXPECT_EQ(d.thumbFor(Value(int64_t{1})), 0);
  EXPECT_EQ(d.thumbFor(Value(int64_t{50})), 50);
  EXPECT_EQ(d.thumbFor(Value(int64_t{100})), 100);
  EXPECT_EQ(d.thumbFor(Value(int64_t{500})), 100);  // above every stop: the bottom

  KeyDistribution s;
  s.buildString("ANTS", "ZEBU", 25, StopOptions::Letters);
  EXPECT_EQ(s.thumbFor(Value(std::string("ants"))), 0);  // compared upper-cased
  const int middle = s.thumbFor(Value(std::string("Moose")));
  EXPECT_GT(middle, 40);
  EXPECT_LT(middle, 60);
}

}  // namespace
}  // namespace app::browse
