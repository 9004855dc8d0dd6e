#include "app/shell/referential_integrity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/shell/data_files.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"

namespace app {

namespace {

using runtime::DataFile;

// Every transaction waits this long for the locks of other stations.
constexpr int kLockWaitSeconds = 2;

std::array<int32_t, std::size(kAllFiles)> gRemembered{};

int32_t longValue(const DataFile& file, std::string_view field) {
  std::optional<runtime::Value> v = file.get(field);
  return v ? int32_t(runtime::toInteger(*v)) : 0;
}

int32_t identifierOf(FileId f) {
  std::string_view field = identifierField(f);
  return field.empty() ? 0 : longValue(dataFile(f), field);
}

// Puts the child's sequence at the first entry of `r.childKey` whose link equals `id`: the
// link set, every other component of the key at its lowest value.
int seekChildren(DataFile& child, const Relation& r, int32_t id) {
  const runtime::FileDeclaration& decl = child.declaration();
  const int key = child.keyNumber(r.childKey);
  child.clear();
  const runtime::KeyDecl& k = decl.keys[size_t(key - 1)];
  for (size_t i = 1; i < k.components.size(); ++i) {
    const runtime::FieldDecl& f = decl.fields[k.components[i].field];
    const bool down = k.components[i].descending;
    switch (f.type) {
      case runtime::FieldType::String:
        std::memset(child.record() + f.offset, down ? 0xFF : 0x00, f.size);
        break;
      case runtime::FieldType::Short:
        child.set(f.name, int64_t(down ? std::numeric_limits<int16_t>::max()
                                       : std::numeric_limits<int16_t>::min()));
        break;
      case runtime::FieldType::Long:
        child.set(f.name, int64_t(down ? std::numeric_limits<int32_t>::max()
                                       : std::numeric_limits<int32_t>::min()));
        break;
      case runtime::FieldType::Decimal: {
        runtime::Decimal most = runtime::Decimal::largest(f.size, f.places);
        child.set(f.name, down ? most : runtime::Decimal(0) - most);
        break;
      }
    }
  }
  child.set(r.childLink, int64_t(id));
  return child.setKeyFromValues(key);
}

// Reads the first remaining child of `id` into the child's buffer: 1 one was read, 0 none is
// left, -1 the reading failed (message 35 kept in `failure`).
int firstChild(const Relation& r, int32_t id, PendingWarning& failure) {
  DataFile& child = dataFile(r.child);
  int rc = seekChildren(child, r, id);
  if (!rc) rc = child.next();
  if (rc == runtime::ErrorCode::NoRecord) return 0;
  if (rc) {
    failure = PendingWarning::of(Msg::RecordRetrievalError, displayName(r.child));
    return -1;
  }
  return longValue(child, r.childLink) == id ? 1 : 0;
}

// Deletes every child of `id` in `r.child`, each with its own descendants first. The search
// starts again after each delete, so the sequence never stands on a deleted entry.
int cascadeDelete(const Relation& r, int32_t id, PendingWarning& failure) {
  DataFile& child = dataFile(r.child);
  for (;;) {
    int found = firstChild(r, id, failure);
    if (found <= 0) return found < 0 ? 1 : 0;
    const int32_t childId = identifierOf(r.child);
    for (const Relation& below : childrenOf(r.child))
      if (cascadeDelete(below, childId, failure)) return 1;
    if (child.remove()) {
      failure = PendingWarning::of(Msg::DeleteOperationError, displayName(r.child));
      return 1;
    }
  }
}

// Rewrites every child linked to `oldId` to link to `newId`. A rewritten child leaves the
// range of `oldId`, so the search from its start finds the next one.
int cascadeUpdate(const Relation& r, int32_t oldId, int32_t newId, PendingWarning& failure) {
  DataFile& child = dataFile(r.child);
  for (;;) {
    int found = firstChild(r, oldId, failure);
    if (found <= 0) return found < 0 ? 1 : 0;
    RememberLinkValue(r.child);
    child.set(r.childLink, int64_t(newId));
    if (child.rewrite()) {
      failure = PendingWarning::of(Msg::UpdateOperationError, displayName(r.child));
      return 1;
    }
  }
}

// The file set of a cascading operation on `f` and the files of the writes that go with it,
// taken through the file-use protocol.
struct TransactionFiles {
  TransactionFiles(FileId f, const CompanionWrite* with) : ids(setOf(f, with)), use(ids) {
    for (FileId member : ids) files.push_back(&dataFile(member));
  }
  static std::vector<FileId> setOf(FileId f, const CompanionWrite* with) {
    std::span<const FileId> own = transactionFiles(f);
    std::vector<FileId> set(own.begin(), own.end());
    if (with)
      for (FileId other : with->files)
        if (std::find(set.begin(), set.end(), other) == set.end()) set.push_back(other);
    return set;
  }
  std::vector<FileId> ids;
  FileUse use;
  std::vector<DataFile*> files;
};

// The transaction is rolled back, then the failure shown: no message waits for a person while
// this station holds the files.
int failed(const PendingWarning& failure) {
  runtime::rollbackTransaction();
  failure.show();
  return 1;
}

// The writes that go with the record's, inside its transaction; false: `failure` says why.
bool companion(const CompanionWrite* with, PendingWarning& failure) {
  return !with || !with->write || with->write(failure);
}

// Counts the records below one record through handles of its own (own record buffers and
// current records), so the program's buffers and the form's current record stay as they are.
class DescendantCounter {
 public:
  DescendantCounts countBelow(FileId parent, int32_t id) {
    walk(parent, id);
    DescendantCounts out;
    for (const auto& [file, records] : seen_) out[file] = int32_t(records.size());
    return out;
  }

