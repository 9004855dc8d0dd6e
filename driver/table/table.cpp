/*
 * Keeps everything about a table as key and data pairs in one tree of the page file. Apart from
 * the directory, which maps a name to a table number, each key begins with the table number and a
 * stream byte, so a table's records, definition, counters and memos can each be walked by prefix.
 * The key builders feed a few entry functions, and the record, counter and memo functions are
 * built on those. Numbers inside keys are big-endian so that byte order is numeric order, except
 * the definition sequence; counter values and blob lengths are little-endian. No function here
 * calls commit, so that is left to the caller.
 */
#include "driver/table/table.h"
#include "driver/bytes.h"

#include <algorithm>
#include <cstring>

#include "driver/lkfbt/tree.h"
#include "driver/table/definition.h"
#include "platform/os/dos_name.h"

namespace larkspur {

namespace {
// Content bytes per memo piece; the first piece of a blob holds 4 more for the length.
constexpr size_t kMemoBlock = 256;

inline void putLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint32_t getLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
Bytes tablePrefix(uint32_t t) {
  Bytes k(4, '\0');
  putBE32(reinterpret_cast<uint8_t*>(k.data()), t);
  return k;
}
// The length is tested first, so that a shorter key is not read past its end.
bool hasPrefix(const Node* n, const Bytes& prefix) {
  return n->keyLen >= prefix.size() && std::memcmp(n->bytes(), prefix.data(), prefix.size()) == 0;
}
}  // namespace

namespace {
// Shared by the whole process; null means the platform's own completion is used.
FileNameCompletion gCompletion = nullptr;
}

void setFileNameCompletion(FileNameCompletion completion) { gCompletion = completion; }

std::string completeFileName(std::string_view name, std::string_view defaultExtension) {
  return gCompletion ? gCompletion(name, defaultExtension)
                     : platform::completeDosName(name, defaultExtension);
}

// "TEAMS\!PLAYERS" gives file "TEAMS", completed with the default extension, and table "PLAYERS";
// plain "TEAMS" gives table "UNNAMED". The + 2 skips both characters of the separator.
TableName splitTableName(const std::string& declared) {
  TableName n;
  size_t at = declared.find("\\!");
  n.file = completeFileName(at == std::string::npos ? declared : declared.substr(0, at), "LKF");
  n.table = at == std::string::npos ? "UNNAMED" : declared.substr(at + 2);
  return n;
}

Bytes dataKey(uint32_t t, uint32_t r) {
  const DataKey k(t, r);
  return Bytes(reinterpret_cast<const char*>(k.bytes), k.size());
}

Bytes counterKey(uint32_t t, uint8_t stream) {
  return tablePrefix(t) + char(Stream::Counters) + char(stream);
}

// The low byte comes first: block 1 ends in 01 00 and block 256 in 00 01, which sorts before it.
Bytes definitionKey(uint32_t t, uint16_t sequence) {
  return tablePrefix(t) + char(Stream::Definition) + char(sequence & 0xFF) + char(sequence >> 8);
}

// Table (4 bytes), stream (1), record (4), memo (1), sequence (2, high byte first). The first 9
// bytes select all memos of a record and the first 10 a single memo, whose pieces then sort in
// reading order. The zero bytes hold the place of the record number, filled in below.
Bytes memoKey(uint32_t t, uint32_t r, uint8_t memo, uint16_t sequence) {
  Bytes k = tablePrefix(t) + char(Stream::Memo) + Bytes(4, '\0') + char(memo) +
            char(sequence >> 8) + char(sequence & 0xFF);
  putBE32(reinterpret_cast<uint8_t*>(k.data()) + 5, r);
  return k;
}

Bytes directoryKey(const std::string& name) { return char(Stream::Directory) + name; }

// ---- single entries -------------------------------------------------------------------

std::optional<Bytes> getEntry(PageFile& pf, const Bytes& key) {
  auto pos = lkfbt::find(pf, bytePtr(key), uint16_t(key.size()));
  // Nullopt means no entry; an entry without data gives an empty string.
  if (!pos) return std::nullopt;
  return Bytes(reinterpret_cast<const char*>(pos.node->data()), pos.node->dataLen());
}

// Key and data together must fit in 16 bits, the width in which their length is passed to the
// tree.
void putEntry(PageFile& pf, const Bytes& key, const Bytes& data) {
  auto pos = lkfbt::find(pf, bytePtr(key), uint16_t(key.size()));
  if (pos && pos.node->dataLen() == data.size()) {
    // Same length: the entry is replaced where it stands.
    if (std::memcmp(pos.node->data(), data.data(), data.size()) == 0) return;
    std::memcpy(pos.node->bytes() + pos.node->keyLen, data.data(), data.size());
    // This path bypasses the tree's insert and remove, so the page must be told of the new bytes,
    // its cursors detached and the page marked dirty here.
    pos.page->entries.dataChangedInPlace();
    pos.page->detachCursors();
    pf.markDirty(pos.page);
    return;
  }
  // A new length cannot be written over the old entry, so it is taken out and inserted afresh.
  if (pos) lkfbt::remove(pf, bytePtr(key), uint16_t(key.size()));
  Bytes all = key + data;
  lkfbt::insert(pf, bytePtr(all), uint16_t(all.size()), uint16_t(key.size()));
}

bool deleteEntry(PageFile& pf, const Bytes& key) {
  return lkfbt::remove(pf, bytePtr(key), uint16_t(key.size()));
}

// Returns copies in key order, so callers can delete entries while looping over the result. Each
// step searches again from the last key found; an entry whose key is exactly the prefix is not
// returned.
std::vector<std::pair<Bytes, Bytes>> entriesWithPrefix(PageFile& pf, const Bytes& prefix) {
  std::vector<std::pair<Bytes, Bytes>> out;
  Bytes at = prefix;
  for (;;) {
    auto pos = lkfbt::findNext(pf, bytePtr(at), uint16_t(at.size()));
    if (!pos || !hasPrefix(pos.node, prefix)) break;
    at.assign(reinterpret_cast<const char*>(pos.node->bytes()), pos.node->keyLen);
    out.emplace_back(at,
                     Bytes(reinterpret_cast<const char*>(pos.node->data()), pos.node->dataLen()));
  }
  return out;
}

// ---- directory and definition ---------------------------------------------------------

std::optional<uint32_t> findTable(PageFile& pf, const std::string& name) {
  auto data = getEntry(pf, directoryKey(name));
  if (!data || data->size() != 4) return std::nullopt;
  return getBE32(bytePtr(*data));
}

std::vector<std::pair<std::string, uint32_t>> listTables(PageFile& pf) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (auto& [key, data] : entriesWithPrefix(pf, Bytes(1, char(Stream::Directory))))
    if (data.size() == 4) out.emplace_back(key.substr(1), getBE32(bytePtr(data)));
  return out;
}

