// TableHandle: one declared table, open or not, with its current record and its sequence.
//
// Every operation here runs inside one access of the table's page file: it starts with the
// header check (refresh) and ends by committing (see endAccess), so that each call leaves the
// file committed unless a transaction or a stream batch defers it. Results are the engine's
// error codes (0 for success); nothing is thrown.
//
// All engine state is used from the application's single thread; nothing runs in parallel.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "driver/lkfbt/cursor.h"
#include "driver/ops/page_file_registry.h"
#include "driver/ops/sequence_mode.h"
#include "driver/pagefile/page_file.h"
#include "driver/table/descriptors.h"
#include "driver/table/keys.h"

namespace larkspur {

class TableHandle {
 public:
  // The declaration: the declared file name (with an optional "\!table"), the owner string,
  // the attribute byte, the caller's record buffer and the table's definition.
  TableHandle(std::string declaredName, std::string owner, uint8_t attributes, uint8_t* buffer,
              Definition def);
  ~TableHandle();
  TableHandle(const TableHandle&) = delete;
  TableHandle& operator=(const TableHandle&) = delete;

  static constexpr uint8_t kCreateAllowed = 0x04, kOem = 0x20;

  // Opens the table with `mode`: access and sharing bits; with OpenMode::Create the table,
  // and its disk file, are created when missing (see createIn in records.cpp); with
  // kReplace as well, a table that exists is replaced by a new empty one. 0, 2 (no file or no
  // such table), 36, 47 or a platform error.
  static constexpr unsigned kReplace = 0x10000;  // beyond the 16-bit mode word of an open
  int open(unsigned mode);
  void close();
  bool isOpen() const { return pf_ != nullptr; }
  const std::string& path() const { return path_; }
  unsigned openMode() const { return mode_; }
  const Definition& definition() const { return def_; }
  uint32_t tableNumber() const { return table_; }
  PageFile* pageFile() const { return pf_; }

  // Record operations on the record buffer.
  int add();                     // a new record; its keys maintained
  int append();                  // a new record; keys only marked as lacking it
  int change();                  // the current record becomes the buffer
  int changeRecord(uint32_t r);  // record r becomes current, then change
  int remove();                  // delete the current record
  int fetchByKey(int k);         // the record whose key k value the buffer holds
  int fetchRecord(uint32_t r);
  int fetchPosition(const std::string& position);            // a record-order position
  int fetchKeyPosition(int k, const std::string& position);  // a key position

  // Sequences (sequence.cpp).
  void startRecordOrder();
  void recordOrderFrom(int32_t r);
  int recordOrderFromPosition(const std::string& position);
  void recordOrderFromKeyValue(int k);
  void startOfKey(int k);
  void keyOrderFromKeyValue(int k);
  void keyOrderFromRecord(int k, int32_t r);
  void keyOrderFromKeyValueAndRecord(int k, int32_t r);
  int keyOrderFromPosition(int k, const std::string& position);
  int next() { return step(true, true); }
  int previous() { return step(false, true); }
  bool atEnd() { return step(true, false) != 0; }
  bool atStart() { return step(false, false) != 0; }
  void skip(int32_t n);
  int sequenceKey() const { return seqKey_ + 1; }  // 1-based, 0 for record order or none

  // Positions: the current record number's four stored bytes, and for a key those followed
  // by the key's encoded values computed from the saved image.
  std::string position() const;
  std::string keyPosition(int k) const;

  // The error an operation that answers with a value (a count, a flag, a name) met at the
  // start of its access, cleared by the call; 0 when none.
  int takeAccessError() { return std::exchange(accessError_, 0); }

  uint32_t currentRecord() const { return current_; }
  bool recordCurrent() const { return recordCurrent_; }
  void forgetCurrent() { recordCurrent_ = false; }
  uint32_t records();
  uint32_t keyEntries(int k);
  uint32_t bytes();
  bool wouldDuplicate();  // any unique key
  bool wouldDuplicate(int k);

  // One-shot requests for the next fetch.
  void holdNext(int seconds = -1) { holdNext_ = true, holdWait_ = seconds; }
  void watchNext() { watchNext_ = true; }
  void skipMemosNext() { skipMemosNext_ = true; }
  int releaseHeld();

  // Maintenance.
  int empty();
  int rebuildKeys();  // every key not maintained only by rebuild
  int rebuildKey(int k);

