/*
 * Builds record images of known values, encodes them as index components or whole entries, and
 * checks the resulting bytes either against the order of the values or against exact expected
 * bytes. Small builders make the stored image of a value, encode() puts it into a record of exact
 * size and returns the component, and order() compares two results through compareKeys. Order
 * tests start from values already listed or sorted in key order. The installed collation maps are
 * shared by the whole process, so tests that change them use the KeyCollation fixture, which puts
 * the standard maps back; the remaining text tests depend on that.
 */
#include "driver/table/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "driver/pagefile/entry_tree.h"

namespace larkspur {
namespace {

using Bytes = std::vector<uint8_t>;
namespace T = FieldType;

// The width of the result is the width of V, so callers with integer literals name the type:
// le<int16_t>(1) gives two bytes, while a bare 1 would be an int and give four.
template <class V>
Bytes le(V v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);  // the machine is little-endian, as record images are
  return b;
}

// Takes ints so that character literals and byte values can be mixed in one list; each is narrowed
// to a byte.
Bytes hex(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

// Packs a decimal text such as "-0.500" into `bytes` bytes with `places` fraction digits: the
// high nibble of the first byte is the sign (0 positive, 0xD negative), then 2*bytes-1 digits,
// most significant first.
Bytes packDecimal(const std::string& text, int bytes, int places, uint8_t negativeSign = 0xD) {
  // For "-0.5" with 3 bytes and 3 places: whole "0" and fraction "500" give the digits "0500",
  // padded to "00500"; the sign nibble makes the first byte 0xD0, and the result is D0 05 00.
  bool negative = false;
  std::string s = text;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  std::string whole = s, frac;
  if (auto dot = s.find('.'); dot != std::string::npos) {
    whole = s.substr(0, dot);
    frac = s.substr(dot + 1);
  }
  // Reports a fraction with too many digits, which the resize below would otherwise cut off
  // without notice.
  EXPECT_LE(frac.size(), size_t(places)) << text;
  frac.resize(places, '0');
  std::string digits = whole + frac;
  const size_t count = size_t(2 * bytes - 1);
  EXPECT_LE(digits.size(), count) << text;
  // Zeros go in on the left, so the last `places` digits remain the fraction.
  digits.insert(0, count - digits.size(), '0');
  Bytes out(bytes, 0);
  // The sign must be assigned before the loop, which only ORs digits in: the first digit shares
  // this byte as its low nibble.
  out[0] = static_cast<uint8_t>((negative ? negativeSign : 0) << 4);
  for (size_t i = 0; i < count; ++i) {
    const size_t nibble = i + 1;  // nibble 0 is the sign
    const uint8_t d = static_cast<uint8_t>(digits[i] - '0');
    // Even nibbles are the high half of a byte, odd ones the low half. For 3 bytes the five digits
    // fill nibbles 1 to 5.
    out[nibble / 2] |= (nibble % 2) ? d : static_cast<uint8_t>(d << 4);
  }
  return out;
}

// The text must not be longer than `size`, since the copy does not check it.
Bytes blankPadded(const std::string& s, size_t size) {
  Bytes b(size, ' ');
  std::copy(s.begin(), s.end(), b.begin());
  return b;
}
// Zero-terminated text in `size` bytes; the bytes after the terminator hold rubbish.
Bytes zeroTerminated(const std::string& s, size_t size) {
  Bytes b(size, 0xA5);
  std::copy(s.begin(), s.end(), b.begin());
  // A text that fills the field gets no terminator. "ABCDEF" in 6 bytes is such a case and takes
  // the encoder through its branch for a missing zero byte.
  if (s.size() < size) b[s.size()] = 0;
  return b;
}
// Length byte then text in `size` bytes; the bytes after the text hold rubbish.
Bytes lengthPrefixed(const std::string& s, size_t size) {
  // The length takes the first byte, so the text may have at most size - 1 characters.
  Bytes b(size, 0x5A);
  b[0] = static_cast<uint8_t>(s.size());
  std::copy(s.begin(), s.end(), b.begin() + 1);
  return b;
}

constexpr uint16_t kOffset = 3;  // fields sit behind a few bytes of other data

// Sets just the three members that encodeComponent and isEmptyComponent read; the others keep
// their defaults.
FieldDesc field(uint8_t type, uint16_t size, uint16_t offset = kOffset) {
  FieldDesc f;
  f.type = type;
  f.size = size;
  f.offset = offset;
  return f;
}

// Encodes `value` as field `f` of a record that ends right after the field (so the sanitizer
// sees any read beyond it).
Bytes encode(const FieldDesc& f, const Bytes& value, bool noCase = false, bool oem = false,
             bool descending = false) {
  // The record is allocated from f.size but filled from value.size(), so the two must agree.
  EXPECT_EQ(value.size(), f.size);
  std::unique_ptr<uint8_t[]> record(new uint8_t[f.offset + f.size]);
  // The bytes before the field are neither zero nor the value, so an encoding taken from the wrong
  // offset shows up as wrong bytes.
  std::memset(record.get(), 0xEE, f.offset);
  std::memcpy(record.get() + f.offset, value.data(), value.size());
  // One byte more than the component, as a guard: it must still hold 0xCC after the call and is
  // removed before the result is returned.
  Bytes out(f.size + 1, 0xCC);
  encodeComponent(f, record.get(), noCase, oem, descending, out.data());
  EXPECT_EQ(out.back(), 0xCC) << "wrote past the component";
  out.pop_back();
  return out;
}

// Negative when `a` sorts before `b`, zero when they are equal, positive when it sorts after.
int order(const Bytes& a, const Bytes& b) {
  return compareKeys(a.data(), a.size(), b.data(), b.size());
}

// Gives text such as "7F FF ". Tests compare these texts instead of the vectors where a mismatch
// should print as hex.
std::string show(const Bytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
    s += ' ';
  }
  return s;
}

// Checks that the encodings of `ascending` (listed in the key's order) sort in that order,
// and in the reverse order when the component is descending.
void expectOrder(const FieldDesc& f, const std::vector<Bytes>& ascending, bool noCase) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    std::vector<Bytes> enc;
    for (const Bytes& v : ascending) enc.push_back(encode(f, v, noCase, false, descending));
    // Compares each pair, not just neighbours, so a failure names both values: the 18 FLOAT4
    // values make 153 pairs per direction. The comparison is strict, so two listed values that
    // encode to the same bytes fail as well.
    for (size_t i = 0; i < enc.size(); ++i)
      for (size_t j = i + 1; j < enc.size(); ++j) {
        const int c = order(enc[i], enc[j]);
        if (descending)
          EXPECT_GT(c, 0) << "value " << i << " [" << show(enc[i]) << "] vs value " << j << " ["
                          << show(enc[j]) << "]";
        else
          EXPECT_LT(c, 0) << "value " << i << " [" << show(enc[i]) << "] vs value " << j << " ["
                          << show(enc[j]) << "]";
      }
  }
}

