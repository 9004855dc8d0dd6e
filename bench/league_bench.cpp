// league_bench: the league's own workloads on Larkspur and on SQLite 3, side by side in one
// run, on the same disk, with the same durability.
//
// Larkspur is driven through its entry function LARKSPUR in liblkfdrv16.so, with control blocks
// built the way the runtime builds them (field list, key list, record buffer), opened shared
// for reading and writing as the program opens its files. SQLite runs with synchronous=FULL,
// once with journal_mode=DELETE and once with journal_mode=WAL, through prepared statements;
// each of its tables has the same columns and the same keys (one INTEGER PRIMARY KEY where the
// file has a unique number key, one index for every other key, text keys NOCASE). LMDB, the
// anchor for reads, holds the same records with every key as a sub-database (see runLmdb).
//
// Workloads (the same data for every engine, fixed seed):
//  1. bulk load of N roster records (340 bytes, nine keys): inside one transaction, and for
//     Larkspur also inside one stream batch;
//  2. autocommit: single adds to the loaded roster, each committed on its own;
//  3. random fetches by the unique player number: the same fetches six times, the first to
//     fill every engine's cache, the median rate of the five others the figure (cached
//     fetches);
//  4. key-order reads: every team's players through the batting-average key, highest first;
//  5. a cascading delete of one season's teams, games and per-game lines in one transaction,
//     over three files shaped as TEAMS, GAMES and STATS;
//  6. bytes on disk per record after workload 1.
// Flushes are counted at the system calls (fsync and fdatasync, interposed below), so both
// engines are counted the same way. Beside workload 2 stands the disk's own limit: a write of
// one 4096-byte page plus fdatasync, per second, divided by the flushes each engine's commit
// used. Larkspur's adds are also recorded write by write and replayed on the disk alone, which
// parts the disk's share of a commit from the engine's.
//
// Usage: league_bench [--dir DIR] [--records N] [--adds N] [--fetches N] [--larkspur-only]
//                     [--perf-control FIFO --perf-workload 3|4]
// (--larkspur-only skips SQLite, LMDB and the disk probe: for profiling the engine alone;
// --perf-control writes "enable" and "disable" to a `perf record --control fifo:FIFO -D -1`
// around Larkspur's workload 3 or 4, so that the profile holds that workload alone;
// --perf-control callgrind turns the instrumentation of `valgrind --tool=callgrind
// --instr-atstart=no` on around it instead, for counts of instructions and cache misses)
#include <dlfcn.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define LEAGUE_BENCH_CALLGRIND 1
#endif
#include <fcntl.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/league_file.h"

// ---- flush counting ---------------------------------------------------------------------

namespace {
// Running total for the whole process. It is not reset between workloads, so a measurement takes
// its value before and after and uses the difference.
uint64_t gFlushes = 0;
template <class F>
F realCall(const char* name) {
  // RTLD_NEXT finds the next definition after this program's own, which is the C library's.
  // Calling fsync by name instead would land in the interposer below and recurse without end. The
  // cast is unchecked, so the type given must match the function named.
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) std::abort();
  return reinterpret_cast<F>(f);
}

// While `gRecording`, every write and flush is noted (which file, where, how much), so that the
// disk alone can be made to do the same work afterwards, without the engine.
struct DiskOp {
  // The descriptor as the engine used it. replayRate turns it back into a file through
  // /proc/self/fd, so the file must still be open when the replay starts.
  int fd;
  int64_t offset;  // -1: a flush
  size_t length;
  bool full;  // the flush was an fsync
};
// Set only around the timed adds in runLarkspur, so loads, fetches and cascades leave no entries
// in gOps.
bool gRecording = false;
std::vector<DiskOp> gOps;

using FlushCall = int (*)(int);
using WriteCall = ssize_t (*)(int, const void*, size_t, off_t);
FlushCall realFsync() {
  // The static local makes the symbol lookup happen once, at the first flush. Later flushes pay
  // only for the call.
  static auto real = realCall<FlushCall>("fsync");
  return real;
}
FlushCall realFdatasync() {
  static auto real = realCall<FlushCall>("fdatasync");
  return real;
}
WriteCall realPwrite() {
  static auto real = realCall<WriteCall>("pwrite64");
  return real;
}
}  // namespace

// Both engines flush through these two calls; counting them here counts every flush the same
// way, whichever library makes it.
extern "C" int fsync(int fd) {
  // Counted before the call is made, so a flush that fails is counted as well.
  ++gFlushes;
  if (gRecording) gOps.push_back({fd, -1, 0, true});
  return realFsync()(fd);
}
extern "C" int fdatasync(int fd) {
  ++gFlushes;
  if (gRecording) gOps.push_back({fd, -1, 0, false});
  return realFdatasync()(fd);
}
// pwrite and pwrite64 are one call on this platform; either name may be the one bound.
extern "C" ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  // Notes the length asked for, not the length the call returns. Only positioned writes pass
  // through here: a plain write would not be noted.
  if (gRecording) gOps.push_back({fd, int64_t(offset), n, false});
  return realPwrite()(fd, buf, n, offset);
}
// Goes through pwrite64 above and not straight to the library, so a write is noted once whichever
// of the two names the caller is bound to.
extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  return pwrite64(fd, buf, n, offset);
}

