/*
 * Checks Decimal from the outside: through division, rounding, arithmetic, comparison, text and
 * the packed byte image. Most tests walk a table of cases, building values with D() and comparing
 * the printed text, which shows the places as well as the value; operator== would let 1.5 pass for
 * 1.50. The packing tests go both ways, pack() to bytes and unpack() back, and also check that a
 * refused pack() leaves its buffer alone. The last test does the same through PackedDecimal fields
 * inside a record struct.
 */
#include "platform/runtime/decimal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace runtime {
namespace {

// A text that does not parse marks the test as failed but still yields 0, because EXPECT_TRUE does
// not stop the test. That lets D() be used inside expressions and table initializers.
Decimal D(const char* text) {
  auto d = Decimal::parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

// Operands with different places must be brought to one scale first: 6.2 / 0.4 is 62 / 4 = 15.5,
// printed as 15.50 for two places. The last case needs a long scaled dividend, since its divisor
// is tiny and the quotient fills almost the whole digit range.
TEST(Decimal, DivisionRoundsHalfAwayFromZero) {
  struct Case {
    Decimal a, b;
    int places;
    const char* expected;
  } cases[] = {
      {45, 7, 2, "6.43"},  // 5 earned runs x 9 / 7 innings
      {3, 7, 3, "0.429"},
      {2, 3, 3, "0.667"},
      {15, 16, 3, "0.938"},   // 0.9375 to three places
      {15, 16, 4, "0.9375"},  // exact when there is room
      {-15, 16, 3, "-0.938"},
      {1, 8, 2, "0.13"},    // 0.125: the half goes up
      {-1, 8, 2, "-0.13"},  // and away from zero below it
      {1, 3, 0, "0"},
      {2, 3, 0, "1"},
      {D("6.2"), D("0.4"), 2, "15.50"},
      {D("0.001"), D("1000"), 6, "0.000001"},
      {100, D("0.001"), 0, "100000"},
      {D("1"), D("0.00000000000000000000000000003"), 0, "33333333333333333333333333333"},
  };
  for (const auto& c : cases) {
    auto q = Decimal::divide(c.a, c.b, c.places);
    // ASSERT rather than EXPECT, as the next line dereferences q.
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->toString(), c.expected) << c.a.toString() << " / " << c.b.toString();
  }
  // A zero divisor is refused whatever its places: 0 and 0.00 both have zero units.
  EXPECT_FALSE(Decimal::divide(1, 0, 2).has_value());
  EXPECT_FALSE(Decimal::divide(1, D("0.00"), 2).has_value());
}

// Rounding can carry into a new whole digit (999.995 becomes 1000.00), and a negative value that
// rounds to zero must print without a sign. Going from fewer places to more only appends zeros.
TEST(Decimal, RoundedFollowsTheOneRule) {
  struct Case {
    const char* value;
    int places;
    const char* expected;
  } cases[] = {
      {"-0.0005", 3, "-0.001"}, {"0.0005", 3, "0.001"},   {"0.0004", 3, "0.000"},
      {"-0.0004", 3, "0.000"},  {"6.4285714", 2, "6.43"}, {"2.5", 0, "3"},
      {"-2.5", 0, "-3"},        {"0.5", 3, "0.500"},      {"999.995", 2, "1000.00"},
      {"12", 2, "12.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(D(c.value).rounded(c.places).toString(), c.expected) << c.value;
}

TEST(Decimal, ArithmeticIsExact) {
  EXPECT_EQ((D("0.1") + D("0.2")).toString(), "0.3");
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ((D("1.25") * D("0.5")).toString(), "0.625");
  EXPECT_EQ((D("6.2") - D("10")).toString(), "-3.8");
  EXPECT_EQ((D("1.50") * 2).toString(), "3.00");  // never fewer places than the operands
  EXPECT_EQ((Decimal(5) * 9).toString(), "45");
  // The sum starts at 0 with no places and takes on three with the first addition. A thousand
  // steps of 0.001 make 1.000, which equals 1 exactly; binary floating point would drift here.
  Decimal sum;
  for (int i = 0; i < 1000; ++i) sum += D("0.001");
  EXPECT_EQ(sum, Decimal(1));
  // Truncation goes toward zero, so -12.375 gives -12 where a floor would give -13, and 12.999
  // gives 12 where rounding would give 13.
  EXPECT_EQ(D("-12.375").truncated(), -12);
  EXPECT_EQ(D("12.999").truncated(), 12);
}

TEST(Decimal, ComparesByValue) {
  EXPECT_EQ(D("1.50"), D("1.5"));
  EXPECT_EQ(D("-0.00"), Decimal(0));
  EXPECT_LT(D("-2"), D("-1.5"));
  EXPECT_LT(D("-0.001"), Decimal(0));
  EXPECT_LT(D("0.429"), D("0.43"));
  EXPECT_GT(D("10"), D("9.999"));
  // Bringing a 31-digit whole number to 30 places would take 61 digits, far more than an __int128
  // holds, so a comparison that simply scaled both sides would overflow. The next line tries the
  // same with negative values.
  EXPECT_GT(Decimal::largest(16, 0), Decimal::largest(16, 30));
  EXPECT_LT(D("-9999999999999999999999999999999"), D("-0.000000000000000000000000000001"));
}

TEST(Decimal, ParsesAndPrintsText) {
  struct Case {
    const char* text;
    const char* printed;  // nullptr: refused
  } cases[] = {
      {"-12.375", "-12.375"},
      {" 7", "7"},
      {".5", "0.5"},
      {"+3", "3"},
      {"12.", "12"},
      {"0.500", "0.500"},
      {"  -0  ", "0"},
      {"", nullptr},
      {"   ", nullptr},
      {"-", nullptr},
      {".", nullptr},
      {"1.2.3", nullptr},
      {"12a", nullptr},
      {"1 2", nullptr},
      {"--1", nullptr},
      {"1e5", nullptr},
      {"9999999999999999999999999999999", "9999999999999999999999999999999"},
      {"10000000000000000000000000000000", nullptr},    // 32 digits
      {"0000000000000000000000000000000000042", "42"},  // leading zeros are not digits of the value
  };
  for (const auto& c : cases) {
    auto d = Decimal::parse(c.text);
    // Refused texts have no printed form. The other branch asserts before it dereferences d.
    if (c.printed == nullptr) {
      EXPECT_FALSE(d.has_value()) << '"' << c.text << '"';
    } else {
      ASSERT_TRUE(d.has_value()) << '"' << c.text << '"';
      EXPECT_EQ(d->toString(), c.printed);
    }
  }
}

// The buffer starts as 0xEE bytes, so a byte that pack() failed to write would show up in the
// comparison with the expected image.
std::vector<uint8_t> packed(const Decimal& d, int bytes, int places) {
  std::vector<uint8_t> out(static_cast<size_t>(bytes), 0xEE);
  EXPECT_TRUE(d.pack(out.data(), bytes, places)) << d.toString();
  return out;
}

// In 3 bytes there is a sign nibble and five digits: 6.43 at two places is 643 units, digits
// 00643, hence 00 06 43. The negative value differs only in the top nibble, D0 06 43. With 4 bytes
// there are seven digits, so 1234.5 becomes 0123450 and reads back as 1234.50.
TEST(Decimal, PacksWithTheSignNibble) {
  struct Case {
    const char* value;
    int bytes, places;
    std::vector<uint8_t> image;
    const char* readBack;
  } cases[] = {
      {"0.429", 3, 3, {0x00, 0x04, 0x29}, "0.429"},
      {"6.43", 3, 2, {0x00, 0x06, 0x43}, "6.43"},
      {"-6.43", 3, 2, {0xD0, 0x06, 0x43}, "-6.43"},
      {"999.99", 3, 2, {0x09, 0x99, 0x99}, "999.99"},
      {"6.4285", 3, 2, {0x00, 0x06, 0x43}, "6.43"},  // rounded to the field's places
      {"1234.5", 4, 2, {0x00, 0x12, 0x34, 0x50}, "1234.50"},
      {"0", 4, 2, {0x00, 0x00, 0x00, 0x00}, "0.00"},
      {"-0.0004", 3, 3, {0x00, 0x00, 0x00}, "0.000"},  // rounds to zero: no negative zero
  };
  for (const auto& c : cases) {
    auto image = packed(D(c.value), c.bytes, c.places);
    EXPECT_EQ(image, c.image) << c.value;
    EXPECT_EQ(Decimal::unpack(image.data(), c.bytes, c.places).toString(), c.readBack);
  }
}

TEST(Decimal, AnyNonZeroSignNibbleReadsNegative) {
  // The low nibble of the first byte is already the first digit, so the sign is combined with
  // 0x01: D1 23 45 is minus 12345 units, or -123.45 at two places. The loop includes signs that
  // pack() does not write itself.
  for (uint8_t sign : {0x10, 0xD0, 0xF0, 0xB0}) {
    uint8_t raw[3] = {static_cast<uint8_t>(sign | 0x01), 0x23, 0x45};
    EXPECT_EQ(Decimal::unpack(raw, 3, 2).toString(), "-123.45") << int(sign);
  }
  uint8_t positive[3] = {0x01, 0x23, 0x45};
  EXPECT_EQ(Decimal::unpack(positive, 3, 2).toString(), "123.45");
}

// The fit is judged after rounding: 999.995 looks like five digits but becomes 1000.00, which
// needs six, while 999.994 rounds down to 999.99 and is accepted below.
TEST(Decimal, PackRefusesWhatDoesNotFit) {
  struct Case {
    const char* value;
    int bytes, places;
  } cases[] = {
      {"1000", 3, 2},                                     // five digits: 999.99 at most
      {"999.995", 3, 2},                                  // rounds to 1000.00
      {"-1000", 3, 2},   {"100000", 4, 2}, {"10", 1, 0},  // one byte holds one digit
      {"0.0001", 3, 6},                                   // more places than digits
  };
  for (const auto& c : cases) {
    uint8_t raw[16];
    // The whole 16-byte buffer is filled and checked, not just the field, so a write past the
    // field's end would be noticed too.
    std::memset(raw, 0xAB, sizeof raw);
    EXPECT_FALSE(D(c.value).pack(raw, c.bytes, c.places)) << c.value;
    for (uint8_t b : raw) EXPECT_EQ(b, 0xAB) << "the field was touched for " << c.value;
  }
  uint8_t raw[3];
  EXPECT_TRUE(D("999.994").pack(raw, 3, 2));
  EXPECT_EQ(Decimal::unpack(raw, 3, 2).toString(), "999.99");
}

TEST(Decimal, LargestValues) {
  EXPECT_EQ(Decimal::largest(3, 2).toString(), "999.99");
  EXPECT_EQ(Decimal::largest(3, 3).toString(), "99.999");
  EXPECT_EQ(Decimal::largest(4, 2).toString(), "99999.99");
  EXPECT_EQ(Decimal::largest(16, 0).toString(), "9999999999999999999999999999999");
  uint8_t raw[16];
  for (int bytes : {1, 3, 4, 8, 16}) {
    // The places are 0 for the one-byte field, which has a single digit (1 % 1), and 1 for the
    // longer ones (1 % 5 for three bytes).
    Decimal big = Decimal::largest(bytes, 1 % (2 * bytes - 1));
    ASSERT_TRUE(big.pack(raw, bytes, big.places()));
    EXPECT_EQ(Decimal::unpack(raw, bytes, big.places()), big);
    ASSERT_TRUE((-big).pack(raw, bytes, big.places()));
    EXPECT_EQ(Decimal::unpack(raw, bytes, big.places()), -big);
  }
}

// Equality with big shows that the result stays at the limit of its own sign rather than wrapping
// to the other one.
TEST(Decimal, OverflowSaturatesInsteadOfWrapping) {
  Decimal big = Decimal::largest(16, 0);
  EXPECT_EQ(big + 1, big);
  EXPECT_EQ(big * big, big);
  EXPECT_EQ((-big) * big, -big);
  EXPECT_EQ(-big - 1, -big);
  // Half of big needs 32 digits of units at one place, so this product is out of range as well;
  // only its sign is checked.
  EXPECT_GT(big * D("0.5"), Decimal(0));
  uint8_t raw[3];
  // A saturated value is still far too large for a three-byte field, so an overflow upstream ends
  // as a refusal here and not as a stored number.
  EXPECT_FALSE((big * big).pack(raw, 3, 2));
}

// The packed attribute matters for the size: 4 + 3 + 4 is 11 bytes, but the alignment of int32_t
// would otherwise pad the struct to 12 and break the record layout. The asserts below pin this at
// compile time.
struct [[gnu::packed]] Row {
  int32_t id;
  PackedDecimal<3, 3> average;
  PackedDecimal<4, 2> innings;
};
static_assert(sizeof(Row) == 11);
static_assert(offsetof(Row, innings) == 7);

TEST(Decimal, PackedFieldInARecord) {
  Row row{};
  EXPECT_TRUE(row.average.set(*Decimal::divide(3, 7, 3)));
  EXPECT_EQ(row.average.value().toString(), "0.429");
  EXPECT_TRUE(row.innings.set(D("6.2")));
  EXPECT_EQ(row.innings.value().toString(), "6.20");
  Decimal before = row.average.value();
  // 100 at three places is 100000 units, six digits for a field of five, so set() refuses it and
  // the earlier 0.429 must survive.
  EXPECT_FALSE(row.average.set(100));
  EXPECT_EQ(row.average.value(), before);
}

}  // namespace
}  // namespace runtime
