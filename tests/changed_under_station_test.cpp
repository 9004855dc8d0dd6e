// A file changed under a running station by something that ignores the engine's locks: copied
// over with cp (an older copy, another file) or cut short. The station is a forked child that
// has read the whole file into its cache and then works through the driver's entry function;
// cp and truncate are the real commands. Whatever the station acknowledges must be on disk
// afterwards, and the station must never damage the file it finds there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"
#include "tests/support/lkf_tool.h"

namespace {

using namespace lktest;

constexpr uint16_t kShared = 0x42;     // read/write, deny none: how the program opens its files
constexpr uint16_t kExclusive = 0x12;  // read/write, deny all

// A station in a child process, driven one command per line; each answer is "<error> <value>"
// (the error the call posted, 0 for none):
//   fetch ID | count | add ID NAME | txn ID NAME (an add in a transaction) | walk | close
class Station {
 public:
  Station(const std::string& path, uint16_t mode)
      : child_([path, mode](int in, int out) {
          DeclaredFile f(path);
          auto answer = [&](int32_t value) {
            sendLine(out, std::to_string(f.lastError()) + " " + std::to_string(value) + "\n");
          };
          runtimeRecord().errors.clear();
          answer(f.call(Op::Open, {u16Arg(mode)}));
          for (;;) {
            std::istringstream line(Spawned::readLineFrom(in, 30000));
            std::string cmd, name;
            int32_t id = 0;
            line >> cmd >> id >> name;
            runtimeRecord().errors.clear();
            if (cmd == "fetch") {
              f.set(id, "");
              answer(f.call(Op::FetchByKey, {u16Arg(1)}));
            } else if (cmd == "count") {
              answer(f.call(Op::Records));
            } else if (cmd == "add") {
              f.set(id, name);
              answer(f.call(Op::Add));
            } else if (cmd == "txn") {
              f.set(id, name);
              int rc = f.call(Op::BeginTransaction);
              if (f.lastError() == 0) rc = f.call(Op::Add);
              if (f.lastError() == 0)
                rc = f.call(Op::Commit);
              else
                f.call(Op::RollBack);
              answer(rc);
            } else if (cmd == "walk") {
              std::string all = f.records();
              sendLine(out, all + "\n");
            } else {
              answer(f.call(Op::Close));
              return;
            }
          }
        }) {}

  std::string ask(const std::string& command) {
    child_.send(command);
    return child_.next();
  }
  std::string opened() { return child_.next(); }
  int wait() { return child_.wait(); }

 private:
  Spawned child_;
};

// "1:n1,2:n2,..." for the ids given.
std::string listOf(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids)
    out += (out.empty() ? "" : ",") + std::to_string(id) + ":n" + std::to_string(id);
  return out;
}

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

class ChangedUnderStation : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRuntime();
    path_ = dir_.file("CLUB.LKF");
  }
  // Adds records `ids` (named "n<id>") to the table declared as `declared`, created first
  // when `create`; in one transaction.
  void addTo(const std::string& declared, const std::vector<int>& ids, bool create) {
    DeclaredFile f(declared);
    if (create) {
      ASSERT_EQ(f.call(Op::Create), 0);
    }
    ASSERT_EQ(f.call(Op::Open, {u16Arg(kShared)}), 0);
    ASSERT_EQ(f.call(Op::BeginTransaction), 0);
    for (int id : ids) {
      f.set(id, "n" + std::to_string(id));
      ASSERT_EQ(f.call(Op::Add), 0);
      ASSERT_EQ(f.lastError(), 0);
    }
    ASSERT_EQ(f.call(Op::Commit), 0);
    ASSERT_EQ(f.call(Op::Close), 0);
  }
  static void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Each of `commands` in turn answers 36 and acknowledges nothing.
  static void expectRefused(Station& s, const std::vector<std::string>& commands) {
    for (const std::string& c : commands) EXPECT_EQ(s.ask(c), "36 0") << c;
  }

  TempDir dir_;
  std::string path_;
};

// How the file that cp puts over the station's file is made.
struct Replacement {
  const char* name;
  // An older copy of the file (10 records, kept before the other 1,990 were added), with its
  // change count raised to the current file's when `sameCount`: a header that no commit leads
  // to from the station's, whatever its count says.
  bool sameCount;
  // Another file, in which the club's table came second (another table number) after a
  // table "OTHER".
  bool otherTableFirst;
  // Put in place by a rename (a copy made beside the file and moved over it) instead of by
  // cp writing over the file itself.
  bool byRename = false;
};

class ReplacedByCp : public ChangedUnderStation,
                     public ::testing::WithParamInterface<Replacement> {};