namespace {

namespace fs = std::filesystem;
using namespace league;
using benchsupport::Clock;
using benchsupport::num;
using benchsupport::ratio;
using benchsupport::seconds;

[[noreturn]] void die(const std::string& what) { benchsupport::die("league_bench", what); }
void progress(const std::string& what) { std::fprintf(stderr, "  %s\n", what.c_str()); }

// The profiler's control fifo (--perf-control), and the workload it is enabled around.
std::string gPerfControl;
int gPerfWorkload = 0;
void perfControl(int workload, const char* command) {
  if (gPerfControl.empty() || workload != gPerfWorkload) return;
  if (gPerfControl == "callgrind") {
#ifdef LEAGUE_BENCH_CALLGRIND
    if (std::strcmp(command, "enable") == 0)
      CALLGRIND_START_INSTRUMENTATION;
    else
      CALLGRIND_STOP_INSTRUMENTATION;
    return;
#else
    die("built without valgrind's callgrind.h: --perf-control callgrind is not available");
#endif
  }
  int fd = ::open(gPerfControl.c_str(), O_WRONLY);
  if (fd < 0) die("cannot open " + gPerfControl);
  std::string line = std::string(command) + "\n";
  if (::write(fd, line.data(), line.size()) != ssize_t(line.size())) die("write " + gPerfControl);
  ::close(fd);
}

// ---- records ----------------------------------------------------------------------------

struct Rng {
  // The standard fixes this generator's output for a given seed, so plain remainders of it give
  // the same data with any standard library. The library's distribution classes carry no such
  // promise.
  std::mt19937_64 g;
  explicit Rng(uint64_t seed) : g(seed) {}
  // Gives 0 to n - 1. n must be at least 1, since zero would divide by zero.
  int64_t below(int64_t n) { return int64_t(g() % uint64_t(n)); }
  template <size_t N>
  const char* pick(const char* const (&list)[N]) {
    return list[g() % N];
  }
};

const char* const kFirst[] = {"Babe",   "Lou",     "Ty",    "Hank",   "Willie",
                              "Cy",     "Honus",   "Tris",  "Mickey", "Ted",
                              "Jackie", "Roberto", "Sandy", "Yogi",   "Ernie"};
const char* const kLast[] = {"Ruth",     "Gehrig",   "Cobb",    "Aaron",     "Mays",
                             "Young",    "Wagner",   "Speaker", "Mantle",    "Williams",
                             "Robinson", "Clemente", "Koufax",  "Berra",     "Banks",
                             "Musial",   "Ott",      "Foxx",    "Greenberg", "Dimaggio"};
const char* const kCity[] = {"Springfield", "Riverside", "Fairview", "Greenville", "Madison",
                             "Georgetown",  "Salem",     "Clinton",  "Franklin",   "Arlington"};
const char* const kStreet[] = {"Elm Street", "Oak Avenue",  "Maple Drive", "Cedar Lane",
                               "Pine Road",  "Birch Court", "Walnut Way",  "Ash Boulevard"};

// Roster record `i` (player number i + 1) of a team in 1..teams.
Record rosterRecord(const Layout& l, Rng& rng, uint32_t player, int teams) {
  Record r(l.fields.size());
  // Layout::field counts fields from 1 while a Record is indexed from 0, hence the minus one here
  // and wherever a field is looked up by name.
  auto set = [&](const char* name, int64_t n) { r[size_t(l.field(name) - 1)].n = n; };
  auto text = [&](const char* name, std::string s) {
    r[size_t(l.field(name) - 1)].s = std::move(s);
  };
  set("TEASYSID", 1 + rng.below(teams));
  set("PLASYSID", player);
  std::string first = rng.pick(kFirst),
              last = std::string(rng.pick(kLast)) + std::to_string(rng.below(300));
  text("FIRSTNAME", first);
  text("LASTNAME", last);
  text("MI", std::string(1, char('A' + rng.below(26))));
  text("ADDRESS1", std::to_string(1 + rng.below(9999)) + " " + rng.pick(kStreet));
  // About one record in four gets a second address line; the others keep it empty, so the key and
  // column code also meets empty text.
  text("ADDRESS2", rng.below(4) == 0 ? "Apt " + std::to_string(1 + rng.below(40)) : "");
  text("CITY", rng.pick(kCity));
  text("STATE", "OH");
  text("ZIPCODE", std::to_string(43000 + rng.below(999)));
  text("PHONE",
       std::to_string(200 + rng.below(700)) + "-" + std::to_string(1000 + rng.below(9000)));
  text("FULLNAME", first + " " + last);
  for (size_t i = 0; i < l.fields.size(); ++i) {
    const Field& f = l.fields[i];
    // Fields that start before byte 169 are passed over, which protects the numbers and texts set
    // above. From there on the numeric fields get random values.
    if (f.offset < 169) continue;
    // A LONG at byte 320 or later gets 0 to 24, an earlier one 0 to 199.
    if (f.kind == Kind::Long) r[i].n = rng.below(f.offset >= 320 ? 25 : 200);
    // Decimals are held as whole numbers without their point: with three places, 0 to 1000 stands
    // for 0.000 to 1.000. Other decimals get 0 to 1999.
    if (f.kind == Kind::Decimal) r[i].n = rng.below(f.places == 3 ? 1001 : 2000);
  }
  return r;
}

// The season data of workload 5: teams, their games and every game's per-player lines.
struct Season {
  std::vector<Record> teams, games, stats;
};

// Together these make 4 * 25 = 100 teams, 100 * 24 = 2,400 games and 2,400 * 12 = 28,800 lines, or
// 31,300 records over the three files.
constexpr int kSeasons = 4, kTeamsPerSeason = 25, kGamesPerTeam = 24, kLinesPerGame = 12;
// Neither the first nor the last season, so the key walk has to start in the middle of the season
// key and stop before its end. Must lie in 1..kSeasons.
constexpr int kDoomedSeason = 2;

// Builds the data from the top down: season, team, game, line. Team and game numbers run on across
// seasons and do not restart, so a team number alone picks out one season's team and a game number
// one game. The cascading deletes depend on that.
Season seasonData(const Layout& tl, const Layout& gl, const Layout& sl, Rng& rng) {
  Season d;
  int32_t team = 0, game = 0;
  for (int s = 1; s <= kSeasons; ++s) {
    for (int t = 0; t < kTeamsPerSeason; ++t) {
      ++team;
      Record tr(tl.fields.size());
      tr[size_t(tl.field("SEASYSID") - 1)].n = s;
      tr[size_t(tl.field("TEASYSID") - 1)].n = team;
      // The team number at the end keeps names distinct although only ten cities are drawn from.
      tr[size_t(tl.field("TEAMNAME") - 1)].s =
          std::string(rng.pick(kCity)) + " " + std::to_string(team);
      // Starts at the fourth field, past the three set by name above.
      for (size_t i = 3; i < tl.fields.size(); ++i)
        if (tl.fields[i].kind != Kind::Text) tr[i].n = rng.below(100);
      d.teams.push_back(tr);
      for (int g = 0; g < kGamesPerTeam; ++g) {
        ++game;
        Record gr(gl.fields.size());
        // Games and lines are filled by position, not by name, so this code depends on the field
        // order of their layouts: here game, team, season.
        gr[0].n = game, gr[1].n = team, gr[2].n = s;
        gr[3].s = rng.pick(kCity);
        // Games of a team are 3 apart: season 2's sixth game (g = 5) gets 45000 + 730 + 15 =
        // 45745. A team's 24 games span 69, less than the 365 between seasons, so the ranges of
        // two seasons do not overlap.
        gr[4].n = 45000 + s * 365 + g * 3;
        gr[5].n = 7, gr[6].n = rng.below(12), gr[7].n = rng.below(12);
        gr[8].s = "League", gr[9].s = gr[6].n > gr[7].n ? "Won" : "Lost";
        d.games.push_back(gr);
        // A team's games all reuse the same twelve player numbers: team 3 has 300 to 311. With
        // fewer than 100 lines per game, the numbers of two teams cannot meet.
        for (int p = 0; p < kLinesPerGame; ++p) {
          Record sr(sl.fields.size());
          sr[0].n = game, sr[1].n = team, sr[2].n = team * 100 + p;
          for (size_t i = 3; i < sl.fields.size(); ++i) {
            if (sl.fields[i].kind == Kind::Text)
              sr[i].s = "NA";
            else
              sr[i].n = rng.below(sl.fields[i].kind == Kind::Decimal ? 1000 : 6);
          }
          d.stats.push_back(sr);
        }
      }
    }
  }
  return d;
}

// ---- Larkspur through its entry ---------------------------------------------------------

using DeclaredFile = league::LeagueFile;

// Has to run before the Larkspur workloads, which call the entry function and may begin
// transactions. The file object here only carries the Send call: ANY.LKF is neither created nor
// opened.
void registerRuntime(const std::string& dir) {
  lktest::registerRuntime();
  DeclaredFile any(rosterLayout(), dir + "/ANY.LKF");
  any.call(larkspur::Op::Send, {lktest::textArg("TCF=" + dir + "/larkspur.tcf")});
  if (any.error()) die("the TCF= option failed with " + std::to_string(any.error()));
}

void createAndOpen(DeclaredFile& f) { f.createAndOpen(); }

// Stops the run at the first failed add, so a load rate never counts records that were not stored.
void addOrDie(DeclaredFile& f, const Record& r) {
  if (int rc = f.add(r)) die(f.layout().label + ": add failed with " + std::to_string(rc));
}

// ---- results ----------------------------------------------------------------------------

struct Figure {
  // Kept apart from zero on purpose of the table: cell prints the note, or a dash, when there is
  // no value, and the ratio and share helpers then yield nothing.
  std::optional<double> value;  // none: not measured ("not yet")
  std::string note;
};

struct Results {
  Figure loadTxn, loadBatch, addRate, addFlushes, addWrites, addReplay, fetchRate, readRate,
      cascadeRate, cascadeBatchRate, bytesPerRecord;
  // Counts wrong answers, not slow ones: records that differ, reads out of order, totals that do
  // not add up. One in any engine makes main return 1.
  uint64_t misses = 0;
  std::string cascadeNote;
};

// A path that does not exist adds nothing, so callers can list journal files without knowing
// whether the engine left them behind.
double fileBytes(const std::vector<std::string>& paths) {
  double total = 0;
  for (const std::string& p : paths)
    if (fs::exists(p)) total += double(fs::file_size(p));
  return total;
}

// A 64-bit digest of a record's bytes, eight bytes at a time in four lanes. The fetch loops
// check each record they get against the digest of the one loaded (eight bytes a record)
// rather than against the loaded image itself: its 340 bytes, at a random place in a 34 MB
// array, cost the loop a cache miss of its own at every fetch, which SQLite's loop (reading
// the row's columns from its own page) does not pay.
uint64_t recordHash(const uint8_t* p, size_t n) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  auto word = [p](size_t at) {
    uint64_t v;
    std::memcpy(&v, p + at, 8);
    return v;
  };
  uint64_t a = n, b = 1, c = 2, d = 3;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = (a + word(i)) * kMul;
    b = (b + word(i + 8)) * kMul;
    c = (c + word(i + 16)) * kMul;
    d = (d + word(i + 24)) * kMul;
  }
  for (; i + 8 <= n; i += 8) a = (a ^ word(i)) * kMul;
  uint64_t tail = 0;
  std::memcpy(&tail, p + i, n - i);
  uint64_t h = (a + tail) * kMul;
  for (uint64_t l : {b, c, d}) h = (h ^ (h >> 31) ^ l) * kMul;
  return h ^ (h >> 29);
}

