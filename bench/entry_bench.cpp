// entry_bench: what the entry tree costs on a real disk, with SQLite 3 measured beside it in the
// same run.
//
// One data set (fixed seed): N entries of a 20-byte random key and 20 bytes of random data,
// plus 500 further entries for single inserts. For each engine and open mode it measures
//  - the load: N inserts, a commit every 1000;
//  - the file's bytes per entry after a close;
//  - random finds of loaded keys, each in its own read access, then all inside one access;
//  - 500 single inserts, each in its own write access (autocommit);
//  - flushes per commit (the disk file's counter; for SQLite the xSync calls of a counting VFS).
// Beside them: the machine's own limit, 256-byte write + fdatasync per second on the same disk.
//
// Usage: entry_bench [--entries N] [--quick] [--dir DIR]   (bench/run sets DIR on the disk)
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "driver/lkfbt/tree.h"
#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "platform/os/disk_file.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;

constexpr int kKeyLen = 20;
constexpr int kDataLen = 20;
// An entry is one flat 40-byte array with the key in bytes 0 to 19 and the data in bytes 20 to 39.
// Both engines find the data at `e.data() + kKeyLen`, so the two parts must stay adjacent and in
// this order.
constexpr int kEntryLen = kKeyLen + kDataLen;
constexpr int kBatch = 1000;
constexpr int kSingles = 500;
// A fixed seed gives the same entries in each run with the same `--entries`, so figures from
// separate runs describe the same work.
constexpr uint64_t kSeed = 0x5EED'2024'0611ULL;
using Entry = std::array<uint8_t, kEntryLen>;

using benchsupport::num;
using benchsupport::ratio;
using benchsupport::seconds;

[[noreturn]] void die(const std::string& what) { benchsupport::die("entry_bench", what); }

// Progress goes to stderr while the results go to stdout, so redirecting stdout captures the
// tables alone.
void progress(const char* what) { std::fprintf(stderr, "  %s\n", what); }

// Built once in main and passed by const reference to the six engine runs, so each of them loads
// and looks up identical bytes in the same order.
struct DataSet {
  std::vector<Entry> load;      // the N loaded entries
  std::vector<Entry> singles;   // new entries for the autocommit inserts
  std::vector<uint32_t> finds;  // indexes into load
};

// One generator produces the loaded entries, then the singles, then the find indexes. Changing the
// entry count or the order of these steps therefore changes everything drawn afterwards. `entries`
// must be at least 1, because it is the divisor for the find indexes.
DataSet makeData(uint64_t entries, uint64_t finds) {
  std::mt19937_64 rng(kSeed);
  auto fill = [&](Entry& e) {
    // Each draw supplies 8 bytes, so a 40-byte entry takes five. The `min` shortens the last copy
    // if the entry length stops being a multiple of 8, which keeps memcpy inside the array.
    for (int i = 0; i < kEntryLen; i += 8) {
      uint64_t r = rng();
      std::memcpy(e.data() + i, &r, std::min(8, kEntryLen - i));
    }
  };
  DataSet d;
  d.load.resize(entries);
  for (auto& e : d.load) fill(e);
  d.singles.resize(kSingles);
  for (auto& e : d.singles) fill(e);
  d.finds.resize(finds);
  // Indexes are drawn with replacement, so a key may be looked up more than once and some loaded
  // keys not at all.
  for (auto& i : d.finds) i = uint32_t(rng() % entries);
  return d;
}

// Both engines fill this same struct, which lets block() set them side by side. The rates are
// wall-clock figures that include the commits, and the flush figures are counter differences
// divided by the number of commits.
struct Result {
  double loadRate = 0;       // inserts per second
  double loadFlushes = 0;    // flushes per commit during the load
  double bytesPerEntry = 0;  // file size after close / entries
  double findOwnRate = 0;    // finds per second, each in its own access
  double findOneRate = 0;    // finds per second, all in one access
  double singleRate = 0;     // single-insert commits per second
  double singleFlushes = 0;  // flushes per single-insert commit
  uint64_t misses = 0;       // finds that did not return the loaded data (must be 0)
};

