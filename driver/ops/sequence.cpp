// Sequences: where the next step forwards or backwards goes, and the steps themselves.
//
// A sequence is a mode (Mode::…), the key it follows (seqKey_, -1 for record order) and the
// search entry (search_) that marks where it stands:
//   record order (modes 0, 2, 3)  search_ is a data key T, 0xF3, R
//   mode 4 and mode 7             search_ is T, K, value [, R]: the value taken from the
//                                 buffer when the sequence was set; the R of a key with
//                                 duplicates is replaced at each step (0 forwards, all bits
//                                 set backwards) so that the first (last) equal value is met
//   key order (modes 1, 5, 6)     search_ is an index entry's key T, K, value [, R]
//   mode 8                        search_ is the data key of the record to start from
// Record order walks only the entries T, 0xF3, R of this table; key order only the entries
// T, K, … of the sequence's key. An index entry whose data record is missing is passed over
// and the walk goes on from it. Setting a sequence reads nothing; a step reads inside one
// access of the page file and moves the sequence only when it succeeds (a test for the end
// never moves it).
#include <cstring>
#include <optional>

#include "driver/bytes.h"
#include "driver/lkfbt/tree.h"
#include "driver/ops/table_handle.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"

namespace larkspur {

namespace {

Bytes tableBytes(uint32_t t) {
  Bytes b;
  appendNumber(b, t);
  return b;
}

// The first five bytes of every entry of one stream of a table: T, then the stream's byte (a
// key number, or 0xF3 for the data records).
struct StreamPrefix {
  uint8_t bytes[5];
  StreamPrefix(uint32_t t, uint8_t stream) {
    putBE32(bytes, t);
    bytes[4] = stream;
  }
  static constexpr uint16_t size() { return 5; }
};

bool beginsWith(const uint8_t* key, size_t len, const StreamPrefix& prefix) {
  return len >= prefix.size() && std::memcmp(key, prefix.bytes, prefix.size()) == 0;
}
bool beginsWith(const lkfbt::Position& p, const StreamPrefix& prefix) {
  return beginsWith(p.node->bytes(), p.node->keyLen, prefix);
}

// `n` bytes from `from` into `to`. The walks copy entries of one length over and over (a key's
// entries, a table's records), so the string keeps its length and storage and only the bytes
// are copied.
void copyInto(Bytes& to, const uint8_t* from, size_t n) {
  to.resize(n);
  std::memcpy(to.data(), from, n);
}

}  // namespace

// One step of the sequence of a table handle: finds the entry the step reaches and, when
// asked to, moves the sequence onto it.
//
// The walk works on positions in cached pages, which stay valid only until the next page is
// fetched: what is needed of an entry is read (or its key copied) before the next search.
struct SequenceStep {
  SequenceStep(TableHandle& handle, bool stepForwards) : h(handle), forwards(stepForwards) {}

  using Position = lkfbt::Position;

  TableHandle& h;
  bool forwards;

  PageFile& pf() { return *h.pf_; }
  // The page file holding entries that begin like `key`: a dynamic index keeps its entries in
  // a private file; records and stored keys are in the table's.
  PageFile& fileFor(const uint8_t* key, size_t len) {
    if (len >= 5 && key[4] < Stream::Data) return h.keyFileFor(key[4]);
    return pf();
  }
  StreamPrefix dataPrefix() const { return StreamPrefix(h.table_, Stream::Data); }
  StreamPrefix keyPrefix(int k) const { return StreamPrefix(h.table_, uint8_t(k)); }
  bool validKey(int k) const { return k >= 0 && size_t(k) < h.def_.keys.size(); }