// Cached fetches: a first pass fills every engine's cache, then kTimedPasses passes are timed
// and the median of their rates is the figure, so that one pass slowed by the machine does
// not make it. `workload` names the profiled workload: the profiler is on for the first timed
// pass alone.
constexpr int kTimedPasses = 5;
template <class Pass>
double cachedRate(size_t count, int workload, Pass&& pass) {
  pass();
  std::vector<double> rates;
  for (int i = 0; i < kTimedPasses; ++i) {
    if (i == 0) perfControl(workload, "enable");
    auto t0 = Clock::now();
    pass();
    rates.push_back(double(count) / seconds(t0));
    if (i == 0) perfControl(workload, "disable");
  }
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

struct Workload {
  uint32_t records = 100'000, adds = 2'000, fetches = 100'000;
  int teams = 200;
  std::vector<Record> roster;  // the loaded records
  std::vector<std::vector<uint8_t>> images;
  std::vector<uint64_t> imageHashes;  // recordHash of each image, by player number - 1
  std::vector<Record> extra;          // the autocommit adds
  std::vector<uint32_t> fetchOrder;   // player numbers
  Season season;
  Layout rl = rosterLayout(), tl = teamsLayout(), gl = gamesLayout(), sl = statsLayout();
};

// The writes and flushes of `ops`, made again by the disk alone: each file written is copied
// by length into a scratch file in `dir` (filled and flushed first, so no block is new), and
// every write and flush goes to the copy, in the order and at the offsets recorded, with
// bytes of no meaning. Returns `commits` divided by the seconds that took.
Figure replayRate(const std::vector<DiskOp>& ops, const std::string& dir, size_t commits) {
  // The preparation below, filling and flushing the copies, is finished before the clock starts,
  // so only the recorded operations are timed.
  std::map<int, int> scratch;  // recorded descriptor -> the copy's
  std::vector<std::string> paths;
  std::vector<char> bytes(1 << 20, char(0xB0));
  for (const DiskOp& op : ops) {
    if (scratch.count(op.fd)) continue;
    std::error_code ec;
    // The link under /proc/self/fd leads from the descriptor to its file. If that fails at either
    // step, ec is set and the length starts from zero, leaving the recorded writes to decide it.
    uint64_t length =
        fs::file_size(fs::read_symlink("/proc/self/fd/" + std::to_string(op.fd), ec), ec);
    if (ec) length = 0;
    // Stretches the copy to the furthest recorded write: one of 4,096 bytes at offset 8,192 needs
    // at least 12,288 bytes. Without this a timed write could extend the file, which costs the
    // disk more than overwriting.
    for (const DiskOp& o : ops)
      if (o.fd == op.fd && o.offset >= 0)
        length = std::max<uint64_t>(length, uint64_t(o.offset) + o.length);
    paths.push_back(dir + "/REPLAY" + std::to_string(paths.size()) + ".DAT");
    int fd = ::open(paths.back().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) die("cannot create " + paths.back());
    // Fills in pieces of 1 MiB with a shorter last one: 2.5 MiB takes two full pieces and a half.
    // The real calls bypass the interposers, so the replay is neither counted nor recorded.
    for (uint64_t at = 0; at < length; at += bytes.size())
      realPwrite()(fd, bytes.data(), size_t(std::min<uint64_t>(bytes.size(), length - at)),
                   off_t(at));
    // Puts the filled blocks and the file's length on the disk now. Otherwise the first timed
    // flush would have to carry them.
    realFsync()(fd);
    scratch[op.fd] = fd;
  }
  auto t0 = Clock::now();
  for (const DiskOp& op : ops) {
    int fd = scratch[op.fd];
    if (op.offset >= 0) {
      // Grows only for a single write above 1 MiB and then stays at the larger size.
      if (op.length > bytes.size()) bytes.resize(op.length, char(0xB0));
      realPwrite()(fd, bytes.data(), op.length, off_t(op.offset));
    } else {
      (op.full ? realFsync() : realFdatasync())(fd);
    }
  }
  // Taken before the copies are closed and deleted, so the cleanup does not count.
  double rate = double(commits) / seconds(t0);
  for (auto& [recorded, fd] : scratch) ::close(fd);
  for (const std::string& p : paths) fs::remove(p);
  return {rate, ""};
}

// ---- Larkspur workloads -----------------------------------------------------------------

// Adds every record of `w` inside one transaction (22 ... 8): none when transactions are not
// there yet (80).
std::optional<double> larkspurLoadTxn(const Workload& w, const std::string& dir) {
  std::string path = dir + "/ROSTERT.LKF";
  fs::remove(path);
  DeclaredFile f(w.rl, path);
  createAndOpen(f);
  // Uses call and not must, because the answer 80 is an accepted outcome here and not a reason to
  // stop.
  f.call(larkspur::Op::BeginTransaction);
  if (f.error() == 80) {
    f.call(larkspur::Op::Close);
    fs::remove(path);
    return std::nullopt;
  }
  if (f.error()) die("begin transaction failed with " + std::to_string(f.error()));
  // The clock starts once the transaction is open and stops after the commit, so the commit's
  // flushes are part of the rate.
  auto t0 = Clock::now();
  for (const Record& r : w.roster) addOrDie(f, r);
  f.must(8);
  double rate = double(w.roster.size()) / seconds(t0);
  f.must(7);
  fs::remove(path);
  return rate;
}

Results runLarkspur(const Workload& w, const std::string& dir) {
  Results res;
  progress("load in one transaction");
  res.loadTxn.value = larkspurLoadTxn(w, dir);
  if (!res.loadTxn.value) res.loadTxn.note = "not yet";

  const std::string path = dir + "/ROSTER.LKF";
  fs::remove(path);
  {
    progress("load in one stream batch");
    DeclaredFile f(w.rl, path);
    createAndOpen(f);
    auto t0 = Clock::now();
    f.must(56);
    for (const Record& r : w.roster) addOrDie(f, r);
    f.must(29);
    res.loadBatch.value = double(w.roster.size()) / seconds(t0);
    f.must(7);
    res.bytesPerRecord.value = fileBytes({path}) / double(w.roster.size());
  }

  DeclaredFile f(w.rl, path);
  f.must(25, {lktest::u16Arg(kReadWriteDenyNone)});
  if (f.must(32) != int32_t(w.roster.size())) die("Larkspur: record count after the load");

  progress("fetches by the unique key");
  const uint16_t playerKey = uint16_t(1 + 7);  // ROS:PLASYSIDKEY
  // The call as the runtime makes it: one argument list built once, the errors the call
  // posts looked at after it (LeagueFile::call builds its list anew at every call).
  const larkspur::Arg keyArg = lktest::u16Arg(playerKey);
  const larkspur::ArgList keyList{&keyArg, 1};
  const size_t playerOffset = f.offsetOf("PLASYSID");
  res.fetchRate.value = cachedRate(w.fetchOrder.size(), 3, [&] {
    for (uint32_t player : w.fetchOrder) {
      put32(f.record() + playerOffset, player);
      lktest::runtimeRecord().errors.clear();
      LARKSPUR(larkspur::Op::FetchByKey, f.cb(), &keyList);
      if (f.error() || recordHash(f.record(), w.rl.length) != w.imageHashes[player - 1])
        ++res.misses;
    }
  });
  auto t0 = Clock::now();

  progress("key-order reads along the batting-average key");
  const uint16_t batKey = 2;  // ROS:BATAVGKEY
  const size_t batOffset = w.rl.fields[size_t(w.rl.field("BATAVG") - 1)].offset;
  uint64_t read = 0;
  const larkspur::ArgList noArgs{};
  const size_t teamOffset = f.offsetOf("TEASYSID");
  perfControl(4, "enable");
  t0 = Clock::now();
  for (int team = 1; team <= w.teams; ++team) {
    f.setLong("TEASYSID", team);
    packDecimal(f.record() + batOffset, 3, 99999);  // above every average: the team's first
    f.must(45, {lktest::u16Arg(batKey)});
    uint8_t last[3] = {0xFF, 0xFF, 0xFF};
    for (;;) {
      lktest::runtimeRecord().errors.clear();
      LARKSPUR(larkspur::Op::Next, f.cb(), &noArgs);
      if (f.error() || get32(f.record() + teamOffset) != team) break;
      if (std::memcmp(f.record() + batOffset, last, 3) > 0) ++res.misses;  // not highest first
      std::memcpy(last, f.record() + batOffset, 3);
      ++read;
    }
  }
  res.readRate.value = double(read) / seconds(t0);
  perfControl(4, "disable");
  if (read != w.roster.size()) ++res.misses;

  progress("autocommit adds");
  uint64_t flushes0 = gFlushes;
  gOps.clear();
  gOps.reserve(w.extra.size() * 64);
  gRecording = true;
  t0 = Clock::now();
  for (const Record& r : w.extra) addOrDie(f, r);
  res.addRate.value = double(w.extra.size()) / seconds(t0);
  gRecording = false;
  res.addFlushes.value = double(gFlushes - flushes0) / double(w.extra.size());
  res.addWrites.value = double(std::count_if(gOps.begin(), gOps.end(),
                                             [](const DiskOp& op) { return op.offset >= 0; })) /
                        double(w.extra.size());
  progress("the adds' writes and flushes replayed on the disk alone");
  res.addReplay = replayRate(gOps, dir, w.extra.size());
  gOps.clear();
  f.must(7);
  fs::remove(path);
  return res;
}

// Deletes season kDoomedSeason's teams, their games and the games' lines, walking the keys as
// the program's cascading delete does. Returns the records deleted.
uint64_t larkspurCascade(DeclaredFile& teams, DeclaredFile& games, DeclaredFile& stats) {
  uint64_t deleted = 0;
  teams.setLong("SEASYSID", kDoomedSeason);
  teams.must(45, {lktest::u16Arg(1)});  // TEA:SEASYSIDKEY
  for (;;) {
    teams.call(larkspur::Op::Next);
    if (teams.error() || teams.longAt("SEASYSID") != kDoomedSeason) break;
    // Kept in a local, because it serves both to position in games and to detect where this team's
    // games end.
    int32_t team = teams.longAt("TEASYSID");
    games.setLong("TEASYSID", team);
    games.must(45, {lktest::u16Arg(2)});  // GAM:TEASYSIDKEY
    for (;;) {
      games.call(larkspur::Op::Next);
      if (games.error() || games.longAt("TEASYSID") != team) break;
      int32_t game = games.longAt("GAMSYSID");
      stats.setLong("GAMSYSID", game);
      stats.must(45, {lktest::u16Arg(3)});  // STS:GAMSYSIDKEY
      for (;;) {
        stats.call(larkspur::Op::Next);
        if (stats.error() || stats.longAt("GAMSYSID") != game) break;
        // Deletes the record that the last Next returned, so no other read on this file may come
        // between the two.
        stats.must(11);
        ++deleted;
      }
      games.must(11);
      ++deleted;
    }
    teams.must(11);
    ++deleted;
  }
  return deleted;
}

// What one season must come to: each game is 1 + 12 = 13 records, each team 1 + 24 * 13 = 313, and
// 25 teams make 7,825.
const uint64_t kCascadeRecords =
    uint64_t(kTeamsPerSeason) * (1 + kGamesPerTeam * (1 + kLinesPerGame));

void larkspurCascadeRun(const Workload& w, const std::string& dir, Results& res) {
  // Each pass removes and reloads the files, because the one before has deleted a season from
  // them. The transaction pass comes first; if it is skipped, the batch pass still runs.
  for (bool transaction : {true, false}) {
    progress(transaction ? "cascading delete in one transaction"
                         : "cascading delete in stream batches");
    std::vector<std::string> paths = {dir + "/TEAMS.LKF", dir + "/GAMES.LKF", dir + "/STATS.LKF"};
    for (auto& p : paths) fs::remove(p);
    DeclaredFile teams(w.tl, paths[0]), games(w.gl, paths[1]), stats(w.sl, paths[2]);
    DeclaredFile* all[] = {&teams, &games, &stats};
    const std::vector<Record>* data[] = {&w.season.teams, &w.season.games, &w.season.stats};
    for (int i = 0; i < 3; ++i) {
      createAndOpen(*all[i]);
      // This loading batch is not timed. It ends before the delete begins, so the delete's own
      // transaction or batch starts from stored files.
      all[i]->must(56);
      for (const Record& r : *data[i]) addOrDie(*all[i], r);
      all[i]->must(29);
    }
    if (transaction) {
      teams.call(larkspur::Op::BeginTransaction);
      if (teams.error() == 80) {
        res.cascadeRate.note = "not yet";
        res.cascadeNote = "transactions answer 80";
        continue;
      }
      if (teams.error()) die("begin transaction: " + std::to_string(teams.error()));
      // Every file joins through its own call, but the single commit on teams further down ends
      // the transaction for all three. Stream batches belong to one file each and are ended one by
      // one.
      games.must(22);
      stats.must(22);
    } else {
      for (DeclaredFile* f : all) f->must(56);
    }
    auto t0 = Clock::now();
    uint64_t deleted = larkspurCascade(teams, games, stats);
    if (transaction)
      teams.must(8);
    else
      for (DeclaredFile* f : all) f->must(29);
    double rate = double(deleted) / seconds(t0);
    // Checks that the walk found the whole season. The count below also checks that the files
    // agree: 31,300 loaded less 7,825 deleted leaves 23,475.
    if (deleted != kCascadeRecords) ++res.misses;
    uint64_t left = uint64_t(teams.must(32)) + uint64_t(games.must(32)) + uint64_t(stats.must(32));
    if (left + deleted != w.season.teams.size() + w.season.games.size() + w.season.stats.size())
      ++res.misses;
    (transaction ? res.cascadeRate : res.cascadeBatchRate).value = rate;
  }
}

// ---- SQLite -----------------------------------------------------------------------------

void exec(sqlite3* db, const std::string& sql) {
  // SQLite may leave this null even on failure, which is why the message falls back to a question
  // mark.
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
    die("sqlite: " + sql + ": " + (err ? err : "?"));
}

// The caller owns the statement and has to finalize it before closing the connection, since
// sqlite3_close refuses while statements remain.
sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
    die("sqlite: " + sql + ": " + sqlite3_errmsg(db));
  return s;
}