// ---- Larkspur ---------------------------------------------------------------------------

struct LarkspurRun {
  Result r;
  larkspur::lkfbt::TreeStats tree;
  double writesPerCommit = 0;  // dirty pages per load commit (each logged one is written twice)
  double readsPerInsert = 0;   // pages read from the file per loaded entry
  double readsPerFindOwn = 0;  // pages read per find, each in its own access
  double readsPerFindOne = 0;  // pages read per find, all in one access
};

// Runs the whole sequence for one open mode: load, close, tree walk, two rounds of finds, single
// inserts. The same `mode` serves all three opens, so it must permit creating the file the first
// time and keep its contents on the later ones; otherwise the finds would count as misses.
LarkspurRun runLarkspur(const DataSet& d, const std::string& path, unsigned mode) {
  using namespace larkspur;
  LarkspurRun out;
  Result& r = out.r;
  fs::remove(path);
  PageFile pf;
  if (int rc = pf.open(path, "", mode)) die("open " + path + ": " + std::to_string(rc));

  progress("load");
  const uint64_t n = d.load.size();
  uint64_t commits = 0;
  // The baselines are taken after the open, so whatever the open itself flushed, wrote or read
  // stays out of the load figures.
  uint64_t flushes0 = pf.disk().flushCount();
  PageFileStats s0 = pf.stats();
  auto t0 = Clock::now();
  // The outer loop has no increment because the inner one advances `i`. With n = 2500 the batches
  // end at 1000, 2000 and 2500, giving three commits, the last of 500 entries.
  for (uint64_t i = 0; i < n;) {
    Access a(pf, true);
    if (!a.valid()) die("access not valid");
    for (uint64_t end = std::min<uint64_t>(n, i + kBatch); i < end; ++i)
      lkfbt::insert(pf, d.load[i].data(), kEntryLen, kKeyLen);
    // The commit is reported by the explicit end(), whose non-zero result stops the benchmark. Its
    // time falls inside the load rate.
    if (int rc = a.end()) die("commit: " + std::to_string(rc));
    ++commits;
  }
  r.loadRate = double(n) / seconds(t0);
  r.loadFlushes = double(pf.disk().flushCount() - flushes0) / double(commits);
  out.writesPerCommit = double(pf.stats().pagesWritten - s0.pagesWritten) / double(commits);
  out.readsPerInsert = double(pf.stats().pagesRead - s0.pagesRead) / double(n);
  pf.close();
  // The size is read after the close, and before any single insert, so it covers exactly the n
  // loaded entries.
  r.bytesPerEntry = double(fs::file_size(path)) / double(n);

  // The walk gets an open of its own, outside the timed sections. The file is closed and opened
  // again after it, so the finds do not run on the instance that has just visited the tree.
  if (int rc = pf.open(path, "", mode)) die("reopen " + path + ": " + std::to_string(rc));
  {
    Access a(pf, false);
    out.tree = lkfbt::walkTree(pf);
    a.end();
  }
  pf.close();
  if (int rc = pf.open(path, "", mode)) die("reopen " + path + ": " + std::to_string(rc));

  // Must be called while an Access is open, as both find loops do. The tests run in order: a
  // missing key stops before `p.node` is used, and a wrong length stops before memcmp could read
  // past the stored data.
  auto check = [&](const Entry& e) {
    lkfbt::Position p = lkfbt::find(pf, e.data(), kKeyLen);
    if (!p || p.node->dataLen() != kDataLen ||
        std::memcmp(p.node->data(), e.data() + kKeyLen, kDataLen) != 0)
      ++r.misses;
  };
  progress("finds, own access");
  uint64_t reads0 = pf.stats().pagesRead;
  t0 = Clock::now();
  for (uint32_t i : d.finds) {
    Access a(pf, false);
    check(d.load[i]);
    a.end();
  }
  r.findOwnRate = double(d.finds.size()) / seconds(t0);
  out.readsPerFindOwn = double(pf.stats().pagesRead - reads0) / double(d.finds.size());

  // These are the same finds in the same order as the round before, on the file still open, so the
  // difference between the rounds includes whatever the first one left in memory as well as the
  // cost of an access per find.
  progress("finds, one access");
  reads0 = pf.stats().pagesRead;
  t0 = Clock::now();
  {
    Access a(pf, false);
    for (uint32_t i : d.finds) check(d.load[i]);
    a.end();
  }
  r.findOneRate = double(d.finds.size()) / seconds(t0);
  out.readsPerFindOne = double(pf.stats().pagesRead - reads0) / double(d.finds.size());

  progress("single inserts");
  flushes0 = pf.disk().flushCount();
  t0 = Clock::now();
  // The singles are separate random entries that were not loaded, so each is a new key. With one
  // access per insert, commits equal inserts: 1000 flushes over 500 inserts would give 2.00 per
  // commit.
  for (const Entry& e : d.singles) {
    Access a(pf, true);
    lkfbt::insert(pf, e.data(), kEntryLen, kKeyLen);
    if (int rc = a.end()) die("commit: " + std::to_string(rc));
  }
  r.singleRate = double(d.singles.size()) / seconds(t0);
  r.singleFlushes = double(pf.disk().flushCount() - flushes0) / double(d.singles.size());
  pf.close();
  fs::remove(path);
  return out;
}

