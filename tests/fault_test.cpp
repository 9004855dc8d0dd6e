// One commit under every disk fault: a power cut or a torn write at each of its writes, a
// failed write at each of them, a failed flush at each of its flushes. Whatever happens, a
// fresh open must find the state before the commit or the state after it, walking clean.
// The disk in use (platform/os/disk.h) carries the same faults through the entry function.
//
// The commit runs in a forked child that leaves with _exit, as a process that lost its power
// would: nothing is closed or truncated after the fault. The file is then inspected by a
// fresh page file in another child, so that an internal check ending the process shows as a
// failure of the case instead of ending the test run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/faulty_disk_file.h"
#include "tests/support/child.h"
#include "tests/support/declared.h"
#include "tests/support/entries.h"
#include "tests/support/files.h"

namespace {

using namespace lktest;
using larkspur::Access;
using larkspur::PageFile;
using platform::FaultyDiskFile;

std::string key(uint32_t i) {
  char b[16];
  std::snprintf(b, sizeof b, "b%05u", i);
  return b;
}

std::string data(std::mt19937& rng, size_t len) {
  std::string d(len, char('a' + rng() % 26));
  for (size_t i = 0; i < len; i += 3) d[i] = char(rng() % 256);
  return d;
}

void insert(Model& m, PageFile* pf, const std::string& k, const std::string& d) {
  if (pf) put(*pf, k, d);
  m[k] = d;
}

void removeKey(Model& m, PageFile* pf, const std::string& k) {
  if (pf) erase(*pf, k);
  m.erase(k);
}

// 600 entries over several leaf pages and a level above them.
void baseContent(Model& m, PageFile* pf) {
  std::mt19937 rng(7);
  for (uint32_t i = 0; i < 600; ++i) insert(m, pf, key(2 * i), data(rng, 40));
}

// The change every test commits: 150 new entries among the first ones (their pages split),
// 40 entries grown to 300 bytes (their pages cross 256-byte units), 60 removed.
void theChange(Model& m, PageFile* pf) {
  std::mt19937 rng(11);
  for (uint32_t i = 201; i < 500; i += 2) insert(m, pf, key(i), data(rng, 30));
  for (uint32_t i = 800; i < 880; i += 2) {
    removeKey(m, pf, key(i));
    insert(m, pf, key(i), data(rng, 300));
  }
  for (uint32_t i = 1000; i < 1120; i += 2) removeKey(m, pf, key(i));
}

const std::string kMarker = "zz-after-the-fault";

struct FaultCase {
  const char* name;
  std::function<void(FaultyDiskFile&, uint64_t n)> arm;  // n counts from the commit's start
};

class CommitFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("FAULT.LKF");
    {
      PageFile pf;
      ASSERT_EQ(pf.open(path_, "", kSharedCreate), 0);
      Access a(pf, true);
      baseContent(old_, &pf);
      ASSERT_EQ(a.end(), 0);
    }
    golden_ = readBytes(path_);
    new_ = old_;
    theChange(new_, nullptr);