std::string column(const Field& f) {
  // Drops the prefix and the colon: ROS:BATAVG becomes batavg. In a label without a colon, find
  // returns npos, adding 1 wraps to 0, and the whole label is kept.
  std::string c = f.label.substr(f.label.find(':') + 1);
  std::transform(c.begin(), c.end(), c.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  return c;
}

// The table of a layout: the single LONG of its first unique key is the INTEGER PRIMARY KEY,
// every other key an index.
std::string schema(const Layout& l, const std::string& schemaName = "") {
  const std::string table = (schemaName.empty() ? "" : schemaName + ".") + l.label;
  // Zero means that no key qualified. Component numbers count from 1, so zero matches no field and
  // every key then becomes an index.
  int rowid = 0;
  // Flag bit 0x01 marks a key that allows duplicates. The first key without it that consists of
  // one ascending LONG is taken, and the search stops there.
  for (const Key& k : l.keys)
    if (!(k.flags & 0x01) && k.components.size() == 1 &&
        l.fields[size_t(k.components[0] - 1)].kind == Kind::Long) {
      rowid = k.components[0];
      break;
    }
  std::string sql = "CREATE TABLE " + table + "(";
  for (size_t i = 0; i < l.fields.size(); ++i) {
    const Field& f = l.fields[i];
    // Decimals become INTEGER too, as their values are whole numbers without the point. The type
    // has to read exactly INTEGER for SQLite to make the primary key the table's rowid, which
    // needs no separate index.
    sql += (i ? ", " : "") + column(f) + (f.kind == Kind::Text ? " TEXT" : " INTEGER");
    if (int(i) + 1 == rowid) sql += " PRIMARY KEY";
  }
  sql += ");\n";
  for (const Key& k : l.keys) {
    // The primary key already serves this key. A second index on it would slow SQLite's inserts
    // for nothing.
    if (k.components.size() == 1 && k.components[0] == rowid) continue;
    std::string name = k.label.substr(k.label.find(':') + 1);
    // SQLite wants the schema name in front of the index name, while the table after ON must stand
    // without it.
    sql += std::string("CREATE ") + ((k.flags & 0x01) ? "" : "UNIQUE ") + "INDEX " +
           (schemaName.empty() ? "" : schemaName + ".") + l.prefix + "_" + name + " ON " + l.label +
           "(";
    for (size_t c = 0; c < k.components.size(); ++c) {
      // A negative component means descending order: -5 stands for field 5, index 4, with DESC
      // added.
      const Field& f = l.fields[size_t(std::abs(k.components[c]) - 1)];
      sql += (c ? ", " : "") + column(f) + (f.kind == Kind::Text ? " COLLATE NOCASE" : "") +
             (k.components[c] < 0 ? " DESC" : "");
    }
    sql += ");\n";
  }
  return sql;
}

// Used for every open, because synchronous belongs to the connection and is not stored in the
// file. The WAL mode is stored, but setting it again does no harm.
sqlite3* openSqlite(const std::string& path, const char* journal) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    die("sqlite open " + path);
  exec(db, std::string("PRAGMA journal_mode=") + journal);
  exec(db, "PRAGMA synchronous=FULL");
  return db;
}