// One row of the order test. `ascending` holds record images, not encodings; each must be exactly
// `size` bytes and sort strictly after the one before it under the row's `noCase` setting.
struct OrderCase {
  const char* name;
  uint8_t type;
  uint16_t size;
  bool noCase;
  std::vector<Bytes> ascending;
};

// Naming V at the call brings all the literals of a list to one width before le() takes their
// bytes.
template <class V>
std::vector<Bytes> les(std::initializer_list<V> values) {
  std::vector<Bytes> out;
  for (V v : values) out.push_back(le(v));
  return out;
}
std::vector<Bytes> decimals(std::initializer_list<const char*> values, int bytes, int places) {
  std::vector<Bytes> out;
  for (const char* v : values) out.push_back(packDecimal(v, bytes, places));
  return out;
}
// `make` decides the storage form of the texts (blank-padded, zero-terminated or length-prefixed),
// so one list style serves the three text types.
template <class F>
std::vector<Bytes> texts(std::initializer_list<const char*> values, size_t size, F make) {
  std::vector<Bytes> out;
  for (const char* v : values) out.push_back(make(v, size));
  return out;
}

// The numbers sit where plain byte order and numeric order part. SHORT 255 is stored FF 00 and 256
// is stored 00 01, so unencoded bytes would sort 256 first; encoded they are 80 FF and 81 00. The
// value -1 becomes 7F FF, below the 80 00 of zero. Negative zero is listed before zero because the
// two encode differently: DECIMAL "-0" gives 7F FF FF and "0" gives 80 00 00.
std::vector<OrderCase> orderCases() {
  constexpr float fInf = std::numeric_limits<float>::infinity();
  constexpr double dInf = std::numeric_limits<double>::infinity();
  // In the text rows "[" (0x5B) comes after "Z" but before "a" (0x61); when case is ignored, "a"
  // moves to 0x41 and "[" follows the letters. \xC9 and \xE9 stay distinct there because the
  // standard upper map changes a-z alone. The LSTRING rows need the length byte dropped: with it
  // in front, "B" (01 42) would sort before "AB" (02 41 42).
  return {
      {"BYTE", T::Byte, 1, false, les<uint8_t>({0, 1, 127, 128, 255})},
      {"SHORT", T::Short, 2, false,
       les<int16_t>({INT16_MIN, -256, -255, -2, -1, 0, 1, 2, 255, 256, INT16_MAX})},
      {"LONG", T::Long, 4, false,
       les<int32_t>(
           {INT32_MIN, -16777216, -65536, -256, -1, 0, 1, 255, 256, 65536, 16777216, INT32_MAX})},
      {"USHORT", T::UShort, 2, false, les<uint16_t>({0, 1, 255, 256, 32767, 32768, 65535})},
      {"ULONG", T::ULong, 4, false,
       les<uint32_t>({0, 1, 255, 256, 65536, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF})},
      {"FLOAT4", T::Float4, 4, false,
       les<float>({-fInf, -FLT_MAX, -1e30f, -2.5f, -1.0f, -0.5f, -FLT_MIN, -FLT_TRUE_MIN, -0.0f,
                   0.0f, FLT_TRUE_MIN, FLT_MIN, 0.25f, 1.0f, 1.5f, 1e30f, FLT_MAX, fInf})},
      {"FLOAT8", T::Float8, 8, false,
       les<double>({-dInf,    -DBL_MAX,      -1e300, -1e30, -2.5,         -1.0,    -0.5,
                    -DBL_MIN, -DBL_TRUE_MIN, -0.0,   0.0,   DBL_TRUE_MIN, DBL_MIN, 0.25,
                    1.0,      1.5,           1e30,   1e300, DBL_MAX,      dInf})},
      {"DECIMAL 3 bytes 3 places", T::Decimal, 3, false,
       decimals({"-99.999", "-10.5", "-10", "-1", "-0.5", "-0.25", "-0.001", "-0", "0", "0.001",
                 "0.25", "0.5", "1", "9.999", "10", "99.999"},
                3, 3)},
      {"DECIMAL 4 bytes 2 places", T::Decimal, 4, false,
       decimals({"-99999.99", "-12345.67", "-1", "-0.01", "0", "0.01", "6.2", "999", "12345.67",
                 "99999.99"},
                4, 2)},
      {"STRING", T::String, 5, false,
       texts({"", "A", "A B", "AB", "ABC", "ABCDE", "B", "Z", "[", "a", "abc", "b"}, 5,
             blankPadded)},
      {"STRING, case ignored", T::String, 5, true,
       texts({"", "a", "AB", "abc", "ABCDE", "b", "Z", "[", "\xC9", "\xE9"}, 5, blankPadded)},
      {"ZSTRING", T::ZString, 6, false,
       texts({"", "A", "AB", "ABC", "ABCDEF", "B", "a"}, 6, zeroTerminated)},
      {"ZSTRING, case ignored", T::ZString, 6, true,
       texts({"", "a", "AB", "abc", "ABCdef", "b", "z"}, 6, zeroTerminated)},
      {"LSTRING", T::LString, 6, false,
       texts({"", "A", "AB", "ABC", "ABCDE", "B", "a"}, 6, lengthPrefixed)},
      {"LSTRING, case ignored", T::LString, 6, true,
       texts({"", "a", "AB", "abc", "ABCde", "b", "z"}, 6, lengthPrefixed)},
      {"GROUP",
       T::Group,
       3,
       false,
       {hex({0, 0, 0}), hex({0, 0, 1}), hex({0, 1, 0}), hex({1, 0, 0}), hex({0xFF, 0, 0})}},
  };
}

