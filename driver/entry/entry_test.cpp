// Drives the built liblkfdrv16.so through its two exports, as the runtime does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "driver/entry/control_block.h"
#include "driver/entry/entry.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

using Entry = int32_t (*)(uint16_t, ControlBlock*, const ArgList*);

struct Posted {
  std::vector<int> errors;
  std::string text;
} posted;

void postError(ControlBlock*, int code) { posted.errors.push_back(code); }
void textResult(const char* text, size_t length) { posted.text.assign(text, length); }

class DriverLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(LKFDRV16_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    entry_ = reinterpret_cast<Entry>(dlsym(lib_, "LARKSPUR"));
    ASSERT_NE(entry_, nullptr);
    ASSERT_NE(dlsym(lib_, "LKF_DRVREG"), nullptr);
    EXPECT_EQ(dlsym(lib_, "_ZN8larkspur6commitEv"), nullptr);  // nothing else is exported

    name_ = dir_.file("CLUB.LKF");
    fields_[0].label = text("C:ID");
    fields_[0].offset = 0;
    fields_[0].type = 6;  // LONG
    fields_[1].label = text("C:NAME");
    fields_[1].offset = 4;
    fields_[1].type = 18;  // STRING(8)
    fields_[1].length = 8;
    keys_[0].label = text("C:IDKEY");
    keys_[0].flags = 0x10;
    keys_[0].components = idComponent_;
    keys_[0].componentCount = 1;
    cb_.name = text(name_);
    cb_.attributes = 0x04;
    cb_.recordLength = 12;
    cb_.fields = fields_;
    cb_.fieldCount = 2;
    cb_.keys = keys_;
    cb_.keyCount = 1;
    cb_.record = record_;

    RuntimeServices services{};
    services.postError = postError;
    services.textResult = textResult;
    Arg reg[2];
    reg[0].kind = ArgKind::Text;
    reg[0].pointer = "REGISTER";
    reg[0].length = 8;
    reg[1].kind = ArgKind::Pointer;
    reg[1].pointer = &services;
    ArgList args{reg, 2};
    EXPECT_NE(entry_(60, &cb_, &args), 0);
    EXPECT_EQ(cb_.tableHandle, nullptr);  // registering leaves no handle behind
    posted = {};
  }
  void TearDown() override {
    if (cb_.tableHandle) call(7);
    if (lib_) dlclose(lib_);
  }
  CbText text(const std::string& s) {
    texts_.push_back(s);
    return CbText{texts_.back().c_str(), uint16_t(texts_.back().size())};
  }
  int32_t call(uint16_t op, std::vector<Arg> args = {}) {
    ArgList list{args.data(), uint16_t(args.size())};
    return entry_(op, &cb_, &list);
  }
  static Arg u16(uint16_t v) { return Arg{ArgKind::U16, v, nullptr, 0}; }
  static Arg u32(uint32_t v) { return Arg{ArgKind::U32, v, nullptr, 0}; }
  void set(int32_t id, const char* name) {
    std::memcpy(record_, &id, 4);
    std::memset(record_ + 4, ' ', 8);
    std::memcpy(record_ + 4, name, std::strlen(name));
  }
  int lastError() { return posted.errors.empty() ? 0 : posted.errors.back(); }

  lktest::TempDir dir_;
  void* lib_ = nullptr;
  Entry entry_ = nullptr;
  std::string name_;
  std::list<std::string> texts_;
  FieldEntry fields_[2];
  KeyEntry keys_[1];
  int16_t idComponent_[1] = {1};
  ControlBlock cb_;
  uint8_t record_[12] = {};
};

TEST_F(DriverLibrary, CreateOpenAddFetchChangeDeleteClose) {
  ASSERT_EQ(call(10), 0);
  EXPECT_EQ(cb_.tableHandle, nullptr);  // create discards the handle
  ASSERT_EQ(call(25, {u16(0x42)}), 0);  // read/write, deny none
  EXPECT_TRUE(posted.errors.empty());
  set(7, "Larks");
  ASSERT_EQ(call(1), 0);
  set(9, "Wrens");
  ASSERT_EQ(call(1), 0);
  EXPECT_EQ(call(32), 2);
  set(7, "");
  ASSERT_EQ(call(15, {u16(1)}), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record_) + 4, 5), "Larks");
  std::memcpy(record_ + 4, "Robins  ", 8);
  ASSERT_EQ(call(30), 0);
  ASSERT_EQ(call(11), 0);
  EXPECT_EQ(call(32), 1);
  EXPECT_TRUE(posted.errors.empty()) << posted.errors.front();
  call(23);
  EXPECT_EQ(posted.text, name_);
  ASSERT_EQ(call(7), 0);
  EXPECT_EQ(cb_.tableHandle, nullptr);
}

TEST_F(DriverLibrary, RebuildOpensAClosedTableForItsDuration) {
  ASSERT_EQ(call(10), 0);
  ASSERT_EQ(call(25, {u16(0x42)}), 0);
  set(1, "Larks");
  ASSERT_EQ(call(4), 0);  // appended: the key lacks the record
  EXPECT_EQ(call(33, {u16(1)}), 0);
  ASSERT_EQ(call(7), 0);
  ASSERT_EQ(call(3), 0);  // not open: opened, rebuilt, closed
  EXPECT_TRUE(posted.errors.empty());
  EXPECT_EQ(cb_.tableHandle != nullptr, true);
  ASSERT_EQ(call(25, {u16(0x42)}), 0);
  EXPECT_EQ(call(33, {u16(1)}), 1);
  set(1, "");
  EXPECT_EQ(call(15, {u16(1)}), 0);
}

TEST_F(DriverLibrary, RuleErrorsArePostedWithTheFile) {
  cb_.attributes = 0;
  call(10);
  EXPECT_EQ(lastError(), 54);  // create not allowed
  cb_.attributes = 0x04;
  ASSERT_EQ(call(10), 0);
  call(30);
  EXPECT_EQ(lastError(), 37);  // not open
  ASSERT_EQ(call(25, {u16(0x42)}), 0);
  call(25, {u16(0x42)});
  EXPECT_EQ(lastError(), 52);  // already open, and the first open stays
  EXPECT_EQ(call(32), 0);
  posted.errors.clear();
  call(30);
  EXPECT_EQ(lastError(), 33);  // no current record: refused before anything is read
  call(150);
  EXPECT_EQ(lastError(), 80);
  posted.errors.clear();
  EXPECT_EQ(call(8), -1);      // commit without a transaction: refused without a code
  EXPECT_TRUE(posted.errors.empty());
  EXPECT_EQ(call(74), 0);
}

}  // namespace
}  // namespace larkspur