void removeSqlite(const std::string& path) {
  // Removes the side files along with the database, since a leftover journal or WAL could be
  // applied to a new database of the same name. Removing a file that is not there is no error.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix);
}

// Holds one prepared statement for many inserts, so parsing is paid once. It keeps only a
// reference to the layout and a pointer to the connection: both must outlive it, and it must be
// gone before the connection is closed.
class Inserter {
 public:
  Inserter(sqlite3* db, const Layout& l, const std::string& schemaName = "") : db_(db), l_(l) {
    std::string sql =
        "INSERT INTO " + (schemaName.empty() ? "" : schemaName + ".") + l.label + " VALUES(";
    // One placeholder per field in layout order, the same order in which schema lists the columns.
    // The INSERT names no columns and depends on that match.
    for (size_t i = 0; i < l.fields.size(); ++i) sql += i ? ", ?" : "?";
    stmt_ = prepare(db, sql + ")");
  }
  ~Inserter() { sqlite3_finalize(stmt_); }
  void insert(const Record& r) {
    for (size_t i = 0; i < l_.fields.size(); ++i) {
      int c = int(i) + 1;
      // SQLITE_STATIC makes SQLite use the record's own text without a copy. That holds because
      // the record outlives the step below, and every parameter is bound afresh before the next
      // one.
      if (l_.fields[i].kind == Kind::Text)
        sqlite3_bind_text(stmt_, c, r[i].s.data(), int(r[i].s.size()), SQLITE_STATIC);
      else
        sqlite3_bind_int64(stmt_, c, r[i].n);
    }
    if (sqlite3_step(stmt_) != SQLITE_DONE)
      die(std::string("sqlite insert: ") + sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
  }

 private:
  sqlite3* db_;
  const Layout& l_;
  sqlite3_stmt* stmt_;
};

// Reads every column of the current row, as a caller that wants the whole record does.
uint64_t readRow(sqlite3_stmt* s) {
  uint64_t sum = 0;
  for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
    // An empty text adds nothing, as its length is zero and its first byte is the terminator. The
    // sum has no meaning of its own; the caller only checks that it is not zero.
    if (sqlite3_column_type(s, c) == SQLITE_TEXT)
      sum += uint64_t(sqlite3_column_bytes(s, c)) + sqlite3_column_text(s, c)[0];
    else
      sum += uint64_t(sqlite3_column_int64(s, c));
  }
  return sum;
}

Results runSqlite(const Workload& w, const std::string& dir, const char* journal) {
  Results res;
  const std::string path = dir + "/roster.sqlite";
  removeSqlite(path);
  sqlite3* db = openSqlite(path, journal);
  exec(db, schema(w.rl));
  {
    progress("load in one transaction");
    Inserter ins(db, w.rl);
    auto t0 = Clock::now();
    exec(db, "BEGIN");
    for (const Record& r : w.roster) ins.insert(r);
    exec(db, "COMMIT");
    res.loadTxn.value = double(w.roster.size()) / seconds(t0);
  }
  sqlite3_close(db);
  res.bytesPerRecord.value =
      fileBytes({path, path + "-wal", path + "-journal"}) / double(w.roster.size());
  res.loadBatch.note = "-";

  db = openSqlite(path, journal);
  progress("fetches by the unique key");
  sqlite3_stmt* sel = prepare(db, "SELECT * FROM ROSTER WHERE plasysid = ?");
  const int playerColumn = w.rl.field("PLASYSID") - 1;
  uint64_t sink = 0;
  res.fetchRate.value = cachedRate(w.fetchOrder.size(), 0, [&] {
    for (uint32_t player : w.fetchOrder) {
      sqlite3_bind_int64(sel, 1, player);
      if (sqlite3_step(sel) != SQLITE_ROW || sqlite3_column_int64(sel, playerColumn) != player)
        ++res.misses;
      else
        sink += readRow(sel);
      sqlite3_reset(sel);
    }
  });
  auto t0 = Clock::now();
  sqlite3_finalize(sel);

  progress("key-order reads along the batting-average key");
  sel = prepare(db, "SELECT * FROM ROSTER WHERE teasysid = ? ORDER BY batavg DESC");
  uint64_t read = 0;
  t0 = Clock::now();
  for (int team = 1; team <= w.teams; ++team) {
    sqlite3_bind_int64(sel, 1, team);
    while (sqlite3_step(sel) == SQLITE_ROW) {
      sink += readRow(sel);
      ++read;
    }
    sqlite3_reset(sel);
  }
  res.readRate.value = double(read) / seconds(t0);
  sqlite3_finalize(sel);
  if (read != w.roster.size()) ++res.misses;

  progress("autocommit adds");
  {
    Inserter ins(db, w.rl);
    uint64_t flushes0 = gFlushes;
    t0 = Clock::now();
    for (const Record& r : w.extra) ins.insert(r);
    res.addRate.value = double(w.extra.size()) / seconds(t0);
    res.addFlushes.value = double(gFlushes - flushes0) / double(w.extra.size());
  }
  sqlite3_close(db);
  removeSqlite(path);
  if (sink == 0) ++res.misses;

  progress("cascading delete in one transaction");
  const std::string tp = dir + "/teams.sqlite", gp = dir + "/games.sqlite",
                    sp = dir + "/stats.sqlite";
  for (auto& p : {tp, gp, sp}) removeSqlite(p);
  db = openSqlite(tp, journal);
  exec(db, "ATTACH '" + gp + "' AS g");
  exec(db, "ATTACH '" + sp + "' AS s");
  exec(db, std::string("PRAGMA g.journal_mode=") + journal + "; PRAGMA s.journal_mode=" + journal +
               "; PRAGMA g.synchronous=FULL; PRAGMA s.synchronous=FULL");
  exec(db, schema(w.tl) + schema(w.gl, "g") + schema(w.sl, "s"));
  {
    Inserter ti(db, w.tl), gi(db, w.gl, "g"), si(db, w.sl, "s");
    exec(db, "BEGIN");
    for (const Record& r : w.season.teams) ti.insert(r);
    for (const Record& r : w.season.games) gi.insert(r);
    for (const Record& r : w.season.stats) si.insert(r);
    exec(db, "COMMIT");
  }
  const std::string season = std::to_string(kDoomedSeason);
  t0 = Clock::now();
  exec(db, "BEGIN");
  int before = sqlite3_total_changes(db);
  exec(db,
       "DELETE FROM s.STATS WHERE gamsysid IN (SELECT gamsysid FROM g.GAMES WHERE teasysid IN "
       "(SELECT teasysid FROM TEAMS WHERE seasysid = " +
           season + "))");
  exec(db, "DELETE FROM g.GAMES WHERE teasysid IN (SELECT teasysid FROM TEAMS WHERE seasysid = " +
               season + ")");
  exec(db, "DELETE FROM TEAMS WHERE seasysid = " + season);
  exec(db, "COMMIT");
  uint64_t deleted = uint64_t(sqlite3_total_changes(db) - before);
  res.cascadeRate.value = double(deleted) / seconds(t0);
  if (deleted != kCascadeRecords) ++res.misses;
  res.cascadeBatchRate.note = "-";
  sqlite3_close(db);
  for (auto& p : {tp, gp, sp}) removeSqlite(p);
  return res;
}

