// Opening and closing a table, and the record operations on its record buffer.
#include <chrono>
#include <cstring>
#include <thread>

#include "driver/bytes.h"
#include "driver/lkfbt/tree.h"
#include "driver/ops/table_handle.h"
#include "driver/table/definition.h"
#include "driver/table/key_encoding.h"
#include "driver/table/rebuild.h"
#include "driver/table/table.h"
#include "driver/txn/table_lock.h"
#include "driver/txn/transaction.h"
#include "platform/os/code_page.h"
#include "platform/os/memory_block.h"

namespace larkspur {

using platform::OpenMode::AccessMask;

// The open mode word of the contract passes to the disk file as it stands: the platform's
// access and sharing bits are the same (it adds only its create and truncate bits above them).
static_assert(platform::OpenMode::AccessMask == OpenMode::AccessMask &&
              platform::OpenMode::ShareMask == OpenMode::ShareMask &&
              platform::OpenMode::ReadWrite == OpenMode::ReadWrite &&
              platform::OpenMode::DenyAll == OpenMode::DenyAll &&
              platform::OpenMode::DenyWrite == OpenMode::DenyWrite &&
              platform::OpenMode::DenyRead == OpenMode::DenyRead &&
              platform::OpenMode::DenyNone == OpenMode::DenyNone &&
              (platform::OpenMode::Create & 0xFF) == 0 &&
              (platform::OpenMode::Truncate & 0xFF) == 0);

// ---- open and close -------------------------------------------------------------------

TableHandle::TableHandle(std::string declaredName, std::string owner, uint8_t attributes,
                         uint8_t* buffer, Definition def)
    : declaredName_(std::move(declaredName)),
      owner_(std::move(owner)),
      attributes_(attributes),
      buffer_(buffer),
      def_(std::move(def)) {
  for (const MemoDesc& m : def_.memos)
    memos_.push_back((m.flags & MemoFlag::Blob) ? std::string() : std::string(m.size, ' '));
}

TableHandle::~TableHandle() {
  close();
  for (uint32_t h : blobBlocks_) platform::blockFree(h);
}

namespace {
// A create gives up with 2 when the file it opens keeps vanishing under it this many times.
constexpr int kCreateAttempts = 100;
// createIn's answer when the empty file it opened was removed by the station that made it.
constexpr int kVanished = -1;
}  // namespace

int TableHandle::open(unsigned mode) {
  if (pf_) return Result::AlreadyOpen;
  TableName name = splitTableName(declaredName_);
  std::string path = fullDiskPath(name.file);
  const bool create = mode & platform::OpenMode::Create;
  const unsigned openMode = mode & (AccessMask | platform::OpenMode::ShareMask);
  PageFile* pf = nullptr;
  int rc = 0;
  for (int attempt = 1;; ++attempt) {
    // A missing file is created exclusively: when another station made it since the open
    // found none, this one opens that file instead.
    bool made = false;
    rc = pageFiles().acquire(path, owner_, openMode, pf);
    if (rc == platform::OsError::FileNotFound && create) {
      rc = pageFiles().acquire(path, owner_, openMode | platform::OpenMode::CreateNew, pf);
      if (rc == platform::OsError::FileExists) {
        if (attempt < kCreateAttempts) continue;
        return Result::AccessDenied;  // a name that neither opens nor can be created
      }
      made = rc == 0;
    }
    if (rc) return rc;
    rc = create ? createIn(*pf, path, name.table, mode & kReplace, made) : findIn(*pf, name.table);
    if (rc == 0) break;
    pageFiles().release(pf);
    if (rc != kVanished) return rc;
    if (attempt == kCreateAttempts) return Result::NotFound;
  }
  pf_ = pf;
  reloadsSeen_ = pf->reloads();
  replacementsSeen_ = pf->replacements();
  path_ = path;
  mode_ = mode;
  current_ = 0;
  recordCurrent_ = false;
  seqSet_ = false;
  return 0;
}

int TableHandle::findIn(PageFile& pf, const std::string& table) {
  int rc = 0;
  if (int r = pf.refresh()) {
    rc = PageFile::accessFailure(r);
  } else if (auto t = findTable(pf, table); !t) {
    rc = Result::NotFound;
  } else {
    table_ = *t;
    if (verifyDefinition(definitionBlocks(pf, table_), def_) == DefinitionMatch::Mismatch)
      rc = Result::BadDeclaration;
  }
  int commit = endAccessOutsideTransaction(pf);
  return rc ? rc : commit;
}

int TableHandle::createIn(PageFile& pf, const std::string& path, const std::string& table,
                          bool replace, bool made) {
  // Under the writer lock: of several stations creating one table, the first makes it and
  // the others find it.
  // The station that made an empty file and failed to create its table in it removes it: a
  // table created here would be lost with it. The caller starts again.
  auto vanished = [&] {
    return !made && pf.disk().length() == 0 &&
           pf.disk().pathNames(path) != platform::DiskFile::PathNames::ThisFile;
  };
  pf.beginWrite();
  if (int r = pf.refresh()) {
    endAccessOutsideTransaction(pf);
    return vanished() ? kVanished : PageFile::accessFailure(r);
  }
  const bool empty = pf.disk().length() == 0;  // nothing was ever committed to it
  int rc = 0;
  auto t = findTable(pf, table);
  if (t && !replace) {
    table_ = *t;
    if (verifyDefinition(definitionBlocks(pf, table_), def_) == DefinitionMatch::Mismatch)
      rc = Result::BadDeclaration;
  } else if (empty && vanished()) {
    endAccessOutsideTransaction(pf);
    return kVanished;
  } else {
    if (t) {
      deleteTableEntries(pf, *t);
      deleteEntry(pf, directoryKey(table));
    }
    table_ = createTable(pf, table, def_);
  }
  if (transaction().includes(&pf)) return rc;
  int commit = pf.commit();
  // A create that fails leaves nothing behind: the file it made, in which nothing was ever
  // committed, is removed while the writer lock still keeps every other station out of it.
  if (commit && made && empty) pf.disk().removeCreated();
  pf.endAccess();
  return rc ? rc : commit;
}

void TableHandle::close() {
  if (!pf_) return;
  if (streaming_) endBatch();
  discardDynamicIndexes();
  unlockHeld();
  unlockTable();
  append_.reset();
  pageFiles().release(pf_);
  pf_ = nullptr;
  recordCurrent_ = false;
  current_ = 0;
}

int TableHandle::beginAccess(bool lockless) {
  if (int r = lockless ? pf_->refreshForRead() : pf_->refresh())
    return accessError_ = PageFile::accessFailure(r);
  if (pf_->reloads() == reloadsSeen_) return 0;
  // The file was read anew. Numbers are never issued twice in one file, so a table found
  // under its number is the same table; but in a file replaced under this open the number
  // may name another table, or nothing.
  bool replaced = pf_->replacements() != replacementsSeen_;
  reloadsSeen_ = pf_->reloads();
  replacementsSeen_ = pf_->replacements();
  if (replaced) recordCurrent_ = false;
  auto t = findTable(*pf_, splitTableName(declaredName_).table);
  if (!t) return accessError_ = Result::NotFound;
  if ((replaced || *t != table_) &&
      verifyDefinition(definitionBlocks(*pf_, *t), def_) == DefinitionMatch::Mismatch)
    return accessError_ = Result::BadDeclaration;
  if (*t != table_) recordCurrent_ = false;
  table_ = *t;
  return 0;
}

namespace {
bool fileInTransaction(const PageFile* pf) {
  const Transaction& t = transaction();
  return t.active() && t.includes(pf);
}
}  // namespace

int TableHandle::endAccess(int rc) { return endAccess(rc, fileInTransaction(pf_)); }

int TableHandle::endAccess(int rc, bool inTransaction) {
  // In a transaction the access (and its lock) goes on until the transaction ends; in a
  // stream batch until enough pages are dirty.
  if (inTransaction) return rc;
  if (streaming_ && !pf_->batchFull()) return rc;
  int commit = pf_->endAccess();
  return rc ? rc : commit;
}

int TableHandle::endBatch() {
  streaming_ = false;
  return pf_ ? endAccessOutsideTransaction(*pf_) : 0;
}

// ---- table lock, key state, the table directory ---------------------------------------

int TableHandle::lockTable(int32_t seconds, void (*pump)()) {
  if (!pf_) return Result::NotOpen;
  if (tableLocked_) return 0;
  int rc = larkspur::lockTable(pf_->disk(), table_, seconds, pump);
  tableLocked_ = rc == 0;
  return rc;
}

void TableHandle::unlockTable() {
  if (!tableLocked_ || !pf_) return;
  larkspur::unlockTable(pf_->disk(), table_);
  tableLocked_ = false;
}

bool TableHandle::keysIncomplete() {
  if (!pf_) return false;
  bool incomplete = false;
  if (beginAccess() == 0) {
    for (size_t k = 0; k < def_.keys.size() && !incomplete; ++k) {
      if (def_.keys[k].flags & (KeyFlag::RebuildOnly | KeyFlag::Dynamic)) continue;
      auto c = getCounter(*pf_, table_, uint8_t(k));
      incomplete = c && c->oldestUnindexed != 0;
    }
  }
  endAccess(0);
  return incomplete;
}

std::string TableHandle::tableAfter(const std::string& name) {
  if (!pf_) return std::string();
  std::string next;
  if (beginAccess() == 0) {
    // The directory is in name order: the first name above `name` follows it.
    for (auto& [table, number] : listTables(*pf_)) {
      if (name.empty() || table > name) {
        next = table;
        break;
      }
    }
  }
  endAccess(0);
  return next;
}

int TableHandle::listTableNames(const std::string& file, const std::string& owner,
                                std::vector<std::string>& out) {
  out.clear();
  PageFile* pf = nullptr;
  std::string path = fullDiskPath(splitTableName(file).file);
  if (int rc = pageFiles().acquire(path, owner,
                                   platform::OpenMode::Read | platform::OpenMode::DenyNone, pf))
    return rc;
  int rc = 0;
  if (int r = pf->refresh())
    rc = PageFile::accessFailure(r);
  else
    for (auto& [table, number] : listTables(*pf)) out.push_back(table);
  endAccessOutsideTransaction(*pf);
  pageFiles().release(pf);
  return rc;
}

void TableHandle::adoptDefinition(Definition def, std::string fullName, std::string owner) {
  if (pf_) return;
  def_ = std::move(def);
  owner_ = std::move(owner);
  declaredName_ = std::move(fullName);
  path_ = declaredName_;
  memos_.clear();
  for (const MemoDesc& m : def_.memos)
    memos_.push_back((m.flags & MemoFlag::Blob) ? std::string() : std::string(m.size, ' '));
}

// ---- record images --------------------------------------------------------------------

namespace {
template <class Convert>
void convertTextFields(const Definition& def, uint8_t* image, Convert convert) {
  for (const FieldDesc& f : def.fields)
    if (FieldType::isText(f.type) && !f.overlay && f.offset + f.size <= def.recordLength)
      convert(image + f.offset, f.size);
}
std::string fourBytes(uint32_t v) {
  std::string s(4, '\0');
  putBE32(reinterpret_cast<uint8_t*>(s.data()), v);
  return s;
}
}  // namespace

std::string TableHandle::bufferImage() const {
  std::string image(reinterpret_cast<const char*>(buffer_), def_.recordLength);
  if (attributes_ & kOem)
    convertTextFields(def_, reinterpret_cast<uint8_t*>(image.data()), platform::ansiToOem);
  return image;
}

void TableHandle::loadBuffer(const std::string& stored) {
  size_t n = std::min<size_t>(stored.size(), def_.recordLength);
  std::memcpy(buffer_, stored.data(), n);
  if (attributes_ & kOem) convertTextFields(def_, buffer_, platform::oemToAnsi);
}

// ---- record locks ---------------------------------------------------------------------

namespace {
// A record's lock byte, from its number stored as the record's key stores it.
uint64_t recordLockByte(uint32_t r) {
  uint8_t stored[4];
  putBE32(stored, r);
  return recordLockOffset(stored);
}
}  // namespace

bool TableHandle::tryLock(uint32_t r) {
  return pf_->disk().lock(recordLockByte(r), 1, false) == platform::LockResult::Ok;
}

// A change or delete of a record this handle does not hold must not touch a record another
// process holds. Testing the byte is enough: holds are taken by fetches, inside an access, and
// this change runs under the writer lock, so no hold can be taken while it runs.
bool TableHandle::heldElsewhere(uint32_t r) const {
  return pf_->recordLockedElsewhere(recordLockByte(r));
}

void TableHandle::unlockHeld() {
  if (!holding_) return;
  pf_->disk().unlock(recordLockByte(held_), 1);
  holding_ = false;
  held_ = 0;
}

int TableHandle::releaseHeld() {
  unlockHeld();
  return 0;
}

// ---- memos ----------------------------------------------------------------------------

void TableHandle::readMemos(uint32_t r) {
  for (size_t m = 0; m < def_.memos.size(); ++m) {
    const MemoDesc& desc = def_.memos[m];
    memos_[m] = readMemo(*pf_, table_, r, uint8_t(m), desc);
    if ((attributes_ & kOem) && !(desc.flags & MemoFlag::Binary))
      platform::oemToAnsi(reinterpret_cast<uint8_t*>(memos_[m].data()), memos_[m].size());
  }
}

void TableHandle::writeMemos(uint32_t r) {
  for (size_t m = 0; m < def_.memos.size(); ++m) {
    const MemoDesc& desc = def_.memos[m];
    std::string contents = memos_[m];
    if ((attributes_ & kOem) && !(desc.flags & MemoFlag::Binary))
      platform::ansiToOem(reinterpret_cast<uint8_t*>(contents.data()), contents.size());
    writeMemo(*pf_, table_, r, uint8_t(m), desc, contents);
  }
}

// ---- adding, changing, deleting -------------------------------------------------------

int TableHandle::add() { return addRecord(false); }
int TableHandle::append() { return addRecord(true); }

int TableHandle::addRecord(bool appending) {
  if (!pf_) return Result::NotOpen;
  pf_->beginWrite();
  if (int rc = beginAccess()) return endAccess(rc);
  // A table without its record count is damaged: adding to it would store a record that no
  // count knows of.
  if (!getCounter(*pf_, table_, Stream::Data)) return endAccess(Result::InvalidFile);
  uint32_t r = pf_->nextNumber();
  std::string image = bufferImage();
  if (int rc = updateKeys(keyed(), bytePtr(image), nullptr, r, appending)) return endAccess(rc);
  unlockHeld();
  saved_ = image;
  // The new record is numbered above every other in the file, so its entry belongs right
  // after the last record added: through the append cursor it goes into that leaf without a
  // descent from the root. When the cursor lost its place, it finds the entry before.
  std::string key = dataKey(table_, r), entry = key + image;
  if (!append_) append_ = std::make_unique<Cursor>(*pf_);
  if (!append_->tryInsert(bytePtr(entry), uint16_t(entry.size()), uint16_t(key.size()))) {
    append_->seekPrevious(bytePtr(key), uint16_t(key.size()));
    append_->insert(bytePtr(entry), uint16_t(entry.size()), uint16_t(key.size()));
  }
  addToCount(*pf_, table_, Stream::Data, 1);
  current_ = r;
  recordCurrent_ = true;
  watched_ = false;
  memosNotLoaded_ = false;
  writeMemos(r);
  return endAccess(0);
}

int TableHandle::changeRecord(uint32_t r) {
  current_ = r;
  recordCurrent_ = r != 0;
  return change();
}

int TableHandle::change() {
  if (!pf_) return Result::NotOpen;
  pf_->beginWrite();
  if (int rc = beginAccess()) return endAccess(rc);
  if (!recordCurrent_ || current_ == 0) return endAccess(Result::NoRecord);
  if (!(holding_ && held_ == current_) && heldElsewhere(current_))
    return endAccess(Result::AccessDenied);
  auto stored = getRecord(*pf_, table_, current_);
  int rc = 0;
  if (!stored) {
    rc = Result::NoRecord;
  } else {
    previous_ = *stored;
    std::string image = bufferImage();
    if (watched_ && *stored != saved_) {
      rc = Result::Changed;
    } else if (image != *stored) {
      rc = updateKeys(keyed(), bytePtr(image), bytePtr(previous_), current_, false);
      if (!rc) {
        saved_ = image;
        putRecord(*pf_, table_, current_, image);
      }
    }
    if (!rc && !memosNotLoaded_) writeMemos(current_);
  }
  if (!rc) {
    unlockHeld();
    watched_ = false;
  }
  return endAccess(rc);
}

int TableHandle::remove() {
  if (!pf_) return Result::NotOpen;
  pf_->beginWrite();
  if (int rc = beginAccess()) return endAccess(rc);
  if (!recordCurrent_ || current_ == 0) return endAccess(Result::NoRecord);
  if (!(holding_ && held_ == current_) && heldElsewhere(current_))
    return endAccess(Result::NoRecord);
  // One search finds the data entry, keeps its image and removes it.
  const std::string key = dataKey(table_, current_);
  auto pos = lkfbt::find(*pf_, bytePtr(key), uint16_t(key.size()));
  int rc = 0;
  if (!pos) {
    rc = Result::NoRecord;
  } else {
    saved_.assign(reinterpret_cast<const char*>(pos.node->data()), pos.node->dataLen());
    lkfbt::remove(*pf_, pos);
    updateKeys(keyed(), nullptr, bytePtr(saved_), current_, false);
    addToCount(*pf_, table_, Stream::Data, -1);
    // Memo blocks are written only for the memos the definition declares.
    if (!def_.memos.empty()) deleteMemos(*pf_, table_, current_);
  }
  unlockHeld();
  watched_ = false;
  if (!rc) {
    current_ = 0;
    recordCurrent_ = false;
  }
  return endAccess(rc);
}

// ---- fetching -------------------------------------------------------------------------

int TableHandle::fetchThrough(uint32_t r) {
  unlockHeld();
  watched_ = false;
  const DataKey key(table_, r);
  auto pos = lkfbt::find(*pf_, key.bytes, key.size());
  if (!pos) {
    recordCurrent_ = false;
    return Result::RecordNotFound;
  }
  const auto* image = reinterpret_cast<const char*>(pos.node->data());
  if (holdNext_) {
    // The hold may fail: the saved image stays as it is until it is taken.
    fetched_.assign(image, pos.node->dataLen());
    return fetchThrough(r, fetched_);
  }
  // Nothing can fail from here on: the image goes straight to the saved one (records of a
  // table are all of one length, so its storage is only overwritten).
  saved_.resize(pos.node->dataLen());
  std::memcpy(saved_.data(), image, saved_.size());
  return fetched(r);
}

int TableHandle::fetchThrough(uint32_t r, std::string& stored) {
  unlockHeld();
  watched_ = false;
  if (holdNext_) {
    if (!tryLock(r)) {
      recordCurrent_ = false;
      return Result::RecordHeld;  // the requests stay for the retry
    }
    holding_ = true;
    held_ = r;
  }
  saved_.swap(stored);  // the caller's string keeps the old image's storage for its next use
  return fetched(r);
}

int TableHandle::fetched(uint32_t r) {
  loadBuffer(saved_);
  current_ = r;
  recordCurrent_ = true;
  watched_ = watchNext_;
  if (!skipMemosNext_) {
    if (!def_.memos.empty()) readMemos(r);
    memosNotLoaded_ = false;
  } else {
    memosNotLoaded_ = true;
  }
  holdNext_ = watchNext_ = skipMemosNext_ = false;
  return 0;
}

int TableHandle::fetchWithRetry(Attempt fetch, bool fetchesRecord) {
  if (!pf_) return Result::NotOpen;
  // Whether the file is in the transaction stays the same for the whole operation.
  const bool inTransaction = fileInTransaction(pf_);
  // The hold wait is measured in hundredths of a second from the start of the operation;
  // -1 waits for ever. Between attempts the access is ended, so the holder can finish. Only
  // a fetch that takes a hold can be tried again for it, so only then is the clock read.
  const bool mayWaitForHold = fetchesRecord && holdNext_;
  const auto start =
      mayWaitForHold ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  for (bool mayGoLockless = true;;) {
    bool lockless = mayGoLockless && mayReadLockless(fetchesRecord, inTransaction);
    if (int rc = beginAccess(lockless)) return endAccess(rc, inTransaction);
    int rc = 0;
    try {
      rc = fetch();
    } catch (const PageFile::SnapshotChanged&) {
      // Another process committed while the cached pages were read: read again under the
      // lock (the attempt has changed nothing the next one relies on).
      pf_->endAccess();
      mayGoLockless = false;
      continue;
    }
    if (rc != Result::RecordHeld || !mayWaitForHold || !holdNext_)
      return endAccess(rc, inTransaction);
    endAccess(0, inTransaction);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count() /
                  10;
    if (holdWait_ >= 0 && waited >= 100LL * holdWait_) return Result::RecordHeld;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool TableHandle::mayReadLockless(bool fetchesRecord, bool inTransaction) const {
  // A hold is taken under the reader lock (a change tests the lock bytes under the writer
  // lock and relies on no hold appearing meanwhile), memos are read after the buffer was
  // filled, and a transaction or batch keeps its own lock.
  bool holdsOrReadsMemos = fetchesRecord && (holdNext_ || (!def_.memos.empty() && !skipMemosNext_));
  return !holdsOrReadsMemos && !streaming_ && !inTransaction;
}

int TableHandle::fetchRecord(uint32_t r) {
  return fetchWithRetry([&] { return fetchThrough(r); });
}

int TableHandle::fetchPosition(const std::string& position) {
  if (position.size() < 4) return Result::RecordNotFound;
  return fetchRecord(getBE32(bytePtr(position)));
}

int TableHandle::fetchByKey(int k) {
  return fetchWithRetry([&]() -> int {
    const KeyDesc& key = def_.keys[size_t(k)];
    const bool oem = attributes_ & kOem;
    // The key is built from the buffer as stored: converted to OEM for a table that stores
    // OEM text, the buffer itself otherwise.
    std::string image;
    const uint8_t* stored = buffer_;
    if (oem) {
      image = bufferImage();
      stored = bytePtr(image);
    }
    // The entry's key up to the value: all of a unique key's key; a duplicates key's entries
    // follow it with their record numbers.
    const size_t length = writeKeyStart(table_, uint8_t(k), key, def_.fields, stored, oem, probe_);
    const uint8_t* probe = bytePtr(probe_);
    uint32_t r = 0;
    if (key.flags & KeyFlag::Duplicates) {
      // The first entry of this value: the lowest record number.
      auto pos = lkfbt::findNext(keyFileFor(k), probe, uint16_t(length));
      if (!pos || pos.node->keyLen != length + 4 ||
          std::memcmp(pos.node->bytes(), probe, length) != 0)
        return recordCurrent_ = false, Result::RecordNotFound;
      r = getBE32(pos.node->bytes() + length);
    } else {
      uint8_t number[4];
      if (!lkfbt::findFourBytes(keyFileFor(k), probe, uint16_t(length), number))
        return recordCurrent_ = false, Result::RecordNotFound;
      r = getBE32(number);
    }
    return fetchThrough(r);
  });
}

int TableHandle::fetchKeyPosition(int k, const std::string& position) {
  return fetchWithRetry([&]() -> int {
    if (position.size() < 4) return recordCurrent_ = false, Result::RecordNotFound;
    const KeyDesc& key = def_.keys[size_t(k)];
    uint32_t r = getBE32(bytePtr(position));
    std::string entry = fourBytes(table_) + char(k) + position.substr(4);
    bool unique = !(key.flags & KeyFlag::Duplicates);
    if (!unique) entry += position.substr(0, 4);
    auto pos = lkfbt::find(keyFileFor(k), bytePtr(entry), uint16_t(entry.size()));
    if (!pos || (unique && (pos.node->dataLen() != 4 || getBE32(pos.node->data()) != r)))
      return recordCurrent_ = false, Result::RecordNotFound;
    return fetchThrough(r);
  });
}

// ---- positions, counts, duplicates ----------------------------------------------------

std::string TableHandle::position() const { return fourBytes(current_); }

std::string TableHandle::keyPosition(int k) const {
  std::string out = fourBytes(current_);
  if (saved_.size() >= def_.recordLength)
    appendKeyValue(def_.keys[size_t(k)], def_.fields, bytePtr(saved_), attributes_ & kOem, out);
  return out;
}

uint32_t TableHandle::records() { return keyEntries(Stream::Data); }

uint32_t TableHandle::keyEntries(int stream) {
  if (!pf_) return 0;
  std::optional<Counter> c;
  if (beginAccess() == 0)
    c = getCounter(stream == Stream::Data ? *pf_ : keyFileFor(stream), table_, uint8_t(stream));
  endAccess(0);
  return c ? c->count : 0;
}

uint32_t TableHandle::bytes() {
  return recordCurrent_ ? def_.recordLength : records() * def_.recordLength;
}

// Duplicate tests of key `k`, or of every stored key when k is -1, in one access.
bool TableHandle::duplicateIn(int k) {
  if (!pf_) return false;
  bool dup = false;
  if (beginAccess() == 0) {
    std::string image = bufferImage();
    uint32_t self = recordCurrent_ ? current_ : 0;
    size_t first = k < 0 ? 0 : size_t(k), end = k < 0 ? def_.keys.size() : size_t(k) + 1;
    for (size_t key = first; key < end && !dup; ++key)
      if (!(def_.keys[key].flags & KeyFlag::Dynamic))
        dup = isDuplicate(keyed(), uint8_t(key), bytePtr(image), self);
  }
  endAccess(0);
  return dup;
}

bool TableHandle::wouldDuplicate(int k) { return duplicateIn(k); }
bool TableHandle::wouldDuplicate() { return duplicateIn(-1); }

// ---- maintenance ----------------------------------------------------------------------

int TableHandle::empty() {
  if (!pf_) return Result::NotOpen;
  pf_->beginWrite();
  if (int rc = beginAccess()) return endAccess(rc);
  deleteTableEntries(*pf_, table_);
  discardDynamicIndexes();
  writeDefinitionAndCounters(*pf_, table_, def_);
  unlockHeld();
  current_ = 0;
  recordCurrent_ = false;
  seqSet_ = false;
  return endAccess(0);
}

int TableHandle::rebuildKey(int k) {
  if (!pf_) return Result::NotOpen;
  pf_->beginWrite();
  if (int rc = beginAccess()) return endAccess(rc);
  int rc = larkspur::rebuildKey(keyed(), uint8_t(k), *pf_);
  return endAccess(rc);
}

int TableHandle::rebuildKeys() {
  int result = 0;
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    uint8_t flags = def_.keys[k].flags;
    if (flags & (KeyFlag::RebuildOnly | KeyFlag::Dynamic)) continue;
    int rc = rebuildKey(int(k));
    if (rc && !result) result = rc;
  }
  return result;
}

}  // namespace larkspur