    // The fault-free commit, counted.
    auto* disk = new FaultyDiskFile;
    PageFile pf{std::unique_ptr<platform::DiskFile>(disk)};
    ASSERT_EQ(pf.open(path_, "", kShared), 0);
    Access a(pf, true);
    Model ignored = old_;
    theChange(ignored, &pf);
    uint64_t w0 = disk->writes(), f0 = disk->flushes();
    ASSERT_EQ(a.end(), 0);
    writes_ = disk->writes() - w0;
    flushes_ = disk->flushes() - f0;
    pf.close();
    ASSERT_EQ(classify(snapshotOf(path_, kShared), old_, new_), "new");
  }

  // Puts the committed file back, then runs the change's commit in a child with a fault
  // armed for the commit's n-th call. `after` runs in the child once the commit returned,
  // with its result; the child then leaves without closing anything.
  ChildResult commitWithFault(const FaultCase& fc, uint64_t n,
                              const std::function<std::string(PageFile&, int)>& after) {
    writeBytes(path_, golden_);
    return runInChild([&]() -> std::string {
      auto* disk = new FaultyDiskFile;
      auto* pf = new PageFile{std::unique_ptr<platform::DiskFile>(disk)};
      if (int rc = pf->open(path_, "", kShared); rc != 0) return "open " + std::to_string(rc);
      int rc;
      {
        Access a(*pf, true);
        Model m = old_;
        theChange(m, pf);
        fc.arm(*disk, n);
        rc = a.end();
      }
      return after(*pf, rc);
    });
  }

  // What a fresh open finds: "old", "new" (each with " + marker" when the marker entry is
  // there too) or what is wrong. A second open must find the same, with no log pending.
  std::string inspect() {
    ChildResult res = runInChild([&]() -> std::string {
      Model oldM = old_, newM = new_;
      Snapshot s = snapshotOf(path_, kShared);
      std::string suffix;
      if (s.fault().empty() && s.entries.count(kMarker)) {
        s.entries.erase(kMarker);
        suffix = " + marker";
      }
      std::string verdict = classify(s, oldM, newM);
      if (verdict != "old" && verdict != "new") return verdict;
      if (readRawHeader(path_).pendingLog()) return verdict + ", but a log is still pending";
      Snapshot again = snapshotOf(path_, kShared);
      again.entries.erase(kMarker);
      if (again.entries != s.entries) return verdict + ", but a second open differs";
      return verdict + suffix;
    });
    return res.finished() ? res.output : "the inspection died (" + res.how() + ")";
  }

  TempDir dir_;
  std::string path_;
  std::string golden_;
  Model old_, new_;
  uint64_t writes_ = 0, flushes_ = 0;
};

TEST_F(CommitFaults, ACommitMakesFourFlushes) {
  std::printf("commit of the change: %llu writes, %llu flushes\n", (unsigned long long)writes_,
              (unsigned long long)flushes_);
  EXPECT_EQ(flushes_, 4u);
  EXPECT_GE(writes_,
            5u);  // at least a logged page, the logged header, two headers at 0, a page home
}

// Power cuts: the cut write and everything after it are lost; a torn write keeps only its
// first bytes. Up to the write that points the header at the log the old state must come
// back, from then on the new one; never a mixture.
TEST_F(CommitFaults, APowerCutAtAnyWriteLeavesTheOldOrTheNewState) {
  const std::vector<FaultCase> cases = {
      {"stop", [](FaultyDiskFile& d, uint64_t n) { d.stopAtWrite(d.writes() + n); }},
      {"tear 100", [](FaultyDiskFile& d, uint64_t n) { d.tearWrite(d.writes() + n, 100); }},
      {"tear 300", [](FaultyDiskFile& d, uint64_t n) { d.tearWrite(d.writes() + n, 300); }},
  };
  for (const FaultCase& fc : cases) {
    uint64_t firstNew = 0, pending = 0;
    for (uint64_t n = 1; n <= writes_; ++n) {
      SCOPED_TRACE(std::string(fc.name) + " at write " + std::to_string(n) + " of " +
                   std::to_string(writes_));
      ChildResult res = commitWithFault(fc, n, [](PageFile&, int) { return std::string(); });
      ASSERT_TRUE(res.finished()) << res.how() << " " << res.output;
      if (readRawHeader(path_).pendingLog()) ++pending;
      std::string verdict = inspect();
      EXPECT_TRUE(verdict == "old" || verdict == "new") << verdict;
      if (verdict == "new" && !firstNew) firstNew = n;
      if (firstNew) {
        EXPECT_EQ(verdict, "new") << "the old state came back after a cut that kept the new "
                                  << "one at write " << firstNew;
      }
    }
    EXPECT_GT(firstNew, 1u) << fc.name;  // the early cuts keep the old state
    EXPECT_GT(pending, 0u) << fc.name;   // some cuts leave a log for the next open
    std::printf(
        "%s: cuts at writes 1-%llu keep the old state, later ones the new; %llu left a "
        "pending log\n",
        fc.name, (unsigned long long)(firstNew - 1), (unsigned long long)pending);
  }
}

struct FailureOutcome {
  int rc = -1;
  std::string seen;  // what the same page file's next access saw ("-" when not asked)
  int markerRc = -1;
};

FailureOutcome parse(const std::string& s) {
  FailureOutcome o;
  std::istringstream in(s);
  in >> o.rc >> o.seen >> o.markerRc;
  return o;
}

