// DiskFile: one operating-system file as the engine sees it.
//
// Invariants:
//  - Reads and writes are positional (pread/pwrite), whole buffers, one system call each
//    (a write the system takes only in part goes on with the rest).
//  - The first failed write latches its error number; every later write is skipped until
//    clearError(). A disk that fills up during a write latches 39 (disk full); only a write
//    that takes nothing without an error latches 5 (access denied).
//  - A read error returns to the recovery point when one is set (ReadRecovery), otherwise the
//    process ends with fatal code 330 "disk read failure".
//  - Byte-range locks are open-file-description locks: they conflict with every other open of
//    the file (in this process or another), never with this DiskFile's own locks.
//  - Share modes (deny none / read / write / all) are emulated with lock bytes of their own at
//    kShareLockBase, above every lock the file format uses. Truncation is done only after the
//    share check passed, so an open refused with 32 never changes the file.
//  - A file opened with read access only can hold only shared locks (the system refuses an
//    exclusive lock on a read-only descriptor): its locks conflict with every lock of a writable
//    open but not with the locks of another read-only open.
//  - With an owner string, every read and write goes through the cipher and must be a
//    multiple of 64 bytes.
#pragma once
#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class OwnerCipher;

// Open mode bits, as the engine's callers give them.
namespace OpenMode {
constexpr unsigned AccessMask = 0x0F;  // 0 read, 1 write, 2 read/write
constexpr unsigned Read = 0x00, Write = 0x01, ReadWrite = 0x02;
constexpr unsigned ShareMask = 0xF0;
constexpr unsigned Compat = 0x00, DenyAll = 0x10, DenyWrite = 0x20, DenyRead = 0x30,
                   DenyNone = 0x40;
constexpr unsigned Create = 0x100;     // create the file when it is missing
constexpr unsigned Truncate = 0x200;   // truncate to empty
constexpr unsigned CreateNew = 0x400;  // create the file; 80 (file exists) when it is there
}  // namespace OpenMode

// Error numbers in the numbering the engine reports (operating-system style).
namespace OsError {
constexpr int FileNotFound = 2, PathNotFound = 3, TooManyOpenFiles = 4, AccessDenied = 5,
              InvalidHandle = 6, DiskFull = 39, WriteFault = 29, ReadFault = 30,
              SharingViolation = 32, LockViolation = 0x21, NotSupported = 1, FileExists = 80;
constexpr int NotEnoughMemory = 8, InvalidAccess = 12, GeneralFailure = 31, InvalidParameter = 87;
// The engine's number for a system error number (table in disk_file.cpp).
int fromErrno(int err);
}  // namespace OsError

enum class LockResult { Ok, Taken };

// Thrown by a failed read while a ReadRecovery is active; caught at the operation boundary.
struct DiskReadError {
  int error;
};

class DiskFile {
 public:
  // Lock bytes of the share-mode emulation: a range that no lock of the file format uses
  // (format locks end below 0x1_8000_0401).
  static constexpr uint64_t kShareLockBase = 0x2'0000'0000ULL;
  // Reader slots: the slot counter stays below this, so that every reader byte
  // (0x8000_0000 + slot) lies inside the writer's 1023-byte lock. Wrap it modulo kLockSlots.
  static constexpr uint32_t kLockSlots = 1023;
  // Internal checks of this layer ("Internal error : lkfbt line " and the number).
  static constexpr int kCheckCipherBlock = 901;  // a ciphered read or write not in 64-byte blocks
  static constexpr int kCheckLock = 902;         // a lock call failed other than "taken"
  // Fatal code of an unrecovered read error ("disk read failure").
  static constexpr int kFatalReadFailure = 330;

  DiskFile();
  virtual ~DiskFile();
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  // Opens (or creates) `path` with `mode` (OpenMode bits). Returns 0 or an OsError number;
  // 32 when the share modes of another open of the file forbid this one; 12 for an access
  // value above 2, a sharing value above 0x40, or truncation asked with read access only;
  // 5 for a directory; 80 when CreateNew finds a file of that name (the exclusive create of
  // the system: of two processes creating one file, exactly one makes it). An open DiskFile
  // is closed first. The cipher (setOwner) is kept.
  int open(const std::string& path, unsigned mode);
  // Removes the name of a file this open created with CreateNew (the file itself stays open
  // here until closed). 0, or an OsError number; 5 when this open created no file.
  int removeCreated();
  // Closes the file, releasing every lock it holds. Harmless when closed.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }

  // Reads up to `len` bytes at `offset`; returns the number read (0 at end of file).
  // A read error unwinds to the recovery point or ends the process (330).
  size_t read(uint64_t offset, void* buf, size_t len);
  // Writes `len` bytes at `offset` unless an earlier write failed (then nothing happens).
  // The caller's buffer is never changed (the cipher works on a copy).
  void write(uint64_t offset, const void* buf, size_t len);
  // Flushes data to the device: fdatasync, or fsync when the file grew since the last flush.
  // A failure latches its error and is returned.
  int flush();
  // Sets the file's length; returns 0 or an OsError number.
  int setLength(uint64_t length);
  // The file's length in bytes (0 when it cannot be found).
  uint64_t length() const;
  // Whether `path` still names the file this DiskFile has open (rather than another file put
  // in its place by a rename, or nothing).
  enum class PathNames { ThisFile, AnotherFile, Nothing };
  PathNames pathNames(const std::string& path) const;

  int error() const { return error_; }
  void clearError() { error_ = 0; }

  // Byte-range locks. `wait` retries until the lock is granted. Result Taken when another
  // holder has it (error 0x21); "locking not supported" counts as Ok. Any other error is an
  // internal failure of the caller's invariants and ends the process (check 902). A length of
  // 0 locks nothing and is Ok.
  LockResult lock(uint64_t offset, uint64_t length, bool wait);
  void unlock(uint64_t offset, uint64_t length);
  // Whether another open of the file holds a lock on any of the `length` bytes at `offset`,
  // tested without taking it (one call instead of a lock and an unlock). False when locking
  // is not available.
  bool lockedElsewhere(uint64_t offset, uint64_t length = 1) const;
  // Whether byte-range locking works for this file (tested at open with a one-byte probe).
  bool lockingAvailable() const { return lockingAvailable_; }

  // The reader lock slot counter of the engine, initialised at open to tickCount() modulo
  // kLockSlots (1023, not 1024: see kLockSlots).
  uint32_t& lockSlot() { return lockSlot_; }

  // Sets the owner string: a non-empty one turns the cipher on for every later read/write,
  // an empty one turns it off. The string itself is not kept.
  void setOwner(const std::string& owner);
  bool ciphered() const { return cipher_ != nullptr; }

  // Number of successful flushes since open (shown by benchmarks and tests).
  uint64_t flushCount() const { return flushes_; }

  // The recovery point: while one is active, read errors throw DiskReadError.
  bool readRecoverable() const { return recoverDepth_ > 0; }
  void enterRecovery() { ++recoverDepth_; }
  void leaveRecovery() { --recoverDepth_; }

 protected:
  // The system calls, a seam for fault injection in tests. Return as the POSIX calls do.
  virtual ssize_t sysPread(int fd, void* buf, size_t len, off_t offset);
  virtual ssize_t sysPwrite(int fd, const void* buf, size_t len, off_t offset);
  virtual int sysFlush(int fd, bool full);

 private:
  int takeShareLocks(unsigned mode);
  bool probeLocking();
  int fd_ = -1;
  int error_ = 0;
  std::string created_;  // the name of the file CreateNew made ("" when none)
  int recoverDepth_ = 0;
  bool lockingAvailable_ = false;
  bool writable_ = false;       // opened with write access: exclusive locks possible
  bool grew_ = false;           // written past flushedLength_ or resized since the last flush
  uint64_t flushedLength_ = 0;  // the file's length at open or at the last flush
  uint32_t lockSlot_ = 0;
  uint64_t flushes_ = 0;
  std::unique_ptr<OwnerCipher> cipher_;
};

// Sets a recovery point on a DiskFile for the scope's lifetime.
class ReadRecovery {
 public:
  explicit ReadRecovery(DiskFile& f) : f_(f) { f_.enterRecovery(); }
  ~ReadRecovery() { f_.leaveRecovery(); }
  ReadRecovery(const ReadRecovery&) = delete;
  ReadRecovery& operator=(const ReadRecovery&) = delete;

 private:
  DiskFile& f_;
};

// Milliseconds of a monotonic clock (the system tick count).
uint32_t tickCount();

}  // namespace platform
