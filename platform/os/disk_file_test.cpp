/*
 * Drives DiskFile against real files, each test working in a fresh temporary directory that is
 * removed afterwards. Tests that need a failing, short, torn or dropped system call use a subclass
 * that overrides the protected system-call seam and arm the fault by the ordinal of the call it
 * should hit. Results are checked twice over where it matters: through the DiskFile itself, and by
 * reading the file back through an ordinary stream. Lock and share-mode tests open the same file
 * several times, in one process or across a fork, because locks belong to an open and not to a
 * process. Paths that end the process run in child processes, where exit status 3 and the text on
 * standard error are the evidence.
 */
#include "platform/os/disk_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/fatal.h"
#include "platform/os/faulty_disk_file.h"
#include "platform/os/owner_cipher.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// DenyNone publishes no denial bytes at open, so several opens with this mode can coexist on one
// file and a lock test meets only the byte-range locks it takes itself.
constexpr unsigned kRW = OpenMode::ReadWrite | OpenMode::DenyNone;
constexpr unsigned kCreateRW = kRW | OpenMode::Create;
constexpr uint64_t kWriterLock = 0x8000'0000ULL;
// Covers bytes 0 to 1022 after kWriterLock, one for each reader slot below DiskFile::kLockSlots. A
// writer holding this range therefore excludes every reader byte.
constexpr uint64_t kWriterLength = 1023;

// Because 7 * 256 is a multiple of 256, the i * 7 term alone would repeat every 256 bytes. The i
// >> 8 term shifts each following block by one, so data read from the wrong 256-byte block shows
// up: with seed 1, byte 0 is 1 and byte 256 is 2. Two seeds below 256 give buffers that differ at
// every position.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

// Goes round DiskFile and its cipher, so it shows what is really stored. The locks are advisory
// and do not stop this stream, and closing it does not drop the locks of a DiskFile open in the
// same process, as they belong to that open's own file description. A file that cannot be opened
// yields an empty vector.
Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void putFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs `fn` in a child process and returns its exit status (-1 when it did not exit).
template <class Fn>
int inChild(Fn fn) {
  // The child inherits the parent's descriptors, which share the parent's open file descriptions
  // and hence its locks; `fn` must open the file anew to meet a conflict. _exit keeps the child
  // from running on into the rest of the test and its TearDown. The exit status carries only the
  // low 8 bits, enough for the 0 and 32 returned here.
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DiskFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::path(::testing::TempDir()) / "diskfile-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the template must be a writable string and holds the
    // real directory name only after this call. A failed assertion here keeps the test body from
    // running.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = (dir_ / "data.lkf").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string file_;
};

// ---- reading and writing -------------------------------------------------------------------

// A read must keep asking until it has the whole buffer: a file system may hand out less.
class ChunkyReads : public DiskFile {
 protected:
  // Caps each call at 7 bytes, so DiskFile::read has to advance both the buffer and the offset
  // correctly. 1000 bytes take 143 calls: 142 full ones and a last one of 6.
  ssize_t sysPread(int fd, void* buf, size_t len, off_t offset) override {
    return DiskFile::sysPread(fd, buf, std::min<size_t>(len, 7), offset);
  }
};

TEST_F(DiskFileTest, WritesAndReadsBackAcrossHolesAndTheEndOfFile) {
  ChunkyReads f;
  ASSERT_EQ(f.open(file_, kCreateRW), 0);
  const Bytes a = pattern(1000, 1), b = pattern(100, 2);
  f.write(0, a.data(), a.size());
  // Leaves bytes 1000 to 4999 unwritten; the system reports them as zeros, and the length becomes
  // 5000 + 100.
  f.write(5000, b.data(), b.size());
  ASSERT_EQ(f.error(), 0);
  EXPECT_EQ(f.length(), 5100u);

  Bytes got(1000);
  ASSERT_EQ(f.read(0, got.data(), got.size()), 1000u);
  EXPECT_EQ(got, a);

  // Across the hole (zeros) to the end of the file: a short count, not an error.
  Bytes tail(300, 0xEE);
  // The file ends at 5100, so 200 of the 300 bytes exist: 28 chunks of 7, one of 4, then a call
  // that returns 0 and ends the loop.
  ASSERT_EQ(f.read(4900, tail.data(), tail.size()), 200u);
  EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 100), Bytes(100, 0));
  EXPECT_EQ(Bytes(tail.begin() + 100, tail.begin() + 200), b);
  EXPECT_EQ(f.read(5100, tail.data(), tail.size()), 0u);

  ASSERT_EQ(f.setLength(64), 0);
  EXPECT_EQ(f.length(), 64u);
  // The request is for 1000 bytes, but the file was cut to 64; reading stops at the new end.
  EXPECT_EQ(f.read(0, got.data(), got.size()), 64u);
}