// ---- SQLite -----------------------------------------------------------------------------

// A VFS over the default one that counts xSync calls (one call may sync a directory too).
uint64_t gSyncs = 0;
sqlite3_vfs* gRealVfs = nullptr;
sqlite3_vfs gCountingVfs;
// `base` must stay the first member: SQLite only knows the `sqlite3_file*`, and real() casts that
// pointer back to this struct. `real` points into the same allocation, directly behind the struct.
struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

// Only the underlying file is closed. The memory holding both file objects belongs to SQLite, so
// nothing is freed here.
int cClose(sqlite3_file* f) {
  int rc = real(f)->pMethods->xClose(real(f));
  return rc;
}
int cRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  return real(f)->pMethods->xRead(real(f), b, n, o);
}
int cWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int cTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
// The one wrapper that does more than forward. It counts the call before making it, so a sync that
// fails is counted too.
int cSync(sqlite3_file* f, int flags) {
  ++gSyncs;
  return real(f)->pMethods->xSync(real(f), flags);
}
int cFileSize(sqlite3_file* f, sqlite3_int64* s) {
  return real(f)->pMethods->xFileSize(real(f), s);
}
int cLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int cUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int cCheckReservedLock(sqlite3_file* f, int* out) {
  return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int cFileControl(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int cSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int cDeviceCharacteristics(sqlite3_file* f) {
  return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int cShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** pp) {
  return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, pp);
}
int cShmLock(sqlite3_file* f, int off, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), off, n, flags);
}
void cShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int cShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int cFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** pp) {
  return real(f)->pMethods->xFetch(real(f), o, n, pp);
}
int cUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// The initialisers are positional and must follow the field order of `sqlite3_io_methods`. The
// leading 3 is the interface version, which covers the shared-memory methods used by WAL and the
// xFetch/xUnfetch pair.
const sqlite3_io_methods gCountingMethods = {3,
                                             cClose,
                                             cRead,
                                             cWrite,
                                             cTruncate,
                                             cSync,
                                             cFileSize,
                                             cLock,
                                             cUnlock,
                                             cCheckReservedLock,
                                             cFileControl,
                                             cSectorSize,
                                             cDeviceCharacteristics,
                                             cShmMap,
                                             cShmLock,
                                             cShmBarrier,
                                             cShmUnmap,
                                             cFetch,
                                             cUnfetch};

