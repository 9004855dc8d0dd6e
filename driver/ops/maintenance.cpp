// Maintenance of whole tables: removing, copying and renaming a table or a disk file, and
// the dynamic indexes that live in private in-memory page files.
//
// Copying a table into a file gives it a new table number and shifts every record number it
// carries (data records, index entries, memo blocks and oldest-unindexed marks) by a second
// number drawn from the target file's counter, so the copied numbers lie above every number
// the target file has issued and stay unique in it. Memo blocks move with their records, so a
// copied record keeps its memos. The target is committed before the source: a failure leaves
// the source as it was, and a crash between the two commits of a rename to another file
// leaves the table in both files, never in neither.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "driver/bytes.h"
#include "driver/lkfbt/tree.h"
#include "driver/ops/table_handle.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/table/definition.h"
#include "driver/table/key_encoding.h"
#include "driver/table/rebuild.h"
#include "driver/table/table.h"
#include "platform/os/disk.h"
#include "platform/os/file_ops.h"

namespace larkspur {

namespace {

namespace OM = platform::OpenMode;

// The highest number the counter may reach: its top byte stays below 0xFE.
constexpr uint32_t kHighestNumber = 0xFDFF'FFFF;

uint8_t* w(Bytes& b) { return reinterpret_cast<uint8_t*>(b.data()); }

bool hasTablePart(const std::string& declared) { return declared.find("\\!") != std::string::npos; }

Bytes numberBytes(uint32_t n) {
  Bytes b(4, '\0');
  putBE32(w(b), n);
  return b;
}

// A page file taken from the registry for the length of one maintenance operation.
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  int acquire(const std::string& path, const std::string& owner, unsigned mode) {
    return pageFiles().acquire(path, owner, mode, pf_);
  }
  // Gives the file back; true when that closed it (no other user in this process).
  bool release() {
    if (!pf_) return false;
    size_t before = pageFiles().openFiles();
    pageFiles().release(pf_);
    pf_ = nullptr;
    return pageFiles().openFiles() < before;
  }
  PageFile* get() const { return pf_; }
  PageFile* operator->() const { return pf_; }

 private:
  PageFile* pf_ = nullptr;
};

// Whether `path` may be replaced by a whole-file copy: it is missing, or nobody (in this
// process or another) has it open.
bool fileFree(const std::string& path, const std::string& owner) {
  if (!platform::fileExists(path)) return true;
  size_t before = pageFiles().openFiles();
  HeldFile f;
  int rc = f.acquire(path, owner, OM::ReadWrite | OM::DenyAll);
  if (rc == Result::InvalidFile) return true;  // not an engine file: nobody can have it open as one
  if (rc) return false;
  bool wasOpen = pageFiles().openFiles() == before;
  return !wasOpen;
}

// A whole disk file copied or renamed on the disk in use.
int copyOrRenameFile(const std::string& from, const std::string& to, const std::string& owner,
                     bool rename) {
  if (!platform::fileExists(from)) return Result::NotFound;
  if (platform::sameFile(from, to)) return Result::AccessDenied;
  if (rename ? platform::fileExists(to) : !fileFree(to, owner)) return Result::AccessDenied;
  HeldFile source;
  if (int rc = source.acquire(from, owner, (rename ? OM::ReadWrite : OM::Read) | OM::DenyNone))
    return rc;
  // Inside one access of the source, so no other station commits half-way through the copy
  // and a log left by a broken commit is replayed before the bytes are taken.
  if (int r = source->refresh()) {
    source->endAccess();
    return PageFile::accessFailure(r);
  }
  if (!rename) {
    int rc = platform::Disk::current().copy(from, to);
    source->endAccess();
    return rc;
  }
  source->endAccess();
  // A file still open elsewhere in this process would keep working on the old name.
  if (!source.release()) return Result::AccessDenied;
  return platform::Disk::current().rename(from, to);
}

// Copies every entry of table `from` of `source` into table `to` of `target`, record numbers
// shifted by `shift`; a move deletes each source entry once copied. `highest` becomes the
// highest record number produced. 0, or Result::NotSupported when a shifted number would pass the
// counter's limit (nothing is then worth keeping: the caller discards).
int copyTableEntries(PageFile& source, uint32_t from, PageFile& target, uint32_t to,
                     const Definition& def, uint32_t shift, bool move, uint32_t& highest) {
  const Bytes prefix = numberBytes(from);
  const uint32_t limit = kHighestNumber - shift;
  auto shifted = [&](uint8_t* p) {
    uint32_t r = getBE32(p);
    if (r > limit) return false;
    putBE32(p, r + shift);
    highest = std::max(highest, r + shift);
    return true;
  };
  Bytes at = prefix;
  for (;;) {
    auto pos = lkfbt::findNext(source, bytePtr(at), uint16_t(at.size()));
    if (!pos || pos.node->keyLen < prefix.size() ||
        std::memcmp(pos.node->bytes(), prefix.data(), prefix.size()) != 0)
      return 0;
    Bytes key(reinterpret_cast<const char*>(pos.node->bytes()), pos.node->keyLen);
    Bytes data(reinterpret_cast<const char*>(pos.node->data()), pos.node->dataLen());
    at = key;
    Bytes entry = key + data;
    uint8_t* k = w(entry);
    uint8_t* d = k + key.size();
    putBE32(k, to);
    bool ok = true;
    uint8_t kind = key.size() > 4 ? uint8_t(key[4]) : 0;
    if ((kind == Stream::Data || kind == Stream::Memo) && key.size() >= 9) {
      ok = shifted(k + 5);  // T, 0xF3, R and T, 0xFC, R, M, sequence
    } else if (kind == Stream::Counters) {
      // A key's oldest-unindexed mark names a record; the data stream's is unused.
      if (key.size() == 6 && uint8_t(key[5]) != Stream::Data && data.size() == 8 &&
          (d[4] | d[5] | d[6] | d[7]) != 0) {
        uint32_t mark =
            uint32_t(d[4]) | uint32_t(d[5]) << 8 | uint32_t(d[6]) << 16 | uint32_t(d[7]) << 24;
        ok = mark <= limit;
        if (ok) {
          mark += shift;
          highest = std::max(highest, mark);
          for (int i = 0; i < 4; ++i) d[4 + i] = uint8_t(mark >> (8 * i));
        }
      }
    } else if (kind < Stream::Data && kind < def.keys.size()) {
      // An index entry: R ends the key of a key with duplicates, and is the data of a unique
      // key.
      if (def.keys[kind].flags & KeyFlag::Duplicates) {
        if (key.size() >= 9) ok = shifted(k + key.size() - 4);
      } else if (data.size() == 4) {
        ok = shifted(d);
      }
    }
    if (!ok) return Result::NotSupported;
    lkfbt::insert(target, bytePtr(entry), uint16_t(entry.size()), uint16_t(key.size()));
    if (move) lkfbt::remove(source, bytePtr(key), uint16_t(key.size()));
  }
}

}  // namespace

