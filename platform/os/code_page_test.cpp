#include "platform/os/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

uint8_t toOem(uint8_t b) {
  ansiToOem(&b, 1);
  return b;
}

uint8_t toAnsi(uint8_t b) {
  oemToAnsi(&b, 1);
  return b;
}

std::string hex(unsigned b) {
  char s[8];
  snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

// Every test below except the fallback one is about the real code pages: without the gconv
// modules the conversions are the identity and these tests must say so, not pass quietly.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(codePagesAvailable()) << "iconv cannot open CP1252 <-> CP437 on this machine";
  }
};

struct Pair {
  uint8_t ansi;
  uint8_t oem;
  const char* name;
};

// Characters both sets have, with their byte in each, from the two code pages' charts.
constexpr Pair kPairs[] = {
    {0xE9, 0x82, "e acute"},        {0xC4, 0x8E, "A diaeresis"}, {0xA3, 0x9C, "pound sign"},
    {0xFC, 0x81, "u diaeresis"},    {0xC7, 0x80, "C cedilla"},   {0xF1, 0xA4, "n tilde"},
    {0xDF, 0xE1, "sharp s"},        {0xBF, 0xA8, "inverted ?"},  {0xBD, 0xAB, "one half"},
    {0xB5, 0xE6, "micro sign"},     {0x83, 0x9F, "f hook"},      {0xB0, 0xF8, "degree sign"},
    {0xA0, 0xFF, "no-break space"}, {0xD6, 0x99, "O diaeresis"}, {0xC5, 0x8F, "A ring"},
};

TEST_F(CodePageTest, KnownCharactersMapBothWays) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(toOem(p.ansi), p.oem) << "ANSI " << hex(p.ansi);
    EXPECT_EQ(toAnsi(p.oem), p.ansi) << "OEM " << hex(p.oem);
  }
}

TEST_F(CodePageTest, AsciiIsUnchangedBothWays) {
  Bytes ascii(128);
  for (unsigned i = 0; i < 128; ++i) ascii[i] = static_cast<uint8_t>(i);
  Bytes a = ascii, o = ascii;
  ansiToOem(a.data(), a.size());
  oemToAnsi(o.data(), o.size());
  EXPECT_EQ(a, ascii);
  EXPECT_EQ(o, ascii);
}

struct Unmapped {
  uint8_t byte;
  const char* name;
};

// ANSI bytes whose character the OEM set lacks, and bytes the ANSI set leaves undefined.
constexpr Unmapped kAnsiOnly[] = {
    {0x80, "euro sign"},  {0x81, "undefined"}, {0x8A, "S caron"}, {0x93, "left double quote"},
    {0x99, "trade mark"}, {0xA9, "copyright"}, {0xC0, "A grave"}, {0xFE, "thorn"},
};
// OEM bytes whose character the ANSI set lacks.
constexpr Unmapped kOemOnly[] = {
    {0xB0, "light shade"}, {0xC4, "box horizontal"}, {0xDB, "full block"},
    {0xE0, "alpha"},       {0xEC, "infinity"},       {0xFE, "black square"},
};

TEST_F(CodePageTest, CharactersWithoutCounterpartBecomeTheReplacement) {
  ASSERT_EQ(kCodePageReplacement, '?');
  for (const Unmapped& u : kAnsiOnly) {
    EXPECT_EQ(toOem(u.byte), kCodePageReplacement) << "ANSI " << hex(u.byte) << " " << u.name;
  }
  for (const Unmapped& u : kOemOnly) {
    EXPECT_EQ(toAnsi(u.byte), kCodePageReplacement) << "OEM " << hex(u.byte) << " " << u.name;
  }
}

// The character of `b` in `from`, as a code point, through iconv's UTF-32 converter; -1 when
// `from` has none for it.
long codePoint(const char* from, uint8_t b) {
  iconv_t cd = iconv_open("UTF-32LE", from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from;
  char in[1] = {static_cast<char>(b)};
  unsigned char out[8] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc != 0 || sizeof out - ol != 4) return -1;
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<long>(out[3]) << 24;
}

