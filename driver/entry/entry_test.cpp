// Drives the built liblkfdrv16.so through its two exports, as the runtime does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "larkspur/contract.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"

namespace larkspur {
namespace {

class DriverLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(LKFDRV16_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    auto entry = reinterpret_cast<lktest::EntryFunction>(dlsym(lib_, "LARKSPUR"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(dlsym(lib_, "LKF_DRVREG"), nullptr);
    EXPECT_EQ(dlsym(lib_, "_ZN8larkspur6commitEv"), nullptr);  // nothing else is exported

    name_ = dir_.file("CLUB.LKF");
    club_ = std::make_unique<lktest::DeclaredFile>(name_, 0, "C:ID", entry);
    // The library is a copy of the driver of its own: it gets the recording services too.
    RuntimeServices services{};
    services.postError = [](ControlBlock* cb, int code) { record().errors.push_back({cb, code}); };
    services.textResult = [](const char* text, size_t length) {
      record().text.assign(text, length);
    };
    EXPECT_NE(club_->call(Op::Send,
                          {lktest::textArg("REGISTER"), Arg{ArgKind::Pointer, 0, &services, 0}}),
              0);
    EXPECT_EQ(club_->cb.tableHandle, nullptr);  // registering leaves no handle behind
    record().clear();
  }
  void TearDown() override {
    club_.reset();  // closes the table through the library, before it is unloaded
    if (lib_) dlclose(lib_);
  }
  static lktest::RuntimeRecord& record() { return lktest::runtimeRecord(); }
  int32_t call(uint16_t op, std::vector<Arg> args = {}) { return club_->call(op, std::move(args)); }
  static Arg u16(uint16_t v) { return lktest::u16Arg(v); }
  int lastError() { return club_->lastError(); }

  lktest::TempDir dir_;
  void* lib_ = nullptr;
  std::string name_;
  std::unique_ptr<lktest::DeclaredFile> club_;
};

TEST_F(DriverLibrary, CreateOpenAddFetchChangeDeleteClose) {
  ASSERT_EQ(call(Op::Create), 0);
  EXPECT_EQ(club_->cb.tableHandle, nullptr);  // create discards the handle
  ASSERT_EQ(call(Op::Open, {u16(0x42)}), 0);  // read/write, deny none
  EXPECT_TRUE(record().errors.empty());
  club_->set(7, "Larks");
  ASSERT_EQ(call(Op::Add), 0);
  club_->set(9, "Wrens");
  ASSERT_EQ(call(Op::Add), 0);
  EXPECT_EQ(call(Op::Records), 2);
  club_->set(7, "");
  ASSERT_EQ(call(Op::FetchByKey, {u16(1)}), 0);
  EXPECT_EQ(club_->name(), "Larks");
  club_->set(7, "Robins");
  ASSERT_EQ(call(Op::Change), 0);
  ASSERT_EQ(call(Op::Delete), 0);
  EXPECT_EQ(call(Op::Records), 1);
  EXPECT_TRUE(record().errors.empty()) << record().errors.front().second;
  call(Op::Name);
  EXPECT_EQ(record().text, name_);
  ASSERT_EQ(call(Op::Close), 0);
  EXPECT_EQ(club_->cb.tableHandle, nullptr);
}

TEST_F(DriverLibrary, CreateLeavesATableThatExistsAndReplacesItOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::vector<Arg> args;
    int error;
    int32_t records;  // afterwards
  } cases[] = {{"no argument", {}, 0, 1},
               {"when missing", {u16(CreateHow::WhenMissing)}, 0, 1},
               {"replacing", {u16(CreateHow::Replacing)}, 0, 0},
               {"unknown", {u16(2)}, Result::NotSupported, 1}};
  for (const Case& c : cases) {
    std::filesystem::remove(name_);
    ASSERT_EQ(call(Op::Create), 0);
    ASSERT_EQ(call(Op::Open, {u16(0x42)}), 0);
    club_->set(7, "Larks");
    ASSERT_EQ(call(Op::Add), 0);
    ASSERT_EQ(call(Op::Close), 0);
    record().errors.clear();
    call(Op::Create, c.args);
    EXPECT_EQ(lastError(), c.error) << c.name;
    ASSERT_EQ(call(Op::Open, {u16(0x42)}), 0);
    EXPECT_EQ(call(Op::Records), c.records) << c.name;
    ASSERT_EQ(call(Op::Close), 0);
  }
}

TEST_F(DriverLibrary, RebuildOpensAClosedTableForItsDuration) {
  ASSERT_EQ(call(Op::Create), 0);
  ASSERT_EQ(call(Op::Open, {u16(0x42)}), 0);
  club_->set(1, "Larks");
  ASSERT_EQ(call(Op::Append), 0);  // appended: the key lacks the record
  EXPECT_EQ(call(Op::KeyEntries, {u16(1)}), 0);
  ASSERT_EQ(call(Op::Close), 0);
  ASSERT_EQ(call(Op::RebuildKeys), 0);  // not open: opened, rebuilt, closed
  EXPECT_TRUE(record().errors.empty());
  EXPECT_EQ(club_->cb.tableHandle != nullptr, true);
  ASSERT_EQ(call(Op::Open, {u16(0x42)}), 0);
  EXPECT_EQ(call(Op::KeyEntries, {u16(1)}), 1);
  club_->set(1, "");
  EXPECT_EQ(call(Op::FetchByKey, {u16(1)}), 0);
}

TEST_F(DriverLibrary, RuleErrorsArePostedWithTheFile) {
  club_->cb.attributes = 0;
  call(Op::Create);
  EXPECT_EQ(lastError(), 54);  // create not allowed
  club_->cb.attributes = 0x04;
  ASSERT_EQ(call(Op::Create), 0);
  call(Op::Change);
  EXPECT_EQ(lastError(), 37);  // not open
  ASSERT_EQ(call(Op::Open, {u16(0x42)}), 0);
  call(Op::Open, {u16(0x42)});
  EXPECT_EQ(lastError(), 52);  // already open, and the first open stays
  EXPECT_EQ(call(Op::Records), 0);
  record().errors.clear();
  call(Op::Change);
  EXPECT_EQ(lastError(), 33);  // no current record: refused before anything is read
  call(150);
  EXPECT_EQ(lastError(), 80);
  record().errors.clear();
  EXPECT_EQ(call(Op::Commit), -1);  // commit without a transaction: refused without a code
  EXPECT_TRUE(record().errors.empty());
  EXPECT_EQ(call(Op::Nothing), 0);
}

}  // namespace
}  // namespace larkspur
