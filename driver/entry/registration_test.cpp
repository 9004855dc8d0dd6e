/*
 * Checks the exported registration record against a second image written out by hand with literal
 * numbers, so that a wrong constant in the shared header shows up as a difference. The
 * byte-by-byte comparison takes the notice from the record itself, which is why a separate test
 * looks at that area. A further test reads the texts and list counts at the fixed offsets.
 */
#include "larkspur/contract.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace larkspur {
namespace {

// The expected image, written out area by area independently of the code that builds it.
std::vector<unsigned char> expectedImage(const unsigned char* actual) {
  std::vector<unsigned char> e;
  // Pads with zeros up to `width`, so a width of strlen + 1 gives exactly one terminator, as the
  // sub-function names need.
  auto text = [&](const char* s, size_t width) {
    size_t n = std::strlen(s);
    for (size_t i = 0; i < width; ++i) e.push_back(i < n ? static_cast<unsigned char>(s[i]) : 0);
  };
  auto u16 = [&](unsigned v) {
    e.push_back(v & 0xFF);
    e.push_back((v >> 8) & 0xFF);
  };
  text("LARKSPUR", 21);
  text("LKFDRV16.DLL", 13);
  // The notice is our own text: checked for its shape below, taken from the image here.
  e.insert(e.end(), actual + 34, actual + 75);
  text("Larkspur (LKF) Driver 1.00", 31);
  // Two 16-bit halves, low half first, make up the 32-bit value: 02 00 00 00.
  u16(2), u16(0);  // the entry's export ordinal
  for (unsigned b : {0xBF, 0xEF, 0xBD, 0, 0, 0}) e.push_back(b);
  for (unsigned v : {0xFFFA, 0x00F9, 0x04FA, 0xFFF0, 0xFA00, 25, 33, 34, 106}) u16(v);
  for (int i = 0; i < 12; ++i) e.push_back(0);
  u16(150), u16(0);  // offset of the operation list
  e.push_back(65);
  for (unsigned c :
       {1,  4,  2,  5,  3,  6,  52, 14, 7,  8,  9,  10, 11, 12, 57, 13, 29, 15, 16, 17, 18, 19,
        20, 21, 22, 23, 24, 65, 25, 26, 27, 28, 61, 62, 31, 30, 54, 32, 33, 66, 67, 36, 37, 38,
        63, 64, 40, 60, 41, 42, 43, 44, 47, 45, 46, 48, 49, 56, 50, 58, 34, 75, 76, 77, 78, 79})
    e.push_back(c);
  e.push_back(15);
  for (unsigned c : {1, 2, 3, 6, 7, 8, 9, 10, 18, 19, 20, 21, 26, 22, 23, 0}) e.push_back(c);
  for (const char* s : {"REGISTER", "IMPORTFILE", "FREEFILE", "VALIDATEFILE"})
    text(s, std::strlen(s) + 1);
  return e;
}

TEST(Registration, EveryByteIsAtItsOffset) {
  const std::vector<unsigned char> e = expectedImage(LKF_DRVREG);
  // The size has to match before the loop starts, since the loop indexes `e` up to the size of the
  // record.
  ASSERT_EQ(e.size(), kRegistrationSize);
  for (size_t i = 0; i < kRegistrationSize; ++i) EXPECT_EQ(LKF_DRVREG[i], e[i]) << "offset " << i;
}

TEST(Registration, AreasStartWhereTheRuntimeLooks) {
  // Building a string from the pointer reads up to the first zero, so this also fails when the
  // name is not terminated where its text ends.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(LKF_DRVREG + 0)), "LARKSPUR");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(LKF_DRVREG + 21)), "LKFDRV16.DLL");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(LKF_DRVREG + 75)),
            "Larkspur (LKF) Driver 1.00");
  EXPECT_EQ(LKF_DRVREG[150], 65);
  EXPECT_EQ(LKF_DRVREG[217], 15);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(LKF_DRVREG + 234)), "REGISTER");
  EXPECT_EQ(LKF_DRVREG[kRegistrationSize - 1], 0);
}

TEST(Registration, NoticeIsPrintableTextZeroPadded) {
  const unsigned char* notice = LKF_DRVREG + 34;
  size_t n = 0;
  // The bound of 41 keeps the scan inside the notice area even if it holds no zero; n would then
  // be 41 and the EXPECT_LT below would fail.
  while (n < 41 && notice[n] != 0) {
    EXPECT_TRUE(std::isprint(notice[n])) << "byte " << n;
    ++n;
  }
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, 41u);
  for (size_t i = n; i < 41; ++i) EXPECT_EQ(notice[i], 0) << "byte " << i;
}

}  // namespace
}  // namespace larkspur