// ---- LMDB -------------------------------------------------------------------------------
//
// The anchor of the reads: a memory-mapped B+tree whose readers make no system call. Each
// table is a sub-database of its records by record number (the value of the table's first
// unique single-LONG key, as SQLite's INTEGER PRIMARY KEY, else a running number), and every
// other key a sub-database of its own whose keys are the key's components in byte order
// (numbers big-endian with the sign flipped, text in capitals, descending components
// inverted) followed by the record number, so the nine roster keys are nine sub-databases.
// Write transactions commit with the library's default durability (a flush per commit); a
// fetch is one read transaction (reset and renewed, as a long-lived reader does), so that
// every fetch sees the last commit, as Larkspur's and SQLite's do.

void mdbCheck(int rc, const std::string& what) {
  if (rc != MDB_SUCCESS) die("lmdb: " + what + ": " + mdb_strerror(rc));
}

// The part of a key that every record of `l` has: its field's bytes as they sort.
void appendComponent(const Layout& l, int component, const uint8_t* image, std::string& out) {
  const Field& f = l.fields[size_t(std::abs(component) - 1)];
  const uint8_t* p = image + f.offset;
  size_t from = out.size();
  switch (f.kind) {
    case Kind::Long: {
      uint32_t v =
          (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ^
          0x8000'0000u;
      for (int i = 3; i >= 0; --i) out += char(v >> (8 * i));
      break;
    }
    case Kind::Short: {
      uint16_t v = uint16_t((p[0] | p[1] << 8) ^ 0x8000);
      out += char(v >> 8), out += char(v);
      break;
    }
    case Kind::Text:
      for (size_t i = 0; i < f.size; ++i) out += char(std::toupper(p[i]));
      break;
    case Kind::Decimal:  // the benchmark's decimals are not negative: their bytes sort
      out.append(reinterpret_cast<const char*>(p), f.size);
      break;
  }
  if (component < 0)
    for (size_t i = from; i < out.size(); ++i) out[i] = char(~out[i]);
}

void appendNumber(uint32_t n, std::string& out) {
  for (int i = 3; i >= 0; --i) out += char(n >> (8 * i));
}

MDB_val val(const std::string& s) { return {s.size(), const_cast<char*>(s.data())}; }

class LmdbTable {
 public:
  LmdbTable(MDB_txn* txn, const Layout& l) : l_(l) {
    for (size_t k = 0; k < l.keys.size(); ++k) {
      const Key& key = l.keys[k];
      if (rowKey_ < 0 && !(key.flags & 0x01) && key.components.size() == 1 &&
          l.fields[size_t(key.components[0] - 1)].kind == Kind::Long)
        rowKey_ = int(k);
    }
    mdbCheck(mdb_dbi_open(txn, l.label.c_str(), MDB_CREATE, &records_), "open " + l.label);
    for (size_t k = 0; k < l.keys.size(); ++k) {
      MDB_dbi d = 0;
      if (int(k) != rowKey_)
        mdbCheck(mdb_dbi_open(txn, l.keys[k].label.c_str(), MDB_CREATE, &d),
                 "open " + l.keys[k].label);
      keys_.push_back(d);
    }
  }
  uint32_t numberOf(const uint8_t* image) {
    if (rowKey_ < 0) return ++running_;
    const Field& f = l_.fields[size_t(l_.keys[size_t(rowKey_)].components[0] - 1)];
    return uint32_t(get32(image + f.offset));
  }
  std::string indexKey(size_t k, const uint8_t* image, uint32_t number) const {
    std::string out;
    for (int c : l_.keys[k].components) appendComponent(l_, c, image, out);
    appendNumber(number, out);
    return out;
  }
  void put(MDB_txn* txn, const uint8_t* image) {
    uint32_t number = numberOf(image);
    std::string id;
    appendNumber(number, id);
    MDB_val k = val(id), v{l_.length, const_cast<uint8_t*>(image)};
    mdbCheck(mdb_put(txn, records_, &k, &v, MDB_NOOVERWRITE), "put " + l_.label);
    MDB_val empty{0, nullptr};
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (int(i) == rowKey_) continue;
      std::string key = indexKey(i, image, number);
      MDB_val ik = val(key);
      mdbCheck(mdb_put(txn, keys_[i], &ik, &empty, 0), "put " + l_.keys[i].label);
    }
  }
  // Copies record `number` into `out`; false when there is none.
  bool get(MDB_txn* txn, uint32_t number, uint8_t* out) const {
    std::string id;
    appendNumber(number, id);
    MDB_val k = val(id), v{};
    if (mdb_get(txn, records_, &k, &v) != MDB_SUCCESS || v.mv_size != l_.length) return false;
    std::memcpy(out, v.mv_data, l_.length);
    return true;
  }
  // The record numbers whose key `k` starts with `prefix`, in key order.
  std::vector<uint32_t> numbersFrom(MDB_txn* txn, size_t k, const std::string& prefix) const {
    std::vector<uint32_t> numbers;
    MDB_cursor* c = nullptr;
    mdbCheck(mdb_cursor_open(txn, keys_[k], &c), "cursor");
    MDB_val key = val(prefix), v{};
    for (int rc = mdb_cursor_get(c, &key, &v, MDB_SET_RANGE); rc == MDB_SUCCESS;
         rc = mdb_cursor_get(c, &key, &v, MDB_NEXT)) {
      if (key.mv_size < prefix.size() + 4 || std::memcmp(key.mv_data, prefix.data(), prefix.size()))
        break;
      const auto* p = static_cast<const uint8_t*>(key.mv_data) + key.mv_size - 4;
      numbers.push_back(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    }
    mdb_cursor_close(c);
    return numbers;
  }
  // Removes record `number` and its key entries.
  void remove(MDB_txn* txn, uint32_t number) {
    std::vector<uint8_t> image(l_.length);
    if (!get(txn, number, image.data())) die("lmdb: no record " + std::to_string(number));
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (int(i) == rowKey_) continue;
      std::string key = indexKey(i, image.data(), number);
      MDB_val ik = val(key);
      mdbCheck(mdb_del(txn, keys_[i], &ik, nullptr), "delete " + l_.keys[i].label);
    }
    std::string id;
    appendNumber(number, id);
    MDB_val k = val(id);
    mdbCheck(mdb_del(txn, records_, &k, nullptr), "delete " + l_.label);
  }
  MDB_dbi records() const { return records_; }
  MDB_dbi key(size_t k) const { return keys_[k]; }

 private:
  const Layout& l_;
  int rowKey_ = -1;
  uint32_t running_ = 0;
  MDB_dbi records_ = 0;
  std::vector<MDB_dbi> keys_;
};

MDB_env* openLmdb(const std::string& path) {
  MDB_env* env = nullptr;
  mdbCheck(mdb_env_create(&env), "create");
  mdbCheck(mdb_env_set_maxdbs(env, 32), "maxdbs");
  mdbCheck(mdb_env_set_mapsize(env, size_t(8) << 30), "mapsize");
  mdbCheck(mdb_env_open(env, path.c_str(), MDB_NOSUBDIR, 0644), "open " + path);
  return env;
}

void removeLmdb(const std::string& path) {
  for (const char* suffix : {"", "-lock"}) fs::remove(path + suffix);
}

MDB_txn* beginTxn(MDB_env* env, unsigned flags = 0) {
  MDB_txn* txn = nullptr;
  mdbCheck(mdb_txn_begin(env, nullptr, flags, &txn), "begin");
  return txn;
}