// ---- removing -------------------------------------------------------------------------

int TableHandle::removeTable() {
  if (pf_) return Result::AlreadyOpen;
  TableName name = splitTableName(declaredName_);
  std::string path = fullDiskPath(name.file);
  HeldFile file;
  if (int rc = file.acquire(path, owner_, OM::ReadWrite | OM::DenyNone)) return rc;
  PageFile& pf = *file.get();
  pf.beginWrite();
  if (int r = pf.refresh()) {
    pf.endAccess();
    return PageFile::accessFailure(r);
  }
  auto t = findTable(pf, name.table);
  if (!t) {
    pf.endAccess();
    return Result::NotFound;
  }
  // The table's entries go in every case, so a disk file that cannot be deleted afterwards
  // still holds no trace of the table.
  deleteEntry(pf, directoryKey(name.table));
  deleteTableEntries(pf, *t);
  bool othersLeft = !listTables(pf).empty();
  // A file in the middle of a transaction keeps its marker for the recovery.
  bool inTransaction = getEntry(pf, Bytes(1, char(Stream::Marker))).has_value();
  if (int rc = pf.endAccess()) return rc;
  bool closed = file.release();
  if (othersLeft || inTransaction || !closed) return 0;  // still in use: it stays, empty
  return platform::Disk::current().remove(path);
}

// ---- copying and renaming -------------------------------------------------------------

int TableHandle::copyTo(const std::string& newName) { return copyOrRename(newName, false); }
int TableHandle::renameTo(const std::string& newName) { return copyOrRename(newName, true); }