// After a failed write or flush the page file either goes on (its next access reads the
// file again and a later commit works) or is closed at once; either way nothing committed
// before is lost, and an error is returned exactly when the new state is not there.
class FailureFollowUp {
 public:
  static std::string nextAccess(PageFile& pf, int rc, const Model& oldM, const Model& newM) {
    std::string seen = classify(snapshot(pf), oldM, newM);
    if (seen.find(' ') != std::string::npos) return std::to_string(rc) + " broken " + seen;
    int markerRc;
    {
      Access a(pf, true);
      put(pf, kMarker, "x");
      markerRc = a.end();
    }
    pf.close();
    return std::to_string(rc) + " " + seen + " " + std::to_string(markerRc);
  }
  static std::string closeAtOnce(PageFile& pf, int rc) {
    pf.close();
    return std::to_string(rc) + " - -1";
  }
};

TEST_F(CommitFaults, AFailedWriteIsReportedAndLosesNothing) {
  struct ErrCase {
    int err, reported;
  };
  for (ErrCase e : {ErrCase{EIO, platform::OsError::WriteFault},
                    ErrCase{ENOSPC, platform::OsError::DiskFull}}) {
    FaultCase fc{"fail",
                 [&](FaultyDiskFile& d, uint64_t n) { d.failWrite(d.writes() + n, e.err); }};
    for (bool goOn : {true, false}) {
      uint64_t failed = 0;
      for (uint64_t n = 1; n <= writes_; ++n) {
        SCOPED_TRACE("errno " + std::to_string(e.err) + " at write " + std::to_string(n) +
                     (goOn ? ", then the next access" : ", then close"));
        ChildResult res = commitWithFault(fc, n, [&](PageFile& pf, int rc) {
          return goOn ? FailureFollowUp::nextAccess(pf, rc, old_, new_)
                      : FailureFollowUp::closeAtOnce(pf, rc);
        });
        ASSERT_TRUE(res.finished()) << res.how() << " " << res.output;
        FailureOutcome o = parse(res.output);
        if (o.rc != 0) ++failed;
        // The first pass reports the error and leaves the old state; a failure in the second
        // pass comes after the log was durable: the commit stands and returns 0.
        EXPECT_TRUE(o.rc == 0 || o.rc == e.reported) << res.output;
        std::string expected = o.rc ? "old" : "new";
        if (goOn) {
          EXPECT_EQ(o.seen, expected) << res.output;
          EXPECT_EQ(o.markerRc, 0) << res.output;
          expected += " + marker";
        }
        EXPECT_EQ(inspect(), expected);
        if (o.rc != 0) {
          EXPECT_EQ(failed, n) << "an error after an earlier write let the commit stand";
        }
      }
      EXPECT_GT(failed, 0u);
      EXPECT_LT(failed, writes_);
      if (goOn)
        std::printf("failed write (errno %d): writes 1-%llu report %d, later ones commit\n", e.err,
                    (unsigned long long)failed, e.reported);
    }
  }
}

TEST_F(CommitFaults, AFailedFlushIsReportedAndLosesNothing) {
  // Flush 1 makes the log durable: failing it fails the commit before the header changes.
  // Flush 2 makes the header that points at the log durable: the commit reports the error,
  // but the header may have reached the file and then the next open replays the log. Flushes
  // 3 and 4 come after the commit became durable: it stands.
  struct FlushCase {
    uint64_t n;
    bool reportsError;
    std::vector<std::string> allowed;
  };
  const std::vector<FlushCase> cases = {
      {1, true, {"old"}}, {2, true, {"old", "new"}}, {3, false, {"new"}}, {4, false, {"new"}}};
  ASSERT_EQ(cases.size(), flushes_);
  FaultCase fc{"fail flush",
               [](FaultyDiskFile& d, uint64_t n) { d.failFlush(d.flushes() + n, EIO); }};
  for (const FlushCase& c : cases) {
    for (bool goOn : {true, false}) {
      SCOPED_TRACE("flush " + std::to_string(c.n) +
                   (goOn ? ", then the next access" : ", then close"));
      ChildResult res = commitWithFault(fc, c.n, [&](PageFile& pf, int rc) {
        return goOn ? FailureFollowUp::nextAccess(pf, rc, old_, new_)
                    : FailureFollowUp::closeAtOnce(pf, rc);
      });
      ASSERT_TRUE(res.finished()) << res.how() << " " << res.output;
      FailureOutcome o = parse(res.output);
      EXPECT_EQ(o.rc, c.reportsError ? platform::OsError::WriteFault : 0) << res.output;
      std::string found = inspect();
      std::string state = found.substr(0, found.find(' '));
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), state), c.allowed.end()) << found;
      if (goOn) {
        EXPECT_EQ(o.seen, state) << "the same page file and a fresh open disagree: " << res.output;
        EXPECT_EQ(o.markerRc, 0);
        EXPECT_EQ(found, state + " + marker");
      } else {
        EXPECT_EQ(found, state);
      }
    }
  }
}