  // Maintenance of whole tables (maintenance.cpp)
  // Removes the table (the handle is closed); the disk file goes with its last table.
  int removeTable();
  // Copies or renames the table (the handle is closed) to `newName`, a declared name: a whole
  // disk file when neither name carries "\!", otherwise one table into another (or the same)
  // file under a new table number, its record numbers shifted above the target's.
  int copyTo(const std::string& newName);
  int renameTo(const std::string& newName);
  // Builds the dynamic index of key `k` (flagged 0x40) over the components listed in
  // `components` ("[+|-]label, ..."), with the records that pass `filter` (none: all). The
  // index lives in a private in-memory page file until it is rebuilt or the table closes.
  int buildDynamicIndex(int k, const std::string& components,
                        const std::function<bool(const uint8_t*)>& filter = nullptr);
  // The page file that holds the index entries of key `k`: the private file of a built
  // dynamic index, the table's page file otherwise (the table must be open).
  PageFile& keyFileFor(int k);
  // Drops every dynamic index and gives the dynamic keys back their declared components
  // (so that the definition written or verified later is the declared one). Close and empty
  // call it.
  void discardDynamicIndexes();

  // Kept for the driver entry: the state bits and the last positioning operation.
  uint16_t state = 0;
  uint16_t lastPositioning = 0;
  std::string options;  // the declaration's options text: kept, never interpreted
  const std::string& declaredName() const { return declaredName_; }
  uint8_t attributes() const { return attributes_; }

  // A stream batch: the accesses of the operations in between commit only once the page
  // file's batch budget is used up (PageFile::batchFull: 40 or more dirty pages holding at
  // least its budget of bytes), and the end of the batch commits the rest (unless the file is
  // in a transaction, whose commit does). The batch holds its writer lock until it ends.
  void beginBatch() { streaming_ = true; }
  int endBatch();
  bool inBatch() const { return streaming_; }

  // The table lock (driver/txn/table_lock.h): waits as long as needed when `seconds` < 0,
  // else up to that many seconds, letting `pump` run between attempts. 0 or 32. Released by
  // unlockTable and at close.
  int lockTable(int32_t seconds, void (*pump)() = nullptr);
  void unlockTable();
  bool tableLocked() const { return tableLocked_; }

  // Whether a stored key misses records (its oldest-unindexed mark is set) and must be
  // rebuilt; keys maintained only by rebuild and dynamic indexes do not count.
  bool keysIncomplete();
  // The name of the table after `name` in the file's table directory (the first one when
  // `name` is empty); empty when there is none.
  std::string tableAfter(const std::string& name);
  // The file's table names in directory order: 0, or the open's error (2, 36, a platform
  // error) for a file or table that cannot be read. Opens the file read-only, sharing it.
  static int listTableNames(const std::string& file, const std::string& owner,
                            std::vector<std::string>& out);

  // Replaces the declaration by a definition read from a file (the import services): the
  // descriptors, the record length and memo buffers, `fullName` as the table's name and the
  // owner string the file was read with. Only for a table that is not open.
  void adoptDefinition(Definition def, std::string fullName, std::string owner);

  // Blob access (blobs.cpp); memo numbers count from 1. Property 1 is the blob's length,
  // property 2 a memory block (platform/os/memory_block.h) holding a copy of its contents.
  static constexpr uint16_t kBlobLength = 1, kBlobHandle = 2;
  int blobRead(int m, uint32_t first, uint32_t last, std::string& out);
  int blobWrite(int m, uint32_t first, uint32_t last, const std::string& bytes);
  int blobSize(int m, uint32_t& size);
  int blobSetProperty(int m, uint16_t property, uint32_t value);
  int blobGetProperty(int m, uint16_t property, std::string& text);

  // Memo buffers: a memo's fixed, blank-filled buffer; a blob's bytes.
  std::string& memo(size_t m) { return memos_[m]; }

