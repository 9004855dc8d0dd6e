// lkf backup SOURCE... DEST: copies Larkspur files into the folder DEST while stations keep
// working on them, as one consistent snapshot of all of them.
//
// - Every source is opened read-only, deny-none, like any reader. The copy is made while the
//   tool holds the reader lock of every source at once: no station can commit to any of them
//   meanwhile (a writer's lock covers every reader slot), so each copy is a committed state,
//   and a transaction over several of the files, whose station holds all their writer locks
//   from its first change to its last second pass, is either in every copy or in none.
// - The reader locks are taken all or none: the tool waits for one file's lock while it holds
//   nothing, then takes the others without waiting; when a writer holds one of them it lets go
//   of all and waits for that one. So it never holds a file that a station in a transaction
//   needs while it waits for a file that station holds, and a station committing without pause
//   cannot keep it out (a waiting lock is granted the moment the writer lets go).
// - A file whose log is pending (a station died during a commit) is copied with its log, and the
//   log is then replayed or abandoned in the copy exactly as recovery at the source would
//   decide (roll back while the transaction control file still holds the marker's id). The
//   decision is taken twice under the locks; should it change in between (a station that
//   commits without the reader's lock, opened deny-write), the whole snapshot is taken again.
// - The copies are written into a new folder beside DEST, flushed, recovered, and checked with
//   every check of `lkf check`. A copy with errors (data a reader would read wrongly, or could
//   not read) is refused and left out, and so is a source that cannot be copied; a copy with
//   warnings only is kept. Every other copy is kept all the same: the output names each file
//   refused and why, and the exit status is then 1.
// - DEST always holds one whole backup, the older one or the new one: the new folder receives
//   a link to every other file of DEST (the files of an older backup that this one does not
//   copy, and anything else there), and is then exchanged with DEST in one rename. Killed at
//   any moment, the tool leaves DEST as it was or as it is meant to be; a new folder left
//   beside it by a killed run is removed by the next backup into DEST. Folders inside DEST are
//   moved into the new DEST after the exchange.
// - An encrypted file is read and written with the owner string.
// - It prints each file copied with its size and change count (the copy's, after its log was
//   applied), and how long the sources were locked (and how long it waited for writers to let
//   go before that).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/pagefile/page_file.h"
#include "driver/txn/transaction.h"
#include "platform/os/disk_file.h"
#include "tools/lkf_input.h"

int lkfBackup(const std::vector<std::string>& args);