// The file as a process leaves it that died right after its header pointed at the log: the
// first write of the second pass is cut. Found by counting: the first cut after which a log
// is pending.
class PendingLog : public CommitFaults {
 protected:
  void SetUp() override {
    CommitFaults::SetUp();
    FaultCase stop{"stop", [](FaultyDiskFile& d, uint64_t n) { d.stopAtWrite(d.writes() + n); }};
    for (uint64_t n = 1; n <= writes_ && !firstSecondPassWrite_; ++n) {
      ChildResult res = commitWithFault(stop, n, [](PageFile&, int) { return std::string(); });
      ASSERT_TRUE(res.finished()) << res.how();
      if (readRawHeader(path_).pendingLog()) firstSecondPassWrite_ = n;
    }
    ASSERT_NE(firstSecondPassWrite_, 0u) << "no cut left a pending log";
    pendingFile_ = readBytes(path_);
  }
  uint64_t firstSecondPassWrite_ = 0;
  std::string pendingFile_;
};

TEST_F(PendingLog, AReadOnlyOpenReadsThroughTheLogAndChangesNothing) {
  ChildResult res = runInChild([&]() -> std::string {
    PageFile pf;
    if (int rc = pf.open(path_, "", kReadShared); rc != 0) return "open " + std::to_string(rc);
    for (int access = 1; access <= 2; ++access) {
      std::string seen = classify(snapshot(pf), old_, new_);
      if (seen != "new") return "access " + std::to_string(access) + " saw " + seen;
      if (readBytes(path_) != pendingFile_) return "the file changed while open";
    }
    pf.close();
    return "ok";
  });
  EXPECT_EQ(res.output, "ok") << res.how();
  EXPECT_TRUE(readBytes(path_) == pendingFile_) << "the file changed after the read-only close";

  // A read/write open replays the log.
  EXPECT_EQ(inspect(), "new");
  RawHeader h = readRawHeader(path_);
  EXPECT_TRUE(h.whole);
  EXPECT_EQ(h.committedEnd, h.logEnd);
  std::printf("pending log: first write of the second pass is write %llu of %llu\n",
              (unsigned long long)firstSecondPassWrite_, (unsigned long long)writes_);
}

// Where the images of a pending log lie, read straight from the file: (home, offset, size).
struct LoggedImage {
  uint32_t home;
  size_t at, size;
};
std::vector<LoggedImage> loggedImages(const std::string& file) {
  std::vector<LoggedImage> out;
  for (size_t at = le32(file, 6), end = le32(file, 10); at + 6 <= end && at + 6 <= file.size();) {
    size_t stored = uint8_t(file[at + 4]) | size_t(uint8_t(file[at + 5])) << 8;
    size_t size = (stored + 255) / 256 * 256;
    if (size == 0) break;
    out.push_back({le32(file, at), at, size});
    at += size;
  }
  return out;
}
void setLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

