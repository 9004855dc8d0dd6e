// A disk that fills up under a station working through the entry function: what a person
// reads (39, the disk is full), and that a transaction whose commit fails ends there, leaving
// every file at its last committed state and free for the next transaction.
//
// Two disks: a small disk emulated at the DiskFile seam (every write that grows a file takes
// from one budget of free bytes; a write that does not fit puts what fits and the next call is
// refused with ENOSPC, as a file system does), and a real tmpfs of 1 MiB filled by a file of
// its own, when this process may mount one (root). The station is a forked child that kills
// itself with SIGKILL half-way through its last transaction.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/txn/transaction.h"
#include "platform/os/disk_file.h"
#include "platform/os/faulty_disk_file.h"
#include "tests/support/child.h"
#include "tests/support/declared.h"
#include "tests/support/files.h"
#include "tests/support/lkf_tool.h"

namespace {

using namespace lktest;

constexpr uint16_t kSharedMode = 0x42;  // read/write, deny none

// ---- the disks -------------------------------------------------------------------------

class Disk {
 public:
  virtual ~Disk() = default;
  virtual bool ready() const = 0;
  virtual std::string why() const { return ""; }
  virtual std::string folder() const = 0;
  // In the station's process, before it opens its files.
  virtual void attach() {}
  // Leaves about `bytes` free on the disk.
  virtual void leave(uint64_t bytes) = 0;
  // Plenty of room again.
  virtual void makeRoom() = 0;
};

// The free bytes of the emulated disk (one per process: the station's child has its own).
uint64_t gFree = UINT64_MAX;

class SmallDiskFile : public platform::DiskFile {
 protected:
  ssize_t sysPwrite(int fd, const void* buf, size_t len, off_t offset) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    const uint64_t size = uint64_t(st.st_size), at = uint64_t(offset);
    const uint64_t room = gFree == UINT64_MAX ? UINT64_MAX : size + gFree;
    if (at + len > room) {
      if (at >= room) {
        errno = ENOSPC;
        return -1;
      }
      len = size_t(room - at);  // what fits
    }
    ssize_t n = DiskFile::sysPwrite(fd, buf, len, offset);
    if (n > 0 && gFree != UINT64_MAX && at + uint64_t(n) > size) gFree -= at + uint64_t(n) - size;
    return n;
  }
};

class EmulatedDisk : public Disk {
 public:
  explicit EmulatedDisk(std::string folder) : folder_(std::move(folder)) {}
  ~EmulatedDisk() override {
    platform::useDiskFiles(nullptr);
    gFree = UINT64_MAX;
  }
  bool ready() const override { return true; }
  std::string folder() const override { return folder_; }
  void attach() override {
    platform::useDiskFiles([](const std::string&) {
      return std::unique_ptr<platform::DiskFile>(std::make_unique<SmallDiskFile>());
    });
  }
  void leave(uint64_t bytes) override { gFree = bytes; }
  void makeRoom() override { gFree = UINT64_MAX; }

 private:
  std::string folder_;
};

class Tmpfs : public Disk {
 public:
  explicit Tmpfs(std::string folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted_) why_ = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
  }
  ~Tmpfs() override {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool ready() const override { return mounted_; }
  std::string why() const override { return why_; }
  std::string folder() const override { return folder_; }
  void leave(uint64_t bytes) override {
    const std::string filler = folder_ + "/filler";
    fs::remove(filler);
    FILE* f = std::fopen(filler.c_str(), "wb");
    if (!f) return;
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
    uint64_t size = fs::file_size(filler);
    if (::truncate(filler.c_str(), off_t(size > bytes ? size - bytes : 0)) != 0) return;
  }
  void makeRoom() override { fs::remove(folder_ + "/filler"); }

 private:
  std::string folder_, why_;
  bool mounted_ = false;
};

enum class DiskKind { Emulated, Tmpfs };

// ---- the station -----------------------------------------------------------------------