 private:
  // The two halves of open: finding the table in its page file, or creating it there when it
  // is missing (replacing it with `replace`) in a file this open made (`made`) or found.
  int findIn(PageFile& pf, const std::string& table);
  int createIn(PageFile& pf, const std::string& path, const std::string& table, bool replace,
               bool made);
  friend struct SequenceStep;
  KeyedTable keyed() const { return KeyedTable{*pf_, table_, def_, bool(attributes_ & kOem)}; }
  const uint8_t* image() const { return buffer_; }
  std::string bufferImage() const;             // the buffer as stored (OEM converted)
  void loadBuffer(const std::string& stored);  // stored image into the buffer
  int fetchThrough(uint32_t r);                // the common fetch of a record
  // The same with the record's stored image already read in this access (a step reads it
  // when it checks that the index entry's record exists); the image is taken over.
  int fetchThrough(uint32_t r, std::string& stored);
  // Runs `fetch` inside an access, again while the record is held elsewhere (as long as the
  // hold wait allows) and, after a read without the reader lock met another process's
  // commit, once more under the lock. `fetch` must change no state the next attempt relies on
  // before its last page read. Without `fetchesRecord` (a test for the end) it takes no hold
  // and reads no memo.
  // One attempt of a fetch: a reference to the caller's lambda (alive for the call), called
  // directly rather than through a std::function.
  class Attempt {
   public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Attempt>)
        Attempt(F&& f)  // NOLINT(google-explicit-constructor): a lambda passes as it stands
        : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* t) -> int { return (*static_cast<std::remove_reference_t<F>*>(t))(); }) {}
    int operator()() const { return call_(target_); }

   private:
    void* target_;
    int (*call_)(void*);
  };
  int fetchWithRetry(Attempt fetch, bool fetchesRecord = true);
  // The end of a fetch that took the record: the buffer filled from saved_, the requests for
  // the next fetch used up, the memos read.
  int fetched(uint32_t r);
  bool mayReadLockless(bool fetchesRecord, bool inTransaction) const;
  bool tryLock(uint32_t r);
  bool heldElsewhere(uint32_t r) const;
  void unlockHeld();
  void readMemos(uint32_t r);
  void writeMemos(uint32_t r);
  // Starts an access (with `lockless`, one that may read without the reader lock): the
  // header check, and, when the file was read anew (another station committed, or the file
  // was replaced under this open), the table looked up again by its name. 0, or the operation's
  // error: 36 for a damaged file (also kept for takeAccessError, for operations that answer with a
  // value), 2 when the table is no longer in the file, 47 when its definition there differs.
  int beginAccess(bool lockless = false);
  int endAccess(int rc);
  int endAccess(int rc, bool inTransaction);  // inTransaction: transaction().includes(pf_)
  int addRecord(bool appending);
  bool duplicateIn(int k);
  int step(bool forwards, bool fetch);

  std::string declaredName_, owner_;
  uint8_t attributes_;
  uint8_t* buffer_;
  Definition def_;
  std::vector<std::string> memos_;

  PageFile* pf_ = nullptr;
  std::string path_;
  unsigned mode_ = 0;
  uint32_t table_ = 0;
  uint32_t reloadsSeen_ = 0, replacementsSeen_ = 0;  // the page file's counts when table_ was found
  int accessError_ = 0;

  uint32_t current_ = 0;
  bool recordCurrent_ = false;
  std::string saved_, previous_;
  // The stored image a fetch that takes a hold reads into until the hold is taken: it trades
  // storage with saved_, so that a run of such fetches allocates nothing for the images (any
  // other fetch reads the image straight into saved_).
  std::string fetched_;
  std::string stepImage_;  // the image a sequence step read, until its fetch takes it
  std::string probe_;      // the key a fetch by key searches for (its storage reused)

  uint8_t mode_seq_ = Mode::RecordStart;
  int seqKey_ = -1;  // -1: record order
  bool seqSet_ = false;
  std::string search_;  // the entry (or data key) where the sequence stands
  // The key of the entry a step reached, until the step moves the sequence onto it: a move
  // trades its storage with search_, so that a walk allocates nothing for the keys it passes.
  std::string reached_;
  // Where the sequence's last step got to in a cached page, while that page keeps its shape:
  // the next step from there needs no search (sequence.cpp).
  EntryPlace place_;

  bool holdNext_ = false, watchNext_ = false, skipMemosNext_ = false;
  int holdWait_ = -1;
  bool holding_ = false, watched_ = false, memosNotLoaded_ = false;
  uint32_t held_ = 0;
  std::vector<uint32_t> blobBlocks_;  // memory blocks handed out by kBlobHandle
  bool streaming_ = false;
  bool tableLocked_ = false;
  std::unique_ptr<Cursor> append_;  // at the last data record added, for the next add

  // Maintenance of whole tables (maintenance.cpp)
  struct DynamicIndex {
    int key = -1;
    std::vector<KeyComponent> declared;  // the components the declaration gave the key
    std::unique_ptr<PageFile> file;      // the index entries, in memory only
  };
  std::vector<DynamicIndex> dynamic_;
  int copyOrRename(const std::string& newName, bool rename);
};

}  // namespace larkspur