// SQLite hands over a block of `szOsFile` bytes. The front becomes the CountingFile and the rest
// is given to the default VFS as its own file object.
int cOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* cf = reinterpret_cast<CountingFile*>(f);
  cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
  int rc = gRealVfs->xOpen(gRealVfs, name, cf->real, flags, outFlags);
  // SQLite calls xClose after a failed open if `pMethods` is set. Mirroring the real file's state
  // keeps cClose from forwarding to a file that has no methods.
  cf->base.pMethods = cf->real->pMethods ? &gCountingMethods : nullptr;
  return rc;
}

// Must run before openSqlite, which asks for the VFS by the name "counting".
void registerCountingVfs() {
  gRealVfs = sqlite3_vfs_find(nullptr);
  if (!gRealVfs) die("no default sqlite VFS");
  if (gRealVfs->iVersion < 1) die("sqlite VFS too old");
  // Starting from a copy keeps the default VFS's other entries, such as delete, access and path
  // handling. Only the name, the file size, the open method and the list link are replaced.
  gCountingVfs = *gRealVfs;
  gCountingVfs.zName = "counting";
  // Room for the wrapper plus the real file object behind it. With less, the default VFS would
  // write past the block in cOpen.
  gCountingVfs.szOsFile = int(sizeof(CountingFile)) + gRealVfs->szOsFile;
  gCountingVfs.xOpen = cOpen;
  gCountingVfs.pNext = nullptr;
  // The 0 registers it without making it the default, so only opens that name it are counted.
  if (sqlite3_vfs_register(&gCountingVfs, 0) != SQLITE_OK) die("register VFS");
}

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
    die("sqlite: " + sql + ": " + (err ? err : "?"));
}

// Locking mode and synchronous belong to the connection, not to the file, so they are set again on
// each open. `create` is true only for the first open, since CREATE TABLE fails if the table
// exists.
sqlite3* openSqlite(const std::string& path, const char* journal, bool exclusive, bool create) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "counting") !=
      SQLITE_OK)
    die("sqlite open " + path);
  // Set before the journal mode on purpose: when exclusive locking is in force before WAL is first
  // used, SQLite keeps the WAL index in its own memory instead of in a shared-memory file.
  if (exclusive) exec(db, "PRAGMA locking_mode=EXCLUSIVE");
  exec(db, std::string("PRAGMA journal_mode=") + journal);
  // With FULL, WAL mode syncs the log at each commit rather than only around checkpoints, so both
  // journal modes pay for durability per commit.
  exec(db, "PRAGMA synchronous=FULL");
  // WITHOUT ROWID stores the rows in the primary key's own tree. An insert then updates one tree,
  // not a table and a separate index.
  if (create) exec(db, "CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
  return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
  return s;
}

// The side files must go with the database: SQLite could take a leftover journal or log for
// unfinished work on a new file of the same name. Removing a file that is not there is no error.
void removeSqlite(const std::string& path) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix);
}