class FullDisk : public ::testing::TestWithParam<DiskKind> {
 protected:
  void SetUp() override {
    registerRuntime();
    if (GetParam() == DiskKind::Emulated)
      disk_ = std::make_unique<EmulatedDisk>(dir_.file("disk"));
    else
      disk_ = std::make_unique<Tmpfs>(dir_.file("disk"));
    if (!disk_->ready()) GTEST_SKIP() << disk_->why();
    fs::create_directories(disk_->folder());
    // The control file lies on another disk: the commits fail in the data files' passes.
    larkspur::transaction().setControlFile(dir_.file("TEST.TCF"));
    for (int i = 0; i < 3; ++i) {
      paths_.push_back(disk_->folder() + "/T" + std::to_string(i + 1) + ".LKF");
      DeclaredFile f(paths_.back());
      ASSERT_EQ(f.call(Op::Create), 0);
      ASSERT_EQ(f.call(Op::Open, {u16Arg(kSharedMode)}), 0);
      f.set(1, std::string(1, char('a' + i)));
      ASSERT_EQ(f.call(Op::Add), 0);
      ASSERT_EQ(f.lastError(), 0);
    }
  }
  void TearDown() override {
    if (disk_) disk_->makeRoom();
    larkspur::transaction().setControlFile(larkspur::Transaction::kDefaultControlFile);
    disk_.reset();
  }
  TempDir dir_;
  std::unique_ptr<Disk> disk_;
  std::vector<std::string> paths_;
};

std::string describe(const ::testing::TestParamInfo<DiskKind>& info) {
  return info.param == DiskKind::Emulated ? "EmulatedSmallDisk" : "Tmpfs";
}

// Lone adds on a disk with a hundred bytes left go on while what they write fits, and the
// first that does not answers 39; every add acknowledged before it is in the file, the one
// refused is not, and the file stays sound.
TEST_P(FullDisk, ALoneAddThatDoesNotFitAnswersDiskFull) {
  const std::string path = paths_[2];
  ChildResult r = runInChild([&] {
    disk_->attach();
    DeclaredFile f(path);
    if (f.call(Op::Open, {u16Arg(kSharedMode)}) != 0) return std::string("open failed");
    disk_->leave(100);
    for (int id = 2; id < 2000; ++id) {
      runtimeRecord().errors.clear();
      f.set(id, "lone");
      f.call(Op::Add);
      if (int e = f.lastError()) return std::to_string(id) + " " + std::to_string(e);
    }
    return std::string("every add fitted");
  });
  ASSERT_TRUE(r.finished()) << r.how();
  int refused = 0, error = 0;
  ASSERT_EQ(std::sscanf(r.output.c_str(), "%d %d", &refused, &error), 2) << r.output;
  EXPECT_EQ(error, platform::OsError::DiskFull)
      << "a full disk must read as such, not as " << error;
  disk_->makeRoom();
  std::string expected = "1:c";
  for (int id = 2; id < refused; ++id) expected += "," + std::to_string(id) + ":lone";
  EXPECT_EQ(recordsSeenElsewhere(path), expected);
  EXPECT_EQ(lkfCheck(path), "");
}

size_t gFirstPasses = 0;
void countFirstPasses(larkspur::TxnPoint point, size_t files) {
  if (point == larkspur::TxnPoint::FirstPassDone) gFirstPasses = files;
}