TEST(KeyEncoding, EveryTypeSortsInValueOrderAndDescendingReversesIt) {
  for (const OrderCase& c : orderCases()) {
    SCOPED_TRACE(c.name);
    expectOrder(field(c.type, c.size), c.ascending, c.noCase);
  }
}

// Sweeps of many values: the numeric order and the encoded order agree, both ways round.
TEST(KeyEncoding, ManyDecimalValuesKeepTheirOrder) {
  // `limit` is the largest value in units of the last place: 99999 stands for 99.999 with 3
  // places, 9999999 for 99999.99 with 2.
  for (auto [bytes, places, limit] : {std::tuple{3, 3, 99999}, std::tuple{4, 2, 9999999}}) {
    const FieldDesc f = field(T::Decimal, uint16_t(bytes));
    // Keeps both sweeps to a similar size: steps of 12 and 1112 give 16667 and 17986 values.
    // Neither sweep lands on zero; the first crosses it from -3 to 9, that is from -0.003 to
    // 0.009.
    const int step = limit / 9000 + 1;
    Bytes prevUp, prevDown;
    for (int k = -limit; k <= limit; k += step) {
      // The digits come from the magnitude and the sign is put in front separately. For k = -500
      // with 3 places the whole part is "0", which could not carry the sign itself; the text
      // becomes "-0.500".
      const int a = std::abs(k);
      const int scale = places == 3 ? 1000 : 100;
      std::string whole = std::to_string(a / scale);
      std::string frac = std::to_string(a % scale);
      // Without the leading zeros, 5 hundredths would be written ".5" and read as 50.
      frac.insert(0, places - frac.size(), '0');
      const Bytes v = packDecimal((k < 0 ? "-" : "") + whole + "." + frac, bytes, places);
      Bytes up = encode(f, v), down = encode(f, v, false, false, true);
      // Empty on the first pass alone, when there is no earlier value to compare with. Neighbours
      // are enough here: byte order is transitive, so a rise at each step orders the whole sweep.
      if (!prevUp.empty()) {
        ASSERT_LT(order(prevUp, up), 0) << k;
        ASSERT_GT(order(prevDown, down), 0) << k;
      }
      prevUp = up;
      prevDown = down;
    }
  }
}

