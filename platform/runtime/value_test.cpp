/*
 * Pins down the value rules with literal inputs and expected results: comparing and converting
 * values, filling and searching fixed-length text, 32-bit arithmetic that wraps, and record fields
 * read and written by type code. The tests share no state, so each can run alone. Those that loop
 * over a table put the operands or the refused value in the failure message through toText,
 * because all rows fail at the same source line.
 */
#include "platform/runtime/value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/runtime/fixed_string.h"
#include "platform/runtime/integer.h"

namespace runtime {
namespace {

TEST(Values, CompareByTheProgramsRules) {
  struct Case {
    Value a, b;
    int expected;
  } cases[] = {
      {int64_t{3}, int64_t{4}, -1},
      {int64_t{3}, *Decimal::parse("3.00"), 0},
      {*Decimal::parse("0.429"), *Decimal::parse("0.43"), -1},
      {int64_t{-1}, *Decimal::parse("-0.5"), -1},
      {std::string("Hawks"), std::string("Hawks     "), 0},  // trailing blanks do not count
      {std::string(" Hawks"), std::string("Hawks"), -1},     // leading ones do
      {std::string("hawks"), std::string("Hawks"), 1},       // values keep their case
      {std::string(""), std::string("   "), 0},
      {std::string("  12"), int64_t{12}, 0},  // a text that is a number
      {std::string("abc"), int64_t{12}, 1},   // numbers sort before other text
      {int64_t{INT64_MAX}, int64_t{INT64_MIN}, 1},
  };
  // The expected result is compared exactly, so compareValues must return -1, 0 or 1 here and not
  // just a sign. The second check swaps the operands and expects the negated result, which catches
  // a conversion done for one side alone.
  for (const auto& c : cases) {
    EXPECT_EQ(compareValues(c.a, c.b), c.expected) << toText(c.a) << " vs " << toText(c.b);
    EXPECT_EQ(compareValues(c.b, c.a), -c.expected) << toText(c.b) << " vs " << toText(c.a);
  }
}

TEST(Values, EmptyAndConversions) {
  EXPECT_TRUE(isEmptyValue(int64_t{0}));
  EXPECT_TRUE(isEmptyValue(*Decimal::parse("0.00")));
  EXPECT_TRUE(isEmptyValue(std::string("    ")));
  EXPECT_FALSE(isEmptyValue(std::string(" x")));
  EXPECT_FALSE(isEmptyValue(*Decimal::parse("0.001")));
  // Truncation goes toward zero: -6.9 gives -6, where rounding down or to nearest would give -7.
  EXPECT_EQ(toInteger(*Decimal::parse("-6.9")), -6);
  EXPECT_EQ(toDecimal(std::string("not a number")), Decimal(0));
  EXPECT_EQ(clip("Hawks   "), "Hawks");
  EXPECT_EQ(clip("   "), "");
}

TEST(FixedStrings, AssignPadsAndCuts) {
  char field[5];
  assignFixed(field, 5, "ab");
  EXPECT_EQ(std::string(field, 5), "ab   ");
  assignFixed(field, 5, "abcdefg");
  EXPECT_EQ(std::string(field, 5), "abcde");
  clearFixed(field, 5);
  EXPECT_EQ(std::string(field, 5), "     ");

  FixedString<8> phone;
  phone = "555-1234";
  EXPECT_EQ(phone.text(), "555-1234");
  phone = "1";
  EXPECT_EQ(phone.text(), "1       ");
  EXPECT_EQ(phone.clipped(), "1");
  EXPECT_TRUE(phone == "1   ");
  phone.clear();
  EXPECT_TRUE(phone.empty());
  static_assert(sizeof(FixedString<30>) == 30);

  // A field given a piece of its own text (shifting it left or right in place).
  FixedString<8> name;
  name = "  Hawks";
  name = name.text().substr(2);
  EXPECT_EQ(name.text(), "Hawks   ");
  // The first seven characters move one place right over themselves, leaving the old H in front. A
  // plain front-to-back copy of overlapping bytes would repeat that H through the field.
  assignFixed(name.raw + 1, 7, name.text());
  EXPECT_EQ(name.text(), "HHawks  ");
}

TEST(FixedStrings, Helpers) {
  EXPECT_EQ(upper("Glo:SeaSysid ä"), "GLO:SEASYSID ä");
  // Positions count from 1. A range may overhang the text and yields the part inside it: 4 with
  // length 10 gives ks, and 0 with length 2 covers positions 0 and 1, of which only the H exists.
  EXPECT_EQ(subString("Hawks", 2, 3), "awk");
  EXPECT_EQ(subString("Hawks", 4, 10), "ks");
  EXPECT_EQ(subString("Hawks", 9, 2), "");
  EXPECT_EQ(subString("Hawks", 0, 2), "H");
  EXPECT_EQ(search("Hawks vs. Eagles", "vs."), 7u);
  EXPECT_EQ(search("abcabc", "bc", 3), 5u);
  EXPECT_EQ(search("abc", "x"), 0u);
  EXPECT_EQ(search("abc", ""), 0u);
  EXPECT_EQ(compareClipped("abc  ", "abc"), 0);
  EXPECT_LT(compareClipped("abc", "abd"), 0);
  EXPECT_EQ(compareClippedNoCase("Smith ", "SMITH"), 0);
  EXPECT_EQ(clippedLength("ab  "), 2u);
  EXPECT_EQ(leftTrim("  ab "), "ab ");
}

TEST(Integers, WrapAtThirtyTwoBits) {
  EXPECT_EQ(mul32(65536, 65536), 0);
  EXPECT_EQ(mul32(INT32_MAX, 2), -2);
  EXPECT_EQ(add32(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(sub32(INT32_MIN, 1), INT32_MAX);
  // The true quotient, 2^31, does not fit in 32 bits, and the built-in operators leave this case
  // and division by zero undefined. The helpers must give fixed results: the wrapped minimum here,
  // 0 for a zero divisor.
  EXPECT_EQ(div32(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(mod32(INT32_MIN, -1), 0);
  EXPECT_EQ(mod32(-7, 3), -1);
  EXPECT_EQ(mod32(7, 0), 0);
  EXPECT_EQ(div32(7, 0), 0);
  EXPECT_EQ(shl32(1, 31), INT32_MIN);
  EXPECT_EQ(shl32(1, 32), 1);  // counts are taken modulo 32
  EXPECT_EQ(shr32(-8, 1), -4);
  EXPECT_EQ(shrLogical32(0x80000000u, 31), 1u);
}

}  // namespace
}  // namespace runtime

namespace runtime {
namespace {

TEST(Fields, ReadAndWriteByTypeCode) {
  uint8_t rec[16];
  std::memset(rec, 0xAA, sizeof rec);
  ASSERT_TRUE(writeField(rec, kFieldLong, 4, 0, int64_t{-2}));
  EXPECT_EQ((std::vector<uint8_t>(rec, rec + 4)), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::get<int64_t>(*readField(rec, kFieldLong, 4, 0)), -2);
  ASSERT_TRUE(writeField(rec, kFieldShort, 2, 0, std::string(" 300")));
  EXPECT_EQ(std::get<int64_t>(*readField(rec, kFieldShort, 2, 0)), 300);
  // Three packed bytes hold five digits and a sign, so with three places 0.4285 is rounded, not
  // cut, to 0.429.
  ASSERT_TRUE(writeField(rec, kFieldDecimal, 3, 3, *Decimal::parse("0.4285")));
  EXPECT_EQ(std::get<Decimal>(*readField(rec, kFieldDecimal, 3, 3)).toString(), "0.429");
  ASSERT_TRUE(writeField(rec, kFieldString, 5, 0, std::string("ab")));
  EXPECT_EQ(std::get<std::string>(*readField(rec, kFieldString, 5, 0)), "ab   ");

  // What does not fit leaves the field as it was.
  std::memset(rec, 0xAA, sizeof rec);
  // The decimal row has five digits with two places, at most 999.99, so 1000 is refused.
  struct Refused {
    uint8_t type;
    uint16_t size;
    uint8_t places;
    Value v;
  } refused[] = {
      {kFieldShort, 2, 0, int64_t{32768}},
      {kFieldShort, 2, 0, int64_t{-32769}},
      {kFieldLong, 4, 0, int64_t{INT64_C(2147483648)}},
      {kFieldLong, 4, 0, *Decimal::parse("1.5")},
      {kFieldLong, 4, 0, std::string("12a")},
      {kFieldDecimal, 3, 2, int64_t{1000}},
      {99, 4, 0, int64_t{1}},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(writeField(rec, r.type, r.size, r.places, r.v)) << toText(r.v);
    for (uint8_t b : rec) ASSERT_EQ(b, 0xAA);
  }
  EXPECT_FALSE(readField(rec, 99, 4, 0).has_value());
  ASSERT_TRUE(writeField(rec, kFieldShort, 2, 0, int64_t{-32768}));
  EXPECT_EQ(std::get<int64_t>(*readField(rec, kFieldShort, 2, 0)), -32768);
}

}  // namespace
}  // namespace runtime
