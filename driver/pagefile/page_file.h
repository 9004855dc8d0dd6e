// PageFile: one physical Larkspur file, shared by every table stored in it.
//
// The file is a 512-byte header followed by pages in units of 256 bytes. A page of k units
// (its size class, 1..59) lies in region k, a contiguous run of page numbers
// [start k, end k) in which every k-th number begins a page and no slot is empty; regions
// are in ascending class order and never overlap. Page number N lives at byte N * 256 + 512.
// Negative page numbers are pages that exist only in memory until their first commit.
//
// Invariants of the cache:
//  - Every page object is in exactly one slot of the hash table, by its number, and on
//    exactly one list: the clean list (in the order the pages were put on it) or the dirty
//    list. The table doubles whenever the pages fill half its slots, so a lookup stays short
//    however many pages a transaction keeps dirty.
//  - Every use of a page stamps it with the cache's clock, which each use advances by one;
//    a use moves nothing.
//  - Dirty pages are never evicted. A clean page may be evicted by any fetch, except the
//    pages of the last 16 uses (a parent while its child is read), and trimming stops while
//    fewer than 20 clean pages remain. Callers keep other pointers to clean pages only until
//    their next fetch.
//  - The clean pages stay within the cache limit (cacheLimit(), bytes of their full sizes;
//    64 MiB unless set): a fetch first evicts clean pages beyond it, from the front of the
//    clean list, each one not used since it was put on the list; a page used since is put
//    at the list's end again instead, as one of the last 16 uses is (a second chance: a
//    page used again outlives the pages read once).
//  - A page that a commit has written home stays cached as a clean page: its entries are
//    what the file holds. Any change of the file by another process raises the change count,
//    and the next refresh then drops the whole cache. Code that abandons a commit after its
//    pages were written must discard() (which drops every cached page).
//  - Nothing is written to the file before a commit. A commit writes a log of every page
//    image whose home lies inside the committed file behind the committed end, makes it
//    durable, points the header at it, then writes the pages home (see commit.cpp).
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/pagefile/entry_tree.h"
#include "driver/pagefile/header_view.h"
#include "driver/pagefile/page_memory.h"
#include "platform/os/disk_file.h"

namespace larkspur {

// A position that a layer above keeps on a cached page (the tree's cursors), listed on the
// page: when the page changes shape (an entry is removed, the page splits, is renumbered or
// leaves the cache), the page detaches it, and the position keeps what it needs to find its
// place again.
class PageCursor {
 public:
  virtual void detachFromPage() = 0;

 protected:
  ~PageCursor() = default;
};

constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kUnit = 256;
constexpr int kClasses = 60;  // region tables hold classes 0..59; 0 is unused
constexpr int kMaxClass = 59;
constexpr uint32_t kMaxPageBytes = 15104;  // 59 units
constexpr uint32_t kPageHeader = 13;
constexpr uint64_t kLockBase = 0x8000'0000ULL;
constexpr uint32_t kWriterLockLength = 0x3FF;  // 1023 bytes; every reader slot lies inside it
constexpr uint32_t kReaderSlots = 0x3FF;
constexpr uint64_t kRecordLockBase = 0x8000'0401ULL;

// The lock byte of a record or table: 0x8000_0401 + X, with X its four stored (big-endian)
// number bytes read as a little-endian value. Computed in 64 bits: in 32 bits most numbers
// would wrap round onto the file's contents.
inline uint64_t recordLockOffset(const uint8_t stored[4]) {
  uint32_t x = uint32_t(stored[0]) | uint32_t(stored[1]) << 8 | uint32_t(stored[2]) << 16 |
               uint32_t(stored[3]) << 24;
  return kRecordLockBase + x;
}

inline uint32_t roundUnits(uint32_t bytes) { return (bytes + kUnit - 1) / kUnit; }
inline uint64_t pageOffset(int32_t number) {
  return uint64_t(uint32_t(number)) * kUnit + kHeaderSize;
}

// The file header, kept as its 512 stored bytes.
struct Header {
  uint8_t bytes[kHeaderSize] = {};