int TableHandle::copyOrRename(const std::string& newName, bool rename) {
  if (pf_) return Result::AlreadyOpen;
  if (newName.empty()) return Result::InvalidName;
  TableName src = splitTableName(declaredName_), dst = splitTableName(newName);
  std::string srcPath = fullDiskPath(src.file), dstPath = fullDiskPath(dst.file);
  if (!hasTablePart(declaredName_) && !hasTablePart(newName))
    return copyOrRenameFile(srcPath, dstPath, owner_, rename);

  const bool sameFile = srcPath == dstPath;
  if (sameFile && src.table == dst.table) return Result::AccessDenied;  // onto itself
  HeldFile sourceFile, targetFile;
  unsigned sourceMode = (rename || sameFile ? OM::ReadWrite : OM::Read) | OM::DenyNone;
  if (int rc = sourceFile.acquire(srcPath, owner_, sourceMode)) return rc;
  if (!sameFile) {
    if (int rc = targetFile.acquire(dstPath, owner_, OM::ReadWrite | OM::DenyNone | OM::Create))
      return rc;
  }
  PageFile& source = *sourceFile.get();
  PageFile& target = sameFile ? source : *targetFile.get();
  const bool writesSource = rename || sameFile;

  // Everything happens inside one write access of each file.
  if (writesSource) source.beginWrite();
  target.beginWrite();
  auto finish = [&](int rc) {
    if (rc) {
      target.discard();
      if (writesSource) source.discard();
    }
    int commit = target.endAccess();
    if (commit) {
      // The target's changes are gone; the source must stay as it was.
      target.discard();
      if (!sameFile) {
        source.discard();
        source.endAccess();
      }
      return rc ? rc : commit;
    }
    if (!sameFile) commit = source.endAccess();
    return rc ? rc : commit;
  };
  if (int r = source.refresh()) return finish(PageFile::accessFailure(r));
  if (int r = sameFile ? 0 : target.refresh()) return finish(PageFile::accessFailure(r));

  auto from = findTable(source, src.table);
  if (!from) return finish(Result::NotFound);
  // The record numbers inside index entries are found through the key flags: they must be
  // the stored ones.
  if (verifyDefinition(definitionBlocks(source, *from), def_) == DefinitionMatch::Mismatch)
    return finish(Result::BadDeclaration);
  if (auto existing = findTable(target, dst.table)) {
    if (rename) return finish(Result::AccessDenied);
    deleteTableEntries(target, *existing);
    deleteEntry(target, directoryKey(dst.table));
  }

  uint32_t number = *from;
  if (!(rename && sameFile)) {
    number = target.nextNumber();
    uint32_t shift = target.nextNumber();
    uint32_t highest = shift;
    if (int rc = copyTableEntries(source, *from, target, number, def_, shift, rename, highest))
      return finish(rc);
    target.raiseNumber(highest);
  }
  if (rename) deleteEntry(source, directoryKey(src.table));
  putEntry(target, directoryKey(dst.table), numberBytes(number));
  return finish(0);
}

// ---- dynamic indexes ------------------------------------------------------------------

namespace {

bool sameLabel(const Text& label, const std::string& name) {
  if (!label || label->size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::toupper(uint8_t((*label)[i])) != std::toupper(uint8_t(name[i]))) return false;
  return true;
}

// Parses "[+|-]label, [+|-]label, ..." against the field labels. 0, Result::BadComponentText for a
// name that is no field's label (or an empty one), Result::BadDescriptor for an array field.
int parseComponents(const std::string& text, const std::vector<FieldDesc>& fields,
                    std::vector<KeyComponent>& out) {
  out.clear();
  size_t at = 0;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    uint16_t flags = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      if (text[at] == '-') flags = 0x0001;
      ++at;
    }
    size_t comma = text.find(',', at);
    size_t end = comma == std::string::npos ? text.size() : comma;
    std::string name = text.substr(at, end - at);
    name.erase(name.find_last_not_of(' ') + 1);  // blanks before the comma are not the name
    auto f = std::find_if(fields.begin(), fields.end(),
                          [&](const FieldDesc& fd) { return sameLabel(fd.label, name); });
    if (name.empty() || f == fields.end()) return Result::BadComponentText;
    if (f->elements != 1) return Result::BadDescriptor;
    out.push_back(KeyComponent{f->number, flags});
    if (comma == std::string::npos) return 0;
    at = comma + 1;
  }
}

}  // namespace

int TableHandle::buildDynamicIndex(int k, const std::string& components,
                                   const std::function<bool(const uint8_t*)>& filter) {
  if (!pf_) return Result::NotOpen;
  if (k < 0 || size_t(k) >= def_.keys.size() || !(def_.keys[size_t(k)].flags & KeyFlag::Dynamic))
    return Result::NotSupported;
  std::vector<KeyComponent> parsed;
  if (int rc = parseComponents(components, def_.fields, parsed)) return rc;
  // One index entry (table, key, values and a record number) must fit in an entry.
  KeyDesc probe = def_.keys[size_t(k)];
  probe.components = parsed;
  if (9 + keyValueSize(probe, def_.fields) > kMaxEntryLength ||
      !keyFitsRecord(probe, def_.fields, def_.recordLength))
    return Result::BadDescriptor;

  if (int rc = beginAccess()) return endAccess(rc);
  auto slot = std::find_if(dynamic_.begin(), dynamic_.end(),
                           [&](const DynamicIndex& d) { return d.key == k; });
  if (slot == dynamic_.end()) {
    dynamic_.push_back(DynamicIndex{k, def_.keys[size_t(k)].components, nullptr});
    slot = dynamic_.end() - 1;
  }
  // A rebuild starts from a fresh private file holding only the key's zero counter.
  slot->file = std::make_unique<PageFile>();
  slot->file->openInMemory();
  putCounter(*slot->file, table_, uint8_t(k), Counter{});
  def_.keys[size_t(k)].components = std::move(parsed);
  int rc = larkspur::rebuildKey(keyed(), uint8_t(k), *slot->file, filter,
                                /*fromFirstRecord=*/true);
  return endAccess(rc);
}

PageFile& TableHandle::keyFileFor(int k) {
  for (DynamicIndex& d : dynamic_)
    if (d.key == k && d.file) return *d.file;
  return *pf_;
}

void TableHandle::discardDynamicIndexes() {
  for (DynamicIndex& d : dynamic_) def_.keys[size_t(d.key)].components = std::move(d.declared);
  dynamic_.clear();
}

}  // namespace larkspur