// ---- write and flush errors ----------------------------------------------------------------

struct WriteFault {
  // The errno value that the faulty write reports.
  int err;
  // The engine's number that fromErrno makes of it and that error() must then show.
  int latched;
};

class WriteErrorTest : public DiskFileTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteErrorTest, FirstFailureLatchesAndLaterWritesAreSkippedUntilCleared) {
  FaultyDiskFile f;
  ASSERT_EQ(f.open(file_, kCreateRW), 0);
  const Bytes a = pattern(256, 1), b = pattern(256, 2), c = pattern(256, 3);
  // The second write fails and the first succeeds, which shows that the latch starts empty and is
  // set by the failure itself.
  f.failWrite(2, GetParam().err);
  f.write(0, a.data(), a.size());
  EXPECT_EQ(f.error(), 0);
  f.write(256, b.data(), b.size());
  EXPECT_EQ(f.error(), GetParam().latched);
  f.write(512, c.data(), c.size());
  // A skipped write returns before it reaches the seam, so the count of system writes stays at 2
  // after three calls of write().
  EXPECT_EQ(f.writes(), 2u) << "a write after a failure must not reach the disk";
  EXPECT_EQ(f.error(), GetParam().latched) << "the first error is kept";
  EXPECT_EQ(f.length(), 256u);

  f.clearError();
  // Clearing the latch does not replay the lost writes: bytes 256 to 511 stay a hole, and only
  // this block is stored at 512.
  f.write(512, c.data(), c.size());
  EXPECT_EQ(f.error(), 0);
  Bytes got(256);
  ASSERT_EQ(f.read(512, got.data(), got.size()), 256u);
  EXPECT_EQ(got, c);
}

INSTANTIATE_TEST_SUITE_P(Errors, WriteErrorTest,
                         ::testing::Values(WriteFault{EIO, OsError::WriteFault},
                                           WriteFault{ENOSPC, OsError::DiskFull}));

