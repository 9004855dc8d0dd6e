// lkf_open_fuzz: opens arbitrary bytes as a Larkspur file and reads every entry of it.
//
// Per input: the bytes become the file (one path in a private directory), which is opened
// read-only deny-none and, when bit 0 of the first byte is set (or the input is empty),
// read/write deny-none as well;
// each open walks the tree (walkTree), runs a cursor forward from the first entry and one
// backward from the last, and looks every entry up by key; then the file is closed.
//
// What must hold, else the target aborts (a finding):
//  - a file of 1..511 bytes or with the wrong magic fails to open with 36 and is not written;
//  - a file with a pending log opens, or (its log damaged) fails to open with 36 both
//    read-only and read/write and is not written;
//  - a read-only open never changes the file, and a file read and closed read/write still
//    opens;
//  - a damaged file ends in the engine's numbered internal error, never in a crash, a hang or
//    a sanitizer report;
//  - reading gives one answer: the cursors return keys in strict order, and when the walk
//    finds the structure sound, both cursors and the look-ups agree with it entry for entry.
//
// An internal error ends the process through platform::fatalExit; here its display hook throws
// EngineFatal instead, which is caught around the work on one input so that the fuzzer goes
// on. The page file is then discarded and closed, as far as that is possible, and the next
// input starts afresh. The number of internal errors per check is printed at exit.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/bytes.h"
#include "driver/lkfbt/cursor.h"
#include "driver/lkfbt/tree.h"
#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/pagefile/page_file.h"
#include "platform/os/fatal.h"

namespace {

using larkspur::PageFile;
namespace fs = std::filesystem;
using larkspur::bytePtr;
using larkspur::Bytes;

struct EngineFatal : platform::FatalUnwind {
  int code;
};

constexpr char kInternalError[] = "Internal error : lkfbt line ";

struct Counts {
  uint64_t inputs = 0, refused = 0, damagedLogs = 0, read = 0, readWrite = 0, sound = 0;
  std::map<int, uint64_t> fatals;  // by check number
};
Counts counts;
std::string scratchDir, scratchFile;

[[noreturn]] void finding(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "lkf_open_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void printCounts() {
  std::fprintf(stderr,
               "lkf_open_fuzz: %llu inputs (%llu also read/write); opens: %llu refused with 36, "
               "%llu refused with 36 for a damaged log, %llu read to the end (%llu of them "
               "sound), internal errors:",
               (unsigned long long)counts.inputs, (unsigned long long)counts.readWrite,
               (unsigned long long)counts.refused, (unsigned long long)counts.damagedLogs,
               (unsigned long long)counts.read, (unsigned long long)counts.sound);
  if (counts.fatals.empty()) std::fprintf(stderr, " none");
  for (auto [check, n] : counts.fatals)
    std::fprintf(stderr, " %d x%llu", check, (unsigned long long)n);
  std::fprintf(stderr, "\n");
  std::error_code ec;
  fs::remove_all(scratchDir, ec);
}

void setUp() {
  // tmpfs when there is one: every open that writes also flushes.
  const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
  std::string tmpl = (base ? fs::path(base) : fs::temp_directory_path()) / "lkf-fuzz-XXXXXX";
  if (!::mkdtemp(tmpl.data())) finding("cannot create the scratch directory", tmpl);
  scratchDir = tmpl;
  scratchFile = scratchDir + "/FUZZ.LKF";
  platform::setFatalDisplay([](int code, const std::string& message) {
    if (message != kInternalError + std::to_string(code))
      finding("a fatal error other than an internal check", message);
    EngineFatal e;
    e.code = code;
    throw e;
  });
  std::atexit(printCounts);
}

void writeFile(const uint8_t* data, size_t size) {
  int fd = ::open(scratchFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) finding("cannot write the scratch file");
  for (size_t done = 0; done < size;) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) finding("cannot write the scratch file");
    done += size_t(n);
  }
  ::close(fd);
}

Bytes readFile() {
  Bytes out;
  int fd = ::open(scratchFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) finding("the scratch file is gone");
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(fd);
  return out;
}

struct Entry {
  Bytes key, data;
  bool operator==(const Entry&) const = default;
};

Entry entryOf(const uint8_t* bytes, uint16_t total, uint16_t keyLen) {
  const char* b = reinterpret_cast<const char*>(bytes);
  return {Bytes(b, keyLen), Bytes(b + keyLen, total - keyLen)};
}

