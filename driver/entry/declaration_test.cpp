/*
 * Checks `makeDefinition` by feeding it control blocks built from ordinary vectors and comparing
 * the definitions that come out with ones written by hand. A `Declaration` owns the lists, and its
 * `cb()` points a control block at them, so a test finishes its edits first, then calls `cb()`,
 * and keeps the `Declaration` alive until `makeDefinition` has returned. Most tests start from the
 * roster, and the error cases each change one thing in a fresh copy of it. The roster's definition
 * is also taken through encoding, block cutting and decoding.
 */
#include "driver/entry/declaration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/table/definition.h"

namespace larkspur {
namespace {

// Borrows the characters without copying them, so `s` must outlive the control block; the string
// literals used here do. `s` must not be null, because `strlen` reads it.
CbText cbText(const char* s) { return {s, static_cast<uint16_t>(std::strlen(s))}; }

FieldEntry field(const char* label, uint16_t offset, uint8_t type, uint32_t length = 0) {
  FieldEntry e;
  e.label = cbText(label);
  e.offset = offset;
  e.type = type;
  e.length = length;
  return e;
}

// `length` stays 0: the size of a decimal comes from `decimalSize` alone.
FieldEntry decimal(const char* label, uint16_t offset, uint8_t bytes, uint8_t places) {
  FieldEntry e = field(label, offset, FieldType::Decimal);
  e.decimalSize = bytes;
  e.places = places;
  return e;
}

// `members` counts direct members only, so a nested group counts as one however many entries
// follow it.
FieldEntry group(const char* label, uint16_t offset, uint16_t members) {
  FieldEntry e;
  e.kind = EntryKind::Group;
  e.label = cbText(label);
  e.offset = offset;
  e.members = members;
  return e;
}

// A declaration whose lists live as long as it does; cb() points the control block at them.
struct Declaration {
  uint32_t recordLength = 0;
  std::vector<FieldEntry> fields;
  // Runs parallel to `keys`: `components[i]` holds the component list of `keys[i]`.
  std::vector<std::vector<int16_t>> components;
  std::vector<KeyEntry> keys;
  std::vector<MemoEntry> memos;

  // Leaves the component pointer and count of the entry unset. `cb()` fills them in, so a case may
  // still edit or clear a component list after the key was added.
  void key(const char* label, uint8_t flags, std::vector<int16_t> parts,
           const char* external = nullptr) {
    components.push_back(std::move(parts));
    KeyEntry k;
    k.label = cbText(label);
    if (external) k.externalName = cbText(external);
    k.flags = flags;
    keys.push_back(k);
  }