namespace {

using Clock = std::chrono::steady_clock;
using larkspur::PageFile;

constexpr const char* kUsage = "usage: lkf backup SOURCE... DEST\n";
constexpr auto kGiveUpAfter = std::chrono::seconds(60);
constexpr size_t kChunk = size_t(1) << 20;

int report(const std::string& where, const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "lkf: %s: %s\n", where.c_str(), what.c_str());
  return 1;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string grouped(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string s;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

struct Source {
  std::string file;         // completed name
  std::string copy, temp;   // DEST/NAME and its place in the new folder
  platform::DiskFile disk;  // the source, read-only, deny-none
  uint32_t slot = 0;
  bool locked = false;
  larkspur::Header header;  // as read under the lock
  uint64_t length = 0;      // bytes copied
  bool pending = false, rollBack = false;
  std::unique_ptr<platform::DiskFile> out;  // the copy, flushed once the locks are let go
  std::string refused;                      // why the copy is left out; empty when it is kept
  std::string findings;  // the check's lines for the copy (warnings, or why it was refused)
};

// One reader slot of `d`, without waiting: false when every slot is taken (a writer holds the
// whole range).
bool tryReaderLock(platform::DiskFile& d, uint32_t& slot) {
  for (uint32_t i = 0; i < larkspur::kReaderSlots; ++i) {
    uint32_t s = (d.lockSlot() + i) % larkspur::kReaderSlots;
    if (d.lock(larkspur::kLockBase + s, 1, false) == platform::LockResult::Ok) {
      d.lockSlot() = s;
      slot = s;
      return true;
    }
  }
  return false;
}

// Waits at most `limit` for reader slot `slot` of `d` (a writer holds the range): the lock is
// granted the moment the writer lets go. A timer of its own (not the process's alarm) ends a
// wait that lasts too long: false then.
void wake(int) {}
bool waitReaderLock(platform::DiskFile& d, uint32_t slot, std::chrono::milliseconds limit) {
  struct sigaction quiet {
  }, saved{};
  quiet.sa_handler = wake;
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;  // no restart: the wait ends with EINTR
  ::sigaction(SIGUSR2, &quiet, &saved);
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGUSR2;
  timer_t timer;
  bool timed = ::timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
  if (timed) {
    itimerspec when{};
    when.it_value.tv_sec = limit.count() / 1000;
    when.it_value.tv_nsec = long(limit.count() % 1000) * 1000000L;
    ::timer_settime(timer, 0, &when, nullptr);
  }
  struct flock fl {};
  fl.l_type = F_RDLCK;  // the tool's descriptors are read-only
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(larkspur::kLockBase + slot);
  fl.l_len = 1;
  const bool got = ::fcntl(d.handle(), F_OFD_SETLKW, &fl) == 0;
  if (timed) ::timer_delete(timer);
  ::sigaction(SIGUSR2, &saved, nullptr);
  return got;
}

void unlock(Source& s) {
  if (!s.locked) return;
  s.disk.unlock(larkspur::kLockBase + s.slot, 1);
  s.locked = false;
}

// Whether recovery at the source would abandon its pending log: what a fresh open decides. Only
// for a source whose log `lkf check` found recovery can apply.
bool decideRollBack(const std::string& file) {
  bool rollBack = false;
  PageFile probe;
  probe.setRollBackDecider([&](PageFile& p) { return rollBack = larkspur::shouldRollBack(p); });
  if (probe.open(file, lkftool::runOwner(),
                 platform::OpenMode::Read | platform::OpenMode::DenyNone) == 0)
    probe.endAccess();
  probe.close();
  return rollBack;
}

// Copies `s` while its lock is held: the header, then every byte up to its end (the log
// included when one is pending). An error text, or empty.
std::string copyLocked(Source& s) {
  platform::DiskFile& in = s.disk;
  if (in.read(0, s.header.bytes, larkspur::kHeaderSize) != larkspur::kHeaderSize ||
      !s.header.magicOk())
    return "not a Larkspur file";
  s.pending = s.header.committedEnd() != s.header.logEnd();
  s.length = std::max<uint64_t>(larkspur::kHeaderSize,
                                s.pending ? s.header.logEnd() : s.header.committedEnd());
  if (s.length > in.length())
    return "the file is " + std::to_string(in.length()) + " bytes, shorter than its header says (" +
           std::to_string(s.length) + "): it was cut short";
  if (s.pending) {
    // What recovery would do with the log, as `lkf check` finds it: a log that recovery cannot
    // apply leaves the data unreadable.
    std::string report;
    lkftool::CheckResult found;
    if (lkftool::checkFile(s.file, report, found) != 0)
      return "the file cannot be read to decide about its pending log";
    if (found.log == lkftool::CheckResult::Log::Undecided) {
      s.findings = report;
      return "recovery cannot apply its pending log (see the findings above)";
    }
    s.rollBack = found.log == lkftool::CheckResult::Log::Abandoned;
  }
  s.out = std::make_unique<platform::DiskFile>();
  platform::DiskFile& out = *s.out;
  out.setOwner(lkftool::runOwner());
  using namespace platform::OpenMode;
  if (int rc = out.open(s.temp, ReadWrite | DenyAll | Create | Truncate))
    return "the copy cannot be made (" + lkftool::openError(rc, s.temp) + ")";
  out.write(0, s.header.bytes, larkspur::kHeaderSize);
  std::vector<uint8_t> buffer(kChunk);
  for (uint64_t at = larkspur::kHeaderSize; at < s.length;) {
    size_t want = size_t(std::min<uint64_t>(kChunk, s.length - at));
    size_t got = in.read(at, buffer.data(), want);
    if (got != want)
      return "the file ends at " + std::to_string(at + got) + ", before its end " +
             std::to_string(s.length);
    out.write(at, buffer.data(), got);
    at += got;
  }
  if (int rc = out.error()) return "the copy cannot be written (error " + std::to_string(rc) + ")";
  return {};
}

// Makes the copy durable, after the locks are let go: writers need not wait for the device.
std::string flushCopy(Source& s) {
  int rc = s.out->flush();
  if (!rc) rc = s.out->error();
  s.out->close();
  s.out.reset();
  return rc ? "the copy cannot be written (error " + std::to_string(rc) + ")" : std::string();
}

// Replays or abandons a pending log in the copy as decided for its source.
std::string recoverCopy(const Source& s) {
  if (!s.pending) return {};
  PageFile copy;
  const bool rollBack = s.rollBack;
  copy.setRollBackDecider([rollBack](PageFile&) { return rollBack; });
  using namespace platform::OpenMode;
  if (int rc = copy.open(s.temp, lkftool::runOwner(), ReadWrite | DenyAll))
    return "the copy's log cannot be applied (" + lkftool::openError(rc, s.temp) + ")";
  copy.endAccess();
  copy.close();
  return {};
}

void removeTemps(const std::vector<std::unique_ptr<Source>>& sources) {
  for (const auto& s : sources) {
    s->out.reset();
    ::unlink(s->temp.c_str());
  }
}

// The change count of a copy as it now stands (its log applied or abandoned).
uint32_t changeCountOf(const Source& s) {
  platform::DiskFile d;
  d.setOwner(lkftool::runOwner());
  larkspur::Header h;
  if (d.open(s.temp, platform::OpenMode::Read | platform::OpenMode::DenyNone) != 0 ||
      d.read(0, h.bytes, larkspur::kHeaderSize) != larkspur::kHeaderSize)
    return s.header.changeCount();
  return h.changeCount();
}

std::string errnoText() { return std::strerror(errno); }

// Makes `path` durable in its folder.
void syncFolder(const std::string& folder) {
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The new folder beside DEST: "PARENT/.NAME.backup<pid>". Folders of that form left by a
// backup that was killed (its process is gone) are removed first.
struct Folders {
  std::string dest, parent, name, fresh;
};
Folders foldersFor(const std::string& dest) {
  Folders f;
  std::string d = dest;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  f.dest = d;
  size_t slash = d.find_last_of('/');
  f.parent = slash == std::string::npos ? "." : slash == 0 ? "/" : d.substr(0, slash);
  f.name = slash == std::string::npos ? d : d.substr(slash + 1);
  f.fresh = f.parent + "/." + f.name + ".backup" + std::to_string(::getpid());
  return f;
}
void removeLeftFolders(const Folders& f) {
  const std::string stem = "." + f.name + ".backup";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(f.parent, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(stem, 0) != 0) continue;
    const std::string pid = n.substr(stem.size());
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const long p = std::strtol(pid.c_str(), nullptr, 10);
    if (p > 0 && (::kill(pid_t(p), 0) == 0 || errno != ESRCH)) continue;  // still running
    std::filesystem::remove_all(e.path(), ec);
  }
}

// Links (or, where a link cannot be made, copies) every file of DEST that the new backup does
// not replace into the new folder, so that exchanging the two keeps them. Folders are left
// for after the exchange. An error text, or empty.
std::string keepOtherFiles(const Folders& f, const std::vector<std::unique_ptr<Source>>& sources,
                           std::vector<std::string>& folders) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(f.dest, ec)) {
    const std::string n = e.path().filename().string();
    bool replaced = false;
    for (const auto& s : sources)
      replaced = replaced || (s->refused.empty() && s->copy == f.dest + "/" + n);
    if (replaced) continue;
    const std::string to = f.fresh + "/" + n;
    std::error_code kind;
    if (e.is_symlink(kind)) {
      std::filesystem::copy_symlink(e.path(), to, ec);
    } else if (e.is_directory(kind)) {
      folders.push_back(n);
      continue;
    } else if (::link(e.path().c_str(), to.c_str()) != 0) {
      std::filesystem::copy_file(e.path(), to, ec);
    }
    if (ec) return "cannot keep " + e.path().string() + " in the new backup: " + ec.message();
  }
  return ec ? "cannot read " + f.dest + ": " + ec.message() : std::string();
}

}  // namespace