// A write the system takes only in part goes on with the rest: on a disk that fills up
// meanwhile the rest is refused with ENOSPC, which a person must read as "disk full".
TEST_F(DiskFileTest, AShortWriteGoesOnAndADiskThatFillsUpLatchesDiskFull) {
  // One call of write() can make several system writes, and the faults count the system writes. In
  // the second case the first takes 100 bytes and the second, asked for the remaining 412, gets
  // ENOSPC, so 100 bytes stay on disk and 39 is latched.
  const Bytes a = pattern(512, 1);
  struct Case {
    const char* name;
    // The cases' lambdas capture nothing, so they convert to a plain function pointer. Arming is
    // done after open, on the object made for that case.
    void (*arm)(FaultyDiskFile&);
    int error;        // latched
    uint64_t onDisk;  // bytes of `a` in the file afterwards
  } cases[] = {
      {"the rest fits", [](FaultyDiskFile& f) { f.shortWrite(1, 100); }, 0, 512},
      {"the disk fills up",
       [](FaultyDiskFile& f) {
         f.shortWrite(1, 100);
         f.failWrite(2, ENOSPC);
       },
       OsError::DiskFull, 100},
      {"nothing taken", [](FaultyDiskFile& f) { f.shortWrite(1, 0); }, OsError::AccessDenied, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty start: the 512 bytes left by the first would otherwise spoil the
    // lengths expected of the next two.
    std::filesystem::remove(file_);
    FaultyDiskFile f;
    ASSERT_EQ(f.open(file_, kCreateRW), 0);
    c.arm(f);
    f.write(0, a.data(), a.size());
    EXPECT_EQ(f.error(), c.error);
    EXPECT_EQ(f.length(), c.onDisk);
    Bytes got(c.onDisk);
    // With nothing on disk this asks for 0 bytes, which read() answers with 0 before it makes a
    // system call.
    ASSERT_EQ(f.read(0, got.data(), got.size()), c.onDisk);
    EXPECT_EQ(got, Bytes(a.begin(), a.begin() + long(c.onDisk)));
    // A latched error skips every later write.
    uint64_t before = f.writes();
    if (c.error) {
      f.write(0, a.data(), a.size());
      EXPECT_EQ(f.writes(), before);
    }
  }
}

TEST_F(DiskFileTest, FlushFailureLatchesAndIsReturned) {
  FaultyDiskFile f;
  ASSERT_EQ(f.open(file_, kCreateRW), 0);
  const Bytes a = pattern(512, 1);
  f.write(0, a.data(), a.size());
  f.failFlush(1, EIO);
  EXPECT_EQ(f.flush(), OsError::WriteFault);
  EXPECT_EQ(f.error(), OsError::WriteFault);
  EXPECT_EQ(f.flushCount(), 0u);
  // The failed flush latched its error just as a failed write does, so this write is skipped and
  // the count stays at 1.
  f.write(512, a.data(), a.size());
  EXPECT_EQ(f.writes(), 1u);
  f.clearError();
  // flush() does not look at the latch and would call the system even while an error is set;
  // clearing it matters for writes and for the error reported.
  EXPECT_EQ(f.flush(), 0);
  EXPECT_EQ(f.flushCount(), 1u);
}

TEST_F(DiskFileTest, FlushSyncsMetadataOnlyWhenTheFileChangedSize) {
  FaultyDiskFile f;
  ASSERT_EQ(f.open(file_, kCreateRW), 0);
  const Bytes a = pattern(512, 1);
  struct Step {
    uint64_t offset;  // write 512 bytes here, or set the length to 100 when ~0
    // Whether this flush must be the full one (fsync) and not the data-only one (fdatasync).
    bool full;
  };
  // The flag depends on whether a write ends past the length at the last flush. The first write
  // ends at 512 over 0, so the flush is full; repeating it ends at 512 over 512, so it is not. At
  // offset 256 the end is 768 over 512, full again, and the repeat is not. Setting the length to
  // 100 differs from 768 and needs a full flush although the file shrank.
  const Step steps[] = {{0, true}, {0, false}, {256, true}, {256, false}, {~0ULL, true}};
  for (const Step& s : steps) {
    if (s.offset == ~0ULL)
      ASSERT_EQ(f.setLength(100), 0);
    else
      f.write(s.offset, a.data(), a.size());
    ASSERT_EQ(f.flush(), 0);
    EXPECT_EQ(f.lastFlushFull(), s.full) << "after a step at " << s.offset;
  }
  EXPECT_EQ(f.flushCount(), std::size(steps));
}

// ---- power cuts ----------------------------------------------------------------------------

TEST_F(DiskFileTest, StopDropsThatWriteAndEverythingAfterWhileReportingSuccess) {
  const Bytes a = pattern(256, 1), b = pattern(256, 2);
  {
    FaultyDiskFile f;
    ASSERT_EQ(f.open(file_, kCreateRW), 0);
    // From the second write on nothing reaches the file, yet each call claims success, so DiskFile
    // goes on issuing writes and flushes. The counters therefore show 3 writes and 1 flush while
    // the file keeps only the first block.
    f.stopAtWrite(2);
    f.write(0, a.data(), a.size());
    f.write(0, b.data(), b.size());
    f.write(256, b.data(), b.size());
    EXPECT_EQ(f.flush(), 0);
    EXPECT_EQ(f.error(), 0);
    EXPECT_TRUE(f.stopped());
    EXPECT_EQ(f.writes(), 3u);
    EXPECT_EQ(f.flushes(), 1u);
  }
  EXPECT_EQ(fileBytes(file_), a);
}

TEST_F(DiskFileTest, TornWriteLeavesOnlyItsFirstBytes) {
  const Bytes a(64, 'a'), b(64, 'b');
  {
    FaultyDiskFile f;
    ASSERT_EQ(f.open(file_, kCreateRW), 0);
    // Of the second write the first 10 bytes land and the third write is dropped whole, so the
    // file stays 64 bytes long: 10 of 'b' followed by 54 of 'a'. No error is reported for any of
    // it.
    f.tearWrite(2, 10);
    f.write(0, a.data(), a.size());
    f.write(0, b.data(), b.size());
    f.write(64, b.data(), b.size());
    EXPECT_EQ(f.error(), 0);
  }
  Bytes want = a;
  std::fill(want.begin(), want.begin() + 10, 'b');
  EXPECT_EQ(fileBytes(file_), want);
}

// ---- read errors ---------------------------------------------------------------------------

TEST_F(DiskFileTest, ReadErrorUnwindsToTheRecoveryPoint) {
  putFile(file_, pattern(512, 1));
  FaultyDiskFile f;
  ASSERT_EQ(f.open(file_, OpenMode::Read | OpenMode::DenyNone), 0);
  f.failRead(1, EIO);
  Bytes got(512);
  int error = 0;
  try {
    // Declared inside the try block so that unwinding destroys it before the handler runs; the
    // recovery depth is then back at 0, as checked below.
    ReadRecovery recovery(f);
    f.read(0, got.data(), got.size());
  } catch (const DiskReadError& e) {
    error = e.error;
  }
  // EIO maps to 29 in fromErrno, the number for writes; readFailed substitutes 30 for reads.
  EXPECT_EQ(error, OsError::ReadFault);
  EXPECT_FALSE(f.readRecoverable());
  // Read errors are not latched, so the next read goes to the system again and succeeds.
  EXPECT_EQ(f.read(0, got.data(), got.size()), 512u);
}

TEST_F(DiskFileTest, ReadErrorWithoutRecoveryEndsTheProcess) {
  putFile(file_, pattern(512, 1));
  // The _exit(0) calls mark the ways the statement can go wrong: a failed open, or a read that
  // returned. Either gives status 0 and fails the test, since a fatal exit is expected to end with
  // 3. The fatal code 330 is not the exit status.
  EXPECT_EXIT(
      {
        FaultyDiskFile f;
        if (f.open(file_, OpenMode::Read | OpenMode::DenyNone) != 0) _exit(0);
        f.failRead(1, EIO);
        Bytes got(512);
        f.read(0, got.data(), got.size());
        _exit(0);
      },
      ::testing::ExitedWithCode(3), "disk read failure");
}

// ---- fatal exit ----------------------------------------------------------------------------

std::string gAtexitMarker;

TEST_F(DiskFileTest, FatalExitShowsTheMessageAndRunsNothingMore) {
  // An atexit handler takes no arguments and its lambda cannot capture, so the path travels in a
  // global that is set before the child process starts.
  gAtexitMarker = path("atexit-ran");
  EXPECT_EXIT(
      {
        std::atexit([] { std::ofstream(gAtexitMarker) << "ran"; });
        fatalExit(7, "the message");
      },
      ::testing::ExitedWithCode(3), "^the message\n$");
  // The handler would have run in the child, but the file it writes is visible from the parent, so
  // its absence is the proof.
  EXPECT_FALSE(fs::exists(gAtexitMarker)) << "atexit handlers ran after a fatal exit";

  EXPECT_EXIT(
      {
        setFatalDisplay([](int code, const std::string& m) {
          std::string s = "shown " + std::to_string(code) + ": " + m + "\n";
          (void)!::write(2, s.data(), s.size());
        });
        fatalExit(330, "disk read failure");
      },
      ::testing::ExitedWithCode(3), "^shown 330: disk read failure\n$");
}

// ---- open ----------------------------------------------------------------------------------

struct OpenCase {
  const char* name;
  const char* target;  // relative to the test directory
  unsigned mode;
  int expected;
};

class OpenErrorTest : public DiskFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenErrorTest, ReportsTheEngineErrorNumber) {
  // Both entries exist in every case, so that a target such as "plain/x.lkf" meets a real file
  // where a directory is needed.
  putFile(path("plain"), pattern(10, 1));
  fs::create_directory(path("folder"));
  DiskFile f;
  EXPECT_EQ(f.open(path(GetParam().target), GetParam().mode), GetParam().expected);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(fileBytes(path("plain")), pattern(10, 1)) << "a refused open changed a file";
}