// A transaction over three files whose commit fails on the nearly full disk: 39, every file
// back at its last committed state (the station reads it so, and so does a fresh process),
// and the files free for the next begin. That next transaction, killed half-way, leaves every
// file at one state: before, the tables kept their transaction bit after the failed commit,
// begin answered 56 and each change committed at once, so the first file showed the
// transaction's change and the others did not.
TEST_P(FullDisk, AFailedCommitEndsTheTransactionAndTheNextOneStaysWhole) {
  Spawned station([&](int, int out) {
    disk_->attach();
    larkspur::Transaction::setTestSeam(countFirstPasses);
    std::vector<std::unique_ptr<DeclaredFile>> files;
    for (const std::string& p : paths_) {
      files.push_back(std::make_unique<DeclaredFile>(p));
      if (files.back()->call(Op::Open, {u16Arg(kSharedMode)}) != 0)
        return sendLine(out, "open failed\n");
    }
    // The first file's change is small: its first pass may fit; the second's does not.
    disk_->leave(2048);
    runtimeRecord().errors.clear();
    for (size_t i = 0; i < files.size(); ++i) {
      DeclaredFile& f = *files[i];
      f.call(Op::BeginTransaction);
      for (int id = 2; id < (i == 0 ? 3 : 400); ++id) {
        f.set(id, "lost");
        f.call(Op::Add);
      }
    }
    sendLine(out, "changes " + std::to_string(runtimeRecord().errors.size()) + "\n");
    files[0]->call(Op::Commit);
    sendLine(out, "commit " + std::to_string(files[0]->lastError()) + " after " +
                      std::to_string(gFirstPasses) + " first passes\n");
    for (auto& f : files) sendLine(out, f->records() + "\n");
    disk_->makeRoom();
    // The next transaction: every begin is accepted, then the station dies after changing
    // two of its three files.
    runtimeRecord().errors.clear();
    std::string begun = "begin";
    for (auto& f : files) {
      f->call(Op::BeginTransaction);
      begun += " " + std::to_string(f->lastError());
    }
    sendLine(out, begun + "\n");
    for (size_t i = 0; i < 2; ++i) {
      files[i]->set(5, "half");
      files[i]->call(Op::Add);
    }
    ::raise(SIGKILL);
  });
  EXPECT_EQ(station.next(), "changes 0");
  // On the emulated disk the first file's pass fits and the second's does not, so the first
  // file's pass is abandoned; a tmpfs counts in blocks of its own.
  std::string commit = station.next();
  int error = -1, passes = -1;
  ASSERT_EQ(std::sscanf(commit.c_str(), "commit %d after %d", &error, &passes), 2) << commit;
  EXPECT_EQ(error, platform::OsError::DiskFull);
  if (GetParam() == DiskKind::Emulated) {
    EXPECT_EQ(passes, 1);
  }
  std::printf("%s\n", commit.c_str());
  for (size_t i = 0; i < paths_.size(); ++i)
    EXPECT_EQ(station.next(), "1:" + std::string(1, char('a' + i)))
        << "the station does not read file " << i + 1 << " at its last committed state";
  EXPECT_EQ(station.next(), "begin 0 0 0");
  int status = station.wait();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  for (size_t i = 0; i < paths_.size(); ++i) {
    SCOPED_TRACE(paths_[i]);
    EXPECT_EQ(recordsSeenElsewhere(paths_[i]), "1:" + std::string(1, char('a' + i)));
    EXPECT_EQ(lkfCheck(paths_[i]), "");
  }
  // And the files take a whole transaction again.
  std::vector<std::unique_ptr<DeclaredFile>> files;
  for (const std::string& p : paths_) {
    files.push_back(std::make_unique<DeclaredFile>(p));
    ASSERT_EQ(files.back()->call(Op::Open, {u16Arg(kSharedMode)}), 0);
    files.back()->call(Op::BeginTransaction);
    files.back()->set(6, "whole");
    files.back()->call(Op::Add);
  }
  files[0]->call(Op::Commit);
  EXPECT_EQ(files[0]->lastError(), 0);
  files.clear();
  for (size_t i = 0; i < paths_.size(); ++i)
    EXPECT_EQ(recordsSeenElsewhere(paths_[i]), "1:" + std::string(1, char('a' + i)) + ",6:whole");
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk, ::testing::Values(DiskKind::Emulated, DiskKind::Tmpfs),
                         describe);

}  // namespace