  // The block points into this object's vectors, so a vector that grows afterwards can leave it
  // with a dangling pointer. Not const, since it also writes the component pointers into `keys`.
  ControlBlock cb() {
    for (size_t i = 0; i < keys.size(); ++i) {
      keys[i].components = components[i].data();
      keys[i].componentCount = static_cast<uint16_t>(components[i].size());
    }
    ControlBlock c;
    c.name = cbText("ROSTER");
    // `makeDefinition` reads neither the name nor the attributes, so these two values have no
    // bearing on the results.
    c.attributes = 0x1C;
    c.recordLength = recordLength;
    c.fields = fields.data();
    c.fieldCount = static_cast<uint16_t>(fields.size());
    c.keys = keys.data();
    c.keyCount = static_cast<uint16_t>(keys.size());
    c.memos = memos.data();
    c.memoCount = static_cast<uint16_t>(memos.size());
    return c;
  }
};

// A small roster: two identifiers, the player's names, the batting average, three keys (one
// with a descending component) and a notes memo.
Declaration roster() {
  Declaration d;
  // The fields fill the record exactly: 4 + 4 + 15 + 15 + 3 = 41. Moving the last one up by a
  // single byte is therefore enough to push it past the end.
  d.recordLength = 41;
  d.fields = {field("ROS:TEASYSID", 0, FieldType::Long), field("ROS:PLASYSID", 4, FieldType::Long),
              field("ROS:FIRSTNAME", 8, FieldType::String, 15),
              field("ROS:LASTNAME", 23, FieldType::String, 15), decimal("ROS:BATAVG", 38, 3, 3)};
  d.key("ROS:TEAPLAYERKEY", 0x07, {1, 4, 3});
  // Components count from 1 and a minus sign means descending, so -5 becomes field index 4 with
  // flag 0x0001.
  d.key("ROS:BATAVGKEY", 0x07, {1, -5});
  d.key("ROS:PLASYSIDKEY", 0x16, {2}, "PLAYER_ID");
  MemoEntry notes;
  notes.label = cbText("ROS:NOTES");
  notes.size = 500;
  d.memos = {notes};
  return d;
}

// Members not set here keep their `FieldDesc` defaults, which the comparison then expects of a
// plain single field that overlays nothing.
FieldDesc expectField(uint8_t type, uint16_t offset, const char* label, uint16_t size,
                      uint16_t number) {
  FieldDesc f;
  f.type = type;
  f.offset = offset;
  f.label = label;
  f.size = size;
  f.number = number;
  return f;
}

// Written out by hand rather than derived from `roster()`, so that an error in the conversion
// cannot hide in both. A change to one needs the same change in the other.
Definition expectedRoster() {
  Definition d;
  d.recordLength = 41;
  d.fields.push_back(expectField(FieldType::Long, 0, "ROS:TEASYSID", 4, 0));
  d.fields.push_back(expectField(FieldType::Long, 4, "ROS:PLASYSID", 4, 1));
  FieldDesc first = expectField(FieldType::String, 8, "ROS:FIRSTNAME", 15, 2);
  first.length = 15;
  d.fields.push_back(first);
  FieldDesc last = expectField(FieldType::String, 23, "ROS:LASTNAME", 15, 3);
  last.length = 15;
  d.fields.push_back(last);
  FieldDesc avg = expectField(FieldType::Decimal, 38, "ROS:BATAVG", 3, 4);
  avg.places = 3;
  avg.bytes = 3;
  d.fields.push_back(avg);
  // Declared as {1, 4, 3}: each number drops by one and the order is kept.
  d.keys.push_back({"ROS:TEAPLAYERKEY", std::nullopt, 0x07, {{0, 0}, {3, 0}, {2, 0}}});
  d.keys.push_back({"ROS:BATAVGKEY", std::nullopt, 0x07, {{0, 0}, {4, 0x0001}}});
  d.keys.push_back({"ROS:PLASYSIDKEY", "PLAYER_ID", 0x16, {{1, 0}}});
  d.memos.push_back({"ROS:NOTES", std::nullopt, 500, 0});
  return d;
}

TEST(MakeDefinition, RosterDeclarationBecomesItsDefinition) {
  Declaration decl = roster();
  Definition def;
  ASSERT_EQ(makeDefinition(decl.cb(), def), 0);
  EXPECT_EQ(def, expectedRoster());

  // The definition must also survive its stored form: what is decoded from the blocks equals what
  // was encoded, and the blocks verify against it as the same.
  const std::vector<std::string> blocks = cutIntoBlocks(encodeDefinition(def));
  Definition back;
  int error = 0;
  ASSERT_TRUE(decodeDefinition(blocks, back, error));
  EXPECT_EQ(back, def);
  EXPECT_EQ(verifyDefinition(blocks, def), DefinitionMatch::Same);
}

// Groups, arrays and overlays: which fields overlay, and how large each group is.
TEST(MakeDefinition, GroupsArraysAndOverlays) {
  Declaration d;
  // The last field starts at 24 and takes 4 bytes, so the record ends exactly at 28.
  d.recordLength = 28;
  FieldEntry names = field("B", 8, FieldType::String, 2);
  const uint16_t two[] = {2};
  names.dimensions = two;
  names.dimensionCount = 1;
  d.fields = {
      field("A", 0, FieldType::Long),            // 0
      group("G", 4, 2),                          // 1 first group: not an overlay
      field("G.X", 4, FieldType::Short),         // 2 starts where its group starts
      field("G.Y", 6, FieldType::Short),         // 3
      names,                                     // 4 two elements of 2 bytes
      group("O", 0, 2),                          // 5 overlays A
      field("O.P", 0, FieldType::Long),          // 6
      field("O.Q", 8, FieldType::OverlayFour4),  // 7 past every start, but in O
      group("K", 12, 3),                         // 8
      field("K.a", 12, FieldType::Long),         // 9
      field("K.b", 12, FieldType::ULong),        // 10 laid over K.a: not counted
      field("K.c", 16, FieldType::Long),         // 11
      group("N", 20, 1),                         // 12 nested groups
      group("N.M", 20, 2),                       // 13
      field("N.M.z", 20, FieldType::Long),       // 14
      field("N.M.w", 24, FieldType::Long),       // 15
  };
  Definition def;
  ASSERT_EQ(makeDefinition(d.cb(), def), 0);
  ASSERT_EQ(def.fields.size(), d.fields.size());

  // G, at 4, is compared with A's start 0 and overlays nothing. While G is open its own start is
  // left out, so G.X at 4 is also compared with 0. K.b at 12 meets K.a's start 12 and does
  // overlay.
  const uint16_t overlay[] = {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0};
  // K adds 4 for K.a, nothing for K.b and 4 for K.c, giving 8. N.M closes with 4 + 4 = 8 and then
  // counts as the one member of N, which also becomes 8.
  const uint16_t size[] = {4, 4, 2, 2, 4, 8, 4, 4, 8, 4, 4, 4, 8, 8, 4, 4};
  for (size_t i = 0; i < def.fields.size(); ++i) {
    EXPECT_EQ(def.fields[i].overlay, overlay[i]) << "field " << i;
    EXPECT_EQ(def.fields[i].size, size[i]) << "field " << i;
    EXPECT_EQ(def.fields[i].number, i);
  }
  EXPECT_EQ(def.fields[1].type, FieldType::Group);
  EXPECT_EQ(def.fields[4].elements, 2);
  // `length` is that of one element, while `size` covers the whole array: 2 * 2 = 4.
  EXPECT_EQ(def.fields[4].length, 2);
}

// An array group: its size is its element count times the sum of its members.
TEST(MakeDefinition, ArrayGroupMultipliesItsMembers) {
  Declaration d;
  d.recordLength = 24;
  FieldEntry g = group("G", 0, 2);
  const uint16_t dims[] = {2, 2};
  g.dimensions = dims;
  g.dimensionCount = 2;
  d.fields = {g, field("G.A", 0, FieldType::Short), field("G.B", 2, FieldType::Short)};
  Definition def;
  ASSERT_EQ(makeDefinition(d.cb(), def), 0);
  EXPECT_EQ(def.fields[0].elements, 4);
  // Elements 2 * 2 = 4, members 2 + 2 = 4 bytes, so 4 * 4 = 16.
  EXPECT_EQ(def.fields[0].size, 16);
}

// One change to the roster and the result it must give. An `error` of 0 marks a value that is
// still accepted, often the neighbour of a refused one.
struct BadCase {
  const char* what;
  std::function<void(Declaration&)> change;
  int error;
};

// These lists are at namespace scope because a field entry keeps only a pointer to them, which is
// read after the lambda has returned.
const uint16_t kFiveDims[] = {1, 1, 1, 1, 1};
const uint16_t kFourDims[] = {1, 1, 1, 1};
const uint16_t kZeroDim[] = {2, 0};
// 256 * 256 = 65536, one more than 16 bits can hold.
const uint16_t kHugeDims[] = {256, 256};

// The overlay-only codes are refused on field 1 because its start, 4, lies past the only earlier
// start, 0; the appended ROS:IDS at 0 lies before the largest start, 38, and is accepted. The most
// negative component is negated in 32 bits, giving 32768, which is simply beyond the last field.
const BadCase kBadCases[] = {
    {"record length 64001", [](Declaration& d) { d.recordLength = 64001; }, 47},
    {"record length 15068: no page holds it", [](Declaration& d) { d.recordLength = 15068; }, 47},
    {"record length 15067 is accepted", [](Declaration& d) { d.recordLength = 15067; }, 0},
    {"entry that is not a field",
     [](Declaration& d) { d.fields[2].kind = static_cast<EntryKind>(0); }, 75},
    {"entry of an unknown kind",
     [](Declaration& d) { d.fields[0].kind = static_cast<EntryKind>(9); }, 75},
    {"field entry with the group type", [](Declaration& d) { d.fields[1].type = 22; }, 75},
    {"unknown type code", [](Declaration& d) { d.fields[1].type = 12; }, 79},
    {"type code 21 is not stored", [](Declaration& d) { d.fields[1].type = 21; }, 79},
    {"type code 0", [](Declaration& d) { d.fields[0].type = 0; }, 79},
    {"overlay-only 4 on its own storage", [](Declaration& d) { d.fields[1].type = 4; }, 79},
    {"overlay-only 5 on its own storage", [](Declaration& d) { d.fields[1].type = 5; }, 79},
    {"overlay-only 13 on its own storage", [](Declaration& d) { d.fields[1].type = 13; }, 79},
    {"overlay-only 14 on its own storage", [](Declaration& d) { d.fields[1].type = 14; }, 79},
    {"overlay-only 11 on its own storage", [](Declaration& d) { d.fields[4].type = 11; }, 79},
    {"overlay-only 4 laid over a field is accepted",
     [](Declaration& d) { d.fields.push_back(field("ROS:IDS", 0, 4)); }, 0},
    {"five dimensions",
     [](Declaration& d) {
       d.fields[2].dimensions = kFiveDims;
       d.fields[2].dimensionCount = 5;
     },
     47},
    {"four dimensions are accepted",
     [](Declaration& d) {
       // The product is 1, so the field keeps its 15 bytes and the record still fits.
       d.fields[2].dimensions = kFourDims;
       d.fields[2].dimensionCount = 4;
     },
     0},
    {"a zero dimension",
     [](Declaration& d) {
       d.fields[2].dimensions = kZeroDim;
       d.fields[2].dimensionCount = 2;
     },
     47},
    {"dimensions without their list", [](Declaration& d) { d.fields[2].dimensionCount = 1; }, 47},
    {"element count beyond 16 bits",
     [](Declaration& d) {
       d.fields[2].dimensions = kHugeDims;
       d.fields[2].dimensionCount = 2;
     },
     47},
    {"array running past the record",
     [](Declaration& d) {
       // Static, since the pointer to it is used after this lambda ends.
       static const uint16_t two[] = {2};
       FieldEntry codes = field("ROS:CODES", 40, FieldType::Byte);  // one byte fits, two do not
       codes.dimensions = two;
       codes.dimensionCount = 1;
       d.fields.push_back(codes);
     },
     47},
    {"text longer than 64000",
     [](Declaration& d) {
       // The largest length the first record check lets through, so the refusal comes from the
       // text field itself. That field starts at 23, after every earlier start, so the exemption
       // for overlays does not apply.
       d.recordLength = 64000;
       d.fields[3].length = 64001;
     },
     47},
    {"text of length 0", [](Declaration& d) { d.fields[3].length = 0; }, 47},
    {"decimal of 0 bytes", [](Declaration& d) { d.fields[4].decimalSize = 0; }, 47},
    {"field beyond the record", [](Declaration& d) { d.fields[4].offset = 39; }, 47},
    {"group whose members run past the description",
     [](Declaration& d) { d.fields.push_back(group("ROS:REST", 0, 2)); }, 75},
    {"241 keys",
     [](Declaration& d) {
       while (d.keys.size() < 241) d.key("K", 0x06, {1});
     },
     47},
    {"240 keys are accepted",
     [](Declaration& d) {
       while (d.keys.size() < 240) d.key("K", 0x06, {1});
     },
     0},
    {"component 0", [](Declaration& d) { d.components[0][1] = 0; }, 75},
    {"component past the last field", [](Declaration& d) { d.components[0][1] = 6; }, 75},
    {"descending component past the last field", [](Declaration& d) { d.components[1][1] = -6; },
     75},
    {"most negative component", [](Declaration& d) { d.components[1][1] = -32768; }, 75},
    {"component that is an array",
     [](Declaration& d) {
       static const uint16_t two[] = {2};
       // Two names of 15 bytes now run from 23 to 53, where the decimal is moved, and the longer
       // record holds them all. Only the array used as a key component is left to refuse.
       d.recordLength = 60;
       d.fields[3].dimensions = two;
       d.fields[3].dimensionCount = 1;
       d.fields[4].offset = 53;
     },
     75},
    {"key without components", [](Declaration& d) { d.components[2].clear(); }, 47},
    {"256 memos",
     [](Declaration& d) {
       while (d.memos.size() < 256) d.memos.push_back(d.memos[0]);
     },
     47},
    {"255 memos are accepted",
     [](Declaration& d) {
       while (d.memos.size() < 255) d.memos.push_back(d.memos[0]);
     },
     0},
    {"memo of 64001 bytes", [](Declaration& d) { d.memos[0].size = 64001; }, 47},
    {"memo of 64000 bytes is accepted", [](Declaration& d) { d.memos[0].size = 64000; }, 0},
};

TEST(MakeDefinition, MalformedDeclarationsGiveTheirError) {
  for (const BadCase& c : kBadCases) {
    Declaration d = roster();
    // Applied before `cb()` is called, because a change may grow the vectors the block points at.
    c.change(d);
    Definition def = expectedRoster();  // a previous value is not kept on failure
    const int error = makeDefinition(d.cb(), def);
    EXPECT_EQ(error, c.error) << c.what;
    if (error != 0) {
      EXPECT_EQ(def, Definition{}) << c.what;
    }
  }
}

TEST(MakeDefinition, MissingListsAreRefused) {
  struct Case {
    const char* what;
    // Works on the finished block, not on the `Declaration`, so the counts stay at 5 fields, 3
    // keys and 1 memo while the list is gone. A null list with a count of 0 would not be refused
    // by these checks.
    std::function<void(ControlBlock&)> change;
    int error;
  } cases[] = {
      {"fields", [](ControlBlock& c) { c.fields = nullptr; }, 75},
      {"keys", [](ControlBlock& c) { c.keys = nullptr; }, 47},
      {"memos", [](ControlBlock& c) { c.memos = nullptr; }, 47},
  };
  for (const Case& c : cases) {
    Declaration d = roster();
    ControlBlock cb = d.cb();
    c.change(cb);
    Definition def;
    EXPECT_EQ(makeDefinition(cb, def), c.error) << c.what;
  }
  Declaration d = roster();
  ControlBlock cb = d.cb();
  // Must follow `cb()`, which would set the pointer again. The block sees the change because its
  // `keys` points at this same vector, and the component count is still 3.
  d.keys[0].components = nullptr;
  Definition def;
  EXPECT_EQ(makeDefinition(cb, def), 75) << "key components";
}

}  // namespace
}  // namespace larkspur