  // The entry with exactly `key`.
  Position exact(const uint8_t* key, size_t len) {
    return lkfbt::find(fileFor(key, len), key, uint16_t(len));
  }
  // The nearest entry after `from` (before it when not `after`), when it begins with
  // `prefix`.
  Position nearest(const uint8_t* from, size_t len, const StreamPrefix& prefix, bool after) {
    PageFile& file = fileFor(prefix.bytes, prefix.size());
    Position p = after ? lkfbt::findNext(file, from, uint16_t(len))
                       : lkfbt::findPrevious(file, from, uint16_t(len));
    if (!p || !beginsWith(p, prefix)) return {};
    return p;
  }
  // The same in the step's direction. When the handle's place stands on the entry with
  // exactly `from`, its neighbour in that page is the entry a search would find; only at the
  // page's edge is there a search.
  Position neighbour(const uint8_t* from, size_t len, const StreamPrefix& prefix) {
    PageFile& file = fileFor(prefix.bytes, prefix.size());
    if (h.place_.standsOn(file, from, len)) {
      Node* n = forwards ? EntryTree::next(h.place_.node()) : EntryTree::previous(h.place_.node());
      if (n) {
        Position p{h.place_.page(), n};
        file.use(p.page);  // counted as used, as the search would have
        return beginsWith(p, prefix) ? p : Position{};
      }
    }
    return nearest(from, len, prefix, forwards);
  }
  Position neighbour(const Bytes& from, const StreamPrefix& prefix) {
    return neighbour(bytePtr(from), from.size(), prefix);
  }
  // The first entry beginning with `prefix` (the last one when `last`).
  Position end(const StreamPrefix& prefix, bool last) {
    if (!last) return nearest(prefix.bytes, prefix.size(), prefix, true);
    // Every key beginning with the prefix sorts before the prefix with its last byte raised
    // (the last byte is a key number or 0xF3, so it never overflows).
    StreamPrefix above = prefix;
    above.bytes[4] = uint8_t(above.bytes[4] + 1);
    return nearest(above.bytes, above.size(), prefix, false);
  }
  Position exactOrNeighbour(const uint8_t* key, size_t len, const StreamPrefix& prefix) {
    if (Position p = exact(key, len); p && beginsWith(p, prefix)) return p;
    return neighbour(key, len, prefix);
  }
  Position exactOrNeighbour(const Bytes& key, const StreamPrefix& prefix) {
    return exactOrNeighbour(bytePtr(key), key.size(), prefix);
  }

  // The record a data entry holds, 0 when the entry is not a data record of this table.
  uint32_t dataRecord(const Position& p) const {
    if (p.node->keyLen != 9 || !beginsWith(p, dataPrefix())) return 0;
    return getBE32(p.node->bytes() + 5);
  }
  // The form of key k's index entries: the key's length, and whether the record number ends
  // the key (duplicates) or is the entry's data.
  struct IndexForm {
    size_t length;
    bool duplicates;
  };
  IndexForm indexForm(int k) const {
    const KeyDesc& key = h.def_.keys[size_t(k)];
    bool duplicates = key.flags & KeyFlag::Duplicates;
    return {5 + keyValueSize(key, h.def_.fields) + (duplicates ? 4 : 0), duplicates};
  }
  // The record an index entry of that form names, 0 when the entry does not have the form.
  static uint32_t indexRecord(const IndexForm& form, const Position& p) {
    if (p.node->keyLen != form.length) return 0;
    if (form.duplicates) return getBE32(p.node->bytes() + form.length - 4);
    return p.node->dataLen() == 4 ? getBE32(p.node->data()) : 0;
  }
  // Whether record r exists; its stored image is kept in the handle's step image, so that
  // the fetch after the step does not search for the data entry again.
  bool recordExists(uint32_t r) {
    const DataKey d(h.table_, r);
    auto p = lkfbt::find(pf(), d.bytes, d.size());
    if (!p) return false;
    copyInto(h.stepImage_, p.node->data(), p.node->dataLen());
    imageRead = true;
    return true;
  }
  bool imageRead = false;  // the step image holds `record`'s stored image

  // The entry reached becomes the one the sequence moves onto: its key is copied out of the
  // page, and the handle's place stands on it, so that the next step can go on from there.
  void reach(PageFile& file, const Position& p) {
    copyInto(h.reached_, p.node->bytes(), p.node->keyLen);
    h.place_.standOn(file, p.page, p.node);
  }

  // Walks key k from `p` (already found) to the first entry whose data record exists, and
  // reaches it. False when there is none.
  bool firstLiving(int k, Position p, uint32_t& r) {
    const StreamPrefix prefix = keyPrefix(k);
    PageFile& file = fileFor(prefix.bytes, prefix.size());
    const IndexForm form = indexForm(k);
    Bytes& key = h.reached_;
    while (p) {
      r = indexRecord(form, p);
      reach(file, p);  // before the data entry is searched for, which may fetch other pages
      if (r != 0 && recordExists(r)) return true;
      p = neighbour(key, prefix);
    }
    return false;
  }

  // The result of locate: the record reached, the next mode and search entry (the key
  // reached).
  uint32_t record = 0;
  uint8_t nextMode = Mode::RecordStep;