  uint32_t u32(int off) const {
    return uint32_t(bytes[off]) | uint32_t(bytes[off + 1]) << 8 | uint32_t(bytes[off + 2]) << 16 |
           uint32_t(bytes[off + 3]) << 24;
  }
  void setU32(int off, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[off + i] = uint8_t(v >> (8 * i));
  }
  uint32_t committedEnd() const { return u32(6); }
  void setCommittedEnd(uint32_t v) { setU32(6, v); }
  uint32_t logEnd() const { return u32(10); }
  void setLogEnd(uint32_t v) { setU32(10, v); }
  bool magicOk() const {
    return bytes[14] == 0x6C && bytes[15] == 0x41 && bytes[16] == 0x72 && bytes[17] == 0x4B;
  }
  void setFresh();  // home 0, size 512, magic; all else zero
  uint32_t changeCount() const { return u32(24); }
  void setChangeCount(uint32_t v) { setU32(24, v); }
  int32_t root() const { return int32_t(u32(28)); }
  void setRoot(int32_t v) { setU32(28, uint32_t(v)); }
  int32_t start(int k) const { return int32_t(u32(32 + 4 * k)); }
  int32_t end(int k) const { return int32_t(u32(272 + 4 * k)); }
  void setStart(int k, int32_t v) { setU32(32 + 4 * k, uint32_t(v)); }
  void setEnd(int k, int32_t v) { setU32(272 + 4 * k, uint32_t(v)); }
  // Last issued number, big-endian at offset 20.
  uint32_t lastNumber() const {
    return uint32_t(bytes[20]) << 24 | uint32_t(bytes[21]) << 16 | uint32_t(bytes[22]) << 8 |
           bytes[23];
  }
  // Byte offset just past the highest non-empty region (512 when every region is empty).
  uint32_t usedEnd() const;
  // The class of the region holding page `number`, 0 when none does.
  int classOf(int32_t number) const;
  // Whether the region tables describe regions the engine can work with: region 0 empty at 0;
  // every region a non-negative run of whole pages; the non-empty ones ascending without
  // overlap; the used end within 32-bit offsets.
  bool regionsSound() const;
};

// A cached page. What a visit of a cached page reads and writes (the lookup's check that it is
// loaded, its use, the descent's parent hint and range check, the search's root) lies in its
// first cache line; the page objects are aligned to lines, so that line is the only one a
// visit of a page touches beside the page's entries.
struct alignas(64) Page {
  int32_t number = 0;
  // The page the last descent reached this page from (kept in memory only; it may have
  // changed since: a user checks that the page still points here).
  int32_t parentHint = INT32_MAX;
  uint8_t level = 0;
  bool loaded = false;
  bool dirty = false;
  bool compressed = false;  // the image read from disk had a compressed entry area
  uint32_t fullSize = kPageHeader;
  // The cache's clock at its last use (every use advances the clock by one, so no two pages
  // share a use).
  uint64_t lastUse = 0;
  // Which page object this is: a number no other page object of the process had, so that a
  // page read again (perhaps other bytes than before) is never taken for the one before.
  const uint64_t serial = nextSerial();
  // The parent page object (its serial) and entry under which a descent last found this page
  // within the key range that entry gives it. The pages' bytes came from the file once; what
  // this process changes in them keeps every range sound, so the check of a page read from
  // the file need not be made again for the same parent entry while both stay cached.
  uint64_t checkedUnder = 0;
  const Node* checkedEntry = nullptr;
  EntryTree entries;
  uint64_t listedAt = 0;     // the clock when it was last put at the clean list's end (trim())
  uint32_t cachedBytes = 0;  // its full size as counted in its list's total (clean or dirty)
  Page* prev = nullptr;      // clean or dirty list
  Page* next = nullptr;
  // The image built for a commit: header fields 4..12, the entry area (compressed or not)
  // and 0xB0 padding. The home offset and the child table are filled in when written.
  std::vector<uint8_t> image;
  std::vector<PageCursor*> cursors;