TEST(KeyEncoding, ManyFloatingValuesKeepTheirOrder) {
  // A fixed seed, so a failure can be repeated with the same values.
  std::mt19937 rng(7);
  std::vector<double> values;
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  // The magnitude stays at or below about 1e301, inside the range of a double, so no infinity gets
  // into the list.
  for (int i = 0; i < 3000; ++i) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  std::sort(values.begin(), values.end());
  // Equal neighbours would fail the strict comparisons below; unique() finds them because the list
  // is sorted.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  const FieldDesc f8 = field(T::Float8, 8), f4 = field(T::Float4, 4);
  for (size_t i = 1; i < values.size(); ++i) {
    ASSERT_LT(order(encode(f8, le(values[i - 1])), encode(f8, le(values[i]))), 0) << values[i];
    ASSERT_GT(order(encode(f8, le(values[i - 1]), false, false, true),
                    encode(f8, le(values[i]), false, false, true)),
              0)
        << values[i];
    // Narrowing can make distinct doubles equal: those beyond the range of a float become the same
    // infinity and very small ones become zero. The checks below therefore depend on how the two
    // floats compare.
    const float a = float(values[i - 1]), b = float(values[i]);
    const int c4 = order(encode(f4, le(a)), encode(f4, le(b)));
    if (a < b) {
      // The sign check leaves out the pair -0.0f and 0.0f, which compare equal as numbers but
      // encode to 7F FF FF FF and 80 00 00 00.
      ASSERT_LT(c4, 0) << b;
    } else if (a == b && std::signbit(a) == std::signbit(b)) {
      ASSERT_EQ(c4, 0) << b;
    }
  }
}

