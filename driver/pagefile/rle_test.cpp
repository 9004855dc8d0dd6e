#include "driver/pagefile/rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace larkspur {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// `n` bytes in which no two neighbours are equal.
Bytes noRuns(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 251);
  return b;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Expands from and into buffers of exactly the given sizes (so that the sanitizer sees any
// access outside them), with guard bytes behind the output that must stay untouched.
bool expand(const Bytes& stream, size_t expected, Bytes* result = nullptr) {
  constexpr size_t kGuard = 16;
  std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size() + 1]);
  if (!stream.empty()) std::memcpy(in.get(), stream.data(), stream.size());
  std::unique_ptr<uint8_t[]> out(new uint8_t[expected + kGuard]);
  std::memset(out.get(), 0xEE, expected + kGuard);
  const bool ok = rleExpand(in.get(), stream.size(), out.get(), expected);
  for (size_t i = 0; i < kGuard; ++i) EXPECT_EQ(out[expected + i], 0xEE) << "wrote past expected";
  if (result) result->assign(out.get(), out.get() + expected);
  return ok;
}

bool hasRunOfFour(const Bytes& b) {
  for (size_t i = 0; i + 3 < b.size(); ++i)
    if (b[i] == b[i + 1] && b[i] == b[i + 2] && b[i] == b[i + 3]) return true;
  return false;
}

void expectRoundTrip(const Bytes& input) {
  Bytes stream;
  ASSERT_TRUE(rleCompress(input.data(), input.size(), stream));
  Bytes back;
  ASSERT_TRUE(expand(stream, input.size(), &back));
  EXPECT_EQ(back, input);
}

TEST(RleCompress, InputWithoutRunOfFourIsNotCompressed) {
  for (const char* s : {"", "A", "ABC", "AAA", "AAAB", "BAAA", "AABBBCCCAAA", "ABABABAB"}) {
    Bytes out;
    EXPECT_FALSE(rleCompress(reinterpret_cast<const uint8_t*>(s), std::strlen(s), out)) << s;
  }
}

TEST(RleCompress, StreamsMatchHandWorkedGroups) {
  struct Case {
    std::string input;
    Bytes stream;
  };
  const Case cases[] = {
      {"ABBBBBC", {2, 'A', 'B', 4, 1, 'C'}},
      {"AAAA", {1, 'A', 3}},                    // whole input one run
      {"AAAAB", {1, 'A', 3, 1, 'B'}},           // run at the start
      {"XYAAAA", {3, 'X', 'Y', 'A', 3}},        // run at the end: no final group
      {"AAABBBB", {4, 'A', 'A', 'A', 'B', 3}},  // 3 stays literal, 4 compresses
      {"AAAABBBBB", {1, 'A', 3, 1, 'B', 4}},    // adjacent runs
      {"QAAAAZZZBBBBBBR", {2, 'Q', 'A', 3, 4, 'Z', 'Z', 'Z', 'B', 5, 1, 'R'}},
  };
  for (const Case& c : cases) {
    Bytes out(40, 0x5A);  // the previous contents must be replaced
    ASSERT_TRUE(rleCompress(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size(), out))
        << c.input;
    EXPECT_EQ(out, c.stream) << c.input;
    Bytes back;
    EXPECT_TRUE(expand(c.stream, c.input.size(), &back)) << c.input;
    EXPECT_EQ(back, bytesOf(c.input)) << c.input;
  }
}

// Lengths on both sides of the one-, two- and three-byte number boundaries.
struct NumberCase {
  size_t value;
  Bytes encoded;
};
const NumberCase kNumbers[] = {
    {127, {0x7F}},         {128, {0x80, 0x01}},         {129, {0x81, 0x01}},
    {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}}, {15093, {0xF5, 0x75}},
};

TEST(RleCompress, LiteralLengthsUseBase128Numbers) {
  for (const NumberCase& c : kNumbers) {
    // A literal part of `value` bytes: value - 1 bytes without runs, then a run of four.
    const Bytes input = concat(noRuns(c.value - 1), Bytes(4, 0xFF));
    Bytes stream;
    ASSERT_TRUE(rleCompress(input.data(), input.size(), stream)) << c.value;
    Bytes want = c.encoded;
    want.insert(want.end(), input.begin(), input.end() - 3);
    want.push_back(3);
    EXPECT_EQ(stream, want) << c.value;
    expectRoundTrip(input);

    // The same length as a final literal group, after a run.
    const Bytes tail = concat(Bytes(4, 0xFF), noRuns(c.value));
    ASSERT_TRUE(rleCompress(tail.data(), tail.size(), stream)) << c.value;
    want = {1, 0xFF, 3};
    want.insert(want.end(), c.encoded.begin(), c.encoded.end());
    want.insert(want.end(), tail.begin() + 4, tail.end());
    EXPECT_EQ(stream, want) << c.value;
    expectRoundTrip(tail);
  }
}