  static uint64_t nextSerial() {
    static uint64_t serials = 0;
    return ++serials;
  }
  // Page objects are page memory, beside the nodes they hold.
  static void* operator new(size_t bytes, std::align_val_t) { return page_memory::take(bytes); }
  static void operator delete(void* p, size_t bytes, std::align_val_t) {
    page_memory::give(p, bytes);
  }
  uint32_t entryBytes(const Node* n) const { return n->total + 5u + (level ? 4u : 0u); }
  uint32_t childTableBytes() const { return level ? 4 * entries.count() : 0; }
  void recomputeFullSize();
  void detachCursors();
};

// Statistics a benchmark or the info tool shows.
struct PageFileStats {
  uint64_t commits = 0;
  uint64_t pagesWritten = 0;
  uint64_t pagesRead = 0;
  uint64_t headerReads = 0;  // reads of the header from the file (system calls)
};

// A pending log: the header at offset 0 names it (its committed end and log end apart); it
// holds the images of the pages a commit changed inside the file as committed before, then
// the header that commit made.
struct PendingLog {
  struct Image {
    uint64_t home, at;  // its home offset (0 for the header) and where the log holds it
    uint32_t size;      // its rounded size
  };
  std::vector<Image> images;
  Header header;  // the logged header: the file's header once the log is applied
  // Empty when the log can be applied (or abandoned); otherwise what is wrong with it, in a
  // person's words ("the header logged at 9728 names pages up to 12800, beyond the start of
  // the log at 9216"). A log with a fault is never applied: the file is damaged (36).
  std::string fault;
};
// Walks and checks the log that `atZero`, the header read at offset 0 of `disk`, names; the
// header at 0 must itself have passed the open's checks (magic, the file as long as its log
// end). Every image must be a page of the file as committed before the log (or the header),
// and the logged header must pass the checks the open makes of a header (magic, sound
// regions) and name no page beyond the start of the log, as every commit leaves it. A refresh
// runs this before it abandons or applies a log; `lkf check` runs it to name the log as the
// cause of a file that does not open.
PendingLog readPendingLog(platform::DiskFile& disk, const Header& atZero);

class PageFile {
 public:
  // A page file over `disk`, which the page file opens; tests pass a fault-injecting one.
  explicit PageFile(std::unique_ptr<platform::DiskFile> disk = nullptr);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Opens or creates `name` (mode: access 0/1/2, sharing bits, 0x100 create, 0x200 truncate).
  // Returns 0, 36 for a file that is not a Larkspur file, or an operating-system error number.
  int open(const std::string& name, const std::string& owner, unsigned mode);
  // A page file without a disk file: commits keep the pages in memory and write nothing.
  void openInMemory();
  void close();
  bool isOpen() const { return opened_; }
  bool inMemory() const { return inMemory_; }
  const std::string& name() const { return name_; }

  // Start of every access: takes the access lock and validates the header. 0, 1 when the
  // file on disk is not a Larkspur file (or one cut short), or kGaveUpWaiting when another
  // station held the file and the user chose not to wait any longer (see LockWait).
  int refresh();
  static constexpr int kGaveUpWaiting = 2;
  // What an access or a commit reports for a file that is not, or no longer, a Larkspur file
  // it can work on.
  static constexpr int kInvalidFile = 36;
  // The result an access reports when refresh() failed with `refresh`: 32 (a lock not
  // obtained) or 36 (not a Larkspur file), as open() does.
  static int accessFailure(int refresh) { return refresh == kGaveUpWaiting ? 32 : 36; }