// A pending log that is damaged (here by hand, in the file the PendingLog fixture leaves) is
// never applied: both opens report 36, the file keeps every byte, and readPendingLog names
// what is wrong. Before, a log whose header named more than the file holds was applied by
// the first read/write open, after which the file answered 36 to every open.
TEST_F(PendingLog, ADamagedLogIsNotAppliedAndTheFileKeepsEveryByte) {
  std::vector<LoggedImage> images = loggedImages(pendingFile_);
  ASSERT_GE(images.size(), 2u);
  ASSERT_EQ(images.back().home, 0u) << "the logged header comes last";
  const size_t logged = images.back().at;
  const uint32_t logStart = le32(pendingFile_, 6);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* fault;  // a part of what readPendingLog says
  } cases[] = {
      {"the logged header names pages beyond its file",
       [&](std::string& f) {
         // Region 59 placed above every page of the file, one page long.
         uint32_t past = uint32_t((f.size() - 512) / 256 + 1);
         setLe32(f, logged + 32 + 4 * 59, past);
         setLe32(f, logged + 272 + 4 * 59, past + 59);
       },
       "beyond the start of the log"},
      {"the logged header's regions are not runs of pages",
       [&](std::string& f) { setLe32(f, logged + 272 + 4 * 1, 0xFFFFFFF0u); },
       "not ascending runs of whole pages"},
      {"the logged header has no magic", [&](std::string& f) { f[logged + 14] = 'x'; },
       "is not a Larkspur header"},
      {"an image names a home inside the log",
       [&](std::string& f) { setLe32(f, images.front().at, logStart); }, "not a page of the file"},
      {"the log holds no header", [&](std::string& f) { setLe32(f, logged, 512); },
       "holds no header"},
  };
  // The log as the commit left it passes.
  {
    platform::DiskFile disk;
    ASSERT_EQ(disk.open(path_, platform::OpenMode::Read | platform::OpenMode::DenyNone), 0);
    larkspur::Header atZero;
    ASSERT_EQ(disk.read(0, atZero.bytes, sizeof atZero.bytes), sizeof atZero.bytes);
    EXPECT_EQ(larkspur::readPendingLog(disk, atZero).fault, "");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = pendingFile_;
    c.damage(damaged);
    writeBytes(path_, damaged);
    ChildResult res = runInChild([&]() -> std::string {
      std::string out;
      for (unsigned mode : {kReadShared, kShared}) {
        for (int time = 0; time < 2; ++time) {
          PageFile pf;
          out += std::to_string(pf.open(path_, "", mode)) + " ";
        }
        if (readBytes(path_) != damaged) out += "changed ";
      }
      platform::DiskFile disk;
      if (disk.open(path_, platform::OpenMode::Read | platform::OpenMode::DenyNone) != 0)
        return out + "no disk file";
      larkspur::Header atZero;
      disk.read(0, atZero.bytes, sizeof atZero.bytes);
      return out + larkspur::readPendingLog(disk, atZero).fault;
    });
    ASSERT_TRUE(res.finished()) << res.how() << " " << res.output;
    EXPECT_EQ(res.output.substr(0, 12), "36 36 36 36 ") << res.output;
    EXPECT_NE(res.output.find(c.fault), std::string::npos) << res.output;
    EXPECT_TRUE(readBytes(path_) == damaged) << "the damaged file was changed";
  }
}

// A header whose committed end lies beyond the pages its regions list (no log pending) opens;
// a read/write open and close must not cut the file below that end, or it would no longer
// open. Before, the close cut it to the used end and every later open answered 36.
TEST_F(CommitFaults, ACloseNeverCutsAFileShorterThanItsHeaderSays) {
  std::string file = readBytes(path_);
  const uint32_t longer = uint32_t(file.size()) + 1024;
  setLe32(file, 6, longer);
  setLe32(file, 10, longer);
  file.resize(longer, '\0');
  writeBytes(path_, file);
  ChildResult res = runInChild([&]() -> std::string {
    std::string out;
    for (int time = 0; time < 2; ++time) {
      PageFile pf;
      out += std::to_string(pf.open(path_, "", kShared)) + " ";
      pf.close();
    }
    return out;
  });
  ASSERT_TRUE(res.finished()) << res.how();
  EXPECT_EQ(res.output, "0 0 ");
  EXPECT_GE(readBytes(path_).size(), longer);
}

