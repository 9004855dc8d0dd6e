#include "platform/os/packed_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform::packed {
namespace {

using Bytes = std::vector<uint8_t>;

std::string text(Magnitude m) {
  std::string s;
  do {
    s.insert(s.begin(), char('0' + int(m % 10)));
    m /= 10;
  } while (m != 0);
  return s;
}

Magnitude parse(const std::string& digits) {
  Magnitude m = 0;
  for (char c : digits) m = m * 10 + unsigned(c - '0');
  return m;
}

// Every image the codec writes, and what it reads back from it.
TEST(PackedDecimal, WritesAndReadsTheSignNibbleAndTheDigits) {
  struct Case {
    bool negative;
    const char* magnitude;
    Bytes image;
  } cases[] = {
      {false, "429", {0x00, 0x04, 0x29}},
      {false, "643", {0x00, 0x06, 0x43}},
      {true, "643", {0xD0, 0x06, 0x43}},
      {false, "99999", {0x09, 0x99, 0x99}},
      {false, "123450", {0x00, 0x12, 0x34, 0x50}},
      {false, "0", {0x00, 0x00, 0x00, 0x00}},
      {true, "0", {0x00, 0x00}},  // no negative zero
      {false, "7", {0x07}},       // one byte: the sign and one digit
      {true, "7", {0xD7}},
      {false,
       "1234567890123456789012345678901",
       {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45, 0x67, 0x89,
        0x01}},  // the widest field: 31 digits
      {true,
       "9999999999999999999999999999999",
       {0xD9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
        0x99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.negative ? "-" : "") + c.magnitude);
    const int bytes = int(c.image.size());
    Bytes out(c.image.size(), 0xEE);
    ASSERT_TRUE(pack(out.data(), bytes, c.negative, parse(c.magnitude)));
    EXPECT_EQ(out, c.image);
    Unpacked u = unpack(out.data(), bytes);
    EXPECT_EQ(text(u.magnitude), c.magnitude);
    EXPECT_EQ(u.negative, c.negative && parse(c.magnitude) != 0);
    EXPECT_FALSE(u.damaged);
    const std::string all =
        std::string(size_t(digits(bytes)) - strlen(c.magnitude), '0') + c.magnitude;
    for (int i = 0; i < digits(bytes); ++i)
      EXPECT_EQ(digit(out.data(), i), unsigned(all[size_t(i)] - '0'));
    Bytes viaDigits(c.image.size(), 0xEE);
    packDigits(viaDigits.data(), bytes, c.negative, all.c_str());
    EXPECT_EQ(viaDigits, c.image);
  }
}

// A field wider than a magnitude holds (the engine takes any width) is written and read digit by
// digit.
TEST(PackedDecimal, AFieldOfAnyWidthGoesDigitByDigit) {
  const std::string all = std::string(19, '0') + "123456789012345678901234567890";  // 49 digits
  Bytes field(25, 0xEE);
  packDigits(field.data(), 25, true, all.c_str());
  EXPECT_EQ(field[0], 0xD0);
  EXPECT_EQ(field[24], 0x90);
  EXPECT_TRUE(negative(field.data()));
  std::string back;
  for (int i = 0; i < digits(25); ++i) back += char('0' + digit(field.data(), i));
  EXPECT_EQ(back, all);
  EXPECT_FALSE(pack(field.data(), 25, false, 1));  // too wide for a magnitude
}

// Images other writers leave: any sign nibble but 0 reads negative, a negative zero reads as
// such, a damaged digit reads as 0 and is told.
TEST(PackedDecimal, ReadsEverySignAndTellsADamagedDigit) {
  struct Case {
    Bytes image;
    bool negative;
    const char* magnitude;
    bool damaged;
  } cases[] = {
      {{0x11, 0x23, 0x45}, true, "12345", false}, {{0xF1, 0x23, 0x45}, true, "12345", false},
      {{0xB1, 0x23, 0x45}, true, "12345", false}, {{0xD0, 0x00}, true, "0", false},
      {{0x0A, 0x23}, false, "23", true},          {{0x01, 0xF3}, false, "103", true},
  };
  for (const Case& c : cases) {
    Unpacked u = unpack(c.image.data(), int(c.image.size()));
    EXPECT_EQ(u.negative, c.negative);
    EXPECT_EQ(text(u.magnitude), c.magnitude);
    EXPECT_EQ(u.damaged, c.damaged);
  }
}

// A magnitude with more digits than the field holds, or a width the codec does not take, is
// refused and the field is left as it was.
TEST(PackedDecimal, RefusesWhatDoesNotFitAndLeavesTheField) {
  struct Case {
    int bytes;
    const char* magnitude;
  } cases[] = {
      {1, "10"}, {3, "100000"}, {16, "10000000000000000000000000000000"}, {0, "1"}, {17, "1"}};
  for (const Case& c : cases) {
    Bytes field(17, 0xEE);
    EXPECT_FALSE(pack(field.data(), c.bytes, false, parse(c.magnitude))) << c.magnitude;
    EXPECT_EQ(field, Bytes(17, 0xEE));
  }
}

}  // namespace
}  // namespace platform::packed
