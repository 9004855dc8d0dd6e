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
// - Each copy is written beside its final place under a temporary name, flushed, recovered,
//   and checked with every check of `lkf check`; only when every copy is sound are they renamed
//   into place. An encrypted file is read and written with the owner string.
// - It prints each file copied with its size, and how long the sources were locked (and how
//   long it waited for writers to let go before that).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
  std::string s = std::to_string(n);
  for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(size_t(i), ",");
  return s;
}

struct Source {
  std::string file;        // completed name
  std::string copy, temp;  // DEST/NAME and its temporary name
  PageFile pf;
  uint32_t slot = 0;
  bool locked = false;
  larkspur::Header header;  // as read under the lock
  uint64_t length = 0;      // bytes copied
  bool pending = false, rollBack = false;
  std::unique_ptr<platform::DiskFile> out;  // the copy, flushed once the locks are let go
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
  s.pf.disk().unlock(larkspur::kLockBase + s.slot, 1);
  s.locked = false;
}

// Whether recovery at the source would abandon its pending log: what a fresh open decides.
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
  platform::DiskFile& in = s.pf.disk();
  if (in.read(0, s.header.bytes, larkspur::kHeaderSize) != larkspur::kHeaderSize ||
      !s.header.magicOk())
    return "not a Larkspur file";
  s.pending = s.header.committedEnd() != s.header.logEnd();
  s.length = std::max<uint64_t>(larkspur::kHeaderSize,
                                s.pending ? s.header.logEnd() : s.header.committedEnd());
  if (s.pending) s.rollBack = decideRollBack(s.file);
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
    s->copy = dest + "/" + base;
    s->temp = dest + "/." + base + ".backup" + std::to_string(::getpid());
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
  if (!destExists && ::mkdir(dest.c_str(), 0777) != 0)
    return report(dest, std::string("the folder cannot be made: ") + std::strerror(errno));
  for (auto& s : sources) {
    using namespace platform::OpenMode;
    if (int rc = s->pf.open(s->file, lkftool::runOwner(), Read | DenyNone))
      return report(s->file, lkftool::openError(rc, s->file));
    s->pf.endAccess();  // the open's access; the copy takes locks of its own
  }

  // The snapshot: every reader lock at once, then every copy, then every lock let go.
  const Clock::time_point began = Clock::now();
  Clock::duration locked{};  // every round's, a round taken again included
  Clock::time_point lockedAt{};
  Clock::duration thisRound{};
  size_t waitOn = 0;  // the source to wait for, holding nothing else
  for (;;) {
    Source& first = *sources[waitOn];
    if (!tryReaderLock(first.pf.disk(), first.slot)) {
      if (Clock::now() - began > kGiveUpAfter) {
        removeTemps(sources);
        return report(first.file, "stayed locked by a writer for 60 seconds; nothing was copied");
      }
      // Waits until the writer lets go; a waiting lock is safe only while no other is held.
      uint32_t& slot = first.pf.disk().lockSlot();
      slot %= larkspur::kReaderSlots;
      if (!waitReaderLock(first.pf.disk(), slot, std::chrono::milliseconds(1000))) continue;
      first.slot = slot;
    }
    first.locked = true;
    size_t missing = sources.size();
    for (size_t i = 0; i < sources.size() && missing == sources.size(); ++i) {
      if (i == waitOn) continue;
      if (tryReaderLock(sources[i]->pf.disk(), sources[i]->slot))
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
    std::string error;
    Source* failed = nullptr;
    for (auto& s : sources)
      if (error = copyLocked(*s); !error.empty()) {
        failed = s.get();
        break;
      }
    bool changed = false;
    if (!failed)
      for (auto& s : sources)
        changed = changed || (s->pending && decideRollBack(s->file) != s->rollBack);
    for (auto& s : sources) unlock(*s);
    thisRound = Clock::now() - lockedAt;
    locked += thisRound;
    if (failed) {
      removeTemps(sources);
      return report(failed->file, error + "; nothing was copied");
    }
    if (!changed) break;
  }
  // The time before the last round took its locks, the locked time of rounds taken again left out.
  const Clock::duration waited = lockedAt - began - (locked - thisRound);

  // Each copy flushed, recovered as its source would be, then checked; only sound copies are
  // kept.
  for (auto& s : sources) {
    std::string error = flushCopy(*s);
    if (error.empty()) error = recoverCopy(*s);
    if (!error.empty()) {
      removeTemps(sources);
      return report(s->copy, error + "; nothing was kept");
    }
  }
  std::vector<std::string> notes(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = *sources[i];
    std::string findingsReport;
    size_t findings = 0;
    if (lkftool::checkFile(s.temp, findingsReport, findings) != 0 || findings != 0) {
      std::fputs(findingsReport.c_str(), stdout);
      removeTemps(sources);
      return report(
          s.copy,
          "the copy does not pass lkf check (nor, then, does its source); nothing was kept");
    }
    notes[i] = s.pending ? (s.rollBack ? ", a pending log abandoned as recovery decides"
                                       : ", a pending log replayed as recovery decides")
                         : "";
  }
  uint64_t total = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = *sources[i];
    if (::rename(s.temp.c_str(), s.copy.c_str()) != 0) {
      removeTemps(sources);
      return report(s.copy,
                    std::string("the copy cannot be put in place: ") + std::strerror(errno));
    }
    const uint64_t size = std::filesystem::file_size(s.copy);
    total += size;
    std::printf("%s -> %s: %s bytes, change count %u%s, checked: no findings\n", s.file.c_str(),
                s.copy.c_str(), grouped(size).c_str(), s.header.changeCount(), notes[i].c_str());
  }
  if (int dir = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  std::printf(
      "backed up %zu file%s, %s bytes, in %.1f ms; the sources were locked for %.1f ms, after "
      "%.1f ms waiting for writers\n",
      sources.size(), sources.size() == 1 ? "" : "s", grouped(total).c_str(),
      ms(Clock::now() - began), ms(locked), ms(waited));
  return 0;
}
