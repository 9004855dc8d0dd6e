// Processes sharing one file: readers never wait for each other, a writer waits until every
// reader is done, a commit of one process is seen by the next access of another, and a file
// that is not a Larkspur file is refused and left alone.
//
// The other processes are forked children driven line by line through pipes. Waiting for a
// line has a timeout only as a guard against hangs; "has not got in" is checked by the child
// staying silent for a while, which can only err towards passing, never fail by slowness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/entries.h"
#include "tests/support/files.h"

namespace {

using namespace lktest;
using larkspur::Access;
using larkspur::PageFile;

constexpr int kSilenceMs = 200;

class SharedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("SHARED.LKF");
    PageFile pf;
    ASSERT_EQ(pf.open(path_, "", kSharedCreate), 0);
    Access a(pf, true);
    for (int i = 0; i < 300; ++i) {
      std::string k = "entry-" + std::to_string(1000 + i);
      put(pf, k, std::string(50, char('a' + i % 26)));
      model_[k] = std::string(50, char('a' + i % 26));
    }
    ASSERT_EQ(a.end(), 0);
  }

  // A child that opens the file with `mode`, starts a read access, says "holding <entries>",
  // keeps the access until told "end", then ends it and says "ended".
  std::unique_ptr<Spawned> holdingReader(unsigned mode) {
    return std::make_unique<Spawned>([this, mode](int in, int out) {
      PageFile pf;
      if (pf.open(path_, "", mode) != 0) return sendLine(out, "open failed\n");
      {
        Access a(pf, false);
        uint64_t n = larkspur::lkfbt::walkTree(pf).entries;
        sendLine(out, "holding " + std::to_string(n) + "\n");
        if (Spawned::readLineFrom(in, 30000) != "end") return;
      }
      sendLine(out, "ended\n");
    });
  }

  TempDir dir_;
  std::string path_;
  Model model_;
};

struct ModePair {
  const char* name;
  unsigned first, second;
};

class ReaderModes : public SharedFile, public ::testing::WithParamInterface<ModePair> {};