 private:
  struct Handle {
    std::vector<uint8_t> record;
    std::unique_ptr<DataFile> file;
  };

  DataFile* handle(FileId f) {
    auto [it, added] = handles_.try_emplace(f);
    Handle& h = it->second;
    if (added) {
      runtime::FileDeclaration d = declaration(f);
      h.record.assign(d.recordLength, 0);
      d.record = h.record.data();
      h.file = std::make_unique<DataFile>(d);
      if (h.file->open() != 0) h.file.reset();
    }
    return h.file.get();
  }

  // Every child of `id`, each with its own children; a record reached a second way (a game
  // of the season and of one of its teams) is counted once.
  void walk(FileId parent, int32_t id) {
    for (const Relation& r : childrenOf(parent)) {
      DataFile* child = handle(r.child);
      if (!child || seekChildren(*child, r, id) != 0) continue;
      while (child->next() == 0 && longValue(*child, r.childLink) == id) {
        if (!seen_[r.child].insert(child->recordNumber()).second) continue;
        const std::string_view field = identifierField(r.child);
        if (!field.empty()) walk(r.child, longValue(*child, field));
      }
    }
  }

  std::map<FileId, Handle> handles_;
  std::map<FileId, std::set<int32_t>> seen_;
};

}  // namespace

DescendantCounts CountDescendants(FileId f) {
  return DescendantCounter().countBelow(f, identifierOf(f));
}

void RememberLinkValue(FileId f) {
  if (!identifierField(f).empty()) gRemembered[size_t(f)] = identifierOf(f);
}

int32_t RememberedLinkValue(FileId f) { return gRemembered[size_t(f)]; }

void SetRememberedLinkValue(FileId f, int32_t value) { gRemembered[size_t(f)] = value; }

std::string DuplicatedKey(FileId file) {
  DataFile& f = dataFile(file);
  const auto& keys = f.declaration().keys;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].flags & KeyFlags::AllowsDuplicates) continue;
    if (f.duplicate(int(k) + 1)) return keys[k].description;
  }
  return {};
}

int DeleteRecordCascading(FileId f, const CompanionWrite* with) {
  DataFile& file = dataFile(f);
  const std::string_view name = displayName(f);
  const std::string_view keyName = positionKey(f);
  const int key = keyName.empty() ? 0 : file.keyNumber(keyName);
  const std::string position = file.position(key);

  TransactionFiles set(f, with);
  if (runtime::beginTransaction(set.files, kLockWaitSeconds)) {
    ShowWarning(Msg::TransactionFramingError, "Delete", name);
    return 1;
  }
  if (position.empty() || file.fetchPosition(key, position))
    return failed(PendingWarning::of(Msg::RecordRetrievalError, name));
  PendingWarning failure;
  if (!companion(with, failure)) return failed(failure);
  const int32_t id = identifierOf(f);
  for (const Relation& r : childrenOf(f))
    if (cascadeDelete(r, id, failure)) return failed(failure);
  if (file.remove()) return failed(PendingWarning::of(Msg::DeleteOperationError, name));
  if (runtime::commitTransaction()) {
    // Nothing of the delete was written.
    ShowWarning(Msg::DeleteOperationError, name);
    return 1;
  }
  return 0;
}

int UpdateRecordCascading(FileId f, const CompanionWrite* with) {
  DataFile& file = dataFile(f);
  const std::string_view name = displayName(f);

  TransactionFiles set(f, with);
  if (runtime::beginTransaction(set.files, kLockWaitSeconds)) {
    ShowWarning(Msg::TransactionFramingError, "Update", name);
    return 1;
  }
  PendingWarning failure;
  if (!companion(with, failure)) return failed(failure);
  if (int rc = file.rewrite())
    return failed(PendingWarning::of(
        Msg::UpdateOperationError,
        rc == runtime::ErrorCode::Changed ? "Record Changed by Another Station" : name));
  const int32_t newId = identifierOf(f), oldId = RememberedLinkValue(f);
  // Identifiers are positive: 0 means nothing was remembered, and no child links to 0.
  if (oldId != 0 && newId != oldId)
    for (const Relation& r : childrenOf(f))
      if (cascadeUpdate(r, oldId, newId, failure)) return failed(failure);
  if (runtime::commitTransaction()) {
    // Nothing of the change was written.
    ShowWarning(Msg::UpdateOperationError, name);
    return 1;
  }
  // The record now holds its new identifier; a later rewrite of it starts from there.
  if (!identifierField(f).empty()) gRemembered[size_t(f)] = newId;
  return 0;
}

int InsertRecord(FileId f, bool numbered, const CompanionWrite* with) {
  DataFile& file = dataFile(f);
  // The record's own write: message 24 names the key it duplicates, 14 any other error.
  auto write = [&](PendingWarning& failure) {
    const int rc = numbered ? file.rewrite() : file.add();
    if (rc == runtime::ErrorCode::DuplicateKey)
      failure = PendingWarning::of(Msg::DuplicateKeyError, DuplicatedKey(f));
    else if (rc)
      failure = PendingWarning::of(Msg::RecordInsertError);
    return rc == 0;
  };
  PendingWarning failure;
  if (!with) {
    if (write(failure)) return 0;
    failure.show();
    return 1;
  }
  TransactionFiles set(f, with);
  if (runtime::beginTransaction(set.files, kLockWaitSeconds)) {
    ShowWarning(Msg::TransactionFramingError, "Update", displayName(f));
    return 1;
  }
  if (!companion(with, failure) || !write(failure)) return failed(failure);
  if (runtime::commitTransaction()) {
    // Nothing of the insert was written.
    ShowWarning(Msg::RecordInsertError);
    return 1;
  }
  return 0;
}

}  // namespace app