// Several rows reach the same number by different routes. "nodir/x.lkf" fails with ENOENT, and the
// check of the parent directory turns 2 into 3; "plain/x.lkf" fails with ENOTDIR, which maps to 3
// directly. Opening a directory for reading succeeds in the system and is refused after fstat,
// while opening it for writing fails with EISDIR; both give 5. Access 3 is above ReadWrite (2) and
// sharing 0x50 is above DenyNone (0x40), so these are refused with 12 before any system call, as
// is truncation with read access.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenErrorTest,
    ::testing::Values(
        OpenCase{"MissingFile", "missing.lkf", OpenMode::Read, OsError::FileNotFound},
        OpenCase{"MissingFileReadWrite", "missing.lkf", kRW, OsError::FileNotFound},
        OpenCase{"MissingDirectory", "nodir/x.lkf", kCreateRW, OsError::PathNotFound},
        OpenCase{"MissingDirectoryRead", "nodir/x.lkf", OpenMode::Read, OsError::PathNotFound},
        OpenCase{"FileAsDirectory", "plain/x.lkf", kCreateRW, OsError::PathNotFound},
        OpenCase{"Directory", "folder", OpenMode::Read, OsError::AccessDenied},
        OpenCase{"DirectoryWrite", "folder", kRW, OsError::AccessDenied},
        OpenCase{"BadAccess", "plain", 3, OsError::InvalidAccess},
        OpenCase{"BadSharing", "plain", OpenMode::Read | 0x50, OsError::InvalidAccess},
        OpenCase{"TruncateReadOnly", "plain", OpenMode::Read | OpenMode::Truncate,
                 OsError::InvalidAccess}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskFileTest, CreateMakesAMissingFileAndTruncateEmptiesAnExistingOne) {
  DiskFile f;
  ASSERT_EQ(f.open(file_, kCreateRW), 0);
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(f.length(), 0u);
  const Bytes a = pattern(300, 1);
  f.write(0, a.data(), a.size());
  f.close();

  ASSERT_EQ(f.open(file_, kCreateRW), 0) << "create on an existing file keeps it";
  EXPECT_EQ(f.length(), 300u);
  f.close();

  // Create is left out: truncation works on the existing file by itself. It happens after the
  // share check, through ftruncate.
  ASSERT_EQ(f.open(file_, OpenMode::Write | OpenMode::Truncate), 0);
  EXPECT_EQ(f.length(), 0u);
  f.close();
  EXPECT_EQ(fs::file_size(file_), 0u);
}

