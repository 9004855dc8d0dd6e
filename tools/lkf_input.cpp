/*
 * Stands between the command line and the engine: completes Larkspur file names, refuses paths
 * that are not regular files, reads whole input files within a bound, obtains the owner string and
 * words the error codes. A command that reads goes through openForReading, which completes the
 * name, refuses an unsuitable path, has the structure checked and only then opens the page file.
 * The owner string is state of the whole process behind runOwner(), so it must be stored there
 * before a file is opened. The lower helpers hand a reason back to their caller, while
 * openForReading and refuseDamaged print it and return 1.
 */
#include "tools/lkf_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/ops/table_handle.h"
#include "driver/pagefile/page_file.h"
#include "platform/os/disk_file.h"
#include "platform/os/fatal.h"

namespace lkftool {

namespace {

// What a file that is not a regular one is, for "not a regular file (a ...)".
std::string kindOf(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Empty when `st` is a regular file; else the reason.
std::string notRegular(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "is a directory";
  return "not a regular file (" + kindOf(st.st_mode) + ")";
}

// The owner string typed on the terminal with echo off, or the first line of the standard
// input when it is not a terminal.
bool askOwner(std::string& owner, std::string& error) {
  // The controlling terminal is tried first, so the prompt still reaches the user when standard
  // input is redirected.
  int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  int in = tty >= 0 ? tty : STDIN_FILENO;
  struct termios saved {};
  bool terminal = ::isatty(in) && ::tcgetattr(in, &saved) == 0;
  if (terminal) {
    static const char prompt[] = "Owner string: ";
    if (::write(in, prompt, sizeof prompt - 1) < 0) {
    }
    struct termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(in, TCSAFLUSH, &quiet);
  }
  owner.clear();
  bool ended = false;
  char c;
  // Reads one byte at a time, so nothing after the newline is taken from standard input. The loop
  // stops at 4097 bytes, one past the limit: enough to tell a string that is too long, with room
  // for the '\r' dropped below.
  while (owner.size() <= 4096) {
    ssize_t n = ::read(in, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      ended = true;
      break;
    }
    owner += c;
  }
  if (terminal) {
    ::tcsetattr(in, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so the cursor is moved to the next line here.
    if (::write(in, "\n", 1) < 0) {
    }
  }
  if (tty >= 0) ::close(tty);
  if (!owner.empty() && owner.back() == '\r') owner.pop_back();
  if (owner.size() > 4096) {
    error = "the owner string is longer than 4096 bytes";
    owner.clear();
    return false;
  }
  // Text that ends without a newline is accepted; `ended` only tells an empty line from no input
  // at all.
  if (owner.empty()) {
    error =
        ended ? "the owner string is empty" : "no owner string was given (--owner reads one line)";
    return false;
  }
  return true;
}

}  // namespace

std::string sizeText(size_t bytes) {
  // Only exact multiples become MiB, so the bound is never rounded: 1572864 stays "1572864 bytes".
  if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

larkspur::TableName larkspurName(const std::string& given) {
  return larkspur::splitTableName(given);
}

std::string refuseLarkspurFile(const std::string& given, const std::string& completed,
                               bool mayBeMissing, std::string& shownAs) {
  shownAs = completed;
  // The name as typed, before ".LKF" was added: `lkf load /dev/null` means the device, and must
  // not quietly turn into a new file beside it.
  std::string literal = given.substr(0, given.find("\\!"));
  for (char& c : literal)
    if (c == '\\') c = '/';
  struct stat st;
  // Looked at only when completion changed the name; a regular file under the literal name is no
  // reason to refuse, since the completed one is used.
  if (literal != completed && !literal.empty() && ::stat(literal.c_str(), &st) == 0) {
    if (std::string why = notRegular(st); !why.empty()) {
      shownAs = literal;
      return why;
    }
  }
  if (::stat(completed.c_str(), &st) != 0) {
    if (errno == ENOENT && mayBeMissing) return {};
    // The stat of the literal name succeeds here when, say, `bare` exists but `bare.LKF` does not.
    if (errno == ENOENT && literal != completed && ::stat(literal.c_str(), &st) == 0)
      return "No such file (lkf adds .LKF to a name without an extension, as the program does)";
    if (errno == ENOENT) return "No such file";
    if (errno == ENOTDIR) return "No such directory";
    if (errno == EACCES) return "Permission denied";
    return std::strerror(errno);
  }
  if (std::string why = notRegular(st); !why.empty()) return why;
  // The engine takes an empty file for a new one; to a person looking at it, it holds no
  // Larkspur file yet.
  if (!mayBeMissing && st.st_size == 0) return "not a Larkspur file (empty)";
  return {};
}

bool readInputFile(const std::string& path, size_t limit, std::string& out, std::string& error) {
  // Not blocking in the open: a FIFO without a writer would wait for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  struct stat st;
  // Asks the open descriptor, not the path, so the checks below hold for the very file that is
  // read.
  if (::fstat(fd, &st) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (std::string why = notRegular(st); !why.empty()) {
    error = why;
    ::close(fd);
    return false;
  }
  std::string tooLarge = "is larger than lkf reads (at most " + sizeText(limit) + ")";
  if (uint64_t(st.st_size) > limit) {
    error = tooLarge;
    ::close(fd);
    return false;
  }
  // The size may change while it is read: read at most one byte more than the bound.
  out.clear();
  out.resize(size_t(st.st_size));
  size_t got = 0;
  for (;;) {
    // A full buffer is extended before the next read, because a read of zero bytes could not be
    // told from the end of the file. With a limit of 4 MiB it grows to 4194305 bytes at most, and
    // filling that last byte proves the file too large.
    if (got == out.size()) {
      if (out.size() > limit) break;
      out.resize(std::min(limit + 1, out.size() + 65536));
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  out.resize(got);
  if (got > limit) {
    out.clear();
    error = tooLarge;
    return false;
  }
  return true;
}

bool takeOwner(std::vector<std::string>& args, std::string& owner, std::string& error) {
  bool ask = false;
  for (size_t i = 0; i < args.size();) {
    // Takes out each occurrence; after an erase the next argument sits at the same index, so `i`
    // stays.
    if (args[i] == "--owner") {
      ask = true;
      args.erase(args.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  owner.clear();
  // With --owner the environment is not consulted, even when nothing could be read.
  if (ask) return askOwner(owner, error);
  if (const char* env = std::getenv("LKF_OWNER")) owner = env;
  return true;
}

int openForReading(const std::string& given, larkspur::PageFile& pf, std::string& file) {
  auto fail = [](const std::string& where, const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "lkf: %s: %s\n", where.c_str(), what.c_str());
    return 1;
  };
  file = larkspurName(given).file;
  std::string shownAs;
  if (std::string why = refuseLarkspurFile(given, file, false, shownAs); !why.empty())
    return fail(shownAs, why);
  // The handler keeps its own copy of the name, as it stays installed after this function returns.
  platform::setFatalDisplay([file](int, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "lkf: %s: damaged: %s\n", file.c_str(), message.c_str());
  });
  // Has already printed the reason, so no second message is given.
  if (refuseDamaged(given)) return 1;
  if (int rc = pf.open(file, runOwner(), platform::OpenMode::Read | platform::OpenMode::DenyNone))
    return fail(file, openError(rc, file));
  if (pf.refresh() != 0) return fail(file, openError(larkspur::Result::InvalidFile, file));
  return 0;
}

int refuseDamaged(const std::string& given) {
  const std::string file = larkspurName(given).file;
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || st.st_size == 0) return 0;  // made anew
  std::string report;
  CheckResult found;
  // A failure to open was reported by checkFile itself.
  if (int rc = checkFile(given, report, found, /*structureOnly=*/true)) return rc;
  if (found.errors == 0) return 0;
  std::fflush(stdout);
  std::fprintf(stderr, "lkf: %s: damaged: %s (lkf check %s tells more)\n", file.c_str(),
               found.firstError.c_str(), file.c_str());
  return 1;
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string base64Encode(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // A short last group is filled with zero bits and marked with '=': the byte "M" (0x4D) gives
    // the indexes 19 and 16, hence "TQ==".
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (n > 1) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (n > 2) v |= uint8_t(bytes[i + 2]);
    out += kBase64[v >> 18 & 63];
    out += kBase64[v >> 12 & 63];
    out += n > 1 ? kBase64[v >> 6 & 63] : '=';
    out += n > 2 ? kBase64[v & 63] : '=';
  }
  return out;
}

bool base64Decode(const std::string& text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // A zero byte is kept from strchr, which would find the terminator of kBase64 and yield the
      // index 64.
      const char* at = c ? std::strchr(kBase64, c) : nullptr;
      // Padding counts only as the third or fourth character of the last group; the test of `pad`
      // below refuses a letter after it, as in "TQ=A".
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      if (!at || pad) return false;
      v = v << 6 | uint32_t(at - kBase64);
    }
    bytes += char(v >> 16);
    if (pad < 2) bytes += char(v >> 8 & 0xFF);
    if (pad < 1) bytes += char(v & 0xFF);
  }
  return true;
}

// One mutable string for the process, read by the opening functions and by openError; empty means
// that no owner string was given.
std::string& runOwner() {
  static std::string owner;
  return owner;
}

std::string openError(int rc, const std::string& file) {
  switch (rc) {
    case platform::OsError::FileNotFound: return "No such file";
    case platform::OsError::PathNotFound: return "No such directory";
    case platform::OsError::AccessDenied: return "Permission denied";
    case platform::OsError::SharingViolation: return "Opened by another program that denies this";
    case platform::OsError::TooManyOpenFiles: return "Too many open files";
    case larkspur::Result::InvalidFile: {
      struct stat st;
      // A file too short for a header cannot be explained by encryption, so it gets no hint about
      // owner strings.
      if (::stat(file.c_str(), &st) != 0 || st.st_size < off_t(larkspur::kHeaderSize))
        return "not a Larkspur file";
      return runOwner().empty()
                 ? "not a Larkspur file (if it is encrypted, give its owner string: --owner or "
                   "LKF_OWNER)"
                 : "not a Larkspur file, or not encrypted with this owner string";
    }
    default: return "cannot open (error " + std::to_string(rc) + ")";
  }
}

}  // namespace lkftool
