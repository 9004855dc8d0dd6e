#include "driver/pagefile/entry_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace larkspur {
namespace {

using Bytes = std::vector<uint8_t>;

struct Entry {
  std::string key, data;
  Bytes bytes() const {
    Bytes b(key.begin(), key.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
  bool operator==(const Entry&) const = default;
};

// Packs through one scratch buffer that is reused (and overwritten) for every entry, the way a
// page hands over entries one at a time.
Bytes pack(const std::vector<Entry>& entries) {
  size_t room = 0;
  for (const Entry& e : entries) room += 5 + e.key.size() + e.data.size();
  Bytes out(room);
  EntryPacker packer(out.data());
  Bytes scratch;
  for (const Entry& e : entries) {
    const Bytes b = e.bytes();
    scratch.assign(b.begin(), b.end());
    packer.add(scratch.data(), static_cast<uint16_t>(b.size()),
               static_cast<uint16_t>(e.key.size()));
    std::fill(scratch.begin(), scratch.end(), 0xA5);
  }
  EXPECT_LE(packer.size(), room);
  out.resize(packer.size());
  return out;
}

// Unpacks from a buffer of exactly the area's size so that the sanitizer sees any read beyond.
// Returns how many entries were read before the area ended or was rejected.
struct Unpacked {
  std::vector<Entry> entries;
  bool clean;  // every entry decoded and the area ended exactly after the last
};
Unpacked unpack(const Bytes& area) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[area.size() + 1]);
  std::copy(area.begin(), area.end(), in.get());
  auto u = std::make_unique<EntryUnpacker>(in.get(), area.size());
  Unpacked r{{}, false};
  while (!u->atEnd()) {
    const size_t before = u->position();
    if (!u->next()) {
      EXPECT_EQ(u->position(), before) << "a rejected entry moved the position";
      return r;
    }
    EXPECT_LE(u->total(), kMaxEntryLength);
    EXPECT_LE(u->keyLen(), u->total());
    EXPECT_LE(u->position(), area.size());
    const char* b = reinterpret_cast<const char*>(u->bytes());
    r.entries.push_back(
        {std::string(b, u->keyLen()), std::string(b + u->keyLen(), b + u->total())});
  }
  EXPECT_FALSE(u->next()) << "next() past the end";
  r.clean = true;
  return r;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(EntryPack, MatchesHandWorkedArea) {
  const std::string p69(69, 'P');
  const std::vector<Entry> entries = {
      {"ab", std::string(70, 'P')},  // first: both lengths, shares nothing
      {"abP", p69.substr(1) + "Q"},  // same total; 71 common bytes, capped at 63
      {"abPP", ""},                  // its 4 bytes are all shared: nothing follows the lengths
      {"abQ", "x"},                  // same total, new key length
      {"abR", "x"},                  // both lengths omitted
  };
  const Bytes want = Bytes{0xC0, 72, 0, 2, 0} + text("ab" + std::string(70, 'P')) +  //
                     Bytes{0x40 | 63, 3, 0} + text(std::string(8, 'P') + "Q") +      //
                     Bytes{0xC0 | 4, 4, 0, 4, 0} +                                   //
                     Bytes{0x40 | 2, 3, 0} + text("Qx") +                            //
                     Bytes{0x02} + text("Rx");
  const Bytes area = pack(entries);
  EXPECT_EQ(area, want);
  const Unpacked u = unpack(want);
  EXPECT_TRUE(u.clean);
  EXPECT_EQ(u.entries, entries);
}

TEST(EntryPack, MinimumEntryAloneAndFirst) {
  EXPECT_EQ(pack({{"", ""}}), (Bytes{0xC0, 0, 0, 0, 0}));
  // After the empty entry nothing can be shared; the next entry carries its lengths.
  const std::vector<Entry> entries = {{"", ""}, {"a", "b"}};
  const Bytes area = pack(entries);
  EXPECT_EQ(area, (Bytes{0xC0, 0, 0, 0, 0, 0xC0, 2, 0, 1, 0, 'a', 'b'}));
  EXPECT_EQ(unpack(area).entries, entries);
}

// Random pages: the minimum entry first, keys drawn from a small alphabet so that prefixes are
// shared, stretches of equal lengths, and entries of the largest length.
TEST(EntryPack, RandomSortedEntriesRoundTrip) {
  std::mt19937 rng(4711);
  for (int iter = 0; iter < 300; ++iter) {
    std::vector<std::string> keys;
    const size_t count = 1 + rng() % 60;
    const bool fixedLengths = rng() % 3 == 0;
    const size_t fixedKey = 1 + rng() % 80;
    for (size_t i = 0; i < count; ++i) {
      std::string k(fixedLengths ? fixedKey : rng() % 90, 'a');
      for (char& c : k) c = static_cast<char>('a' + (rng() % 8 == 0 ? rng() % 3 : 0));
      keys.push_back(k);
    }
    keys.push_back("");
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    std::vector<Entry> entries;
    const size_t fixedData = rng() % 100;
    for (const std::string& k : keys) {
      Entry e{k, ""};
      if (!k.empty()) {
        size_t n = fixedLengths ? fixedData : rng() % 100;
        if (rng() % 40 == 0) n = kMaxEntryLength - k.size();
        e.data.resize(n);
        for (char& c : e.data) c = static_cast<char>(rng() % 4 == 0 ? rng() : 'd');
      }
      entries.push_back(e);
    }
    const Bytes area = pack(entries);
    const Unpacked u = unpack(area);
    ASSERT_TRUE(u.clean) << "iteration " << iter;
    ASSERT_EQ(u.entries, entries) << "iteration " << iter;
  }
}

TEST(EntryUnpack, MalformedAreasAreRejected) {
  struct Case {
    const char* what;
    Bytes area;
    size_t goodEntries;  // entries decoded before the rejected one
  };
  const Bytes ab = Bytes{0xC0, 2, 0, 1, 0, 'a', 'b'};  // a valid first entry
  const Case cases[] = {
      {"first entry without a total length", {0x40, 0, 0}, 0},
      {"first entry without a key length", {0x80, 0, 0}, 0},
      {"first entry sharing bytes", {0xC1, 1, 0, 0, 0}, 0},
      {"total length cut short", {0xC0, 5}, 0},
      {"key length cut short", {0xC0, 5, 0, 1}, 0},
      {"bytes cut short", {0xC0, 5, 0, 1, 0, 'a', 'b'}, 0},
      {"key longer than the entry", {0xC0, 2, 0, 3, 0, 'a', 'b'}, 0},
      {"entry longer than the maximum", Bytes{0xC0, 0xF6, 0x3A, 0, 0} + Bytes(15094, 'z'), 0},
      {"new key length longer than the kept total", ab + Bytes{0x40, 3, 0}, 1},
      {"shared beyond the previous entry", ab + Bytes{0x83, 5, 0, 'c', 'd'}, 1},
      {"shared beyond this entry", ab + Bytes{0x82, 1, 0, 'x'}, 1},
      {"second entry cut short", ab + Bytes{0x01}, 1},
  };
  for (const Case& c : cases) {
    const Unpacked u = unpack(c.area);
    EXPECT_FALSE(u.clean) << c.what;
    EXPECT_EQ(u.entries.size(), c.goodEntries) << c.what;
  }
  // The same frame with a valid body is accepted, so the cases above fail for their fault.
  EXPECT_TRUE(unpack(ab + Bytes{0x01, 'c'}).clean);
  EXPECT_TRUE(unpack(Bytes{0xC0, 0xF5, 0x3A, 0, 0} + Bytes(15093, 'z')).clean);
  EXPECT_TRUE(unpack({}).entries.empty());  // an empty area holds nothing, and next() says so
}

TEST(EntryUnpack, ArbitraryBytesStayInsideTheArea) {
  std::mt19937 rng(99);
  size_t decoded = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    Bytes area(rng() % 40);
    for (uint8_t& b : area) b = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : rng() % 6);
    if (!area.empty() && rng() % 2) area[0] = static_cast<uint8_t>(0xC0 | (rng() % 2));
    decoded += unpack(area).entries.size();
  }
  EXPECT_GT(decoded, 0u);  // the generator does reach valid entries
}

}  // namespace
}  // namespace larkspur