// Table numbers come from the same sequence as record numbers. If the name is already in the
// directory, its entry is pointed at the new number, and the entries of the former table stay
// under the old one.
uint32_t createTable(PageFile& pf, const std::string& name, const Definition& def) {
  uint32_t t = pf.nextNumber();
  Bytes number(4, '\0');
  putBE32(reinterpret_cast<uint8_t*>(number.data()), t);
  putEntry(pf, directoryKey(name), number);
  writeDefinitionAndCounters(pf, t, def);
  return t;
}

void writeDefinitionAndCounters(PageFile& pf, uint32_t t, const Definition& def) {
  std::vector<Bytes> blocks = cutIntoBlocks(encodeDefinition(def));
  for (size_t i = 0; i < blocks.size(); ++i) putEntry(pf, definitionKey(t, uint16_t(i)), blocks[i]);
  // Eight zero bytes read as count 0 and no unindexed record, so a new key counts as complete. The
  // counters must exist before records are added, because the functions that change one do not
  // create it.
  Bytes zero(8, '\0');
  putEntry(pf, counterKey(t, Stream::Data), zero);
  for (size_t k = 0; k < def.keys.size(); ++k) putEntry(pf, counterKey(t, uint8_t(k)), zero);
}

// Each removal makes the next entry the first one after the prefix, so the search restarts there
// until none is left. The directory entry is keyed by name and stays.
void deleteTableEntries(PageFile& pf, uint32_t t) {
  Bytes prefix = tablePrefix(t);
  for (;;) {
    auto pos = lkfbt::findNext(pf, bytePtr(prefix), uint16_t(prefix.size()));
    if (!pos || !hasPrefix(pos.node, prefix)) return;
    // Copied, because the node's bytes belong to the page that the removal changes.
    Bytes key(reinterpret_cast<const char*>(pos.node->bytes()), pos.node->keyLen);
    lkfbt::remove(pf, bytePtr(key), uint16_t(key.size()));
  }
}