Result runSqlite(const DataSet& d, const std::string& path, const char* journal, bool exclusive) {
  Result r;
  removeSqlite(path);
  sqlite3* db = openSqlite(path, journal, exclusive, true);
  sqlite3_stmt* ins = prepare(db, "INSERT INTO t(k, v) VALUES(?, ?)");
  // `ins` is captured by reference, so this lambda also serves the statement prepared later on the
  // second connection. SQLITE_STATIC binds without copying, which holds because the entries in `d`
  // outlive the step. The reset is needed before the parameters can be bound again.
  auto insert = [&](const Entry& e) {
    sqlite3_bind_blob(ins, 1, e.data(), kKeyLen, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 2, e.data() + kKeyLen, kDataLen, SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) die(sqlite3_errmsg(db));
    sqlite3_reset(ins);
  };

  progress("load");
  const uint64_t n = d.load.size();
  uint64_t commits = 0;
  uint64_t syncs0 = gSyncs;
  auto t0 = Clock::now();
  for (uint64_t i = 0; i < n;) {
    exec(db, "BEGIN");
    for (uint64_t end = std::min<uint64_t>(n, i + kBatch); i < end; ++i) insert(d.load[i]);
    exec(db, "COMMIT");
    ++commits;
  }
  r.loadRate = double(n) / seconds(t0);
  r.loadFlushes = double(gSyncs - syncs0) / double(commits);
  // The statement must be finalized first, or sqlite3_close would refuse and leave the connection
  // open. Closing the last connection in WAL mode moves the log into the database file, so the
  // size read next includes those pages. The rate and sync count were taken earlier and exclude
  // this work.
  sqlite3_finalize(ins);
  sqlite3_close(db);
  r.bytesPerEntry = double(fs::file_size(path)) / double(n);

  db = openSqlite(path, journal, exclusive, false);
  sqlite3_stmt* sel = prepare(db, "SELECT v FROM t WHERE k = ?");
  auto check = [&](const Entry& e) {
    sqlite3_bind_blob(sel, 1, e.data(), kKeyLen, SQLITE_STATIC);
    if (sqlite3_step(sel) != SQLITE_ROW || sqlite3_column_bytes(sel, 0) != kDataLen ||
        std::memcmp(sqlite3_column_blob(sel, 0), e.data() + kKeyLen, kDataLen) != 0)
      ++r.misses;
    // Besides readying the statement for the next key, the reset ends the implicit read
    // transaction when no BEGIN is active. That is what gives each find in the first round its own
    // transaction.
    sqlite3_reset(sel);
  };
  progress("finds, own transaction");
  t0 = Clock::now();
  for (uint32_t i : d.finds) check(d.load[i]);
  r.findOwnRate = double(d.finds.size()) / seconds(t0);

  progress("finds, one transaction");
  t0 = Clock::now();
  // A plain BEGIN takes no lock yet. The first find starts the read transaction, which then lasts
  // until COMMIT, and both statements are inside the timed span.
  exec(db, "BEGIN");
  for (uint32_t i : d.finds) check(d.load[i]);
  exec(db, "COMMIT");
  r.findOneRate = double(d.finds.size()) / seconds(t0);
  sqlite3_finalize(sel);

  progress("single inserts");
  ins = prepare(db, "INSERT INTO t(k, v) VALUES(?, ?)");
  syncs0 = gSyncs;
  t0 = Clock::now();
  // No BEGIN surrounds these inserts, so each one commits by itself when its step completes.
  for (const Entry& e : d.singles) insert(e);
  r.singleRate = double(d.singles.size()) / seconds(t0);
  r.singleFlushes = double(gSyncs - syncs0) / double(d.singles.size());
  sqlite3_finalize(ins);
  sqlite3_close(db);
  removeSqlite(path);
  return r;
}

// ---- the machine's limit ----------------------------------------------------------------

// 256-byte write + fdatasync per second, overwriting one page of a file in `dir`.
double syncRate(const std::string& dir) { return benchsupport::syncRate(dir, 256); }

// ---- the table --------------------------------------------------------------------------

void row(const char* label, double l, double del, double wal, int decimals) {
  // Both ratio columns divide Larkspur by SQLite. Above 1 favours Larkspur for rates, while for
  // bytes and flushes below 1 does.
  std::printf("  %-38s %12s %12s %12s %8s %8s\n", label, num(l, decimals).c_str(),
              num(del, decimals).c_str(), num(wal, decimals).c_str(), ratio(l, del).c_str(),
              ratio(l, wal).c_str());
}