// Reads everything there is to read, checking that every way of reading gives one answer.
// Returns whether the walk found the structure sound; `entries` receives what it read.
bool readEverything(PageFile& pf, std::vector<Entry>& walked) {
  auto stats = larkspur::lkfbt::walkTree(pf, [&](const larkspur::Node& n) {
    walked.push_back(entryOf(n.bytes(), n.total, n.keyLen));
  });
  bool sound = stats.fault.empty();

  // Forward from the first entry after the minimum entry.
  std::vector<Entry> forward;
  {
    larkspur::Cursor c(pf);
    const uint8_t none = 0;
    for (bool ok = c.seekNext(&none, 0); ok; ok = c.next()) {
      Entry e = entryOf(c.bytes(), c.total(), c.keyLen());
      if (!forward.empty() && !(forward.back().key < e.key))
        finding("a cursor going forward returned keys out of order");
      forward.push_back(std::move(e));
    }
  }
  // Backward from a key above every key an entry can have.
  std::vector<Entry> backward;
  {
    larkspur::Cursor c(pf);
    const Bytes top(larkspur::kMaxEntryLength + 1, '\xff');
    for (bool ok = c.seekPrevious(bytePtr(top), uint16_t(top.size())); ok; ok = c.previous()) {
      Entry e = entryOf(c.bytes(), c.total(), c.keyLen());
      if (!backward.empty() && !(e.key < backward.back().key))
        finding("a cursor going backward returned keys out of order");
      backward.push_back(std::move(e));
    }
  }
  if (!sound) return false;

  std::vector<Entry> keyed;
  for (const Entry& e : walked)
    if (!e.key.empty()) keyed.push_back(e);
  if (forward != keyed) finding("a forward cursor disagrees with the tree walk");
  std::vector<Entry> reversed(walked.rbegin(), walked.rend());
  if (backward != reversed) finding("a backward cursor disagrees with the tree walk");
  for (const Entry& e : walked) {
    auto pos = larkspur::lkfbt::find(pf, bytePtr(e.key), uint16_t(e.key.size()));
    if (!pos || !(entryOf(pos.node->bytes(), pos.node->total, pos.node->keyLen) == e))
      finding("a look-up by key disagrees with the tree walk");
  }
  return true;
}

enum class Outcome { Refused, InternalError, Read, ReadSound };

// One open of the scratch file, read through and closed. With ReadSound, `entries` holds
// every entry of the file. `mayRefuse`: a Larkspur file whose pending log may be damaged.
Outcome openAndRead(unsigned mode, bool isLarkspur, bool mayRefuse, std::vector<Entry>& entries) {
  entries.clear();
  bool sound = false;
  auto pf = std::make_unique<PageFile>();
  try {
    int rc = pf->open(scratchFile, "", mode);
    if (!isLarkspur) {
      if (rc != 36)
        finding("a file that is not a Larkspur file did not fail with 36", std::to_string(rc));
      ++counts.refused;
      return Outcome::Refused;
    }
    if (rc == 36 && mayRefuse) {
      ++counts.damagedLogs;
      return Outcome::Refused;
    }
    if (rc != 0) finding("a Larkspur file did not open", std::to_string(rc));
    {
      larkspur::Access a(*pf, /*write=*/false);
      try {
        if (!a.valid()) finding("an opened file has no valid header");
        sound = readEverything(*pf, entries);
      } catch (const EngineFatal&) {
        pf->discard();  // nothing of the failed access is committed when the access ends
        throw;
      }
      if (int rc2 = a.end()) finding("ending a read access failed", std::to_string(rc2));
    }
    pf->close();
    ++counts.read;
    counts.sound += sound;
    return sound ? Outcome::ReadSound : Outcome::Read;
  } catch (const EngineFatal& e) {
    ++counts.fatals[e.code];
    // The process would have ended here. Forget the memory state and close the file.
    pf->discard();
    try {
      pf->close();
    } catch (const EngineFatal& again) {
      finding("closing after an internal error raised another", std::to_string(again.code));
    }
    return Outcome::InternalError;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ++counts.inputs;
  auto le32 = [&](size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
  };
  // A file shorter than the committed end (or the pending log) its header names was cut
  // short: it is refused like any other file that is not a Larkspur file.
  const bool isLarkspur =
      size == 0 ||  // an empty file is a new file
      (size >= larkspur::kHeaderSize && std::memcmp(data + 14, "lArK", 4) == 0 &&
       size >= std::max(le32(6), le32(10)));
  // Only a file with a pending log may be refused for it.
  const bool pendingLog = isLarkspur && size > 0 && le32(6) != le32(10);
  const Bytes original(reinterpret_cast<const char*>(data), size);

  writeFile(data, size);
  std::vector<Entry> readOnly;
  Outcome ro = openAndRead(platform::OpenMode::Read | platform::OpenMode::DenyNone, isLarkspur,
                           pendingLog, readOnly);
  if (readFile() != original) finding("a read-only open changed the file");

  if (size == 0 || (data[0] & 1)) {
    ++counts.readWrite;
    std::vector<Entry> readWrite;
    Outcome rw = openAndRead(platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone,
                             isLarkspur, pendingLog, readWrite);
    if (!isLarkspur && readFile() != original)
      finding("a read/write open changed a file that is not a Larkspur file");
    if (isLarkspur && rw == Outcome::Refused && readFile() != original)
      finding("a read/write open that refused a damaged log changed the file");
    if (isLarkspur && (ro == Outcome::Refused) != (rw == Outcome::Refused))
      finding("the read-only and the read/write open disagree about a damaged log");
    // Read-only, a pending log is read through; read/write, it is applied first: the same
    // entries either way.
    if (ro == Outcome::ReadSound && rw == Outcome::ReadSound && readOnly != readWrite)
      finding("the read-only and the read/write open read different entries");
    if (rw == Outcome::Read || rw == Outcome::ReadSound) {
      // Reading and closing left a Larkspur file behind (a log may have been applied).
      try {
        PageFile again;
        int rc =
            again.open(scratchFile, "", platform::OpenMode::Read | platform::OpenMode::DenyNone);
        if (rc != 0)
          finding("a file read and closed read/write no longer opens", std::to_string(rc));
      } catch (const EngineFatal& e) {
        finding("a file read and closed read/write no longer opens: internal error",
                std::to_string(e.code));
      }
    }
  }
  return 0;
}