// Opening replays the log by writing every logged image home and then the header. A power
// cut or torn write anywhere in that leaves the log pending for the next open.
TEST_F(PendingLog, APowerCutWhileReplayingLeavesTheLogForTheNextOpen) {
  uint64_t replayWrites = 0;
  {
    auto* disk = new FaultyDiskFile;
    PageFile pf{std::unique_ptr<platform::DiskFile>(disk)};
    ASSERT_EQ(pf.open(path_, "", kShared), 0);
    replayWrites = disk->writes();
    pf.close();
  }
  ASSERT_GE(replayWrites, 2u);
  const std::vector<FaultCase> cases = {
      {"stop", [](FaultyDiskFile& d, uint64_t n) { d.stopAtWrite(n); }},
      {"tear 100", [](FaultyDiskFile& d, uint64_t n) { d.tearWrite(n, 100); }},
      {"tear 300", [](FaultyDiskFile& d, uint64_t n) { d.tearWrite(n, 300); }},
  };
  for (const FaultCase& fc : cases) {
    for (uint64_t n = 1; n <= replayWrites; ++n) {
      SCOPED_TRACE(std::string(fc.name) + " at replay write " + std::to_string(n));
      writeBytes(path_, pendingFile_);
      ChildResult res = runInChild([&]() -> std::string {
        auto* disk = new FaultyDiskFile;
        fc.arm(*disk, n);
        auto* pf = new PageFile{std::unique_ptr<platform::DiskFile>(disk)};
        int rc = pf->open(path_, "", kShared);
        return std::to_string(rc);  // and gone, as at a power cut
      });
      ASSERT_TRUE(res.finished()) << res.how();
      EXPECT_EQ(res.output, "0");
      EXPECT_EQ(inspect(), "new");
    }
  }
  std::printf("replaying the log: %llu writes\n", (unsigned long long)replayWrites);
}

// The faulty disk under a table opened through LARKSPUR: the registry makes each page file's
// DiskFile on the disk in use, so a failed write reaches the entry function, which posts the
// platform's code for the add and keeps the file as it was before.
TEST(EntryFaults, AFailedWriteOfAnAddIsPostedAndTheFileKeepsItsRecords) {
  registerRuntime();
  TempDir dir;
  FaultyDiskFile* disk = nullptr;  // under the page file opened last
  auto faulty = [&disk](const std::string&) {
    auto d = std::make_unique<FaultyDiskFile>();
    disk = d.get();
    return std::unique_ptr<platform::DiskFile>(std::move(d));
  };
  struct Plain {
    ~Plain() { platform::useDiskFiles(nullptr); }
  } plain;
  for (auto [err, code] : {std::pair{ENOSPC, platform::OsError::DiskFull},
                           std::pair{EIO, platform::OsError::WriteFault}}) {
    SCOPED_TRACE(code);
    const std::string name = dir.file("CLUB" + std::to_string(code) + ".LKF");
    runtimeRecord().clear();
    platform::useDiskFiles(faulty);
    DeclaredFile club(name);
    ASSERT_EQ(club.call(Op::Create), 0);                // create
    ASSERT_EQ(club.call(Op::Open, {u16Arg(0x42)}), 0);  // open read/write, deny none
    ASSERT_NE(disk, nullptr);
    club.set(1, "Larks");
    ASSERT_EQ(club.call(Op::Add), 0);  // add
    ASSERT_EQ(club.lastError(), 0);
    disk->failWrite(disk->writes() + 1, err);
    club.set(2, "Wrens");
    club.call(Op::Add);
    EXPECT_EQ(club.lastError(), code);
    club.call(Op::Close);  // close

    platform::useDiskFiles(nullptr);
    DeclaredFile again(name);
    ASSERT_EQ(again.call(Op::Open, {u16Arg(0x42)}), 0);
    EXPECT_EQ(again.records(), "1:Larks");
    again.call(Op::Close);
  }
}