  // How an access waits for a lock that another station holds, at its start (and at close,
  // before the file is cut to its used end): between attempts it lets the program's message
  // queue run (`pump`); once it has waited kAskAfterMs, and again after each further
  // kAskAfterMs, it asks `keepWaiting` (the file's full path, the seconds waited so far):
  // false gives the access up. Without keepWaiting it waits as long as needed. A wait in the
  // middle of an access (a read without the reader lock that needs a page from the file,
  // writing a commit's pages home, applying a log) neither pumps nor asks: events handled
  // there could reach this file while its pages are in use. Set once for the process (the
  // driver's entry installs the runtime's services).
  struct LockWait {
    void (*pump)() = nullptr;
    bool (*keepWaiting)(const char* file, uint32_t secondsWaited) = nullptr;
  };
  static LockWait& lockWait();
  static constexpr uint32_t kAskAfterMs = 3000;
  // Start of a read-only access that may go without the reader lock: when the header on disk
  // shows nothing committed since this process last looked, the cache holds the file as it
  // stands and the read is served from it alone. Should a page have to come from the file
  // after all, load() takes the reader lock then and looks at the header again; if the file
  // changed in between, it throws SnapshotChanged and the caller ends the access and starts
  // it again. Anything else is an ordinary refresh(). The caller must not change the file,
  // hold records or run it inside a transaction or a stream batch.
  int refreshForRead();
  struct SnapshotChanged {};
  bool lockless() const { return lockless_; }
  // How a read without the reader lock looks at the header (HeaderView): through a mapping on
  // a local file system, read from the file on a network one.
  std::string headerCheck() { return HeaderView::describe(disk_->handle()); }
  bool headerMapped() const { return view_.kind() == HeaderView::Kind::Mapped; }
  // Counts the times a refresh took a new header from the disk: another station committed,
  // or the file changed by other means; what a table remembers of the file (its number) is
  // looked up again then.
  uint32_t reloads() const { return reloads_; }
  // Of those, the times the header on disk was one that no commit of any station leads to
  // from the one known (a lower change count, or the same one over another header): the file
  // was replaced.
  uint32_t replacements() const { return replacements_; }
  void beginWrite();
  // End of an access: commits and releases the access lock. Returns the commit's error.
  int endAccess();
  int commit();
  // The two passes of a commit, run apart by a transaction over several files (driver/txn).
  // commitFirstPass writes the log behind the committed end and points the header at it:
  // 0, or the error (the changes are then discarded). commitSecondPass writes the logged
  // pages home: 0, or 36 when the file changed under the commit (see checkStillOurs).
  // abandonFirstPass, after a first pass, writes back the header the file had before it with
  // both ends at its used end, so that the log is never replayed, and discards the changes:
  // 0, or the error of that write (36, writing nothing, for a file changed under the commit).
  int commitFirstPass();
  int commitSecondPass();
  int abandonFirstPass();
  void discard();
  // Cuts the file to its used end, under the writer lock: waiting for it (interactively, see
  // LockWait) when `waitForOthers`, else only when no other station holds the file at that
  // moment (a close never waits: the station that holds the file trims it at its own close).
  int truncate(bool waitForOthers = true);

  Page* rootPage() {
    if (header_.changeCount() == 0 && !rootCreated_) [[unlikely]]
      return newRoot();
    return page(header_.root());
  }
  // Page `number`, read from the file when it is not cached. A page found in the cache costs
  // one look at its hash slot and its page object's first line.
  Page* page(int32_t number) {
    if (cleanBytes_ > cacheLimit_) [[unlikely]]
      trim();
    Page* p = lookup(number);
    if (!p || !p->loaded) [[unlikely]]
      return pageFromFile(p, number);
    touch(p);
    return p;
  }
  // Page `number` when it is cached and loaded, without reading anything; nullptr otherwise.
  // Every cached page is a page of the file's current tree.
  Page* cachedPage(int32_t number) {
    Page* p = lookup(number);
    return p && p->loaded ? p : nullptr;
  }
  // Counts cached page `p` as just used, as a fetch does.
  void use(Page* p) { touch(p); }
  Page* newPage(uint8_t level);
  void markDirty(Page* p);
  // Frees the slot of an empty page: the page leaves the cache and the last page of its
  // region fills the hole.
  // The slot is given up at the next commit, when the tree is consistent again.
  void freePage(Page* p);
  // Advances the number counter and returns the new value (its big-endian bytes are the
  // counter as stored).
  uint32_t nextNumber();
  // Raises the number counter to `atLeast` when it is lower, so that the next number drawn
  // lies above every number already used (numbers moved in from elsewhere). The top byte of
  // the counter still never reaches 0xFE.
  void raiseNumber(uint32_t atLeast);