// `del` and `wal` must come from runs with the same kind of locking as `l`. `sync` is the probe's
// flushes per second and is used only for the two rows that relate single inserts to the disk.
void block(const char* title, const Result& l, const Result& del, const Result& wal, double sync) {
  std::printf("\n%s\n", title);
  std::printf("  %-38s %12s %12s %12s %8s %8s\n", "", "Larkspur", "SQL DELETE", "SQL WAL", "L/DEL",
              "L/WAL");
  row("load, inserts/s (commit per 1000)", l.loadRate, del.loadRate, wal.loadRate, 0);
  row("finds/s, each in its own access", l.findOwnRate, del.findOwnRate, wal.findOwnRate, 0);
  row("finds/s, all in one access", l.findOneRate, del.findOneRate, wal.findOneRate, 0);
  row("bytes on disk per entry (after close)", l.bytesPerEntry, del.bytesPerEntry,
      wal.bytesPerEntry, 1);
  row("flushes per commit, load", l.loadFlushes, del.loadFlushes, wal.loadFlushes, 2);
  row("flushes per commit, single insert", l.singleFlushes, del.singleFlushes, wal.singleFlushes,
      2);
  // The disk's flush rate divided by the flushes one commit needs: at 5000 flushes per second and
  // 2 per commit, at most 2500 commits per second. Zero flushes give 0, which avoids the division
  // and shows as "-" in the ratio columns.
  auto fastest = [&](const Result& r) { return r.singleFlushes > 0 ? sync / r.singleFlushes : 0; };
  row("fastest commits/s at that flush count", fastest(l), fastest(del), fastest(wal), 0);
  row("single inserts/s, own access each", l.singleRate, del.singleRate, wal.singleRate, 0);
  // How much of that ceiling was reached: 2000 measured inserts per second against 2500 gives
  // 0.80.
  auto share = [&](const Result& r) {
    double f = fastest(r);
    return f > 0 ? r.singleRate / f : 0;
  };
  row("measured / fastest", share(l), share(del), share(wal), 2);
  if (l.misses || del.misses || wal.misses)
    std::printf("  MISSED FINDS: Larkspur %llu, DELETE %llu, WAL %llu\n",
                (unsigned long long)l.misses, (unsigned long long)del.misses,
                (unsigned long long)wal.misses);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t entries = 1'000'000;
  std::string dir = "bench-data";
  // An option that takes a value consumes the next argument through `++i`. If the value is
  // missing, the option falls through to the usage message and exit status 2. `--quick` and
  // `--entries` set the same variable, so the later one wins.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--quick") {
      entries = 100'000;
    } else if (a == "--entries" && i + 1 < argc) {
      entries = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: entry_bench [--entries N] [--quick] [--dir DIR]\n");
      return 2;
    }
  }
  // Also catches a value that is not a number, which strtoull turns into 0. Zero entries would
  // mean a modulo by zero in makeData.
  if (entries < 1) die("--entries must be at least 1");
  fs::create_directories(dir);
  // canonical() needs an existing path, hence the directory is created first. The result is
  // absolute and is also what the report prints.
  dir = fs::canonical(dir).string();
  // At most 200,000 finds, and no more than there are entries: `--quick` does 100,000.
  const uint64_t finds = std::min<uint64_t>(200'000, entries);

  struct statfs sf {};
  if (::statfs(dir.c_str(), &sf) != 0) die("statfs " + dir);
  // On tmpfs a flush reaches no disk, so the flush-bound figures say nothing about one. The run
  // continues, and the report's header states which case applies.
  const bool tmpfs = uint64_t(sf.f_type) == 0x01021994ULL;

  registerCountingVfs();
  std::fprintf(stderr, "entry_bench: generating %llu entries\n", (unsigned long long)entries);
  DataSet d = makeData(entries, finds);

  std::fprintf(stderr, "entry_bench: write + fdatasync probe (2 s)\n");
  // Probes the directory that will hold the benchmark files, before any engine runs, so the
  // ceiling is measured on the same file system without their load.
  const double sync = syncRate(dir);

  using namespace platform::OpenMode;
  // Each engine reuses one path for its runs. That works because a run deletes its files both
  // before it starts and after it ends, and the runs follow one another.
  const std::string lkf = dir + "/BENCH.LKF", sq = dir + "/bench.sqlite";
  std::fprintf(stderr, "Larkspur, ReadWrite|DenyNone (locked per access)\n");
  LarkspurRun lShared = runLarkspur(d, lkf, ReadWrite | DenyNone | Create);
  std::fprintf(stderr, "Larkspur, ReadWrite|DenyAll (exclusive)\n");
  LarkspurRun lExcl = runLarkspur(d, lkf, ReadWrite | DenyAll | Create);
  std::fprintf(stderr, "SQLite, journal_mode=DELETE\n");
  Result sDel = runSqlite(d, sq, "DELETE", false);
  std::fprintf(stderr, "SQLite, journal_mode=WAL\n");
  Result sWal = runSqlite(d, sq, "WAL", false);
  std::fprintf(stderr, "SQLite, journal_mode=DELETE, locking_mode=EXCLUSIVE\n");
  Result sDelX = runSqlite(d, sq, "DELETE", true);
  std::fprintf(stderr, "SQLite, journal_mode=WAL, locking_mode=EXCLUSIVE\n");
  Result sWalX = runSqlite(d, sq, "WAL", true);

  std::printf("entry_bench: %llu entries, key %d random bytes + data %d random bytes, seed %#llx\n",
              (unsigned long long)entries, kKeyLen, kDataLen, (unsigned long long)kSeed);
  std::printf("  commit every %d inserts; %llu random finds of loaded keys; %d single inserts\n",
              kBatch, (unsigned long long)finds, kSingles);
  std::printf("  files in %s (%s, fs type %#llx)\n", dir.c_str(),
              tmpfs ? "TMPFS: flushes do not reach a disk" : "not tmpfs",
              (unsigned long long)sf.f_type);
  std::printf(
      "  SQLite %s: table t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID, synchronous=FULL,\n"
      "  default page size and cache; its flushes are xSync calls (a counting VFS)\n",
      sqlite3_libversion());
  std::printf("  machine: 256-byte write + fdatasync on that disk: %s per second (%.3f ms each)\n",
              num(sync, 0).c_str(), 1000.0 / sync);
  // The fault text is printed only when the walk reported one.
  auto treeLine = [](const char* name, const larkspur::lkfbt::TreeStats& t) {
    std::printf("  Larkspur %s file after the load: %llu pages, %d levels, %llu compressed\n", name,
                (unsigned long long)t.pages, t.depth, (unsigned long long)t.compressedPages);
    if (!t.fault.empty()) std::printf("  TREE FAULT: %s\n", t.fault.c_str());
  };
  treeLine("shared", lShared.tree);
  std::printf(
      "  Larkspur shared: %.0f dirty pages per load commit, %.2f page reads per insert,\n"
      "  %.2f page reads per find in its own access, %.2f in one access\n",
      lShared.writesPerCommit, lShared.readsPerInsert, lShared.readsPerFindOwn,
      lShared.readsPerFindOne);

  // Pairs like with like: locks taken per access against SQLite's normal locking here, and one
  // exclusive holder on both sides in the next block.
  block("Shared open (Larkspur ReadWrite|DenyNone: locked per access; SQLite locking_mode=NORMAL)",
        lShared.r, sDel, sWal, sync);
  block("Exclusive open (Larkspur ReadWrite|DenyAll; SQLite locking_mode=EXCLUSIVE)", lExcl.r,
        sDelX, sWalX, sync);

  // Rates of the shared run divided by those of the exclusive run, so 0.80 means that locking per
  // access leaves 80% of the exclusive speed.
  std::printf(
      "\nLock cost, Larkspur shared / exclusive:  load %s  finds own access %s  "
      "finds one access %s  single inserts %s\n",
      ratio(lShared.r.loadRate, lExcl.r.loadRate).c_str(),
      ratio(lShared.r.findOwnRate, lExcl.r.findOwnRate).c_str(),
      ratio(lShared.r.findOneRate, lExcl.r.findOneRate).c_str(),
      ratio(lShared.r.singleRate, lExcl.r.singleRate).c_str());
  std::fflush(stdout);
  return 0;
}
