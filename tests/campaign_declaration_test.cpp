// Declarations the engine must refuse, through the entry function: each gets its error code at
// create and at open, and neither touches the disk (no file made, an existing file unchanged).
// The record length has a bound below the declared maximum of 64000: a data entry (9-byte key
// plus the record) must fit a leaf page of its own, so 15067 bytes is the longest record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/league_file.h"
#include "tests/support/lkf_tool.h"

namespace {

using namespace lktest;
using league::Kind;
using league::Layout;
using league::LeagueFile;

// One LONG identifier (unique key) and a text body filling the record to `length` bytes.
Layout wideLayout(uint16_t length) {
  Layout l("WIDE", "W");
  l.add(Kind::Long, 4, "ID").add(Kind::Text, uint16_t(length - 4), "BODY");
  l.key("IDKEY", league::kPrimary, {"ID"});
  return l;
}

class Declarations : public ::testing::Test {
 protected:
  void SetUp() override { registerRuntime(); }
  TempDir dir_;
};

TEST_F(Declarations, TheLongestStorableRecordIsStoredAndOneByteMoreIsRefused) {
  const std::string path = dir_.file("WIDE.LKF");
  {
    LeagueFile f(wideLayout(15067), path);
    f.createAndOpen();
    for (int32_t id = 1; id <= 3; ++id) {
      f.setLong("ID", id);
      std::memset(f.record() + 4, char('a' + id), 15063);
      f.must(1);
    }
    f.setLong("ID", 2);
    f.must(15, {u16Arg(1)});
    EXPECT_EQ(f.record()[15066], 'a' + 2);
    EXPECT_EQ(f.must(32), 3);
  }
  EXPECT_EQ(lkfCheck(path), "");
  const std::string before = readBytes(path);

  LeagueFile wider(wideLayout(15068), path);
  wider.call(Op::Create);
  EXPECT_EQ(wider.error(), 47);
  wider.call(Op::Open, {u16Arg(league::kReadWriteDenyNone)});
  EXPECT_EQ(wider.error(), 47);
  EXPECT_EQ(readBytes(path), before);
  LeagueFile elsewhere(wideLayout(15068), dir_.file("NEW.LKF"));
  elsewhere.call(Op::Create);
  EXPECT_EQ(elsewhere.error(), 47);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("NEW.LKF")));
}

// A declaration with one thing wrong: at create it gets `error` and creates nothing; at open of
// an existing good file it gets the same error and the file stays as it was.
struct BadDeclaration {
  const char* name;
  std::function<void(larkspur::ControlBlock&, std::vector<larkspur::FieldEntry>&,
                     std::vector<larkspur::KeyEntry>&, std::vector<larkspur::MemoEntry>&)>
      spoil;
  int error;
};

TEST_F(Declarations, EveryMalformedDeclarationGetsItsCodeAndTouchesNothing) {
  static const uint16_t twoElements[] = {2};
  static const int16_t arrayComponent[] = {3};
  const std::vector<BadDeclaration> cases = {
      {"record length 64001", [](auto& cb, auto&, auto&, auto&) { cb.recordLength = 64001; }, 47},
      {"record length 20000", [](auto& cb, auto&, auto&, auto&) { cb.recordLength = 20000; }, 47},
      {"241 keys",
       [](auto& cb, auto&, auto& keys, auto&) {
         while (keys.size() < 241) keys.push_back(keys[0]);
         cb.keyCount = 241;
       },
       47},
      {"256 memos",
       [](auto& cb, auto&, auto&, auto& memos) {
         memos.resize(256);
         cb.memoCount = 256;
       },
       47},
      {"memo of 64001 bytes",
       [](auto& cb, auto&, auto&, auto& memos) {
         memos.resize(1);
         memos[0].size = 64001;
         cb.memoCount = 1;
       },
       47},
      {"text field of length 0", [](auto&, auto& fields, auto&, auto&) { fields[1].length = 0; },
       47},
      {"field beyond the record", [](auto&, auto& fields, auto&, auto&) { fields[1].offset = 400; },
       47},
      {"entry that is not a field",
       [](auto&, auto& fields, auto&, auto&) {
         fields[1].kind = static_cast<larkspur::EntryKind>(7);
       },
       75},
      {"key component naming an array",
       [](auto& cb, auto& fields, auto& keys, auto&) {
         larkspur::FieldEntry codes = fields[0];
         codes.offset = 300;
         codes.dimensions = twoElements;
         codes.dimensionCount = 1;
         fields.push_back(codes);
         cb.fieldCount = uint16_t(fields.size());
         keys[0].components = arrayComponent;
         keys[0].componentCount = 1;
       },
       75},
      {"key component 0",
       [](auto&, auto&, auto& keys, auto&) {
         static const int16_t zero[] = {0};
         keys[0].components = zero;
       },
       75},
      {"unknown type code", [](auto&, auto& fields, auto&, auto&) { fields[1].type = 12; }, 79},
      {"overlay-only type on its own storage",
       [](auto&, auto& fields, auto&, auto&) { fields[1].type = 13; }, 79},
  };
  const Layout good = wideLayout(340);
  const std::string existing = dir_.file("GOOD.LKF");
  {
    LeagueFile f(good, existing);
    f.createAndOpen();
    f.setLong("ID", 1);
    f.must(1);
  }
  const std::string before = readBytes(existing);

  for (const BadDeclaration& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& path : {dir_.file("BAD.LKF"), existing}) {
      LeagueFile f(good, path);
      larkspur::ControlBlock& cb = *f.cb();
      std::vector<larkspur::FieldEntry> fields(cb.fields, cb.fields + cb.fieldCount);
      std::vector<larkspur::KeyEntry> keys(cb.keys, cb.keys + cb.keyCount);
      std::vector<larkspur::MemoEntry> memos;
      c.spoil(cb, fields, keys, memos);
      cb.fields = fields.data();
      cb.keys = keys.data();
      cb.memos = memos.data();
      for (uint16_t op : {10, 25}) {
        f.call(op, op == 25 ? std::vector<larkspur::Arg>{u16Arg(league::kReadWriteDenyNone)}
                            : std::vector<larkspur::Arg>{});
        EXPECT_EQ(f.error(), c.error) << "operation " << op << " on " << path;
        EXPECT_EQ(cb.tableHandle, nullptr) << "a refused declaration leaves no handle";
      }
      // The spoilt lists go before the file object; put back what it owns.
      cb = larkspur::ControlBlock{};
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("BAD.LKF")));
    EXPECT_EQ(readBytes(existing), before);
  }

  // Without the create attribute, create gets 54 and creates nothing.
  LeagueFile noCreate(good, dir_.file("NOCREATE.LKF"));
  noCreate.cb()->attributes = 0x18;
  noCreate.call(Op::Create);
  EXPECT_EQ(noCreate.error(), 54);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("NOCREATE.LKF")));
}

}  // namespace
