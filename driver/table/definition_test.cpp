#include "driver/table/definition.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace larkspur {
namespace {

using namespace std::string_literals;

FieldDesc field(uint8_t type, uint16_t offset, std::string label, uint16_t size, uint16_t number) {
  FieldDesc f;
  f.type = type;
  f.offset = offset;
  f.label = std::move(label);
  f.size = size;
  f.number = number;
  return f;
}

// Three fields (a LONG, a STRING with a picture, a DECIMAL beyond offset 255), one memo, one key
// of two components, the second descending.
Definition smallDefinition() {
  Definition d;
  d.recordLength = 0x0123;
  d.fields.push_back(field(FieldType::Long, 0, "A:ID", 4, 0));
  FieldDesc name = field(FieldType::String, 4, "A:NAME", 10, 1);
  name.length = 10;
  name.picture = "@s10";
  d.fields.push_back(name);
  FieldDesc avg = field(FieldType::Decimal, 0x0102, "A:AVG", 4, 2);
  avg.places = 2;
  avg.bytes = 4;
  d.fields.push_back(avg);
  d.memos.push_back(MemoDesc{"A:NOTE", "", 100, MemoFlag::Binary});
  d.keys.push_back(KeyDesc{"A:KEY", std::nullopt, 0x06, {{1, 0}, {2, 1}}});
  return d;
}

TEST(DefinitionEncoding, SmallDefinitionByteForByte) {
  const std::string expected =
      // version 1 (no blob), record length 0x123, 3 fields, 1 memo, 1 key
      "\x01\x00"
      "\x23\x01"
      "\x03\x00"
      "\x01\x00"
      "\x01\x00"
      // LONG: type, offset 0, label, 1 element, size 4, no overlay, field 0
      "\x06"
      "\x00\x00"
      "A:ID\x00"
      "\x01\x00"
      "\x04\x00"
      "\x00\x00"
      "\x00\x00"
      // STRING: type 18, offset 4, label, 1 element, size 10, no overlay, field 1, length 10,
      // picture
      "\x12"
      "\x04\x00"
      "A:NAME\x00"
      "\x01\x00"
      "\x0a\x00"
      "\x00\x00"
      "\x01\x00"
      "\x0a\x00"
      "@s10\x00"
      // DECIMAL: type 10, offset 0x102, label, 1 element, size 4, no overlay, field 2, 2 places,
      // 4 bytes
      "\x0a"
      "\x02\x01"
      "A:AVG\x00"
      "\x01\x00"
      "\x04\x00"
      "\x00\x00"
      "\x02\x00"
      "\x02"
      "\x04"
      // memo: label, empty external name, size 100, flags binary
      "A:NOTE\x00"
      "\x00\x00"
      "\x64\x00"
      "\x02\x00"
      // key: label, absent external name, flags 0x06, 2 components: field 1 ascending, field 2
      // descending
      "A:KEY\x00"
      "\x00\x01"
      "\x06"
      "\x02\x00"
      "\x01\x00\x00\x00"
      "\x02\x00\x01\x00"s;
  EXPECT_EQ(encodeDefinition(smallDefinition()), expected);
}

// ROSTER-like: LONG, SHORT, STRING(30) with pictures, DECIMAL(7,3), a GROUP over the names,
// nine keys with the usual duplicate/unique/primary flags, and a blob memo (version 2).
Definition rosterDefinition() {
  Definition d;
  uint16_t offset = 0;
  auto add = [&](uint8_t type, const std::string& label, uint16_t size) -> FieldDesc& {
    FieldDesc f = field(type, offset, "ROS:" + label, size, static_cast<uint16_t>(d.fields.size()));
    if (FieldType::isText(type)) {
      f.length = size;
      f.picture = "@s" + std::to_string(size);
    }
    if (FieldType::isDecimal(type)) {
      f.places = 3;
      f.bytes = static_cast<uint8_t>(size);
    }
    if (type != FieldType::Group) offset = static_cast<uint16_t>(offset + size);
    d.fields.push_back(f);
    return d.fields.back();
  };
  add(FieldType::Long, "TEASYSID", 4);
  add(FieldType::Long, "PLASYSID", 4);
  add(FieldType::Group, "NAME", 60);
  add(FieldType::String, "FIRSTNAME", 30);
  add(FieldType::String, "LASTNAME", 30);
  add(FieldType::String, "ADDRESS1", 30).picture = std::nullopt;
  add(FieldType::String, "CITY", 30).picture = "";
  add(FieldType::Short, "JERSEY", 2);
  const char* stats[] = {"HITS",     "ATBATS",      "SINGLES",     "DOUBLES",   "TRIPLES",
                         "HOMERUNS", "BBALLS",      "HITBP",       "ROE",       "STRIKEOUTS",
                         "SACFLY",   "SACBUNT",     "STOLENBASES", "CSTEALING", "RBI",
                         "RUNS",     "PUTOUTS",     "ASSISTS",     "ERRORS",    "DOUBLEPLAYS",
                         "EARNED",   "HITSALLOWED", "SO",          "SAVES"};
  for (const char* s : stats) add(FieldType::Long, s, 4);
  add(FieldType::Short, "WINS", 2);
  add(FieldType::Short, "LOSSES", 2);
  const char* averages[] = {"BATAVG", "SLUGAVG", "FIELDAVG", "OBPCT", "ERA", "INNINGSPITCHED"};
  for (const char* s : averages) add(FieldType::Decimal, s, 4);
  d.fields[2].size = 60;
  d.recordLength = offset;
  auto num = [&](const std::string& label) {
    for (const FieldDesc& f : d.fields)
      if (f.label == "ROS:" + label) return f.number;
    ADD_FAILURE() << label;
    return uint16_t{0};
  };
  auto key = [&](const std::string& label, uint8_t flags, std::vector<KeyComponent> comps) {
    d.keys.push_back(KeyDesc{"ROS:" + label, std::nullopt, flags, std::move(comps)});
  };
  key("TEAPLAYERKEY", 0x07, {{num("TEASYSID"), 0}, {num("LASTNAME"), 0}, {num("FIRSTNAME"), 0}});
  key("BATAVGKEY", 0x07, {{num("TEASYSID"), 0}, {num("BATAVG"), 1}});
  key("SLUGAVGKEY", 0x07, {{num("TEASYSID"), 0}, {num("SLUGAVG"), 1}});
  key("HRUNKEY", 0x07, {{num("TEASYSID"), 0}, {num("HOMERUNS"), 1}});
  key("ERAKEY", 0x07, {{num("TEASYSID"), 0}, {num("ERA"), 0}});
  key("ONBASEKEY", 0x07, {{num("TEASYSID"), 0}, {num("OBPCT"), 1}});
  key("FIELDAVGKEY", 0x07, {{num("TEASYSID"), 0}, {num("FIELDAVG"), 1}});
  key("PLASYSIDKEY", 0x16, {{num("PLASYSID"), 0}});
  key("PLAYERKEY", 0x06, {{num("LASTNAME"), 0}, {num("FIRSTNAME"), 0}});
  d.keys[7].externalName = "Player system id number key";
  d.memos.push_back(MemoDesc{"ROS:PHOTO", "PHOTO", 0, MemoFlag::Blob | MemoFlag::Binary});
  return d;
}

std::string joined(const std::vector<std::string>& blocks) {
  std::string s;
  for (const auto& b : blocks) s += b;
  return s;
}

TEST(DefinitionEncoding, RosterRoundTripsThroughBlocks) {
  const Definition roster = rosterDefinition();
  ASSERT_GE(roster.fields.size(), 40u);
  ASSERT_EQ(checkDefinition(roster), 0);
  const std::string stream = encodeDefinition(roster);
  EXPECT_EQ(stream.substr(0, 2), "\x02\x00"s);  // a blob makes it version 2

  const std::vector<std::string> blocks = cutIntoBlocks(stream);
  ASSERT_GE(blocks.size(), 2u);
  for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i].size(), 512u);
  EXPECT_GT(blocks.back().size(), 0u);
  EXPECT_LE(blocks.back().size(), 512u);
  EXPECT_EQ(joined(blocks), stream);

  Definition back;
  int error = -1;
  ASSERT_TRUE(decodeDefinition(blocks, back, error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(back, roster);
  EXPECT_EQ(verifyDefinition(blocks, roster), DefinitionMatch::Same);
}

// Texts keep absent apart from empty; a zero byte ends a text.
TEST(DefinitionEncoding, TextsRoundTrip) {
  struct Case {
    Text written, readBack;
    std::string bytes;
  } cases[] = {
      {std::nullopt, std::nullopt, "\x00\x01"s},
      {""s, ""s, "\x00\x00"s},
      {"X"s, "X"s, "X\x00"s},
      {"AB\0CD"s, "AB"s, "AB\x00"s},
      {"\0X"s, ""s, "\x00\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Definition d;
    d.recordLength = 4;
    d.fields.push_back(field(FieldType::Long, 0, "F", 4, 0));
    d.fields[0].label = c.written;
    d.memos.push_back(MemoDesc{c.written, c.written, 10, 0});
    d.keys.push_back(KeyDesc{c.written, c.written, 0, {{0, 0}}});
    const std::string stream = encodeDefinition(d);
    EXPECT_EQ(stream.substr(13, c.bytes.size()), c.bytes);  // the field's label

    Definition back;
    int error = 0;
    ASSERT_TRUE(decodeDefinition(cutIntoBlocks(stream), back, error));
    EXPECT_EQ(back.fields[0].label, c.readBack);
    EXPECT_EQ(back.memos[0].label, c.readBack);
    EXPECT_EQ(back.memos[0].externalName, c.readBack);
    EXPECT_EQ(back.keys[0].label, c.readBack);
    EXPECT_EQ(back.keys[0].externalName, c.readBack);
    // The declaration with the zero byte matches what it stored.
    EXPECT_EQ(verifyDefinition(cutIntoBlocks(stream), d), DefinitionMatch::Same);
  }
  // Any non-zero byte after a leading zero reads as absent.
  DefinitionReader r(
      {"\x00\x07"
       "\x00\x00"
       "ab\x00"s});
  EXPECT_EQ(r.text(), std::nullopt);
  EXPECT_EQ(r.text(), ""s);
  EXPECT_EQ(r.text(), "ab"s);
  EXPECT_FALSE(r.pastEnd());
}

// One LONG field whose label brings the stream to `total` bytes: 10 head + 12 + label length.
Definition definitionOfSize(size_t total) {
  Definition d;
  d.recordLength = 4;
  d.fields.push_back(field(FieldType::Long, 0, std::string(total - 22, 'L'), 4, 0));
  return d;
}

TEST(DefinitionEncoding, BlockBoundary) {
  const std::string exact = encodeDefinition(definitionOfSize(512));
  ASSERT_EQ(exact.size(), 512u);
  const auto blocks = cutIntoBlocks(exact);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], exact);

  DefinitionReader r(blocks);
  for (size_t i = 0; i < 511; ++i) EXPECT_EQ(r.u8(), static_cast<uint8_t>(exact[i]));
  EXPECT_FALSE(r.pastEnd());
  // The last stored byte and the low byte of a u16 are real; its high byte is beyond the end.
  EXPECT_EQ(r.u16(), static_cast<uint8_t>(exact[511]));
  EXPECT_TRUE(r.pastEnd());
  EXPECT_EQ(r.u8(), 0);
  EXPECT_EQ(r.u16(), 0);
  EXPECT_EQ(r.text(), ""s);

  Definition back;
  int error = 0;
  ASSERT_TRUE(decodeDefinition(blocks, back, error));
  EXPECT_EQ(back, definitionOfSize(512));

  const auto two = cutIntoBlocks(encodeDefinition(definitionOfSize(513)));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].size(), 512u);
  EXPECT_EQ(two[1].size(), 1u);
  ASSERT_TRUE(decodeDefinition(two, back, error));
  EXPECT_EQ(back, definitionOfSize(513));

  EXPECT_TRUE(cutIntoBlocks("").empty());
}