  // Finds where the step goes. 0, or 33 when no record lies in that direction.
  int locate() {
    const StreamPrefix data = dataPrefix();
    Position f;
    switch (h.mode_seq_) {
      case Mode::RecordStep: f = neighbour(h.search_, data); break;
      case Mode::RecordStart: f = end(data, !forwards); break;
      case Mode::RecordFrom:
        // Record P itself, else the nearest one in the step's direction. Forwards from
        // beyond the last record the last record is reached; backwards from before the
        // first there is none.
        f = exactOrNeighbour(h.search_, data);
        if (!f && forwards) f = end(data, true);
        break;
      case Mode::RecordFromKeyValue:
      case Mode::KeyFromKeyValue: {
        int k = uint8_t(h.search_.size() > 4 ? h.search_[4] : 0);
        if (!validKey(k)) return Result::NoRecord;
        const StreamPrefix prefix = keyPrefix(k);
        if (!beginsWith(bytePtr(h.search_), h.search_.size(), prefix)) return Result::NoRecord;
        if (h.def_.keys[size_t(k)].flags & KeyFlag::Duplicates) {
          // The value with the record number replaced, in the step's buffer (the sequence
          // keeps its own entry until it moves).
          Bytes& at = h.reached_;
          at = h.search_;
          putBE32(reinterpret_cast<uint8_t*>(at.data()) + at.size() - 4,
                  forwards ? 0u : 0xFFFFFFFFu);
          f = neighbour(at, prefix);
        } else {
          f = exactOrNeighbour(h.search_, prefix);
        }
        if (!firstLiving(k, f, record)) return Result::NoRecord;
        if (h.mode_seq_ == Mode::RecordFromKeyValue) {
          nextMode = Mode::RecordStep;
          const DataKey d(h.table_, record);
          copyInto(h.reached_, d.bytes, d.size());
        } else {
          nextMode = Mode::KeyStep;
        }
        return Result::Ok;
      }
      case Mode::KeyStep:
      case Mode::KeyStart:
      case Mode::KeyFromEntry:
      case Mode::KeyFromRecord: {
        int k = h.seqKey_;
        if (!validKey(k)) return Result::NoRecord;
        const StreamPrefix prefix = keyPrefix(k);
        if (h.mode_seq_ == Mode::KeyStep) {
          f = neighbour(h.search_, prefix);
        } else if (h.mode_seq_ == Mode::KeyStart) {
          f = end(prefix, !forwards);
        } else if (h.mode_seq_ == Mode::KeyFromEntry) {
          f = exactOrNeighbour(h.search_, prefix);
        } else {
          // The key entry of record P, built from its data record; when P or its entry is
          // missing, the last entry of the key.
          uint32_t p = h.search_.size() == 9 ? readNumber(bytePtr(h.search_) + 5) : 0;
          // Index entries are built from stored images, as the keys were maintained.
          if (auto image = p ? getRecord(pf(), h.table_, p) : std::nullopt) {
            IndexEntry e = buildKeyEntry(h.table_, uint8_t(k), h.def_.keys[size_t(k)],
                                         h.def_.fields, bytePtr(*image), p, h.attributes_ & h.kOem);
            f = exact(e.raw(), e.keyLength);
            if (f && indexRecord(indexForm(k), f) != p) f = {};
          }
          if (!f) f = end(prefix, true);
        }
        if (!firstLiving(k, f, record)) return Result::NoRecord;
        nextMode = Mode::KeyStep;
        return Result::Ok;
      }
      default: return Result::NoRecord;
    }
    // Record order: every entry found is a data record of this table.
    if (!f || (record = dataRecord(f)) == 0) return Result::NoRecord;
    reach(pf(), f);
    nextMode = Mode::RecordStep;
    return Result::Ok;
  }