int lkfBackup(const std::vector<std::string>& args) {
  if (args.size() < 2)
    return report("backup",
                  "needs at least one source and a destination folder\n" + std::string(kUsage));
  for (const auto& a : args)
    if (a.rfind("--", 0) == 0) {
      std::fputs(kUsage, stderr);
      return 1;
    }
  const std::string dest = args.back();
  struct stat st;
  const bool destExists = ::stat(dest.c_str(), &st) == 0;
  if (destExists && !S_ISDIR(st.st_mode)) return report(dest, "is not a folder");
  // A folder named through a symbolic link is switched where it lies, the link kept.
  std::string real = dest;
  if (destExists)
    if (char* resolved = ::realpath(dest.c_str(), nullptr)) {
      real = resolved;
      std::free(resolved);
    }
  const Folders folders = foldersFor(real);
  if (folders.name.empty() || folders.name == "." || folders.name == ".." || folders.dest == "/")
    return report(dest, "name the backup folder by its own name (not \".\" or \"/\")");

  // The sources: regular Larkspur files, each named once, none of them its own copy.
  std::vector<std::unique_ptr<Source>> sources;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    auto s = std::make_unique<Source>();
    s->file = lkftool::larkspurName(args[i]).file;
    std::string shownAs;
    if (std::string why = lkftool::refuseLarkspurFile(args[i], s->file, false, shownAs);
        !why.empty())
      return report(shownAs, why);
    std::string base = s->file.substr(s->file.find_last_of('/') + 1);
    s->copy = folders.dest + "/" + base;
    s->temp = folders.fresh + "/" + base;
    struct stat a, b;
    ::stat(s->file.c_str(), &a);
    if (::stat(s->copy.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      return report(s->file, "lies in " + dest + ": the copy would replace it");
    for (const auto& other : sources)
      if (other->copy == s->copy)
        return report(s->file, "has the same name as " + other->file +
                                   ": both would be copied to " + s->copy);
    sources.push_back(std::move(s));
  }
  for (auto& s : sources) {
    using namespace platform::OpenMode;
    s->disk.setOwner(lkftool::runOwner());
    if (int rc = s->disk.open(s->file, Read | DenyNone))
      return report(s->file, lkftool::openError(rc, s->file));
  }
  removeLeftFolders(folders);
  if (::mkdir(folders.fresh.c_str(), 0777) != 0)
    return report(dest,
                  "the new backup folder " + folders.fresh + " cannot be made: " + errnoText());
  auto giveUp = [&](const std::string& where, const std::string& why) {
    removeTemps(sources);
    std::error_code ec;
    std::filesystem::remove_all(folders.fresh, ec);
    return report(where, why);
  };

  // The snapshot: every reader lock at once, then every copy, then every lock let go.
  const Clock::time_point began = Clock::now();
  Clock::duration locked{};  // every round's, a round taken again included
  Clock::time_point lockedAt{};
  Clock::duration thisRound{};
  size_t waitOn = 0;  // the source to wait for, holding nothing else
  for (;;) {
    Source& first = *sources[waitOn];
    if (!tryReaderLock(first.disk, first.slot)) {
      if (Clock::now() - began > kGiveUpAfter)
        return giveUp(first.file, "stayed locked by a writer for 60 seconds; nothing was copied");
      // Waits until the writer lets go; a waiting lock is safe only while no other is held.
      uint32_t& slot = first.disk.lockSlot();
      slot %= larkspur::kReaderSlots;
      if (!waitReaderLock(first.disk, slot, std::chrono::milliseconds(1000))) continue;
      first.slot = slot;
    }
    first.locked = true;
    size_t missing = sources.size();
    for (size_t i = 0; i < sources.size() && missing == sources.size(); ++i) {
      if (i == waitOn) continue;
      if (tryReaderLock(sources[i]->disk, sources[i]->slot))
        sources[i]->locked = true;
      else
        missing = i;
    }
    if (missing != sources.size()) {
      for (auto& s : sources) unlock(*s);
      waitOn = missing;
      continue;
    }
    lockedAt = Clock::now();
    for (auto& s : sources) {
      s->refused.clear();
      s->findings.clear();
      s->rollBack = false;
      s->refused = copyLocked(*s);
    }
    bool changed = false;
    for (auto& s : sources)
      changed =
          changed || (s->refused.empty() && s->pending && decideRollBack(s->file) != s->rollBack);
    for (auto& s : sources) unlock(*s);
    thisRound = Clock::now() - lockedAt;
    locked += thisRound;
    if (!changed) break;
  }
  // The time before the last round took its locks, the locked time of rounds taken again left out.
  const Clock::duration waited = lockedAt - began - (locked - thisRound);

  // Each copy flushed, recovered as its source would be, then checked: a copy with errors is
  // refused, one with warnings only is kept.
  for (auto& s : sources) {
    if (!s->out) continue;
    std::string error = flushCopy(*s);
    if (error.empty() && s->refused.empty()) error = recoverCopy(*s);
    if (s->refused.empty()) s->refused = error;
  }
  std::vector<std::string> notes(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = *sources[i];
    if (!s.refused.empty()) continue;
    std::string findingsReport;
    lkftool::CheckResult found;
    if (lkftool::checkFile(s.temp, findingsReport, found) != 0) {
      s.refused = "the copy cannot be read";
    } else {
      // The copy's findings under the name it is about to take.
      for (size_t at = 0; (at = findingsReport.find(s.temp, at)) != std::string::npos;
           at += s.copy.size())
        findingsReport.replace(at, s.temp.size(), s.copy);
    }
    if (!s.refused.empty()) {
    } else if (found.errors != 0) {
      s.findings = findingsReport;
      s.refused = "the copy has errors that lkf check finds (see above; so, then, has its source)";
    } else if (found.warnings != 0) {
      s.findings = findingsReport;
    }
    notes[i] = s.pending ? (s.rollBack ? ", a pending log abandoned as recovery decides"
                                       : ", a pending log replayed as recovery decides")
                         : "";
  }
  for (auto& s : sources)
    if (!s->refused.empty()) {
      s->out.reset();
      ::unlink(s->temp.c_str());
    }
  size_t kept = 0;
  for (const auto& s : sources) kept += s->refused.empty();
  if (kept == 0) {
    for (const auto& s : sources) {
      std::fputs(s->findings.c_str(), stdout);
      report(s->file, "refused: " + s->refused);
    }
    std::error_code ec;
    std::filesystem::remove_all(folders.fresh, ec);
    return report(dest, "nothing was backed up; the folder is as it was");
  }

  // The new set in place in one step: the new folder, holding every other file of DEST too,
  // exchanged with DEST (or renamed to it when there is none).
  std::vector<std::string> innerFolders;
  if (destExists)
    if (std::string why = keepOtherFiles(folders, sources, innerFolders); !why.empty())
      return giveUp(dest, why + "; nothing was backed up, the folder is as it was");
  syncFolder(folders.fresh);
  if (!destExists && ::rename(folders.fresh.c_str(), folders.dest.c_str()) != 0)
    return giveUp(dest, "the backup folder cannot be put in place: " + errnoText());
  if (destExists && ::renameat2(AT_FDCWD, folders.fresh.c_str(), AT_FDCWD, folders.dest.c_str(),
                                RENAME_EXCHANGE) != 0)
    return giveUp(dest, "the new backup cannot be put in place of the older one in one step (" +
                            errnoText() + "); the folder is as it was");
  syncFolder(folders.parent);
  if (destExists) {
    // The older backup now lies at the new folder's name: its folders move on, the rest goes.
    std::error_code ec;
    for (const auto& n : innerFolders)
      std::filesystem::rename(folders.fresh + "/" + n, folders.dest + "/" + n, ec);
    std::filesystem::remove_all(folders.fresh, ec);
  }

  uint64_t total = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = *sources[i];
    std::fputs(s.findings.c_str(), stdout);
    if (!s.refused.empty()) continue;
    s.temp = s.copy;
    const uint64_t size = std::filesystem::file_size(s.copy);
    total += size;
    std::printf("%s -> %s: %s bytes, change count %u%s, checked: %s\n", s.file.c_str(),
                s.copy.c_str(), grouped(size).c_str(), changeCountOf(s), notes[i].c_str(),
                s.findings.empty() ? "no findings" : "warnings only (above)");
  }
  std::printf(
      "backed up %zu file%s, %s bytes, in %.1f ms; the sources were locked for %.1f ms, after "
      "%.1f ms waiting for writers\n",
      kept, kept == 1 ? "" : "s", grouped(total).c_str(), ms(Clock::now() - began), ms(locked),
      ms(waited));
  int rc = 0;
  for (const auto& s : sources)
    if (!s->refused.empty()) rc = report(s->file, "refused: " + s->refused + "; not backed up");
  return rc;
}