TEST(DefinitionVerify, TableOfDifferences) {
  using Edit = std::function<void(Definition&)>;
  const Edit none = [](Definition&) {};
  struct Case {
    const char* name;
    Edit stored, declared;
    DefinitionMatch expected;
  } cases[] = {
      {"identical", none, none, DefinitionMatch::Same},
      {"field label", none, [](Definition& d) { d.fields[0].label = "B:ID"; },
       DefinitionMatch::Tolerated},
      {"label absent vs empty", [](Definition& d) { d.fields[0].label = ""; },
       [](Definition& d) { d.fields[0].label = std::nullopt; }, DefinitionMatch::Tolerated},
      {"picture", none, [](Definition& d) { d.fields[1].picture = "@s9"; },
       DefinitionMatch::Tolerated},
      {"text length", none, [](Definition& d) { d.fields[1].length = 9; },
       DefinitionMatch::Tolerated},
      {"decimal places", none, [](Definition& d) { d.fields[2].places = 3; },
       DefinitionMatch::Tolerated},
      {"decimal bytes", none, [](Definition& d) { d.fields[2].bytes = 3; },
       DefinitionMatch::Tolerated},
      {"memo size", none, [](Definition& d) { d.memos[0].size = 200; }, DefinitionMatch::Tolerated},
      {"memo label and flags", none,
       [](Definition& d) {
         d.memos[0].label = "X";
         d.memos[0].flags = 0;
       },
       DefinitionMatch::Tolerated},
      {"key names", none, [](Definition& d) { d.keys[0].externalName = "Name key"; },
       DefinitionMatch::Tolerated},
      {"memo turned blob changes the version", none,
       [](Definition& d) { d.memos[0].flags = MemoFlag::Blob; }, DefinitionMatch::Mismatch},
      {"record length", none, [](Definition& d) { d.recordLength = 0x0124; },
       DefinitionMatch::Mismatch},
      {"field count", none, [](Definition& d) { d.fields.pop_back(); }, DefinitionMatch::Mismatch},
      {"memo count", none, [](Definition& d) { d.memos.clear(); }, DefinitionMatch::Mismatch},
      {"key count", none, [](Definition& d) { d.keys.push_back(d.keys[0]); },
       DefinitionMatch::Mismatch},
      {"field type", none, [](Definition& d) { d.fields[0].type = FieldType::ULong; },
       DefinitionMatch::Mismatch},
      {"text type", none, [](Definition& d) { d.fields[1].type = FieldType::ZString; },
       DefinitionMatch::Mismatch},
      {"field offset", none, [](Definition& d) { d.fields[2].offset = 0x0103; },
       DefinitionMatch::Mismatch},
      {"element count", none, [](Definition& d) { d.fields[0].elements = 2; },
       DefinitionMatch::Mismatch},
      {"field size", none, [](Definition& d) { d.fields[1].size = 11; }, DefinitionMatch::Mismatch},
      {"overlay flag", none, [](Definition& d) { d.fields[1].overlay = 1; },
       DefinitionMatch::Mismatch},
      {"field number", none, [](Definition& d) { d.fields[2].number = 3; },
       DefinitionMatch::Mismatch},
      {"key flags", none, [](Definition& d) { d.keys[0].flags = 0x07; }, DefinitionMatch::Mismatch},
      {"component count", none, [](Definition& d) { d.keys[0].components.pop_back(); },
       DefinitionMatch::Mismatch},
      {"component field", none, [](Definition& d) { d.keys[0].components[1].field = 0; },
       DefinitionMatch::Mismatch},
      {"component flags", none, [](Definition& d) { d.keys[0].components[1].flags = 0; },
       DefinitionMatch::Mismatch},
      {"declared primary, stored without", none, [](Definition& d) { d.keys[0].flags = 0x16; },
       DefinitionMatch::Same},
      {"declared primary, other bit differs", none, [](Definition& d) { d.keys[0].flags = 0x17; },
       DefinitionMatch::Mismatch},
      {"stored primary, declared without", [](Definition& d) { d.keys[0].flags = 0x16; }, none,
       DefinitionMatch::Mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Definition stored = smallDefinition(), declared = smallDefinition();
    c.stored(stored);
    c.declared(declared);
    EXPECT_EQ(verifyDefinition(cutIntoBlocks(encodeDefinition(stored)), declared), c.expected);
  }
}

// A stored stream cut short reads as zeros: it is tolerated when the zeros match the
// declaration, and a mismatch when they do not.
TEST(DefinitionVerify, TruncatedStoredStream) {
  Definition d = smallDefinition();
  std::string stream = encodeDefinition(d);
  stream.resize(stream.size() - 2);  // the last component's flags (descending, 1)
  EXPECT_EQ(verifyDefinition(cutIntoBlocks(stream), d), DefinitionMatch::Mismatch);

  d.keys[0].components[1].flags = 0;
  stream = encodeDefinition(d);
  stream.resize(stream.size() - 2);
  EXPECT_EQ(verifyDefinition(cutIntoBlocks(stream), d), DefinitionMatch::Tolerated);
  EXPECT_EQ(verifyDefinition({}, d), DefinitionMatch::Mismatch);
}

// Limits hold at their bounds and one past them, both for checkDefinition and for reading a
// stored stream back.
TEST(DefinitionDecode, Limits) {
  using Edit = std::function<void(Definition&)>;
  auto keys = [](size_t n) {
    return [n](Definition& d) { d.keys.assign(n, KeyDesc{"K", "", 0x06, {{0, 0}}}); };
  };
  auto memos = [](size_t n) {
    return [n](Definition& d) { d.memos.assign(n, MemoDesc{"M", std::nullopt, 10, 0}); };
  };
  struct Case {
    const char* name;
    Edit edit;
    bool valid;
  } cases[] = {
      {"240 keys", keys(240), true},
      {"241 keys", keys(241), false},
      {"255 memos", memos(255), true},
      {"256 memos", memos(256), false},
      {"record length 64000", [](Definition& d) { d.recordLength = 64000; }, true},
      {"record length 64001", [](Definition& d) { d.recordLength = 64001; }, false},
      {"memo size 64000", [](Definition& d) { d.memos[0].size = 64000; }, true},
      {"memo size 64001", [](Definition& d) { d.memos[0].size = 64001; }, false},
      {"field past the record", [](Definition& d) { d.fields[2].offset = 0x0120; }, false},
      {"field at the record's end", [](Definition& d) { d.fields[2].offset = 0x011F; }, true},
      {"field numbered out of place", [](Definition& d) { d.fields[2].number = 5; }, false},
      {"no elements", [](Definition& d) { d.fields[0].elements = 0; }, false},
      // The size is the element count times the element size, and nothing else.
      {"a LONG of 4 bytes with 65281 elements", [](Definition& d) { d.fields[0].elements = 65281; },
       false},
      {"a LONG array of 2 elements in 8 bytes",
       [](Definition& d) { d.fields[0].elements = 2, d.fields[0].size = 8; }, true},
      {"a LONG of 3 bytes", [](Definition& d) { d.fields[0].size = 3; }, false},
      {"a STRING longer than its declared length", [](Definition& d) { d.fields[1].size = 12; },
       false},
      {"a STRING array of 2 x 5 in 10 bytes",
       [](Definition& d) { d.fields[1].elements = 2, d.fields[1].length = 5; }, true},
      {"a DECIMAL of 4 bytes declared as 3", [](Definition& d) { d.fields[2].bytes = 3; }, false},
      {"a GROUP of 10 bytes in 3 elements",
       [](Definition& d) {
         d.fields[1].type = FieldType::Group, d.fields[1].elements = 3, d.fields[1].picture.reset();
       },
       false},
      {"a GROUP of 10 bytes in 2 elements",
       [](Definition& d) {
         d.fields[1].type = FieldType::Group, d.fields[1].elements = 2, d.fields[1].picture.reset();
         d.fields[1].length = 0;
       },
       true},
      {"key component on a missing field", [](Definition& d) { d.keys[0].components[0].field = 3; },
       false},
      {"key without components", [](Definition& d) { d.keys[0].components.clear(); }, false},
      {"64000 fields",
       [](Definition& d) {
         d = Definition{};
         d.recordLength = 64000;
         for (uint16_t i = 0; i < 64000; ++i)
           d.fields.push_back(field(FieldType::Byte, i, "", 1, i));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Definition d = smallDefinition();
    c.edit(d);
    EXPECT_EQ(checkDefinition(d), c.valid ? 0 : 47);
    Definition back = smallDefinition();
    int error = -1;
    EXPECT_EQ(decodeDefinition(cutIntoBlocks(encodeDefinition(d)), back, error), c.valid);
    if (c.valid) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(back, d);
    } else {
      EXPECT_EQ(error, 47);
      EXPECT_EQ(back, Definition{});
    }
  }
}

// Stored bytes that no definition writes are refused with 47.
TEST(DefinitionDecode, DamagedStreamsRefused) {
  const std::string good = encodeDefinition(rosterDefinition());
  auto patched = [&](size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return cutIntoBlocks(s);
  };
  auto withoutBlobVersion = [&] {
    Definition d = rosterDefinition();
    std::string s = encodeDefinition(d);
    s[0] = 1;
    return cutIntoBlocks(s);
  };
  std::vector<std::string> shortMiddle = cutIntoBlocks(good);
  shortMiddle[0].pop_back();
  std::vector<std::string> emptyLast = cutIntoBlocks(good);
  emptyLast.push_back("");
  std::vector<std::string> longLast = cutIntoBlocks(good);
  longLast.back().resize(513, 'x');

  struct Case {
    const char* name;
    std::vector<std::string> blocks;
  } cases[] = {
      {"no blocks", {}},
      {"version 3", patched(0, "\x03\x00"s)},
      {"version 1 with a blob", withoutBlobVersion()},
      {"record length 65535", patched(2, "\xff\xff"s)},
      {"65535 fields", patched(4, "\xff\xff"s)},
      {"64001 fields", patched(4, "\x01\xfa"s)},
      {"field count beyond the stream", patched(4, "\x00\x10"s)},
      {"256 memos", patched(6, "\x00\x01"s)},
      {"241 keys", patched(8, "\xf1\x00"s)},
      {"unknown type code", patched(10, "\x17"s)},
      {"short middle block", shortMiddle},
      {"empty last block", emptyLast},
      {"last block too long", longLast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Definition back = rosterDefinition();
    int error = 0;
    EXPECT_FALSE(decodeDefinition(c.blocks, back, error));
    EXPECT_EQ(error, 47);
    EXPECT_EQ(back, Definition{});
  }
}

// Reading past the last stored byte yields zeros: a stream cut short reads exactly as the same
// stream filled up with zeros, for the import, the tool and the open alike. Most cuts then
// leave an unknown type or a field without elements and are refused; a cut inside the last
// key reads as empty texts and zero components and is accepted.
TEST(DefinitionDecode, AStreamCutShortReadsAsIfZeroFilled) {
  const Definition declared = rosterDefinition();
  const std::string good = encodeDefinition(declared);
  int accepted = 0;
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    std::string filled = good.substr(0, n) + std::string(good.size() - n, '\0');
    Definition cut, zeros;
    int error = 0, zerosError = 0;
    const bool readCut = decodeDefinition(cutIntoBlocks(good.substr(0, n)), cut, error);
    const bool readZeros = decodeDefinition(cutIntoBlocks(filled), zeros, zerosError);
    ASSERT_EQ(readCut, n > 0 && readZeros);  // no block at all is no definition
    EXPECT_EQ(cut, zeros);
    const DefinitionMatch match = verifyDefinition(cutIntoBlocks(good.substr(0, n)), declared);
    if (!readCut) {
      EXPECT_EQ(error, 47);
      EXPECT_EQ(match, DefinitionMatch::Mismatch);
    } else {
      // Against the declaration it wrote: tolerated where only labels were cut, a mismatch
      // where the zeros stand for a component the declaration has.
      ++accepted;
      EXPECT_NE(match, DefinitionMatch::Same);
      EXPECT_EQ(verifyDefinition(cutIntoBlocks(good.substr(0, n)), cut),
                DefinitionMatch::Tolerated);
    }
  }
  EXPECT_GT(accepted, 0);
}

// Whatever the bytes, reading neither crashes nor loops; a definition it accepts is sound and
// is exactly what its blocks say.
TEST(DefinitionDecode, RandomAndCorruptedBytes) {
  std::mt19937 rng(20240611);
  const std::string good = encodeDefinition(rosterDefinition());
  const Definition declared = rosterDefinition();
  auto byte = [&] { return static_cast<char>(rng() & 0xFF); };
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    if (round % 2 == 0) {
      s.resize(rng() % 2000);
      for (char& c : s) c = byte();
      if (s.size() >= 10 && round % 4 == 0) {
        // Plausible head, random body: the counts are small enough to get past the head.
        s[0] = 1, s[1] = 0, s[3] = 0, s[5] = 0, s[7] = 0, s[9] = 0;
        s[2] = static_cast<char>(0xF0);
        s[4] = static_cast<char>(rng() % 8), s[6] = static_cast<char>(rng() % 3),
        s[8] = static_cast<char>(rng() % 3);
      }
    } else {
      s = good;
      for (int flips = 1 + rng() % 4; flips > 0; --flips) s[rng() % s.size()] = byte();
    }
    const auto blocks = cutIntoBlocks(s);
    Definition back;
    int error = 0;
    if (decodeDefinition(blocks, back, error)) {
      ++accepted;
      EXPECT_EQ(error, 0);
      EXPECT_EQ(checkDefinition(back), 0);
      // Same, or tolerated when the stream ended early and was read on as zeros.
      const DefinitionMatch match = verifyDefinition(blocks, back);
      if (s.size() >= encodeDefinition(back).size()) {
        EXPECT_EQ(match, DefinitionMatch::Same);
      } else {
        EXPECT_NE(match, DefinitionMatch::Mismatch);
      }
      Definition again;
      ASSERT_TRUE(decodeDefinition(cutIntoBlocks(encodeDefinition(back)), again, error));
      EXPECT_EQ(again, back);
    } else {
      EXPECT_EQ(error, 47);
      EXPECT_EQ(back, Definition{});
    }
    verifyDefinition(blocks, declared);  // must simply return
  }
  // Flipped labels and pictures leave a readable definition: the accepting path was exercised.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace larkspur