Results runLmdb(const Workload& w, const std::string& dir) {
  Results res;
  const std::string path = dir + "/roster.mdb";
  removeLmdb(path);
  MDB_env* env = openLmdb(path);
  MDB_txn* txn = beginTxn(env);
  LmdbTable roster(txn, w.rl);
  mdbCheck(mdb_txn_commit(txn), "commit");
  {
    progress("load in one transaction");
    auto t0 = Clock::now();
    txn = beginTxn(env);
    for (const auto& image : w.images) roster.put(txn, image.data());
    mdbCheck(mdb_txn_commit(txn), "commit");
    res.loadTxn.value = double(w.images.size()) / seconds(t0);
  }
  MDB_envinfo info{};
  MDB_stat st{};
  mdb_env_info(env, &info);
  mdb_env_stat(env, &st);
  res.bytesPerRecord.value = double(info.me_last_pgno + 1) * st.ms_psize / double(w.roster.size());
  res.loadBatch.note = "-";

  progress("fetches by the unique key");
  std::vector<uint8_t> record(w.rl.length);
  txn = beginTxn(env, MDB_RDONLY);
  mdb_txn_reset(txn);
  res.fetchRate.value = cachedRate(w.fetchOrder.size(), 0, [&] {
    for (uint32_t player : w.fetchOrder) {
      mdbCheck(mdb_txn_renew(txn), "renew");
      if (!roster.get(txn, player, record.data()) ||
          recordHash(record.data(), w.rl.length) != w.imageHashes[player - 1])
        ++res.misses;
      mdb_txn_reset(txn);
    }
  });
  auto t0 = Clock::now();

  progress("key-order reads along the batting-average key");
  const size_t batKey = 1;  // ROS:BATAVGKEY
  const size_t batOffset = w.rl.fields[size_t(w.rl.field("BATAVG") - 1)].offset;
  uint64_t read = 0;
  t0 = Clock::now();
  for (int team = 1; team <= w.teams; ++team) {
    mdbCheck(mdb_txn_renew(txn), "renew");
    std::string prefix;
    uint8_t teamBytes[4];
    put32(teamBytes, team);
    uint8_t image[340] = {};
    std::memcpy(image + w.rl.fields[size_t(w.rl.field("TEASYSID") - 1)].offset, teamBytes, 4);
    appendComponent(w.rl, w.rl.keys[batKey].components[0], image, prefix);
    MDB_cursor* c = nullptr;
    mdbCheck(mdb_cursor_open(txn, roster.key(batKey), &c), "cursor");
    MDB_val key = val(prefix), v{};
    uint8_t last[3] = {0xFF, 0xFF, 0xFF};
    for (int rc = mdb_cursor_get(c, &key, &v, MDB_SET_RANGE); rc == MDB_SUCCESS;
         rc = mdb_cursor_get(c, &key, &v, MDB_NEXT)) {
      if (std::memcmp(key.mv_data, prefix.data(), prefix.size())) break;
      const auto* p = static_cast<const uint8_t*>(key.mv_data) + key.mv_size - 4;
      uint32_t number = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      if (!roster.get(txn, number, record.data())) ++res.misses;
      if (std::memcmp(record.data() + batOffset, last, 3) > 0) ++res.misses;
      std::memcpy(last, record.data() + batOffset, 3);
      ++read;
    }
    mdb_cursor_close(c);
    mdb_txn_reset(txn);
  }
  res.readRate.value = double(read) / seconds(t0);
  mdb_txn_abort(txn);
  if (read != w.roster.size()) ++res.misses;

  progress("autocommit adds");
  {
    uint64_t flushes0 = gFlushes;
    std::vector<uint8_t> image(w.rl.length);
    t0 = Clock::now();
    for (const Record& r : w.extra) {
      pack(w.rl, r, image.data());
      txn = beginTxn(env);
      roster.put(txn, image.data());
      mdbCheck(mdb_txn_commit(txn), "commit");
    }
    res.addRate.value = double(w.extra.size()) / seconds(t0);
    res.addFlushes.value = double(gFlushes - flushes0) / double(w.extra.size());
  }
  mdb_env_close(env);
  removeLmdb(path);

  // The three files of the cascade are three tables of one environment, so that one
  // transaction covers them (as SQLite's attached files share one).
  progress("cascading delete in one transaction");
  const std::string sp = dir + "/season.mdb";
  removeLmdb(sp);
  env = openLmdb(sp);
  txn = beginTxn(env);
  LmdbTable teams(txn, w.tl), games(txn, w.gl), stats(txn, w.sl);
  std::vector<uint8_t> image(340);
  for (const Record& r : w.season.teams) pack(w.tl, r, image.data()), teams.put(txn, image.data());
  for (const Record& r : w.season.games) pack(w.gl, r, image.data()), games.put(txn, image.data());
  for (const Record& r : w.season.stats) pack(w.sl, r, image.data()), stats.put(txn, image.data());
  mdbCheck(mdb_txn_commit(txn), "commit");
  auto prefixOf = [](int32_t n) {
    std::string s;
    appendNumber(uint32_t(n) ^ 0x8000'0000u, s);
    return s;
  };
  t0 = Clock::now();
  txn = beginTxn(env);
  uint64_t deleted = 0;
  for (uint32_t team : teams.numbersFrom(txn, 0, prefixOf(kDoomedSeason))) {      // SEASYSIDKEY
    for (uint32_t game : games.numbersFrom(txn, 1, prefixOf(int32_t(team)))) {    // TEASYSIDKEY
      for (uint32_t line : stats.numbersFrom(txn, 2, prefixOf(int32_t(game)))) {  // GAMSYSIDKEY
        stats.remove(txn, line);
        ++deleted;
      }
      games.remove(txn, game);
      ++deleted;
    }
    teams.remove(txn, team);
    ++deleted;
  }
  mdbCheck(mdb_txn_commit(txn), "commit");
  res.cascadeRate.value = double(deleted) / seconds(t0);
  if (deleted != kCascadeRecords) ++res.misses;
  res.cascadeBatchRate.note = "-";
  mdb_env_close(env);
  removeLmdb(sp);
  return res;
}

// ---- the table --------------------------------------------------------------------------

std::string cell(const Figure& f, int decimals) {
  if (f.value) return num(*f.value, decimals);
  return f.note.empty() ? "-" : f.note;
}

std::string cellRatio(const Figure& a, const Figure& b) {
  if (!a.value || !b.value) return "-";
  return ratio(*a.value, *b.value);
}

void row(const char* label, const Figure& l, const Figure& del, const Figure& wal,
         const Figure& mdb, int decimals) {
  std::printf("  %-46s %11s %11s %11s %11s %6s %6s %6s\n", label, cell(l, decimals).c_str(),
              cell(del, decimals).c_str(), cell(wal, decimals).c_str(), cell(mdb, decimals).c_str(),
              cellRatio(l, del).c_str(), cellRatio(l, wal).c_str(), cellRatio(l, mdb).c_str());
}

// A goal of the reads, as the ratio measured and the ratio asked for.
void goal(const char* what, const Figure& a, const Figure& b, double atLeast) {
  if (!a.value || !b.value || *b.value <= 0) return;
  double r = *a.value / *b.value;
  std::printf("  goal: %-44s %6.2f, at least %.2f: %s\n", what, r, atLeast,
              r >= atLeast ? "met" : "NOT met");
}

// Commits per second if the disk's flushes were the only cost: 800 flushes a second at 4 per
// commit allow 200 commits. Returns an empty figure when the probe was skipped or no flush was
// counted, which also avoids dividing by zero.
Figure limitAt(double syncPerSecond, const Figure& flushes) {
  if (syncPerSecond <= 0 || !flushes.value || *flushes.value <= 0) return {};
  return {syncPerSecond / *flushes.value, ""};
}

// 150 measured against a limit of 200 gives 0.75, the part of the limit that was reached. An empty
// figure on either side gives an empty result.
Figure shareOf(const Figure& measured, const Figure& limit) {
  if (!measured.value || !limit.value) return {};
  return {*measured.value / *limit.value, ""};
}

// Linux reports this in kilobytes, and main divides by 1024 for megabytes. It is the peak of the
// whole process, so it includes the generated records and both engines.
long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  Workload w;
  std::string dir = "bench-data";
  bool larkspurOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> uint32_t {
      if (i + 1 >= argc) die("missing value after " + a);
      return uint32_t(std::strtoul(argv[++i], nullptr, 10));
    };
    if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--records")
      w.records = value();
    else if (a == "--adds")
      w.adds = value();
    else if (a == "--fetches")
      w.fetches = value();
    else if (a == "--larkspur-only")
      larkspurOnly = true;
    else if (a == "--perf-control" && i + 1 < argc)
      gPerfControl = argv[++i];
    else if (a == "--perf-workload")
      gPerfWorkload = int(value());
    else {
      std::fprintf(stderr,
                   "usage: league_bench [--dir DIR] [--records N] [--adds N] [--fetches N] "
                   "[--larkspur-only] [--perf-control FIFO --perf-workload 3|4]\n");
      return 2;
    }
  }
  if (w.records < 1 || w.adds < 1 || w.fetches < 1) die("every count must be at least 1");
  if (w.rl.length != 340 || w.tl.length != 201 || w.gl.length != 61 || w.sl.length != 177)
    die("a layout does not have its record length");
  fs::create_directories(dir);
  dir = fs::canonical(dir).string();
  struct statfs sf {};
  if (::statfs(dir.c_str(), &sf) != 0) die("statfs " + dir);
  if (uint64_t(sf.f_type) == 0x01021994ULL)
    die(dir + " is on tmpfs: flushes would not reach a disk");

  std::fprintf(stderr, "league_bench: generating the data\n");
  Rng rng(0x1EA6'2024'1222ULL);
  for (uint32_t i = 0; i < w.records; ++i) {
    w.roster.push_back(rosterRecord(w.rl, rng, i + 1, w.teams));
    w.images.emplace_back(w.rl.length);
    pack(w.rl, w.roster.back(), w.images.back().data());
    w.imageHashes.push_back(recordHash(w.images.back().data(), w.rl.length));
  }
  for (uint32_t i = 0; i < w.adds; ++i)
    w.extra.push_back(rosterRecord(w.rl, rng, w.records + i + 1, w.teams));
  w.season = seasonData(w.tl, w.gl, w.sl, rng);
  // Drawn apart from the data, so that every count of fetches meets the same files.
  Rng fetchRng(0xF37C'4E5B'2027ULL);
  for (uint32_t i = 0; i < w.fetches; ++i)
    w.fetchOrder.push_back(uint32_t(1 + fetchRng.below(w.records)));

  std::fprintf(stderr, "league_bench: write + fdatasync probe (2 s)\n");
  const double sync = larkspurOnly ? 0 : benchsupport::syncRate(dir, 4096);

  registerRuntime(dir);
  std::fprintf(stderr, "Larkspur (entry function, ReadWrite|DenyNone)\n");
  Results lk = runLarkspur(w, dir);
  Results del, wal, mdb;
  if (!larkspurOnly) {
    std::fprintf(stderr, "SQLite, journal_mode=DELETE\n");
    del = runSqlite(w, dir, "DELETE");
    std::fprintf(stderr, "SQLite, journal_mode=WAL\n");
    wal = runSqlite(w, dir, "WAL");
    std::fprintf(stderr, "LMDB\n");
    mdb = runLmdb(w, dir);
  }
  // The transactions of workload 5 run last: they are the newest part of the engine.
  larkspurCascadeRun(w, dir, lk);

  std::printf(
      "league_bench: %u roster records (340 bytes, 9 keys), %u autocommit adds, %u fetches;\n"
      "  season delete: %d of %d seasons, %d teams each, %d games per team, %d lines per game\n",
      w.records, w.adds, w.fetches, 1, kSeasons, kTeamsPerSeason, kGamesPerTeam, kLinesPerGame);
  std::printf(
      "  files in %s (fs type %#llx, not tmpfs); SQLite %s, synchronous=FULL, prepared "
      "statements\n",
      dir.c_str(), (unsigned long long)sf.f_type, sqlite3_libversion());
  std::printf("  Larkspur through LARKSPUR in liblkfdrv16.so, files opened ReadWrite|DenyNone\n");
  {
    int major = 0, minor = 0, patch = 0;
    mdb_version(&major, &minor, &patch);
    std::printf(
        "  LMDB %d.%d.%d: nine sub-databases for the nine keys, a flush per commit, a read "
        "transaction per fetch\n",
        major, minor, patch);
  }
  std::printf("  machine: one 4096-byte write + fdatasync on that disk: %s per second\n\n",
              num(sync, 0).c_str());
  std::printf("  %-46s %11s %11s %11s %11s %6s %6s %6s\n", "workload", "Larkspur", "SQL DELETE",
              "SQL WAL", "LMDB", "L/DEL", "L/WAL", "L/LMDB");
  row("1 bulk load, records/s, one transaction", lk.loadTxn, del.loadTxn, wal.loadTxn, mdb.loadTxn,
      0);
  row("1 bulk load, records/s, one stream batch", lk.loadBatch, del.loadTxn, wal.loadTxn,
      mdb.loadTxn, 0);
  row("2 autocommit adds/s", lk.addRate, del.addRate, wal.addRate, mdb.addRate, 0);
  row("  flushes per commit", lk.addFlushes, del.addFlushes, wal.addFlushes, mdb.addFlushes, 2);
  Figure limL = limitAt(sync, lk.addFlushes), limD = limitAt(sync, del.addFlushes),
         limW = limitAt(sync, wal.addFlushes), limM = limitAt(sync, mdb.addFlushes);
  row("  disk limit at that many flushes, commits/s", limL, limD, limW, limM, 0);
  row("  measured / limit", shareOf(lk.addRate, limL), shareOf(del.addRate, limD),
      shareOf(wal.addRate, limW), shareOf(mdb.addRate, limM), 2);
  row("  writes per commit", lk.addWrites, {}, {}, {}, 1);
  row("  those writes and flushes replayed, commits/s", lk.addReplay, {}, {}, {}, 0);
  row("  measured / replay", shareOf(lk.addRate, lk.addReplay), {}, {}, {}, 2);
  row("3 fetches/s by the unique key", lk.fetchRate, del.fetchRate, wal.fetchRate, mdb.fetchRate,
      0);
  auto micros = [](const Figure& rate) -> Figure {
    if (!rate.value || *rate.value <= 0) return {};
    return {1e6 / *rate.value, ""};
  };
  row("  microseconds per fetch", micros(lk.fetchRate), micros(del.fetchRate),
      micros(wal.fetchRate), micros(mdb.fetchRate), 2);
  row("4 key-order reads/s (one team, highest first)", lk.readRate, del.readRate, wal.readRate,
      mdb.readRate, 0);
  row("5 cascading delete, records/s, one transaction", lk.cascadeRate, del.cascadeRate,
      wal.cascadeRate, mdb.cascadeRate, 0);
  row("5 the same in stream batches (not atomic)", lk.cascadeBatchRate, del.cascadeBatchRate,
      wal.cascadeBatchRate, mdb.cascadeBatchRate, 0);
  row("6 bytes on disk per record after workload 1", lk.bytesPerRecord, del.bytesPerRecord,
      wal.bytesPerRecord, mdb.bytesPerRecord, 1);
  std::printf("\n");
  if (lk.fetchRate.value)
    std::printf("  goal: a cached fetch by the unique key %29.2f us, at most 1.20: %s\n",
                1e6 / *lk.fetchRate.value, 1e6 / *lk.fetchRate.value <= 1.2 ? "met" : "NOT met");
  goal("fetches, Larkspur / LMDB", lk.fetchRate, mdb.fetchRate, 0.3);
  goal("fetches, Larkspur / SQLite WAL", lk.fetchRate, wal.fetchRate, 5.0);
  goal("key-order reads, Larkspur / LMDB", lk.readRate, mdb.readRate, 0.4);
  std::printf("\n  ratios L/…: rates above 1 and bytes below 1 put Larkspur ahead\n");
  if (!lk.cascadeNote.empty())
    std::printf("  workload 5 in one transaction: not yet (%s)\n", lk.cascadeNote.c_str());
  if (!lk.loadTxn.value)
    std::printf("  workload 1 in one transaction: not yet (transactions answer 80)\n");
  std::printf("  peak memory of the run: %.1f MB\n", double(peakRssKb()) / 1024.0);
  if (lk.misses || del.misses || wal.misses || mdb.misses) {
    std::printf("  WRONG RESULTS: Larkspur %llu, DELETE %llu, WAL %llu, LMDB %llu\n",
                (unsigned long long)lk.misses, (unsigned long long)del.misses,
                (unsigned long long)wal.misses, (unsigned long long)mdb.misses);
    return 1;
  }
  return 0;
}