  bool dirty() const { return dirty_; }
  bool readOnly() const { return (mode_ & platform::OpenMode::AccessMask) == 0; }
  const Header& header() const { return header_; }
  platform::DiskFile& disk() { return *disk_; }
  // Whether another process holds the record (or table) lock byte `byte`, for a change under
  // the writer lock. Holds are taken under the reader lock, so none can appear while the
  // writer lock is held: once one test of every record lock byte finds none held, no byte
  // is tested again until the writer lock is released (a delete of many records in one
  // transaction tests once).
  bool recordLockedElsewhere(uint64_t byte);
  const PageFileStats& stats() const { return stats_; }
  size_t cleanCount() const { return cleanCount_; }
  // Bytes (full sizes) of the clean cached pages, and the limit that trimming keeps them to.
  size_t cleanBytes() const { return cleanBytes_; }
  size_t cacheLimit() const { return cacheLimit_; }
  void setCacheLimit(size_t bytes) { cacheLimit_ = bytes; }
  static constexpr size_t kDefaultCacheLimit = size_t(64) << 20;
  // A stream batch commits along the way only when at least 40 pages are dirty and they hold
  // at least the batch budget (bytes of full sizes; 64 MiB unless set): the budget bounds the
  // memory a long batch keeps dirty, and the fewer commits rewrite far fewer pages.
  static constexpr size_t kBatchMinimumPages = 40;
  static constexpr size_t kDefaultBatchBudget = size_t(64) << 20;
  size_t batchBudget() const { return batchBudget_; }
  void setBatchBudget(size_t bytes) { batchBudget_ = bytes; }
  bool batchFull() const {
    return dirtyCount_ >= kBatchMinimumPages && dirtyBytes_ >= batchBudget_;
  }
  size_t dirtyCount() const { return dirtyCount_; }
  // Bytes (full sizes, as they stood when each page was last changed) of the dirty pages.
  size_t dirtyBytes() const { return dirtyBytes_; }
  bool lockPerAccess() const { return lockPerAccess_; }
  bool lockAtCommit() const { return lockAtCommit_; }

  // Decides, for a file with a pending log, whether the log is abandoned (true) or replayed.
  // The transaction layer installs it; while it runs, pages read through the log.
  using RollBackDecider = std::function<bool(PageFile&)>;
  void setRollBackDecider(RollBackDecider d) { rollBackDecider_ = std::move(d); }
  // The decider every page file created from now on starts with (none at first).
  static void setDefaultRollBackDecider(RollBackDecider d);
  // Runs before a commit of this file alone (not a pass of a multi-file commit), while its
  // pages can still change: the transaction layer removes the file's marker of an earlier
  // multi-file commit there, so a log of this commit is never judged by that commit's id.
  using BeforeLoneCommit = void (*)(PageFile&);
  static void setBeforeLoneCommit(BeforeLoneCommit f) { beforeLoneCommit_ = f; }

  // What the layer above keeps of this file beside its pages (the tree's leaf hints): owned
  // by the page file, so that it lives as long as the file is open in this process. What it
  // holds must not depend on the cache, which may be dropped at any time.
  struct Companion {
    virtual ~Companion() = default;
  };
  Companion* companion() const { return companion_.get(); }
  void setCompanion(std::unique_ptr<Companion> c) { companion_ = std::move(c); }

  // Walks every cached page (tools and tests); `f` may evict the page it is given.
  template <class F>
  void forEachCached(F&& f) {
    for (Page* p : cachedPages()) f(p);
  }

 private:
  friend class Placement;
  friend struct CommitPass;