// A create that fails on a full disk leaves nothing behind: a file it made is removed, and a
// file that was there (holding another table) stays with what it held. Every write and every
// flush of the create fails in turn.
TEST(EntryFaults, ACreateFailingOnAFullDiskLeavesNoFileBehind) {
  registerRuntime();
  TempDir dir;
  // A create may close its file, and the file's disk goes with it, before it returns: a disk
  // that goes leaves its counts behind, and the test reads the disk only while it lives.
  struct Counts {
    uint64_t writes = 0, flushes = 0;
  } counts;
  struct CountedDisk : FaultyDiskFile {
    CountedDisk(Counts& c, CountedDisk*& live) : counts(c), live(live) { live = this; }
    ~CountedDisk() override {
      counts = {writes(), flushes()};
      if (live == this) live = nullptr;
    }
    Counts& counts;
    CountedDisk*& live;
  };
  CountedDisk* disk = nullptr;
  struct Plain {
    ~Plain() { platform::useDiskFiles(nullptr); }
  } plain;
  const std::string shared = dir.file("SHARED.LKF");
  {
    DeclaredFile other(shared + "\\!OTHER");
    ASSERT_EQ(other.call(Op::Create), 0);
    ASSERT_EQ(other.call(Op::Open, {u16Arg(0x42)}), 0);
    other.set(1, "kept");
    ASSERT_EQ(other.call(Op::Add), 0);
  }
  struct Case {
    const char* name;
    bool flush;
  } cases[] = {{"write", false}, {"flush", true}};
  for (const Case& c : cases) {
    int failures = 0;
    for (uint64_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n));
      bool fired = false;
      platform::useDiskFiles([&](const std::string&) {
        auto d = std::make_unique<CountedDisk>(counts, disk);
        if (c.flush)
          d->failFlush(n, ENOSPC);
        else
          d->failWrite(n, ENOSPC);
        return std::unique_ptr<platform::DiskFile>(std::move(d));
      });
      const std::string name = dir.file("NEW.LKF");
      fs::remove(name);
      runtimeRecord().clear();
      DeclaredFile fresh(name);
      counts = {};
      fresh.call(Op::Create);
      const Counts seen = disk ? Counts{disk->writes(), disk->flushes()} : counts;
      fired = c.flush ? seen.flushes >= n : seen.writes >= n;
      if (!fired) {
        EXPECT_EQ(fresh.lastError(), 0);
        break;
      }
      if (fresh.lastError() == 0) {  // the write was one the commit could do without
        platform::useDiskFiles(nullptr);
        ASSERT_EQ(fresh.call(Op::Open, {u16Arg(0x42)}), 0);
        EXPECT_EQ(fresh.records(), "");
        fresh.call(Op::Close);
        continue;
      }
      ++failures;
      EXPECT_EQ(fresh.lastError(), platform::OsError::DiskFull);
      EXPECT_FALSE(fs::exists(name)) << "the failed create left its file behind";

      // A table created in a file that was there: whatever the fault does, the file stays.
      DeclaredFile second(shared + "\\!SECOND" + std::to_string(n) + c.name);
      second.call(Op::Create);
      platform::useDiskFiles(nullptr);
      EXPECT_TRUE(fs::exists(shared));
      DeclaredFile other(shared + "\\!OTHER");
      ASSERT_EQ(other.call(Op::Open, {u16Arg(0x42)}), 0);
      EXPECT_EQ(other.records(), "1:kept");
    }
    EXPECT_GT(failures, 0) << "no failing " << c.name << " made the create fail";
  }
}

// The station that made an empty file and failed to create its table removes it (above). A
// station that had opened that empty file meanwhile must not create the table in it, where it
// would be lost with the file: it starts again and makes the file anew. Here the file goes at
// the first read of the opening station, as if its maker removed it just then.
class RemovedAtFirstRead : public platform::DiskFile {
 public:
  explicit RemovedAtFirstRead(std::string path) : path_(std::move(path)) {}
  static inline bool removed = false;

 protected:
  ssize_t sysPread(int fd, void* buf, size_t len, off_t offset) override {
    if (!removed) {
      removed = true;
      ::unlink(path_.c_str());
    }
    return DiskFile::sysPread(fd, buf, len, offset);
  }

 private:
  std::string path_;
};

TEST(EntryFaults, ACreateInAnEmptyFileRemovedUnderItMakesTheFileAgain) {
  registerRuntime();
  TempDir dir;
  struct Plain {
    ~Plain() { platform::useDiskFiles(nullptr); }
  } plain;
  const std::string name = dir.file("EMPTY.LKF");
  writeBytes(name, "");  // made by a station that has not created its table yet
  RemovedAtFirstRead::removed = false;
  platform::useDiskFiles([](const std::string& path) {
    return std::unique_ptr<platform::DiskFile>(std::make_unique<RemovedAtFirstRead>(path));
  });
  DeclaredFile club(name);
  club.call(Op::Create);
  EXPECT_EQ(club.lastError(), 0);
  ASSERT_TRUE(RemovedAtFirstRead::removed);
  platform::useDiskFiles(nullptr);
  ASSERT_TRUE(fs::exists(name)) << "the table was created in the file removed under the create";
  ASSERT_EQ(club.call(Op::Open, {u16Arg(0x42)}), 0);
  club.set(1, "Larks");
  ASSERT_EQ(club.call(Op::Add), 0);
  club.call(Op::Close);
  DeclaredFile again(name);
  ASSERT_EQ(again.call(Op::Open, {u16Arg(0x42)}), 0);
  EXPECT_EQ(again.records(), "1:Larks");
}

}  // namespace