// By sequence number, not in key order: the sequence is stored little-endian, so from block 256
// on key order is not stream order. The stream ends at the first missing block.
std::vector<Bytes> definitionBlocks(PageFile& pf, uint32_t t) {
  std::vector<Bytes> blocks;
  // The counter is wider than the sequence so that it can pass 0xFFFF and end the loop.
  for (uint32_t seq = 0; seq <= 0xFFFF; ++seq) {
    auto block = getEntry(pf, definitionKey(t, uint16_t(seq)));
    if (!block) break;
    blocks.push_back(std::move(*block));
  }
  return blocks;
}

// ---- records and counters -------------------------------------------------------------

void putRecord(PageFile& pf, uint32_t t, uint32_t r, const Bytes& image) {
  // Writes the record's entry alone; index keys are changed by updateKeys and the count by
  // addToCount.
  putEntry(pf, dataKey(t, r), image);
}

std::optional<Bytes> getRecord(PageFile& pf, uint32_t t, uint32_t r) {
  return getEntry(pf, dataKey(t, r));
}

bool deleteRecord(PageFile& pf, uint32_t t, uint32_t r) { return deleteEntry(pf, dataKey(t, r)); }

// The data is the count followed by the oldest unindexed record, 4 bytes each; any other length is
// treated as no counter.
std::optional<Counter> getCounter(PageFile& pf, uint32_t t, uint8_t stream) {
  auto data = getEntry(pf, counterKey(t, stream));
  if (!data || data->size() != 8) return std::nullopt;
  return Counter{getLE32(bytePtr(*data)), getLE32(bytePtr(*data) + 4)};
}

void putCounter(PageFile& pf, uint32_t t, uint8_t stream, const Counter& c) {
  Bytes data(8, '\0');
  putLE32(reinterpret_cast<uint8_t*>(data.data()), c.count);
  putLE32(reinterpret_cast<uint8_t*>(data.data()) + 4, c.oldestUnindexed);
  putEntry(pf, counterKey(t, stream), data);  // an unchanged value is not rewritten
}

bool addToCount(PageFile& pf, uint32_t t, uint8_t stream, int32_t delta) {
  // One search: the count is changed where the entry stands (its length stays 8).
  Bytes key = counterKey(t, stream);
  auto pos = lkfbt::find(pf, bytePtr(key), uint16_t(key.size()));
  if (!pos || pos.node->dataLen() != 8) return false;
  // Tested after the search, so false means a missing counter even when nothing is to be added.
  if (delta == 0) return true;
  uint8_t* data = pos.node->bytes() + pos.node->keyLen;
  // Unsigned wraparound does the subtraction: 5 with delta -1 becomes 4. The caller must not take
  // off more than the count holds.
  putLE32(data, getLE32(data) + uint32_t(delta));
  pos.page->entries.dataChangedInPlace();
  pos.page->detachCursors();
  pf.markDirty(pos.page);
  return true;
}

bool lowerOldestUnindexed(PageFile& pf, uint32_t t, uint8_t key, uint32_t r) {
  auto c = getCounter(pf, t, key);
  if (!c) return false;
  // Zero means no unindexed record, so it needs its own test. From 0, record 12 sets the mark to
  // 12, a later 15 leaves it, and 9 lowers it to 9.
  if (c->oldestUnindexed == 0 || r < c->oldestUnindexed) {
    c->oldestUnindexed = r;
    putCounter(pf, t, key, *c);
  }
  return true;
}