  // cache
  // The hash table: open addressing with linear probing, at most half full, each slot the
  // page's number beside its object, so that a lookup reads one slot's line and no page
  // object but the one it finds. An empty slot has no page.
  struct Slot {
    int32_t number = 0;
    Page* page = nullptr;
  };
  size_t slotOf(int32_t number) const {
    return size_t((uint64_t(uint32_t(number)) * 0x9E3779B97F4A7C15ull) >> slotShift_);
  }
  Page* lookup(int32_t number) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = slotOf(number);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.page) return nullptr;
      if (s.number == number) return s.page;
    }
  }
  void hashIn(Page* p);
  void hashOut(Page* p);
  std::vector<Page*> cachedPages() const;
  void listUnlink(Page* p);
  void pushClean(Page* p);
  void pushDirty(Page* p);
  // A use: the page's stamp from the advancing clock. Nothing else moves (see trim()).
  void touch(Page* p) { p->lastUse = ++clock_; }
  // The pages used by the last kKeptUses uses are never evicted: well below the 20 pages
  // trimming always leaves, so a trim always finds pages it may evict.
  static constexpr uint64_t kKeptUses = 16;
  void trim();
  // page() for a page not cached, or cached but not loaded (`p`): reads it from the file.
  Page* pageFromFile(Page* p, int32_t number);
  // The first root of a new file, made by rootPage().
  Page* newRoot();
  // A page leaves the dirty list: one written home by a commit (dirty, with its image)
  // stays cached as clean; any other page leaves the cache (evict).
  void drop(Page* p);
  void evict(Page* p);  // removes from cache and frees
  void dropAll();
  void load(Page* p);
  // Reads the image a clean page was loaded from (its stored bytes, as a commit writes them)
  // into its image; leaves the image empty when the file holds anything else there.
  void readStoredImage(Page* p);
  void rehash(Page* p, int32_t number);
  void setDirty(Page* p);  // onto the dirty list, keeping a built image

  // header and log
  bool readHeader(Header& into, size_t& got);
  // Whether `disk`, just read from offset 0, is byte for byte the header this process last
  // read or wrote there, with no log pending: nothing was committed since. Any other header
  // (a higher change count, but also a lower one, or the same count over other regions: the
  // file was replaced under this process) makes the next refresh read the file anew.
  bool unchangedOnDisk(const Header& disk) const {
    return headerValid_ && std::memcmp(disk.bytes, diskHeader_.bytes, kHeaderSize) == 0 &&
           disk.committedEnd() == disk.logEnd() && logMap_.empty();
  }
  // Whether the file on disk is long enough for the header `disk` read from it: a file
  // shorter than its committed end (or than a pending log) has been cut short and is damaged.
  bool longEnoughFor(const Header& disk) const {
    return disk_->length() >= std::max(disk.committedEnd(), disk.logEnd());
  }
  // Before a commit writes anything: 0 when the header at 0 is still the one this process
  // read or wrote last and the file is long enough for it; 36 when something changed the
  // file without the locks (replaced it, cut it short): the changes were made on a file that
  // is no longer there, and committing them would damage the one that is.
  int checkBeforeWrite();
  // During a commit, around every write of the header at 0 and before the commit is
  // acknowledged: 0 while the header at 0 is the one this process wrote last, the file is at
  // least `length` bytes long and (with `identity`) its name still names this file. Otherwise
  // something that ignores the locks truncated, overwrote or replaced the file meanwhile: the
  // changes are discarded, nothing more is written to the file, and this and every later
  // access answer 36 until the file is opened again (changedUnder_).
  int checkStillOurs(uint64_t length, bool identity);
  // Before the header is read at the start of an access: when the file's name now names
  // another file (renamed over this one), that file is opened in this one's place and read
  // as a replaced file. 0; 1 when the name names nothing (the file was removed) or the other
  // file does not open; kGaveUpWaiting.
  int followPath();
  void writeHeaderAt(uint64_t offset, const Header& h);
  int replayOrAbandonLog();
  // The header view for reads without the lock: mapped at the first such read of a file on a
  // local file system (not for a disk file of a derived kind, whose reads a test may fail).
  // True when it can be used for the header check that follows.
  bool prepareView();
  // After a header check through a read found `disk` unchanged: keeps what the view showed
  // then (`before`, copied before the read) when it still shows the same, so that the next
  // check can compare the view with it instead of reading.
  void rememberView(const Header& before, const Header& disk);
  void forgetView();
  uint64_t mapped(uint64_t home) const;

  // locks
  // Both wait as long as needed; an `interactive` wait pumps and may be given up (see
  // LockWait). False: given up.
  bool takeReaderLock(bool interactive = false);
  bool takeWriterLock(bool interactive = false);
  bool waitForLock(uint64_t offset, uint64_t length, bool interactive);
  void releaseAccessLock();

  // placement (placement.cpp)
  void renumber(Page* p, int32_t to);
  void fixParent(Page* p, int32_t from, int32_t to);
  void vacate(int32_t slot, int klass);
  int32_t allocateSlot(int k);
  bool rollDown(int j, int32_t n);
  void pushUp(int j, int32_t n);
  void placeDirtyPages();
  void releaseFreedSlots();
  void compact();

  // commit (commit.cpp)
  void buildImage(Page* p);
  void finishImage(Page* p);
  int firstPass(uint32_t& oldEnd);
  // 0, or 36 (checkStillOurs). `afterOtherWork`: other files were written since the first
  // pass (a transaction), so the file is looked at before any page goes home.
  int secondPass(bool afterOtherWork);

  std::unique_ptr<platform::DiskFile> disk_;
  std::string name_;
  unsigned mode_ = 0;
  bool opened_ = false;
  bool inMemory_ = false;
  bool lockPerAccess_ = false;
  bool lockAtCommit_ = false;
  bool readMode_ = true;
  bool checked_ = false;      // header checked during the current access
  bool lockless_ = false;     // the current access runs without its reader lock (refreshForRead)
  bool headerValid_ = false;  // the memory header reflects the disk
  bool dirty_ = false;
  bool readerLocked_ = false;
  uint32_t readerSlot_ = 0;
  bool writerLocked_ = false;
  bool noRecordLocks_ = false;  // under this writer lock no other process holds a record lock
  bool rootCreated_ = false;
  Header header_;
  // The header at 0 as this process last read or wrote it. Whatever changes it must forget
  // the view's check (viewKnown_), which was made against it (see refreshForRead).
  Header diskHeader_;
  HeaderView view_;
  bool viewTried_ = false;  // the view was attached (or found impossible) since the open
  bool viewKnown_ = false;  // viewRaw_ and viewFor_ hold a check that found diskHeader_ unchanged
  Header viewRaw_;          // the 512 bytes the view showed then
  Header viewFor_;          // the header the read returned then
  bool seenCommitted_ = false;  // this open has seen the file with a commit on disk
  uint32_t reloads_ = 0, replacements_ = 0;
  Header preCommit_;           // the header on disk when the current commit began
  bool firstPassRan_ = false;  // a first pass ran and its log was neither applied nor abandoned
  bool changedUnder_ = false;  // the file changed under a commit: every access answers 36
  int32_t tempCounter_ = 0;

  static constexpr int kMinSlotBits = 8;
  using Slots = std::vector<Slot, page_memory::Allocator<Slot>>;
  Slots slots_ = Slots(size_t(1) << kMinSlotBits);  // a power of two
  int slotShift_ = 64 - kMinSlotBits;               // slotOf() keeps the hash's top log2(size) bits
  size_t hashed_ = 0;                               // pages in the table
  void growSlots();

  Page* cleanHead_ = nullptr;  // least recently used
  Page* cleanTail_ = nullptr;
  size_t cleanCount_ = 0;
  size_t cleanBytes_ = 0;
  size_t cacheLimit_ = kDefaultCacheLimit;
  size_t batchBudget_ = kDefaultBatchBudget;
  Page* dirtyHead_ = nullptr;
  Page* dirtyTail_ = nullptr;
  size_t dirtyCount_ = 0;
  size_t dirtyBytes_ = 0;
  uint64_t clock_ = 0;  // advanced by every use of a page

  std::vector<int32_t> freedSlots_;                // slots of emptied pages
  std::unordered_map<uint64_t, uint64_t> logMap_;  // home offset -> log offset
  RollBackDecider rollBackDecider_;
  std::unique_ptr<Companion> companion_;
  static inline BeforeLoneCommit beforeLoneCommit_ = nullptr;
  PageFileStats stats_;
};

}  // namespace larkspur