TEST_P(ReaderModes, ReadersNeverWaitForEachOther) {
  PageFile pf;
  ASSERT_EQ(pf.open(path_, "", GetParam().first), 0);
  Access held(pf, false);
  ASSERT_TRUE(held.valid());
  ASSERT_TRUE(larkspur::lkfbt::find(pf, bytesOf("entry-1000"), 10));

  // While this process holds its read access, another one starts and finishes its own.
  unsigned mode = GetParam().second;
  Spawned other([this, mode](int, int out) {
    PageFile pf2;
    if (int rc = pf2.open(path_, "", mode); rc != 0)
      return sendLine(out, "open " + std::to_string(rc) + "\n");
    Snapshot s = snapshot(pf2);
    sendLine(out, "read " + std::to_string(s.entries.size()) + " " + s.fault() + "\n");
  });
  EXPECT_EQ(other.next(), "read 300 ");
  EXPECT_EQ(held.end(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReaderModes,
                         ::testing::Values(ModePair{"ReadWriteAndReadWrite", kShared, kShared},
                                           ModePair{"ReadWriteAndReadOnly", kShared, kReadShared},
                                           ModePair{"ReadOnlyAndReadWrite", kReadShared, kShared},
                                           ModePair{"ReadOnlyAndReadOnly", kReadShared,
                                                    kReadShared}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedFile, AWriterWaitsUntilEveryReaderIsDone) {
  // Two readers: this process (read/write open) and a read-only child.
  PageFile pf;
  ASSERT_EQ(pf.open(path_, "", kShared), 0);
  const uint32_t before = pf.header().changeCount();
  auto held = std::make_unique<Access>(pf, false);
  auto reader = holdingReader(kReadShared);
  ASSERT_EQ(reader->next(), "holding 301");  // the minimum entry is counted too

  Spawned writer([this](int, int out) {
    PageFile w;
    if (w.open(path_, "", kShared) != 0) return sendLine(out, "open failed\n");
    sendLine(out, "opened\n");
    Access a(w, true);
    sendLine(out, "in\n");
    put(w, "from-the-writer", "w");
    sendLine(out, "done " + std::to_string(a.end()) + "\n");
  });
  ASSERT_EQ(writer.next(), "opened");
  EXPECT_TRUE(writer.silentFor(kSilenceMs)) << "the writer got in while two readers were in";

  held.reset();  // this reader is done; the other one still reads
  EXPECT_TRUE(writer.silentFor(kSilenceMs)) << "the writer got in while a reader was in";

  reader->send("end");
  EXPECT_EQ(reader->next(), "ended");
  EXPECT_EQ(writer.next(), "in");
  EXPECT_EQ(writer.next(), "done 0");
  writer.wait();

  Snapshot s = snapshot(pf);
  EXPECT_EQ(s.fault(), "");
  EXPECT_EQ(s.entries.count("from-the-writer"), 1u);
  EXPECT_EQ(pf.header().changeCount(), before + 1);
}

TEST_F(SharedFile, ALockedWriteAccessKeepsReadersOut) {
  PageFile pf;
  ASSERT_EQ(pf.open(path_, "", kShared), 0);
  auto writing = std::make_unique<Access>(pf, true);
  put(pf, "being-written", "x");

  auto reader = holdingReader(kReadShared);
  EXPECT_TRUE(reader->silentFor(kSilenceMs)) << "a reader got in during a write access";
  ASSERT_EQ(writing->end(), 0);
  writing.reset();
  EXPECT_EQ(reader->next(), "holding 302");  // sees the committed entry
  reader->send("end");
  EXPECT_EQ(reader->next(), "ended");
}

class CommitVisibility : public SharedFile, public ::testing::WithParamInterface<unsigned> {};

// This process has read (and cached) every page; another one inserts, replaces and removes
// entries in one commit. The next access here sees exactly that commit.
TEST_P(CommitVisibility, AnotherProcessCommitIsSeenByTheNextAccess) {
  PageFile pf;
  ASSERT_EQ(pf.open(path_, "", GetParam()), 0);
  ASSERT_EQ(snapshot(pf).entries, model_);
  const uint32_t before = pf.header().changeCount();

  Model expected = model_;
  expected["entry-0999"] = "new";
  expected["entry-1150"] = std::string(400, 'R');  // grows its page across 256-byte units
  expected.erase("entry-1299");
  ChildResult res = runInChild([this]() -> std::string {
    PageFile w;
    if (int rc = w.open(path_, "", kShared); rc != 0) return "open " + std::to_string(rc);
    Access a(w, true);
    put(w, "entry-0999", "new");
    erase(w, "entry-1150");
    put(w, "entry-1150", std::string(400, 'R'));
    erase(w, "entry-1299");
    return std::to_string(a.end());
  });
  ASSERT_EQ(res.output, "0") << res.how();

  Snapshot s = snapshot(pf);
  EXPECT_EQ(s.fault(), "");
  EXPECT_EQ(s.entries, expected) << firstDifference(s.entries, expected);
  EXPECT_EQ(pf.header().changeCount(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, CommitVisibility, ::testing::Values(kShared, kReadShared),
                         [](const auto& info) {
                           return std::string(info.param == kShared ? "ReadWrite" : "ReadOnly");
                         });

// Files that are not Larkspur files: open fails with 36 in every mode, and not a byte of the
// file changes.
TEST(NotALarkspurFile, OpenFailsWith36AndLeavesTheFileAlone) {
  TempDir dir;
  std::string real;
  {
    std::string path = dir.file("REAL.LKF");
    PageFile pf;
    ASSERT_EQ(pf.open(path, "", kSharedCreate), 0);
    Access a(pf, true);
    put(pf, "k", "v");
    ASSERT_EQ(a.end(), 0);
    pf.close();
    real = readBytes(path);
    ASSERT_GT(real.size(), 512u);
  }
  std::string wrongMagic = real;
  wrongMagic[15] ^= 0x20;
  std::string text;
  while (text.size() < 2000) text += "season,team,player,games\n";

  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"one byte", "x"},
      {"511 bytes", std::string(511, 'L')},
      {"a header cut short", real.substr(0, 300)},
      {"the first 511 bytes of a real file", real.substr(0, 511)},
      {"512 zero bytes", std::string(512, '\0')},
      {"a text file", text},
      {"a real file with one magic byte changed", wrongMagic},
  };
  const unsigned modes[] = {kSharedCreate, kReadShared,
                            platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll};
  for (const Case& c : cases) {
    for (unsigned mode : modes) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      std::string path = dir.file("NOT.LKF");
      writeBytes(path, c.bytes);
      {
        PageFile pf;
        EXPECT_EQ(pf.open(path, "", mode), 36);
        EXPECT_FALSE(pf.isOpen());
      }
      EXPECT_TRUE(readBytes(path) == c.bytes) << "the file was changed";
    }
  }
}

}  // namespace