TEST_F(DiskFileTest, AnExclusiveCreateMakesOnlyAMissingFileAndCanTakeItsNameBack) {
  DiskFile made, again;
  ASSERT_EQ(made.open(file_, kRW | OpenMode::CreateNew), 0);
  EXPECT_EQ(made.pathNames(file_), DiskFile::PathNames::ThisFile);
  const Bytes a = pattern(300, 1);
  made.write(0, a.data(), a.size());
  // The refusal comes from the system's exclusive create (EEXIST), before any share lock is looked
  // at, so the result is 80 and not 32.
  EXPECT_EQ(again.open(file_, kRW | OpenMode::CreateNew), OsError::FileExists);
  EXPECT_EQ(fileBytes(file_), a) << "a refused exclusive create changed the file";

  // Through a link to a missing file, the file is made where the link points.
  fs::create_directory(path("real"));
  fs::create_symlink(path("real/LINKED.LKF"), path("LINKED.LKF"));
  DiskFile linked;
  ASSERT_EQ(linked.open(path("LINKED.LKF"), kRW | OpenMode::CreateNew), 0);
  EXPECT_TRUE(fs::is_regular_file(path("real/LINKED.LKF")));
  // The open recorded the name the link resolved to, so removal takes away the file in "real" and
  // not the link by which it was asked for.
  EXPECT_EQ(linked.removeCreated(), 0);
  EXPECT_FALSE(fs::exists(path("real/LINKED.LKF")));
  EXPECT_TRUE(fs::is_symlink(path("LINKED.LKF"))) << "the link itself stays";

  // The name goes; the file stays open here, and the name no longer leads to it.
  EXPECT_EQ(made.removeCreated(), 0);
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(made.pathNames(file_), DiskFile::PathNames::Nothing);
  Bytes back(300);
  // Unlinking removes the name only; the data lives on as long as a descriptor has the file open.
  EXPECT_EQ(made.read(0, back.data(), back.size()), 300u);
  EXPECT_EQ(back, a);
  DiskFile plain;
  ASSERT_EQ(plain.open(file_, kCreateRW), 0);
  // Only CreateNew records a name to take back. A plain Create records none, even where the file
  // was missing as it is here, so removal is refused with 5 and the file stays.
  EXPECT_EQ(plain.removeCreated(), OsError::AccessDenied) << "a file this open did not make";
  EXPECT_TRUE(fs::exists(file_));
}

// ---- byte-range locks ----------------------------------------------------------------------

TEST_F(DiskFileTest, LocksConflictAcrossProcessesAndWaitingLockGetsReleasedRange) {
  // The file can stay empty, because locks may cover bytes beyond its end.
  putFile(file_, {});
  // Three pipes fix the order: "ready" says the child holds its lock, "go" tells it to unlock, and
  // "done" says the parent has obtained the range. The fork comes before either side opens the
  // file, so each has an open file description of its own and the locks can conflict. The child's
  // exit codes 10 to 14 tell which step failed.
  int ready[2], go[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    DiskFile f;
    char c = 0;
    if (f.open(file_, kRW) != 0) _exit(10);
    if (f.lock(kWriterLock, kWriterLength, false) != LockResult::Ok) _exit(11);
    if (::write(ready[1], "r", 1) != 1) _exit(12);
    if (::read(go[0], &c, 1) != 1) _exit(13);
    f.unlock(kWriterLock, kWriterLength);
    // Stay alive (locks held by an ended process vanish anyway) until the parent has its lock.
    if (::read(done[0], &c, 1) != 1) _exit(14);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  DiskFile f;
  ASSERT_EQ(f.open(file_, kRW), 0);
  ASSERT_TRUE(f.lockingAvailable());
  EXPECT_EQ(f.lock(kWriterLock, kWriterLength, false), LockResult::Taken);
  // The locked range has 1023 bytes, so 1022 is the last offset inside it, while 0x401 (1025) in
  // the next check lies outside and is free.
  EXPECT_EQ(f.lock(kWriterLock + 1022, 1, false), LockResult::Taken) << "last reader slot";
  EXPECT_EQ(f.lock(kWriterLock + 0x401, 1, false), LockResult::Ok) << "first record byte";
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  // Waits if the child has not unlocked yet and succeeds at once if it has, so the order of the
  // two does not matter.
  EXPECT_EQ(f.lock(kWriterLock, kWriterLength, true), LockResult::Ok);
  ASSERT_EQ(::write(done[1], "d", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  for (int fd : {ready[0], ready[1], go[0], go[1], done[0], done[1]}) ::close(fd);
}

TEST_F(DiskFileTest, TwoOpensInOneProcessConflictButOneOpenNeverBlocksItself) {
  DiskFile a, b;
  ASSERT_EQ(a.open(file_, kCreateRW), 0);
  ASSERT_EQ(b.open(file_, kRW), 0);
  EXPECT_EQ(a.lock(kWriterLock, kWriterLength, false), LockResult::Ok);
  EXPECT_EQ(a.lock(kWriterLock + 5, 1, false), LockResult::Ok) << "own lock";
  EXPECT_EQ(b.lock(kWriterLock + 5, 1, false), LockResult::Taken);
  // Ranges held by one open merge and do not nest: this one call also gives up the byte at +5 that
  // was locked separately, so the other open can take it next.
  a.unlock(kWriterLock, kWriterLength);
  EXPECT_EQ(b.lock(kWriterLock + 5, 1, false), LockResult::Ok);

  // Offsets are 64-bit: a lock above 4 GiB does not alias the same offset modulo 2^32.
  const uint64_t high = 0x1'8000'0401ULL;
  EXPECT_EQ(a.lock(high, 1, false), LockResult::Ok);
  // Locks 0x8000'0401, the low 32 bits of `high`. With offsets cut to 32 bits it would collide
  // with the lock the other open has just taken.
  EXPECT_EQ(b.lock(high - 0x1'0000'0000ULL, 1, false), LockResult::Ok);
  EXPECT_EQ(b.lock(high, 1, false), LockResult::Taken);

  // Closing releases every lock of the open.
  a.close();
  EXPECT_EQ(b.lock(high, 1, false), LockResult::Ok);
}

TEST_F(DiskFileTest, ReadOnlyOpensHoldSharedLocks) {
  putFile(file_, {});
  DiskFile r1, r2, w;
  ASSERT_EQ(r1.open(file_, OpenMode::Read | OpenMode::DenyNone), 0);
  ASSERT_EQ(r2.open(file_, OpenMode::Read | OpenMode::DenyNone), 0);
  ASSERT_EQ(w.open(file_, kRW), 0);
  EXPECT_EQ(r1.lock(kWriterLock + 7, 1, false), LockResult::Ok);
  EXPECT_EQ(r2.lock(kWriterLock + 7, 1, false), LockResult::Ok);
  // The read-only opens hold shared locks on byte 7, which agree with each other, but the writable
  // open asks for an exclusive lock over the whole range and must be refused while either remains.
  EXPECT_EQ(w.lock(kWriterLock, kWriterLength, false), LockResult::Taken);
  r1.unlock(kWriterLock + 7, 1);
  r2.unlock(kWriterLock + 7, 1);
  EXPECT_EQ(w.lock(kWriterLock, kWriterLength, false), LockResult::Ok);
  EXPECT_EQ(r1.lock(kWriterLock + 7, 1, false), LockResult::Taken);
}

// ---- share modes ---------------------------------------------------------------------------

struct ShareCase {
  const char* name;
  unsigned first;
  unsigned second;
  // What the second open returns; the first must succeed in every case.
  int expected;
};

class ShareModeTest : public DiskFileTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareModeTest, SecondOpenIsCheckedAgainstTheFirst) {
  putFile(file_, pattern(100, 1));
  DiskFile first, second;
  ASSERT_EQ(first.open(file_, GetParam().first), 0);
  EXPECT_EQ(second.open(file_, GetParam().second), GetParam().expected);
  EXPECT_EQ(second.isOpen(), GetParam().expected == 0);
  // Matters most for the refused truncation: the data must survive, since the file may be emptied
  // only after the share check has passed.
  EXPECT_EQ(fileBytes(file_), pattern(100, 1));
  // A refused open leaves nothing behind, and the first open's close lifts its denials.
  second.close();
  first.close();
  // Read/write with DenyAll conflicts with any other open that has read or write access, so it
  // succeeds only if neither earlier open left a lock byte behind.
  EXPECT_EQ(second.open(file_, OpenMode::ReadWrite | OpenMode::DenyAll), 0);
}

using namespace OpenMode;
constexpr int kShared = OsError::SharingViolation;

// Conflicts are looked for in both directions: what the new open has against what others deny, and
// what it denies against what others have. In "ReaderRefusesDenyRead" the first open denies
// nothing, but it holds the has-read byte, which the second finds when it checks its own denial of
// reading. "DenyReadAllowsWriteOnly" passes because Write counts as write access alone, although
// the descriptor beneath it can also read.
INSTANTIATE_TEST_SUITE_P(
    Table, ShareModeTest,
    ::testing::Values(
        ShareCase{"DenyWriteRefusesWriter", Read | DenyWrite, Write | DenyNone, kShared},
        ShareCase{"DenyWriteRefusesReadWriter", Read | DenyWrite, ReadWrite | DenyNone, kShared},
        ShareCase{"DenyWriteAllowsReader", Read | DenyWrite, Read | DenyNone, 0},
        ShareCase{"DenyNoneAllowsReadWrite", ReadWrite | DenyNone, ReadWrite | DenyNone, 0},
        ShareCase{"CompatDeniesNothing", ReadWrite | Compat, ReadWrite | Compat, 0},
        ShareCase{"DenyAllRefusesReader", ReadWrite | DenyAll, Read | DenyNone, kShared},
        ShareCase{"DenyAllRefusesWriter", Read | DenyAll, Write | DenyNone, kShared},
        ShareCase{"DenyAllRefusesDenyAll", ReadWrite | DenyAll, ReadWrite | DenyAll, kShared},
        ShareCase{"ReaderAllowsDenyWrite", Read | DenyNone, Read | DenyWrite, 0},
        ShareCase{"ReaderRefusesDenyRead", Read | DenyNone, ReadWrite | DenyRead, kShared},
        ShareCase{"WriterRefusesDenyWrite", ReadWrite | DenyNone, Read | DenyWrite, kShared},
        ShareCase{"DenyReadAllowsWriteOnly", Write | DenyRead, Write | DenyNone, 0},
        ShareCase{"DenyReadRefusesReader", Write | DenyRead, Read | DenyNone, kShared},
        ShareCase{"RefusedTruncateKeepsData", Read | DenyWrite, Write | DenyNone | Truncate,
                  kShared}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskFileTest, ShareModesHoldAgainstAnotherProcess) {
  putFile(file_, pattern(100, 1));
  DiskFile first;
  ASSERT_EQ(first.open(file_, Read | DenyWrite), 0);
  const std::string p = file_;
  // The engine number comes back as the child's exit status. The child's DiskFile is a new open
  // and so sees the denial held through the parent's, and the file must keep its 100 bytes
  // although truncation was asked for.
  EXPECT_EQ(inChild([&] {
              DiskFile f;
              return f.open(p, Write | DenyNone | Truncate);
            }),
            kShared);
  EXPECT_EQ(inChild([&] {
              DiskFile f;
              return f.open(p, Read | DenyNone);
            }),
            0);
  EXPECT_EQ(fileBytes(file_), pattern(100, 1));
}

// ---- cipher --------------------------------------------------------------------------------

TEST_F(DiskFileTest, CipheredFileStoresTransformedBlocksAndReadsThemBack) {
  const std::string owner = "Secret Owner 42";
  const Bytes plain = pattern(512, 3);
  DiskFile f;
  // The owner may be set before the file is open, and the cipher outlasts open and close; it
  // changes only with another setOwner.
  f.setOwner(owner);
  ASSERT_TRUE(f.ciphered());
  ASSERT_EQ(f.open(file_, kCreateRW), 0);
  Bytes buf = plain;
  f.write(0, buf.data(), buf.size());
  EXPECT_EQ(buf, plain) << "the caller's buffer was changed";
  Bytes got(512);
  ASSERT_EQ(f.read(0, got.data(), got.size()), 512u);
  EXPECT_EQ(got, plain);
  f.close();

  // On disk: each block is the cipher's transform of the plain block, and the owner string is
  // nowhere to be seen.
  const Bytes disk = fileBytes(file_);
  ASSERT_EQ(disk.size(), plain.size());
  Bytes want = plain;
  // A cipher built separately from the same string must give the same bytes, so the stored form
  // depends on the owner and the data and not on the DiskFile that wrote it.
  OwnerCipher(owner).encrypt(want.data(), want.size());
  EXPECT_EQ(disk, want);
  EXPECT_NE(disk, plain);
  const std::string text(disk.begin(), disk.end());
  EXPECT_EQ(text.find(owner), std::string::npos);

  // A plain open sees the cipher text; a short read at the end of the file transforms back only
  // the whole blocks it read.
  DiskFile plainOpen;
  ASSERT_EQ(plainOpen.open(file_, kRW), 0);
  // Cuts the file inside the second block: 100 is one whole block of 64 and 36 bytes more. The
  // read below returns 100, transforms the first 64 back and leaves the 36 as they are stored.
  ASSERT_EQ(plainOpen.setLength(100), 0);
  plainOpen.close();
  f.setOwner(owner);
  ASSERT_EQ(f.open(file_, kRW), 0);
  Bytes part(128);
  ASSERT_EQ(f.read(0, part.data(), part.size()), 100u);
  EXPECT_EQ(Bytes(part.begin(), part.begin() + 64), Bytes(plain.begin(), plain.begin() + 64));
  EXPECT_EQ(Bytes(part.begin() + 64, part.begin() + 100),
            Bytes(disk.begin() + 64, disk.begin() + 100));

  f.setOwner("");
  EXPECT_FALSE(f.ciphered());
}

TEST_F(DiskFileTest, CipheredAccessOutsideWholeBlocksEndsTheProcess) {
  const Bytes buf(128, 1);
  struct Case {
    bool isWrite;
    uint64_t offset;
    size_t len;
  };
  // Each case breaks one of the two conditions: 100 is no multiple of 64, and 32 is no block
  // boundary. The check comes before any reading or writing, so the empty file does not matter to
  // the read cases.
  for (const Case& c :
       {Case{true, 0, 100}, Case{true, 32, 64}, Case{false, 0, 100}, Case{false, 32, 64}}) {
    SCOPED_TRACE((c.isWrite ? "write " : "read ") + std::to_string(c.offset) + "+" +
                 std::to_string(c.len));
    EXPECT_EXIT(
        {
          DiskFile f;
          f.setOwner("owner");
          if (f.open(file_, kCreateRW) != 0) _exit(0);
          Bytes b = buf;
          if (c.isWrite)
            f.write(c.offset, b.data(), c.len);
          else
            f.read(c.offset, b.data(), c.len);
          _exit(0);
        },
        ::testing::ExitedWithCode(3), "^Internal error : lkfbt line 901\n$");
  }
}

}  // namespace
}  // namespace platform