TEST(RleCompress, RepeatCountsUseBase128Numbers) {
  for (const NumberCase& c : kNumbers) {
    const Bytes input = concat(Bytes(c.value + 1, 'R'), bytesOf("x"));
    Bytes stream;
    ASSERT_TRUE(rleCompress(input.data(), input.size(), stream)) << c.value;
    Bytes want = {1, 'R'};
    want.insert(want.end(), c.encoded.begin(), c.encoded.end());
    want.insert(want.end(), {1, 'x'});
    EXPECT_EQ(stream, want) << c.value;
    expectRoundTrip(input);
  }
}

TEST(RleExpand, MalformedStreamsAreRejected) {
  struct Case {
    const char* what;
    Bytes stream;
    size_t expected;
  };
  const Case cases[] = {
      {"empty stream", {}, 1},
      {"literal part cut short", {5, 'A', 'B'}, 5},
      {"literal part overruns", {3, 'A', 'B', 'C'}, 2},
      {"repeat count missing", {1, 'A'}, 4},
      {"repeat overruns", {1, 'A', 5}, 4},
      {"stream ends after a repeat", {1, 'A', 3}, 6},
      {"repeat after empty literal part", {0, 3}, 3},
      {"repeat after empty literal in a later group", {1, 'A', 0, 0, 2}, 3},
      {"number runs off the end", {0x80}, 1},
      {"repeat number runs off the end", {1, 'A', 0x83}, 4},
      {"number of four bytes", {0x81, 0x80, 0x80, 0x00, 'A'}, 1},
      {"literal length far beyond expected", {0x80, 0x80, 0x01, 'A'}, 100},
  };
  for (const Case& c : cases) EXPECT_FALSE(expand(c.stream, c.expected)) << c.what;
}

TEST(RleExpand, StopsOnceExpectedBytesExist) {
  // The literal part completes the output: neither a repeat count nor anything after is read.
  Bytes out;
  EXPECT_TRUE(expand({3, 'A', 'B', 'C', 0x80}, 3, &out));
  EXPECT_EQ(out, bytesOf("ABC"));
  // A stream whose lengths are written with more bytes than needed still expands.
  EXPECT_TRUE(expand({0x82, 0x00, 'A', 'B', 0x83, 0x80, 0x00}, 5, &out));
  EXPECT_EQ(out, bytesOf("ABBBB"));
  EXPECT_TRUE(expand({}, 0, &out));
}

// Random entry-area-like inputs: stretches of a small alphabet (accidental short runs) mixed
// with runs of every length, up to a whole page.
TEST(RleProperty, RandomInputsRoundTripAndRejectDamage) {
  std::mt19937 rng(20240611);
  for (int iter = 0; iter < 400; ++iter) {
    const size_t len = iter < 50 ? rng() % 64 : rng() % 15105;
    Bytes input;
    input.reserve(len);
    while (input.size() < len) {
      const uint32_t kind = rng() % 8;
      size_t n = kind == 0 ? 1 + rng() % 2000 : kind < 4 ? 1 + rng() % 8 : 1 + rng() % 200;
      n = std::min(n, len - input.size());
      if (kind < 4) {
        input.insert(input.end(), n, static_cast<uint8_t>(rng() % 3));
      } else {
        for (size_t i = 0; i < n; ++i) input.push_back(static_cast<uint8_t>(rng() % 4));
      }
    }
    Bytes stream;
    const bool compressed = rleCompress(input.data(), input.size(), stream);
    ASSERT_EQ(compressed, hasRunOfFour(input)) << "iteration " << iter;
    if (!compressed) continue;

    Bytes back;
    ASSERT_TRUE(expand(stream, input.size(), &back)) << "iteration " << iter;
    ASSERT_EQ(back, input) << "iteration " << iter;

    // Only the whole stream produces every byte: a stream cut short, or one expected to give a
    // byte more, is rejected.
    EXPECT_FALSE(expand(stream, input.size() + 1)) << "iteration " << iter;
    const size_t cut = rng() % stream.size();
    EXPECT_FALSE(expand(Bytes(stream.begin(), stream.begin() + cut), input.size()))
        << "iteration " << iter << " cut at " << cut;
  }
}

TEST(RleProperty, ArbitraryBytesNeverEscapeTheBuffers) {
  std::mt19937 rng(7);
  int expanded = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    Bytes stream(rng() % 24);
    for (uint8_t& b : stream) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0x80 | rng() : rng() % 8);
    const size_t expected = rng() % 40;
    Bytes out;
    if (expand(stream, expected, &out)) ++expanded;
  }
  EXPECT_GT(expanded, 0);  // the generator does reach valid streams
}

}  // namespace
}  // namespace larkspur
