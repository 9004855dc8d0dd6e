// A station that stops (SIGSTOP) in the middle of a transaction holds the file's writer lock
// for as long as it is stopped. Another station waiting for the file keeps its message queue
// running (the runtime's pump) and, after a few seconds, is asked whether to keep waiting:
// waiting on gets the file once the stopped station goes on, giving up fails the operation
// with 32 and leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "tests/support/child.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"

namespace {

using namespace lktest;

constexpr uint16_t kShared = 0x42;  // read/write, deny none

class StoppedStation : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRuntime();
    path_ = dir_.file("CLUB.LKF");
    DeclaredFile f(path_);
    ASSERT_EQ(f.call(Op::Create), 0);
    ASSERT_EQ(f.call(Op::Open, {u16Arg(kShared)}), 0);
    f.set(1, "one");
    ASSERT_EQ(f.call(Op::Add), 0);
    ASSERT_EQ(f.call(Op::Close), 0);
  }
  void TearDown() override { runtimeRecord().clear(); }

  // A station that begins a transaction (which takes the writer lock), adds record 2, says
  // "holding", stops itself, and once continued commits and says "committed".
  std::unique_ptr<Spawned> stoppedInATransaction() {
    auto s = std::make_unique<Spawned>([this](int, int out) {
      DeclaredFile f(path_);
      f.call(Op::Open, {u16Arg(kShared)});
      f.call(Op::BeginTransaction);
      f.set(2, "two");
      f.call(Op::Add);
      if (f.lastError()) return sendLine(out, "failed " + std::to_string(f.lastError()) + "\n");
      sendLine(out, "holding\n");
      ::raise(SIGSTOP);
      f.call(Op::Commit);
      sendLine(out, "committed " + std::to_string(f.lastError()) + "\n");
    });
    return s;
  }

  TempDir dir_;
  std::string path_;
};

struct Answer {
  const char* name;
  bool keepWaiting;
};

class WaitingStation : public StoppedStation, public ::testing::WithParamInterface<Answer> {};

TEST_P(WaitingStation, PumpsAsksWhetherToKeepWaitingAndDoesAsTold) {
  const bool keepWaiting = GetParam().keepWaiting;
  DeclaredFile f(path_);
  ASSERT_EQ(f.call(Op::Open, {u16Arg(kShared)}), 0);
  auto holder = stoppedInATransaction();
  ASSERT_EQ(holder->next(), "holding");

  RuntimeRecord& rec = runtimeRecord();
  rec.errors.clear();
  rec.pumps = 0;
  rec.asked.clear();
  uint32_t askedAfter = 0;
  int pumpsWhenAsked = 0;
  rec.keepWaiting = [&](const std::string&, uint32_t seconds) {
    askedAfter = seconds;
    pumpsWhenAsked = rec.pumps;
    // Keeping waiting: the stopped station goes on and finishes its transaction.
    if (keepWaiting) ::kill(holder->pid(), SIGCONT);
    return keepWaiting;
  };
  // A count takes the reader lock, and so waits for the writer. (A fetch served from the
  // cache while nothing was committed needs no lock, and does not wait.)
  int32_t count = f.call(Op::Records);

  std::printf("stopped station: %s after %u s, %d pumps before the question\n",
              keepWaiting ? "kept waiting" : "gave up", unsigned(askedAfter), pumpsWhenAsked);
  ASSERT_EQ(rec.asked.size(), 1u);
  EXPECT_EQ(rec.asked[0], path_);
  EXPECT_GE(askedAfter, 3u);
  EXPECT_GT(pumpsWhenAsked, 10) << "the message queue did not run while the station waited";
  if (keepWaiting) {
    EXPECT_EQ(f.lastError(), 0);
    EXPECT_EQ(count, 2);  // after the stopped station's commit
    EXPECT_EQ(holder->next(), "committed 0");
    EXPECT_EQ(f.records(), "1:one,2:two");
  } else {
    EXPECT_EQ(f.lastError(), 32);
    EXPECT_EQ(count, 0);
    rec.keepWaiting = nullptr;
    ::kill(holder->pid(), SIGCONT);
    EXPECT_EQ(holder->next(), "committed 0");
    // Giving up left the station's file as usable as before.
    EXPECT_EQ(f.records(), "1:one,2:two");
  }
  EXPECT_EQ(f.call(Op::Close), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, WaitingStation,
                         ::testing::Values(Answer{"KeepWaiting", true}, Answer{"GiveUp", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