  // Moves the sequence onto the entry locate reached (the search entry's old storage goes to
  // the step's buffer).
  void move() {
    h.mode_seq_ = nextMode;
    h.search_.swap(h.reached_);
    if (nextMode == Mode::RecordStep) h.seqKey_ = -1;
  }
};

// ---- setting the sequence ---------------------------------------------------------------

void TableHandle::startRecordOrder() {
  mode_seq_ = Mode::RecordStart;
  seqKey_ = -1;
  seqSet_ = true;
  search_.clear();
}

void TableHandle::recordOrderFrom(int32_t r) {
  if (r <= 0) return startRecordOrder();
  mode_seq_ = Mode::RecordFrom;
  seqKey_ = -1;
  seqSet_ = true;
  search_ = dataKey(table_, uint32_t(r));
}

int TableHandle::recordOrderFromPosition(const std::string& position) {
  if (position.size() != 4) return Result::RecordNotFound;
  mode_seq_ = Mode::RecordFrom;
  seqKey_ = -1;
  seqSet_ = true;
  search_ = dataKey(table_, readNumber(reinterpret_cast<const uint8_t*>(position.data())));
  return Result::Ok;
}

namespace {
// T, K, the key's value in the stored form of the buffer `image` [, R 0 for a key with
// duplicates]; a key number that the table does not have gives T, K alone, which no step
// accepts.
Bytes valueEntry(uint32_t t, int k, const Definition& def, const Bytes& image, bool oem) {
  const uint8_t* record = bytePtr(image);
  if (k < 0 || size_t(k) >= def.keys.size()) return tableBytes(t) + char(uint8_t(k < 0 ? 0xFF : k));
  IndexEntry e = buildKeyEntry(t, uint8_t(k), def.keys[size_t(k)], def.fields, record, 0, oem);
  return e.bytes.substr(0, e.keyLength);
}
}  // namespace

void TableHandle::recordOrderFromKeyValue(int k) {
  mode_seq_ = Mode::RecordFromKeyValue;
  seqKey_ = -1;
  seqSet_ = true;
  search_ = valueEntry(table_, k, def_, bufferImage(), attributes_ & kOem);
}

void TableHandle::startOfKey(int k) {
  mode_seq_ = Mode::KeyStart;
  seqKey_ = k;
  seqSet_ = true;
  search_.clear();
}

void TableHandle::keyOrderFromKeyValue(int k) {
  mode_seq_ = Mode::KeyFromKeyValue;
  seqKey_ = k;
  seqSet_ = true;
  search_ = valueEntry(table_, k, def_, bufferImage(), attributes_ & kOem);
}

void TableHandle::keyOrderFromRecord(int k, int32_t r) {
  if (r <= 0) return startOfKey(k);
  mode_seq_ = Mode::KeyFromRecord;
  seqKey_ = k;
  seqSet_ = true;
  search_ = dataKey(table_, uint32_t(r));
}

void TableHandle::keyOrderFromKeyValueAndRecord(int k, int32_t r) {
  mode_seq_ = Mode::KeyFromEntry;
  seqKey_ = k;
  seqSet_ = true;
  search_ = valueEntry(table_, k, def_, bufferImage(), attributes_ & kOem);
  if (k >= 0 && size_t(k) < def_.keys.size() && (def_.keys[size_t(k)].flags & KeyFlag::Duplicates))
    putBE32(reinterpret_cast<uint8_t*>(search_.data()) + search_.size() - 4, uint32_t(r));
}

int TableHandle::keyOrderFromPosition(int k, const std::string& position) {
  if (k < 0 || size_t(k) >= def_.keys.size()) return Result::RecordNotFound;
  const KeyDesc& key = def_.keys[size_t(k)];
  if (position.size() != 4 + keyValueSize(key, def_.fields)) return Result::RecordNotFound;
  mode_seq_ = Mode::KeyFromEntry;
  seqKey_ = k;
  seqSet_ = true;
  search_ = tableBytes(table_) + char(uint8_t(k)) + position.substr(4);
  if (key.flags & KeyFlag::Duplicates) search_ += position.substr(0, 4);
  return Result::Ok;
}

// ---- stepping ---------------------------------------------------------------------------

int TableHandle::step(bool forwards, bool fetch) {
  if (!pf_) return Result::NotOpen;
  if (!fetch) {
    // A test for the end moves nothing, so it runs through the same retries as a fetch.
    return fetchWithRetry(
        [&] {
          SequenceStep s(*this, forwards);
          return s.locate();
        },
        /*fetchesRecord=*/false);
  }
  // The retry runs each attempt inside an access of its own, so that a holder can finish.
  return fetchWithRetry([&] {
    SequenceStep s(*this, forwards);
    int rc = s.locate();
    if (rc != 0) {
      recordCurrent_ = false;  // a failed step leaves no record to change or delete
      return rc;
    }
    rc = s.imageRead ? fetchThrough(s.record, stepImage_) : fetchThrough(s.record);
    if (rc == 0) s.move();
    return rc;
  });
}

void TableHandle::skip(int32_t n) {
  if (!pf_ || n == 0) return;
  if (beginAccess() != 0) {
    endAccess(0);
    return;
  }
  bool forwards = n > 0;
  int64_t steps = n > 0 ? int64_t(n) : -int64_t(n);
  for (int64_t i = 0; i < steps; ++i) {
    SequenceStep s(*this, forwards);
    if (s.locate() != 0) break;
    s.move();
  }
  endAccess(Result::Ok);
}

}  // namespace larkspur