// The encoded bytes are stored in files that other processes read, so they are pinned here.
TEST(KeyEncoding, StoredBytesOfKnownValues) {
  // Two rows traced: FLOAT4 -1 reversed is BF 80 00 00, and its set sign bit has it inverted to 40
  // 7F FF FF; descending inverts it once more, back to BF 80 00 00. DECIMAL -0.500 is stored D0 05
  // 00, becomes 80 05 00 once the sign nibble is cleared and the top bit inverted, and 7F FA FF at
  // the end. Sign nibble F gives the same bytes as D, since the encoder asks just whether the
  // nibble is non-zero. A changed expectation here means that existing files no longer match.
  struct Case {
    const char* name;
    FieldDesc f;
    Bytes value;
    bool descending;
    Bytes expected;
  } cases[] = {
      {"LONG 1", field(T::Long, 4), le<int32_t>(1), false, hex({0x80, 0, 0, 1})},
      {"LONG -1", field(T::Long, 4), le<int32_t>(-1), false, hex({0x7F, 0xFF, 0xFF, 0xFF})},
      {"SHORT 0x1234", field(T::Short, 2), le<int16_t>(0x1234), false, hex({0x92, 0x34})},
      {"USHORT 0x1234", field(T::UShort, 2), le<uint16_t>(0x1234), false, hex({0x12, 0x34})},
      {"FLOAT4 1", field(T::Float4, 4), le(1.0f), false, hex({0xBF, 0x80, 0, 0})},
      {"FLOAT4 -1", field(T::Float4, 4), le(-1.0f), false, hex({0x40, 0x7F, 0xFF, 0xFF})},
      {"FLOAT4 1 descending", field(T::Float4, 4), le(1.0f), true, hex({0x40, 0x7F, 0xFF, 0xFF})},
      // A negative value of a descending component keeps its plain image: not inverted.
      {"FLOAT4 -1 descending", field(T::Float4, 4), le(-1.0f), true, hex({0xBF, 0x80, 0, 0})},
      {"DECIMAL 0.250", field(T::Decimal, 3), packDecimal("0.25", 3, 3), false,
       hex({0x80, 0x02, 0x50})},
      {"DECIMAL -0.500", field(T::Decimal, 3), packDecimal("-0.5", 3, 3), false,
       hex({0x7F, 0xFA, 0xFF})},
      {"DECIMAL -0.500, sign nibble F", field(T::Decimal, 3), packDecimal("-0.5", 3, 3, 0xF), false,
       hex({0x7F, 0xFA, 0xFF})},
      {"DECIMAL -0.500 descending", field(T::Decimal, 3), packDecimal("-0.5", 3, 3), true,
       hex({0x80, 0x05, 0x00})},
      {"DECIMAL 0.250 descending", field(T::Decimal, 3), packDecimal("0.25", 3, 3), true,
       hex({0x7F, 0xFD, 0xAF})},
      {"STRING descending", field(T::String, 2), hex({'A', ' '}), true, hex({0xBE, 0xDF})},
      {"LSTRING", field(T::LString, 5), hex({3, 'a', 'b', 'c', 'x'}), false,
       hex({'a', 'b', 'c', 0, 0})},
      {"ZSTRING without terminator", field(T::ZString, 3), hex({'a', 'b', 'c'}), false,
       hex({'a', 'b', 'c'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(encode(c.f, c.value, false, false, c.descending)), show(c.expected));
  }
}

TEST(KeyEncoding, CaseFoldingMakesTextsEqualOnlyWhenTheKeyIgnoresCase) {
  struct Case {
    const char* name;
    FieldDesc f;
    Bytes a, b;
    // Whether `a` and `b` must encode alike once case is ignored; without that flag each pair must
    // differ. "{" (0x7B) and "[" (0x5B) lie 0x20 apart just as "a" and "A" do, so folding by
    // clearing that bit would wrongly join them.
    bool equalIgnoringCase;
  } cases[] = {
      {"STRING", field(T::String, 5), blankPadded("abc", 5), blankPadded("ABC", 5), true},
      {"ZSTRING", field(T::ZString, 5), zeroTerminated("abc", 5), zeroTerminated("ABC", 5), true},
      {"LSTRING", field(T::LString, 5), lengthPrefixed("abc", 5), lengthPrefixed("ABC", 5), true},
      {"STRING, mixed", field(T::String, 5), blankPadded("aBcDe", 5), blankPadded("AbCdE", 5),
       true},
      // Only a-z are upper-cased by the standard maps.
      {"accented", field(T::String, 2), blankPadded("\xE9", 2), blankPadded("\xC9", 2), false},
      {"brackets", field(T::String, 2), blankPadded("{", 2), blankPadded("[", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(encode(c.f, c.a), encode(c.f, c.b));
    EXPECT_EQ(encode(c.f, c.a, true) == encode(c.f, c.b, true), c.equalIgnoringCase);
  }
}

TEST(KeyEncoding, TextBeyondTheStoredLengthIsIgnored) {
  // Two equal strings can have different bytes after the terminator. If those reached the key, a
  // search for the value would miss the entry.
  const FieldDesc z = field(T::ZString, 6);
  EXPECT_EQ(encode(z, hex({'a', 'b', 0, 'x', 'y', 'z'})), encode(z, hex({'a', 'b', 0, 0, 0, 0})));
  EXPECT_EQ(encode(z, hex({'a', 'b', 0, 'x', 'y', 'z'})), hex({'a', 'b', 0, 0, 0, 0}));

  const FieldDesc l = field(T::LString, 6);
  EXPECT_EQ(encode(l, hex({2, 'a', 'b', 'x', 'y', 'z'})), hex({'a', 'b', 0, 0, 0, 0}));
  // A length byte larger than the field takes only the text the field holds.
  EXPECT_EQ(encode(l, hex({200, 'a', 'b', 'c', 'd', 'e'})), hex({'a', 'b', 'c', 'd', 'e', 0}));
  // 5 is the largest length a 6-byte field can hold, and the 200 above is cut to it, so both give
  // the same bytes. The last encoded byte is zero in either case, because the dropped length byte
  // leaves the text one short of the field.
  EXPECT_EQ(encode(l, hex({5, 'a', 'b', 'c', 'd', 'e'})), hex({'a', 'b', 'c', 'd', 'e', 0}));
  // ... and never the bytes of the next field.
  const Bytes record{200, 'a', 'b', 'c', 0x77};
  // The field covers the first 4 bytes of the record and 0x77 belongs to whatever follows. The
  // length is cut to min(200, 3) = 3, so 0x77 must not appear in the result.
  Bytes out(4);
  encodeComponent(field(T::LString, 4, 0), record.data(), false, false, false, out.data());
  EXPECT_EQ(out, hex({'a', 'b', 'c', 0}));
}

// Installs maps for one test and puts the standard ones back afterwards.
class KeyCollation : public ::testing::Test {
 protected:
  // Each test starts from the standard maps in `maps_`; a change there has no effect until
  // install() is called.
  void SetUp() override { maps_ = Collation::standard(); }
  // Runs after a failed assertion too. The installed maps outlive the test, so without this later
  // text tests would encode with the changed ones.
  void TearDown() override { setCollation(Collation::standard()); }
  // setCollation copies the maps, so each further change to `maps_` needs another call.
  void install() { setCollation(maps_); }
  Collation maps_;
};

TEST_F(KeyCollation, InstalledMapsChangeTheOrderOfTheirTablesOnly) {
  const FieldDesc f = field(T::String, 2);
  const Bytes a = blankPadded("A", 2), b = blankPadded("B", 2);
  ASSERT_LT(order(encode(f, a), encode(f, b)), 0);

  // "B " now encodes as 40 20 and "A " as 41 20. Descending, they become BF DF and BE DF, which
  // puts A first again.
  maps_.ansi['B'] = 0x40;  // B collates before A in ANSI tables
  install();
  EXPECT_GT(order(encode(f, a), encode(f, b)), 0);
  EXPECT_LT(order(encode(f, a, false, true), encode(f, b, false, true)), 0) << "OEM table";
  EXPECT_LT(order(encode(f, a, false, false, true), encode(f, b, false, false, true)), 0)
      << "descending";

  // Starting again from the standard maps also undoes the ANSI change, so the next checks see the
  // OEM change by itself.
  maps_ = Collation::standard();
  maps_.oem['B'] = 0x40;  // now only OEM tables see B before A
  install();
  EXPECT_LT(order(encode(f, a), encode(f, b)), 0);
  EXPECT_GT(order(encode(f, a, false, true), encode(f, b, false, true)), 0) << "OEM table";

  // Numbers are not text: no map touches them.
  maps_.ansi[0x80] = maps_.oem[0x80] = 0x00;
  // 0x80 is the first encoded byte of LONG 5, so a map applied to numbers would turn it into 0x00
  // and fail the next check.
  install();
  EXPECT_EQ(encode(field(T::Long, 4), le<int32_t>(5)), hex({0x80, 0, 0, 5}));
}

TEST_F(KeyCollation, CaseIsFoldedThroughTheUpperMapBeforeCollating) {
  const FieldDesc f = field(T::String, 1);
  maps_.upper[0xE9] = 0xC9;  // é upper-cases to É
  maps_.ansi['a'] = 0x01;    // never reached by a key that ignores case
  install();
  EXPECT_EQ(encode(f, hex({0xE9}), true), encode(f, hex({0xC9}), true));
  EXPECT_NE(encode(f, hex({0xE9})), encode(f, hex({0xC9})));
  EXPECT_EQ(encode(f, hex({'a'})), hex({0x01}));
  // Folding comes first: 'a' becomes 'A', whose ANSI entry is unchanged. In the opposite order 'a'
  // would become 0x01, which the upper map leaves alone.
  EXPECT_EQ(encode(f, hex({'a'}), true), hex({'A'}));
}

// Empty follows the stored bytes, not the numeric value: -0.0 equals 0.0 but has a sign bit set,
// and DECIMAL -0 has a sign nibble, so neither is empty. INT32_MIN is stored 00 00 00 80, so a
// test that stopped before the last byte would take it for empty.
TEST(KeyEmptiness, EachKindHasItsOwnEmptyValue) {
  struct Case {
    const char* name;
    FieldDesc f;
    Bytes value;
    bool empty;
  } cases[] = {
      {"STRING blanks", field(T::String, 3), blankPadded("", 3), true},
      {"STRING text", field(T::String, 3), blankPadded("  x", 3), false},
      {"STRING zeros are not blanks", field(T::String, 3), hex({0, 0, 0}), false},
      {"GROUP blanks", field(T::Group, 3), blankPadded("", 3), true},
      {"GROUP zeros", field(T::Group, 3), hex({0, 0, 0}), false},
      {"ZSTRING zero first byte", field(T::ZString, 3), hex({0, 'x', 'y'}), true},
      {"ZSTRING text", field(T::ZString, 3), zeroTerminated("x", 3), false},
      {"ZSTRING blanks", field(T::ZString, 3), zeroTerminated(" ", 3), false},
      {"LSTRING length 0", field(T::LString, 3), hex({0, 'x', 'y'}), true},
      {"LSTRING text", field(T::LString, 3), lengthPrefixed("x", 3), false},
      {"LONG 0", field(T::Long, 4), le<int32_t>(0), true},
      {"LONG 1", field(T::Long, 4), le<int32_t>(1), false},
      {"LONG high byte", field(T::Long, 4), le<int32_t>(INT32_MIN), false},
      {"SHORT 0", field(T::Short, 2), le<int16_t>(0), true},
      {"BYTE 0", field(T::Byte, 1), hex({0}), true},
      {"FLOAT8 0", field(T::Float8, 8), le(0.0), true},
      {"FLOAT8 -0", field(T::Float8, 8), le(-0.0), false},
      {"DECIMAL 0", field(T::Decimal, 3), packDecimal("0", 3, 3), true},
      {"DECIMAL -0", field(T::Decimal, 3), packDecimal("-0", 3, 3), false},
      {"DECIMAL 0.001", field(T::Decimal, 3), packDecimal("0.001", 3, 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<uint8_t[]> record(new uint8_t[c.f.offset + c.f.size]);
    // 0x11 is neither blank nor zero, so looking at bytes before the field would make an empty
    // value seem filled.
    std::memset(record.get(), 0x11, c.f.offset);
    std::memcpy(record.get() + c.f.offset, c.value.data(), c.value.size());
    EXPECT_EQ(isEmptyComponent(c.f, record.get()), c.empty);
  }
}

// A small table: LONG at 0, STRING(4) at 4, SHORT at 8; record length 10.
class IndexEntries : public ::testing::Test {
 protected:
  std::vector<FieldDesc> fields{field(T::Long, 4, 0), field(T::String, 4, 4),
                                field(T::Short, 2, 8)};

  // Each component is written {field number, flags}; {2, 1} is the SHORT field, descending.
  static KeyDesc key(uint8_t flags, std::vector<KeyComponent> components) {
    KeyDesc k;
    k.flags = flags;
    k.components = std::move(components);
    return k;
  }
  // Lays the values out as `fields` describes them, so the offsets in both places must change
  // together. `text` may have at most 4 characters.
  static Bytes record(int32_t number, const std::string& text, int16_t small) {
    Bytes r(10);
    std::memcpy(r.data(), &number, 4);
    const Bytes t = blankPadded(text, 4);
    std::memcpy(r.data() + 4, t.data(), 4);
    std::memcpy(r.data() + 8, &small, 2);
    return r;
  }
  // keyLength marks the split: keyOf returns the bytes before it, dataOf the rest.
  static Bytes keyOf(const IndexEntry& e) { return Bytes(e.raw(), e.raw() + e.keyLength); }
  static Bytes dataOf(const IndexEntry& e) { return Bytes(e.data(), e.data() + e.dataLength()); }
};

TEST_F(IndexEntries, UniqueKeyCarriesTheRecordNumberAsData) {
  const KeyDesc k = key(KeyFlag::NoCase, {{0, 0}, {1, 0}});
  const Bytes r = record(1, "ab", 0);
  // Table and record numbers with different bytes show up a wrong byte order. The key is 5 + 8 =
  // 13 bytes: table 00 00 01 02, key number 07, LONG 1 as 80 00 00 01, then "ab" folded and
  // blank-padded. The record number stays out of it, so two records with equal values build the
  // same key.
  const IndexEntry e = buildKeyEntry(0x00000102, 7, k, fields, r.data(), 0x00010203, false);
  EXPECT_EQ(keyValueSize(k, fields), 8u);
  EXPECT_EQ(show(keyOf(e)), show(hex({0, 0, 1, 2, 7, 0x80, 0, 0, 1, 'A', 'B', ' ', ' '})));
  EXPECT_EQ(show(dataOf(e)), show(hex({0, 1, 2, 3})));
  EXPECT_EQ(readNumber(e.data()), 0x00010203u);
}

TEST_F(IndexEntries, DuplicatesKeyEndsWithTheRecordNumberAndHasNoData) {
  const KeyDesc k = key(KeyFlag::Duplicates, {{2, 0}});
  const Bytes r = record(0, "", -1);
  // SHORT -1 encodes as 7F FF, so the key is 5 + 2 + 4 = 11 bytes with the record number as its
  // last four.
  const IndexEntry e = buildKeyEntry(5, 0, k, fields, r.data(), 0x0A0B0C0D, false);
  EXPECT_EQ(show(keyOf(e)), show(hex({0, 0, 0, 5, 0, 0x7F, 0xFF, 0x0A, 0x0B, 0x0C, 0x0D})));
  EXPECT_EQ(e.dataLength(), 0u);
  EXPECT_EQ(e.keyLength, 5 + keyValueSize(k, fields) + 4);
}

TEST_F(IndexEntries, EqualValuesOfADuplicatesKeySortByRecordNumber) {
  const KeyDesc k = key(KeyFlag::Duplicates | KeyFlag::NoCase, {{1, 0}});
  // Ascending, with neighbours such as 255 and 256 that would sort the wrong way round if the low
  // byte came first.
  const std::vector<uint32_t> numbers{2, 255, 256, 65535, 65536, 0x00FFFFFF, 0x01000000};
  const Bytes a = record(0, "same", 0), b = record(0, "SAME", 0), later = record(0, "samf", 0);
  std::vector<Bytes> keys;
  // Alternates "same" and "SAME", which fold to the same component, so the record number alone
  // separates the keys.
  for (size_t i = 0; i < numbers.size(); ++i)
    keys.push_back(
        keyOf(buildKeyEntry(9, 1, k, fields, (i % 2 ? a : b).data(), numbers[i], false)));
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(order(keys[i - 1], keys[i]), 0) << i;
  // The value decides before the record number does.
  EXPECT_LT(order(keys.back(), keyOf(buildKeyEntry(9, 1, k, fields, later.data(), 1, false))), 0);
}

TEST_F(IndexEntries, ComponentsOrderInTurnEachInItsOwnDirection) {
  // LONG ascending, then SHORT descending.
  const KeyDesc k = key(KeyFlag::Duplicates, {{0, 0}, {2, 1}});
  struct Row {
    int32_t a;
    int16_t b;
    uint32_t r;
  };
  // Five LONG values, five SHORT values and two copies of each pair make 50 rows. Record numbers
  // run from 1 to 50, so no two rows have equal keys.
  std::vector<Row> rows;
  uint32_t r = 1;
  for (int32_t a : {-70000, -1, 0, 1, 300})
    for (int16_t b : {int16_t(-300), int16_t(-1), int16_t(0), int16_t(2), int16_t(1000)})
      for (int dup = 0; dup < 2; ++dup) rows.push_back({a, b, r++});
  // Shuffled so that the right order can come only from sorting the encoded keys, not from how the
  // rows were made.
  std::shuffle(rows.begin(), rows.end(), std::mt19937(3));

  std::vector<std::pair<Bytes, Row>> entries;
  // The temporary record lives until the end of the full expression, so its data() stays valid
  // during buildKeyEntry; keyOf then copies the key bytes out.
  for (const Row& row : rows)
    entries.push_back(
        {keyOf(buildKeyEntry(1, 3, k, fields, record(row.a, "", row.b).data(), row.r, false)),
         row});
  std::sort(entries.begin(), entries.end(),
            [](const auto& x, const auto& y) { return order(x.first, y.first) < 0; });
  for (size_t i = 1; i < entries.size(); ++i) {
    const Row& p = entries[i - 1].second;
    const Row& q = entries[i].second;
    // The expected order stated on the plain values: `a` rising, then `b` falling because its
    // component is descending, then the record number rising. The descending flag does not reach
    // the record number.
    const bool inOrder = p.a < q.a || (p.a == q.a && (p.b > q.b || (p.b == q.b && p.r < q.r)));
    EXPECT_TRUE(inOrder) << "(" << p.a << "," << p.b << ",#" << p.r << ") before (" << q.a << ","
                         << q.b << ",#" << q.r << ")";
  }
}

TEST_F(IndexEntries, EntriesGroupByTableThenKeyNumber) {
  const KeyDesc k = key(0, {{0, 0}});
  // The highest value of one group is set against the lowest of the next; if those two are in
  // order, the groups cannot overlap.
  const Bytes lowest = record(INT32_MIN, "", 0), highest = record(INT32_MAX, "", 0);
  const Bytes t1k5max = keyOf(buildKeyEntry(1, 5, k, fields, highest.data(), 1, false));
  const Bytes t1k6min = keyOf(buildKeyEntry(1, 6, k, fields, lowest.data(), 1, false));
  // Table 256 is 00 00 01 00 and table 2 is 00 00 00 02. With the low byte first, 256 would sort
  // before 2.
  const Bytes t256min = keyOf(buildKeyEntry(256, 0, k, fields, lowest.data(), 1, false));
  const Bytes t2max = keyOf(buildKeyEntry(2, 239, k, fields, highest.data(), 1, false));
  EXPECT_LT(order(t1k5max, t1k6min), 0);
  EXPECT_LT(order(t1k6min, t2max), 0);
  EXPECT_LT(order(t2max, t256min), 0);
}

TEST_F(IndexEntries, OnlyOptionalKeysLeaveOutRecordsWhoseComponentsAreAllEmpty) {
  const std::vector<KeyComponent> both{{0, 0}, {1, 0}};
  const KeyDesc optional = key(KeyFlag::Optional, both), plain = key(0, both);
  // One component with a value is enough to keep the record in an optional key; the second and
  // third rows each fill just one of the two.
  struct Case {
    Bytes r;
    bool empty;
  } cases[] = {
      {record(0, "", 5), true},  // field 2 is not a component
      {record(1, "", 0), false},
      {record(0, "x", 0), false},
      {record(-1, "x", 0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isEmptyKey(optional, fields, c.r.data()), c.empty);
    EXPECT_EQ(leftOutOfKey(optional, fields, c.r.data()), c.empty);
    EXPECT_FALSE(leftOutOfKey(plain, fields, c.r.data()));
  }
}

TEST_F(IndexEntries, KeyMustNameFieldsInsideTheRecord) {
  // The SHORT ends at 8 + 2 = 10, exactly the record length, which still fits; with length 9 the
  // same field is refused. Field number 3 equals the size of the list, the first number that names
  // no field.
  EXPECT_TRUE(keyFitsRecord(key(0, {{0, 0}, {2, 1}}), fields, 10));
  EXPECT_FALSE(keyFitsRecord(key(0, {{2, 0}}), fields, 9)) << "field reaches past the record";
  EXPECT_FALSE(keyFitsRecord(key(0, {{0, 0}, {3, 0}}), fields, 10)) << "no field 3";
}

}  // namespace
}  // namespace larkspur