TEST_P(ReplacedByCp, TheStationReloadsAndEverythingItAcknowledgesIsOnDisk) {
  const Replacement& rep = GetParam();
  const std::string copy = dir_.file("COPY.LKF");
  std::string copyRecords = listOf(range(1, 10));
  if (rep.otherTableFirst) {
    addTo(copy + "\\!OTHER", {7, 8}, true);
    addTo(copy, range(1, 10), true);
    addTo(path_, range(1, 2000), true);
  } else {
    addTo(path_, range(1, 10), true);
    writeBytes(copy, readBytes(path_));
    addTo(path_, range(11, 2000), false);
  }
  if (rep.sameCount) {
    std::string bytes = readBytes(copy);
    uint32_t count = readRawHeader(path_).changeCount;
    ASSERT_LT(readRawHeader(copy).changeCount, count);
    for (int i = 0; i < 4; ++i) bytes[24 + i] = char(count >> (8 * i));
    writeBytes(copy, bytes);
  }

  Station s(path_, kShared);
  ASSERT_EQ(s.opened(), "0 0");
  ASSERT_EQ(s.ask("walk"), listOf(range(1, 2000)));  // every page is in the station's cache
  ASSERT_EQ(s.ask("count"), "0 2000");

  if (rep.byRename) {
    run("cp '" + copy + "' '" + path_ + ".new' && mv '" + path_ + ".new' '" + path_ + "'");
  } else {
    run("cp '" + copy + "' '" + path_ + "'");
    // The first access after the copy is a read that may go without the reader lock. (The
    // file a station has open, renamed away, still reads as it was until the next access
    // that takes a lock.)
    EXPECT_EQ(s.ask("fetch 1500"), "35 0");
  }
  EXPECT_EQ(s.ask("count"), "0 10");
  EXPECT_EQ(s.ask("fetch 1500"), "35 0");
  EXPECT_EQ(s.ask("fetch 5"), "0 0");
  EXPECT_EQ(s.ask("add 2001 n2001"), "0 0");
  EXPECT_EQ(s.ask("txn 2002 n2002"), "0 0");
  EXPECT_EQ(s.ask("walk"), copyRecords + "," + listOf({2001, 2002}));
  EXPECT_EQ(s.ask("close"), "0 0");
  s.wait();

  EXPECT_EQ(lkfCheck(path_), "");
  EXPECT_EQ(recordsSeenElsewhere(path_), copyRecords + "," + listOf({2001, 2002}));
  if (rep.otherTableFirst) {
    EXPECT_EQ(recordsSeenElsewhere(path_ + "\\!OTHER"), listOf({7, 8}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ReplacedByCp,
    ::testing::Values(Replacement{"AnOlderSmallerCopy", false, false},
                      Replacement{"ACopyWithTheSameChangeCount", true, false},
                      Replacement{"AnotherFileWithTheTableUnderAnotherNumber", false, true},
                      Replacement{"AnOlderCopyRenamedOverIt", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A station that opened the file for itself alone reads from its cache without looking at the
// header; but it commits nothing over a file that is no longer the one it read.
TEST_F(ChangedUnderStation, AnExclusiveStationCommitsNothingOverAReplacedFile) {
  addTo(path_, range(1, 10), true);
  const std::string copy = dir_.file("COPY.LKF");
  writeBytes(copy, readBytes(path_));
  addTo(path_, range(11, 2000), false);

  Station s(path_, kExclusive);
  ASSERT_EQ(s.opened(), "0 0");
  ASSERT_EQ(s.ask("walk"), listOf(range(1, 2000)));
  run("cp '" + copy + "' '" + path_ + "'");
  const std::string replaced = readBytes(path_);
  EXPECT_EQ(s.ask("add 2001 n2001"), "36 0");
  EXPECT_TRUE(readBytes(path_) == replaced) << "the station wrote over the replaced file";
  // The refused commit dropped what the station knew: the next access reads the file anew.
  EXPECT_EQ(s.ask("count"), "0 10");
  EXPECT_EQ(s.ask("add 2002 n2002"), "0 0");
  EXPECT_EQ(s.ask("close"), "0 0");
  s.wait();
  EXPECT_EQ(lkfCheck(path_), "");
  EXPECT_EQ(recordsSeenElsewhere(path_), listOf(range(1, 10)) + "," + listOf({2002}));
}

// A file cut short under the station is damaged: every operation says so with 36, none is
// acknowledged, and the station leaves the file exactly as it found it.
class CutShort : public ChangedUnderStation, public ::testing::WithParamInterface<const char*> {};

TEST_P(CutShort, EveryOperationReports36AndTheStationWritesNothing) {
  addTo(path_, range(1, 2000), true);
  Station s(path_, kShared);
  ASSERT_EQ(s.opened(), "0 0");
  ASSERT_EQ(s.ask("walk"), listOf(range(1, 2000)));

  const uint64_t size = readBytes(path_).size();
  const std::string to = GetParam() == std::string("Half")         ? std::to_string(size / 2)
                         : GetParam() == std::string("HeaderOnly") ? "512"
                                                                   : "0";
  run("truncate -s " + to + " '" + path_ + "'");
  const std::string cut = readBytes(path_);

  expectRefused(s, {"fetch 1500", "fetch 5", "count", "add 2001 n2001", "txn 2002 n2002"});
  EXPECT_EQ(s.ask("walk"), "");
  EXPECT_EQ(s.ask("close"), "0 0");
  s.wait();
  EXPECT_TRUE(readBytes(path_) == cut) << "the station changed the damaged file";
}

INSTANTIATE_TEST_SUITE_P(Lengths, CutShort, ::testing::Values("Half", "HeaderOnly", "ToNothing"),
                         [](const auto& info) { return std::string(info.param); });

// A file removed under the station: from the first access that takes a lock on, every
// operation answers 36, and nothing brings the file back. (Reads without the lock serve the
// removed file's cache until then: they look at its header only.)
TEST_F(ChangedUnderStation, ARemovedFileAnswers36AndIsNotMadeAgain) {
  addTo(path_, range(1, 2000), true);
  Station s(path_, kShared);
  ASSERT_EQ(s.opened(), "0 0");
  ASSERT_EQ(s.ask("walk"), listOf(range(1, 2000)));
  run("rm '" + path_ + "'");
  expectRefused(s, {"count", "fetch 1500", "add 2001 n2001", "txn 2002 n2002"});
  EXPECT_EQ(s.ask("close"), "0 0");
  s.wait();
  EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace
