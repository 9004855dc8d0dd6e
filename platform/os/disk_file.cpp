// DiskFile on POSIX: positional I/O, open-file-description byte-range locks, share modes
// emulated with lock bytes, and the optional owner cipher.
#include "platform/os/disk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/fatal.h"
#include "platform/os/owner_cipher.h"

static_assert(sizeof(off_t) == 8, "lock offsets reach 0x2_0000_0005: off_t must be 64-bit");

namespace platform {

namespace OsError {

// The engine's error numbers for the system's:
//   ENOENT                               2  file not found (3 from open when the directory
//                                           is missing)
//   ENOTDIR ENAMETOOLONG ELOOP           3  path not found
//   EMFILE ENFILE                        4  too many open files
//   EACCES EPERM EROFS EISDIR ETXTBSY    5  access denied
//   EBADF                                6  invalid handle
//   ENOMEM                               8  not enough memory
//   EINVAL EOVERFLOW                    87  invalid parameter
//   EIO                                 29  write fault (reads report 30, read fault, instead)
//   ENOSPC EDQUOT EFBIG                 39  disk full
//   EBUSY                               32  sharing violation
//   EEXIST                              80  file exists (an exclusive create found the file)
//   EAGAIN                            0x21  lock violation
//   ENOLCK EOPNOTSUPP ENOSYS             1  not supported
//   anything else                       31  general failure
int fromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return AccessDenied;
    case EBADF: return InvalidHandle;
    case ENOMEM: return NotEnoughMemory;
    case EINVAL:
    case EOVERFLOW: return InvalidParameter;
    case EIO: return WriteFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DiskFull;
    case EBUSY: return SharingViolation;
    case EEXIST: return FileExists;
    case EAGAIN: return LockViolation;
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS: return NotSupported;
    default: return GeneralFailure;
  }
}

}  // namespace OsError

namespace {

// The latched number of a failed call: never 0, even if the call left errno unset.
int failure(int err) {
  int e = OsError::fromErrno(err);
  return e != 0 ? e : OsError::GeneralFailure;
}

// Share-mode lock bytes: a gate serialising the checks, then one byte per thing an open has or
// denies. Every open holds a shared lock on the bytes that describe it.
constexpr uint64_t kGateByte = DiskFile::kShareLockBase + 0;
constexpr uint64_t kHasRead = DiskFile::kShareLockBase + 1;
constexpr uint64_t kHasWrite = DiskFile::kShareLockBase + 2;
constexpr uint64_t kDeniesRead = DiskFile::kShareLockBase + 3;
constexpr uint64_t kDeniesWrite = DiskFile::kShareLockBase + 4;

// A byte of the engine's lock area, used to probe whether locking works.
constexpr uint64_t kProbeByte = 0x8000'0000ULL;

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(INT64_MAX);

int ofdLock(int fd, int cmd, short type, uint64_t offset, uint64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by the open-file-description commands
  return ::fcntl(fd, cmd, &fl);
}

// Whether another open of the file (another open file description) holds a lock on `byte`.
// A failed test counts as held, so that a doubtful open is refused rather than let through.
bool heldByOther(int fd, uint64_t byte, uint64_t length = 1) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(byte);
  fl.l_len = static_cast<off_t>(length);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

void pauseBriefly() {
  struct timespec ts {
    0, 1'000'000
  };  // 1 ms
  ::nanosleep(&ts, nullptr);
}

// A read error unwinds to the recovery point when one is set, else ends the process.
[[noreturn]] void readFailed(bool recoverable, int err) {
  if (recoverable) throw DiskReadError{err == EIO ? OsError::ReadFault : failure(err)};
  fatalExit(DiskFile::kFatalReadFailure, "disk read failure");
}

// After ENOENT: 3 (path not found) when the directory itself is missing, else 2.
int missingFileOrPath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return OsError::FileNotFound;
  struct stat st;
  const std::string dir = path.substr(0, slash);
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return OsError::PathNotFound;
  return OsError::FileNotFound;
}

// The file a name leads to through its symbolic links (at most 40 of them), for an exclusive
// create, which makes no file through a link: a name that is a link to a missing file is
// created where the link points, as a plain create does.
std::string throughLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size()) return path;
    std::string next(target.data(), size_t(n));
    const auto slash = path.find_last_of('/');
    if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  return path;
}

[[noreturn]] void internalCheck(int number) {
  fatalExit(number, "Internal error : lkfbt line " + std::to_string(number));
}

}  // namespace

DiskFile::DiskFile() = default;

DiskFile::~DiskFile() { close(); }

bool DiskFile::probeLocking() {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(kProbeByte);
  fl.l_len = 1;  // a length of 0 would mean "to the end of the file"
  // EINVAL, ENOLCK and EOPNOTSUPP say the file system has no such locks; any failure of a
  // plain test on a file just opened means the same for our purposes.
  return ::fcntl(fd_, F_OFD_GETLK, &fl) == 0;
}

// Publishes this open's access and denials, then checks them against every other open.
// Publishing before checking keeps two racing opens from both succeeding even without the
// gate: each sees the other's bytes, and at worst both are refused. The gate (exclusive for a
// writable descriptor, shared for a read-only one, which cannot hold an exclusive lock) makes
// that race rare.
int DiskFile::takeShareLocks(unsigned mode) {
  const unsigned access = mode & OpenMode::AccessMask;
  const unsigned share = mode & OpenMode::ShareMask;
  const bool hasRead = access == OpenMode::Read || access == OpenMode::ReadWrite;
  const bool hasWrite = access == OpenMode::Write || access == OpenMode::ReadWrite;
  const bool deniesRead = share == OpenMode::DenyAll || share == OpenMode::DenyRead;
  const bool deniesWrite = share == OpenMode::DenyAll || share == OpenMode::DenyWrite;

  bool gated = false;
  for (;;) {
    if (ofdLock(fd_, F_OFD_SETLKW, writable_ ? F_WRLCK : F_RDLCK, kGateByte, 1) == 0) {
      gated = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EDEADLK) {
      pauseBriefly();
      continue;
    }
    break;  // no gate: the publish-then-check order alone stays safe
  }

  int result = 0;
  for (auto [wanted, byte] :
       {std::pair{hasRead, kHasRead}, std::pair{hasWrite, kHasWrite},
        std::pair{deniesRead, kDeniesRead}, std::pair{deniesWrite, kDeniesWrite}}) {
    if (!wanted) continue;
    int rc;
    do {
      rc = ofdLock(fd_, F_OFD_SETLK, F_RDLCK, byte, 1);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      result = failure(errno);
      break;
    }
  }
  if (result == 0) {
    const bool conflict = (hasRead && heldByOther(fd_, kDeniesRead)) ||
                          (hasWrite && heldByOther(fd_, kDeniesWrite)) ||
                          (deniesRead && heldByOther(fd_, kHasRead)) ||
                          (deniesWrite && heldByOther(fd_, kHasWrite));
    if (conflict) result = OsError::SharingViolation;
  }
  if (gated) ofdLock(fd_, F_OFD_SETLK, F_UNLCK, kGateByte, 1);
  // On failure the caller closes the descriptor, which drops every lock published here.
  return result;
}

int DiskFile::open(const std::string& path, unsigned mode) {
  close();
  error_ = 0;
  grew_ = false;
  flushes_ = 0;
  flushedLength_ = 0;

  const unsigned access = mode & OpenMode::AccessMask;
  const unsigned share = mode & OpenMode::ShareMask;
  if (access > OpenMode::ReadWrite || share > OpenMode::DenyNone) return OsError::InvalidAccess;
  // Truncating is writing: it makes no sense with read access only.
  if ((mode & OpenMode::Truncate) && access == OpenMode::Read) return OsError::InvalidAccess;
  // A name with a NUL in it would silently open a shorter name.
  if (path.find('\0') != std::string::npos) return OsError::PathNotFound;

  // The engine reads the header of every file it writes, so write access opens read/write.
  // Truncation waits until the share check has passed (below): an open that is refused must
  // not have emptied the file of the open that refused it.
  int flags = (access == OpenMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (mode & OpenMode::Create) flags |= O_CREAT;
  if (mode & OpenMode::CreateNew) flags |= O_CREAT | O_EXCL;
  const std::string target = (mode & OpenMode::CreateNew) ? throughLinks(path) : path;
  int fd;
  do {
    fd = ::open(target.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? missingFileOrPath(path) : failure(errno);

  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = failure(errno);
    ::close(fd);
    return e;
  }
  if (S_ISDIR(st.st_mode)) {  // a read-only open of a directory succeeds on this system
    ::close(fd);
    return OsError::AccessDenied;
  }

  fd_ = fd;
  writable_ = access != OpenMode::Read;
  if (mode & OpenMode::CreateNew) created_ = target;
  lockingAvailable_ = probeLocking();
  if (lockingAvailable_) {
    int rc = takeShareLocks(mode);
    if (rc != 0) {
      close();
      return rc;
    }
  }
  if (mode & OpenMode::Truncate) {
    int rc;
    do {
      rc = ::ftruncate(fd_, 0);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int e = failure(errno);
      close();
      return e;
    }
    grew_ = true;  // the size changed: the next flush must write the metadata too
  }
  flushedLength_ = length();
  lockSlot_ = tickCount() % kLockSlots;
  return 0;
}

int DiskFile::removeCreated() {
  if (fd_ < 0 || created_.empty()) return OsError::AccessDenied;
  int rc = ::unlink(created_.c_str()) == 0 ? 0 : failure(errno);
  created_.clear();
  return rc;
}

void DiskFile::close() {
  if (fd_ >= 0) ::close(fd_);  // never retried: the descriptor is gone even on EINTR
  fd_ = -1;
  created_.clear();
  lockingAvailable_ = false;
  writable_ = false;
}

size_t DiskFile::read(uint64_t offset, void* buf, size_t len) {
  if (cipher_ && (offset % OwnerCipher::kBlock != 0 || len % OwnerCipher::kBlock != 0))
    internalCheck(kCheckCipherBlock);
  if (len == 0) return 0;
  if (offset > kMaxOffset || len > kMaxOffset - offset) readFailed(readRecoverable(), EINVAL);
  auto* p = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < len) {
    ssize_t n = sysPread(fd_, p + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      readFailed(readRecoverable(), errno);
    }
    if (n == 0) break;  // end of file
    done += static_cast<size_t>(n);
  }
  // At the end of the file only the whole blocks that were read can be transformed back.
  if (cipher_) cipher_->decrypt(p, done - done % OwnerCipher::kBlock);
  return done;
}

void DiskFile::write(uint64_t offset, const void* buf, size_t len) {
  if (cipher_ && (offset % OwnerCipher::kBlock != 0 || len % OwnerCipher::kBlock != 0))
    internalCheck(kCheckCipherBlock);
  if (error_ != 0 || len == 0) return;
  if (offset > kMaxOffset || len > kMaxOffset - offset) {
    error_ = OsError::InvalidParameter;
    return;
  }
  const void* src = buf;
  std::vector<uint8_t> image;
  if (cipher_) {
    image.assign(static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + len);
    cipher_->encrypt(image.data(), len);
    src = image.data();
  }
  // Even a failed or short write may have moved the end of the file.
  if (offset + len > flushedLength_) grew_ = true;
  // A short write is not an error in itself: the rest is written on. On a disk that is
  // nearly full the system takes what fits and refuses the rest with ENOSPC, which must be
  // reported as the disk being full (39), not as access denied. Only a write that takes no
  // byte at all without saying why latches 5.
  const auto* p = static_cast<const uint8_t*>(src);
  while (len > 0) {
    ssize_t n = sysPwrite(fd_, p, len, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = failure(errno);
      return;
    }
    if (n == 0) {
      error_ = OsError::AccessDenied;
      return;
    }
    p += n;
    offset += static_cast<uint64_t>(n);
    len -= static_cast<size_t>(n);
  }
}

int DiskFile::flush() {
  if (sysFlush(fd_, grew_) != 0) {
    int e = failure(errno);
    if (error_ == 0) error_ = e;
    return e;
  }
  ++flushes_;
  grew_ = false;
  flushedLength_ = length();
  return 0;
}

int DiskFile::setLength(uint64_t newLength) {
  if (newLength > kMaxOffset) return OsError::InvalidParameter;
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(newLength));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return failure(errno);
  if (newLength != flushedLength_) grew_ = true;
  return 0;
}

uint64_t DiskFile::length() const {
  // Every read and write is positional, so the descriptor's own offset is free to ask the
  // length with (a third of the cost of fstat; the engine asks at every access).
  off_t end = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_END);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

DiskFile::PathNames DiskFile::pathNames(const std::string& path) const {
  struct stat atPath, open;
  if (::stat(path.c_str(), &atPath) != 0) return PathNames::Nothing;
  if (fd_ < 0 || ::fstat(fd_, &open) != 0) return PathNames::AnotherFile;
  return atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino ? PathNames::ThisFile
                                                                      : PathNames::AnotherFile;
}

LockResult DiskFile::lock(uint64_t offset, uint64_t length, bool wait) {
  if (!lockingAvailable_ || length == 0) return LockResult::Ok;
  if (offset > kMaxOffset || length > kMaxOffset - offset) internalCheck(kCheckLock);
  // A read-only descriptor can hold only shared locks (see the header).
  const short type = writable_ ? F_WRLCK : F_RDLCK;
  for (;;) {
    if (ofdLock(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, type, offset, length) == 0)
      return LockResult::Ok;
    switch (errno) {
      case EINTR: continue;
      case EAGAIN:
      case EACCES:
        if (!wait) return LockResult::Taken;
        pauseBriefly();
        continue;
      case EDEADLK: pauseBriefly(); continue;
      case EINVAL:
      case ENOLCK:
      case EOPNOTSUPP: return LockResult::Ok;  // locking not supported counts as success
      default: internalCheck(kCheckLock);
    }
  }
}

bool DiskFile::lockedElsewhere(uint64_t offset, uint64_t length) const {
  if (!lockingAvailable_ || length == 0) return false;
  if (offset > kMaxOffset || length > kMaxOffset - offset) internalCheck(kCheckLock);
  return heldByOther(fd_, offset, length);
}

void DiskFile::unlock(uint64_t offset, uint64_t length) {
  if (!lockingAvailable_ || length == 0) return;
  if (offset > kMaxOffset || length > kMaxOffset - offset) return;
  while (ofdLock(fd_, F_OFD_SETLK, F_UNLCK, offset, length) != 0 && errno == EINTR) {
  }
}

void DiskFile::setOwner(const std::string& owner) {
  if (owner.empty())
    cipher_.reset();
  else
    cipher_ = std::make_unique<OwnerCipher>(owner);
}

ssize_t DiskFile::sysPread(int fd, void* buf, size_t len, off_t offset) {
  return ::pread(fd, buf, len, offset);
}

ssize_t DiskFile::sysPwrite(int fd, const void* buf, size_t len, off_t offset) {
  return ::pwrite(fd, buf, len, offset);
}

int DiskFile::sysFlush(int fd, bool full) { return full ? ::fsync(fd) : ::fdatasync(fd); }

uint32_t tickCount() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace platform