// Unlike lowerOldestUnindexed this can also raise the mark, or clear it with 0; the count is kept.
bool setOldestUnindexed(PageFile& pf, uint32_t t, uint8_t key, uint32_t value) {
  auto c = getCounter(pf, t, key);
  if (!c) return false;
  c->oldestUnindexed = value;
  putCounter(pf, t, key, *c);
  return true;
}

// ---- memos ----------------------------------------------------------------------------

void writeMemo(PageFile& pf, uint32_t t, uint32_t r, uint8_t m, const MemoDesc& desc,
               const Bytes& contents) {
  // The pieces: a memo without its trailing blanks; a blob with its length in front.
  Bytes stored;
  bool blob = desc.flags & MemoFlag::Blob;
  if (blob) {
    // An empty blob stores no length either, so it leaves no pieces, like a memo of blanks only.
    if (!contents.empty()) {
      stored.assign(4, '\0');
      putLE32(reinterpret_cast<uint8_t*>(stored.data()), uint32_t(contents.size()));
      stored += contents;
    }
  } else {
    size_t end = contents.find_last_not_of(' ');
    stored = end == Bytes::npos ? Bytes() : contents.substr(0, end + 1);
  }
  std::vector<Bytes> pieces;
  for (size_t at = 0; at < stored.size();) {
    // A 600-byte blob is stored as 604 bytes in pieces of 260, 256 and 88; a 600-byte text as 256,
    // 256 and 88.
    size_t n = std::min(stored.size() - at, (blob && at == 0) ? kMemoBlock + 4 : kMemoBlock);
    pieces.push_back(stored.substr(at, n));
    at += n;
  }
  Bytes prefix = memoKey(t, r, m, 0).substr(0, 10);
  auto old = entriesWithPrefix(pf, prefix);
  // Blocks that hold exactly the new piece stay; every other old block goes.
  for (size_t j = 0; j < pieces.size(); ++j) {
    Bytes key = memoKey(t, r, m, uint16_t(j));
    auto it = std::find_if(old.begin(), old.end(), [&](auto& e) { return e.first == key; });
    if (it != old.end() && it->second == pieces[j]) {
      old.erase(it);
      continue;
    }
    putEntry(pf, key, pieces[j]);
    // The block was just rewritten under the same key; left in the list, it would be deleted by
    // the loop below.
    if (it != old.end()) old.erase(it);
  }
  // What remains lies beyond the new end, or is the whole old memo when the new one is empty.
  for (auto& [key, data] : old) deleteEntry(pf, key);
}

Bytes readMemo(PageFile& pf, uint32_t t, uint32_t r, uint8_t m, const MemoDesc& desc) {
  Bytes prefix = memoKey(t, r, m, 0).substr(0, 10);
  Bytes stored;
  for (auto& [key, data] : entriesWithPrefix(pf, prefix)) stored += data;
  if (desc.flags & MemoFlag::Blob) {
    if (stored.size() < 4) return Bytes();
    uint32_t length = getLE32(bytePtr(stored));
    // The stored length is capped at the bytes present, so a short blob returns what there is.
    return stored.substr(4, std::min<size_t>(length, stored.size() - 4));
  }
  // Puts back the blanks writeMemo cut off: with a declared size of 1000, a 600-byte text gains
  // 400. Longer text is cut to the declared size.
  stored.resize(std::max<size_t>(stored.size(), desc.size), ' ');
  if (stored.size() > desc.size) stored.resize(desc.size);
  return stored;
}

void deleteMemos(PageFile& pf, uint32_t t, uint32_t r) {
  Bytes prefix = memoKey(t, r, 0, 0).substr(0, 9);
  for (auto& [key, data] : entriesWithPrefix(pf, prefix)) deleteEntry(pf, key);
}

}  // namespace larkspur