// Every byte of one set is compared with the other set's byte for the same character, found
// by code point rather than by converting between the two sets directly.
TEST_F(CodePageTest, EveryByteMatchesTheOtherSetsByteForTheSameCharacter) {
  long ansiChar[256], oemChar[256];
  for (unsigned b = 0; b < 256; ++b) {
    ansiChar[b] = codePoint("CP1252", static_cast<uint8_t>(b));
    oemChar[b] = codePoint("CP437", static_cast<uint8_t>(b));
  }
  int shared = 0;
  for (unsigned a = 0x80; a < 256; ++a) {
    int expected = kCodePageReplacement;
    for (unsigned o = 0x80; o < 256; ++o) {
      if (ansiChar[a] >= 0 && ansiChar[a] == oemChar[o]) expected = static_cast<int>(o);
    }
    if (expected != kCodePageReplacement) ++shared;
    EXPECT_EQ(toOem(static_cast<uint8_t>(a)), expected) << "ANSI " << hex(a);
  }
  for (unsigned o = 0x80; o < 256; ++o) {
    int expected = kCodePageReplacement;
    for (unsigned a = 0x80; a < 256; ++a) {
      if (oemChar[o] >= 0 && oemChar[o] == ansiChar[a]) expected = static_cast<int>(a);
    }
    EXPECT_EQ(toAnsi(static_cast<uint8_t>(o)), expected) << "OEM " << hex(o);
  }
  // Most of the Latin-1 letters are in both sets; a reference that found almost nothing would
  // make the comparison above meaningless.
  EXPECT_GT(shared, 40);
}

TEST_F(CodePageTest, RoundTripRestoresEveryByteWithACounterpart) {
  int ansiMapped = 0, oemMapped = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    if (toOem(byte) != kCodePageReplacement || byte == kCodePageReplacement) {
      ++ansiMapped;
      EXPECT_EQ(toAnsi(toOem(byte)), byte) << "ANSI " << hex(b);
    }
    if (toAnsi(byte) != kCodePageReplacement || byte == kCodePageReplacement) {
      ++oemMapped;
      EXPECT_EQ(toOem(toAnsi(byte)), byte) << "OEM " << hex(b);
    }
  }
  // The shared characters pair the two sets one to one.
  EXPECT_EQ(ansiMapped, oemMapped);
  EXPECT_GT(ansiMapped, 128);
}

TEST_F(CodePageTest, BufferConvertsInPlaceAndKeepsItsLength) {
  // "Café £5 Müller" in ANSI, then in OEM.
  const Bytes ansi = {'C', 'a', 'f', 0xE9, ' ', 0xA3, '5', ' ', 'M', 0xFC, 'l', 'l', 'e', 'r'};
  const Bytes oem = {'C', 'a', 'f', 0x82, ' ', 0x9C, '5', ' ', 'M', 0x81, 'l', 'l', 'e', 'r'};
  Bytes buf = ansi;
  ansiToOem(buf.data(), buf.size());
  EXPECT_EQ(buf, oem);
  oemToAnsi(buf.data(), buf.size());
  EXPECT_EQ(buf, ansi);
}

TEST_F(CodePageTest, OnlyTheGivenBytesAreTouched) {
  for (auto convert : {&ansiToOem, &oemToAnsi}) {
    // A fixed-length field in the middle of a record: the bytes around it stay as they are.
    Bytes record(40, 0xE9);
    convert(record.data() + 10, 20);
    for (size_t i = 0; i < record.size(); ++i) {
      bool inside = i >= 10 && i < 30;
      EXPECT_EQ(record[i] == 0xE9, !inside) << "byte " << i;
    }
    convert(nullptr, 0);  // an empty field
  }
}

TEST(CodePageTablesTest, MissingConverterGivesIdentityBothWays) {
  for (auto names :
       {std::pair{"NO-SUCH-CODE-PAGE", "CP437"}, std::pair{"CP1252", "NO-SUCH-CODE-PAGE"}}) {
    SCOPED_TRACE(std::string(names.first) + " / " + names.second);
    CodePageTables t = buildCodePageTables(names.first, names.second);
    EXPECT_FALSE(t.available);
    for (unsigned b = 0; b < 256; ++b) {
      EXPECT_EQ(t.toOem[b], b) << hex(b);
      EXPECT_EQ(t.toAnsi[b], b) << hex(b);
    }
  }
}

TEST(CodePageTablesTest, RealConvertersAreAvailableAndMatchTheConversions) {
  CodePageTables t = buildCodePageTables("CP1252", "CP437");
  ASSERT_TRUE(t.available);
  EXPECT_EQ(codePagesAvailable(), t.available);
  for (unsigned b = 0; b < 256; ++b) {
    EXPECT_EQ(toOem(static_cast<uint8_t>(b)), t.toOem[b]) << hex(b);
    EXPECT_EQ(toAnsi(static_cast<uint8_t>(b)), t.toAnsi[b]) << hex(b);
  }
}

}  // namespace
}  // namespace platform
