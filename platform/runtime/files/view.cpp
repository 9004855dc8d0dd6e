/*
 * Walks one data file in key or record order and returns the records that pass a range, a parent
 * join and a filter. open() compiles the filter, copies the range values out of the record buffer
 * and chooses the starting place; read() then steps, tests the range, fetches the parent, tests
 * the filter and notes the position, in that order. Everything goes through the record buffers of
 * the file and its parent, so range fields must be filled before open() and each read overwrites
 * the last record. Failures pass through fail(), which keeps the error for lastError().
 */
#include "platform/runtime/files/view.h"

#include <cctype>
#include <cstring>

namespace runtime {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string toHex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    out += kHex[uint8_t(c) >> 4];
    out += kHex[uint8_t(c) & 15];
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An odd length or a character that is no hex digit gives nullopt. Each pair makes one byte: "4B"
// is 4 << 4 | 11 = 75.
std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi << 4 | lo);
  }
  return out;
}

// A position string: 'K' and the engine's key position in hex, or 'R' and the record-order
// position (the record number's four bytes) for record order and for keys too long for 512.
struct Decoded {
  char kind = 0;
  std::string bytes;
};

// Nine characters is the least: the kind and eight digits, so four bytes. reread() relies on this
// when it takes the first four bytes of a 'K' position.
std::optional<Decoded> decode(std::string_view position) {
  if (position.size() < 9 || position.size() > View::kMaxPosition) return std::nullopt;
  char kind = position[0];
  if (kind != 'K' && kind != 'R') return std::nullopt;
  std::optional<std::string> bytes = fromHex(position.substr(1));
  if (!bytes || (kind == 'R' && bytes->size() != 4)) return std::nullopt;
  return Decoded{kind, std::move(*bytes)};
}

// Bytes 00 00 01 02 give 258. The uint8_t cast keeps a byte above 7F from being sign-extended over
// the higher ones.
int32_t recordNumberOf(std::string_view fourBytes) {  // stored big-endian
  uint32_t r = 0;
  for (char c : fourBytes.substr(0, 4)) r = r << 8 | uint8_t(c);
  return int32_t(r);
}

std::string upperClip(const Value& v) {
  std::string s = clip(toText(v));
  // toupper is undefined for negative values, hence the cast for characters above 7F.
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

// The value of `f` that comes first (lowest = true) or last in the key's order.
void setExtreme(const FieldDecl& f, uint8_t* record, bool descending, bool lowest) {
  // Reading forwards (lowest = true) over a descending Long gives true != true, so INT32_MAX is
  // written, the value that comes first in that key.
  bool smallest = lowest != descending;  // a descending component runs from the highest value
  switch (f.type) {
    case FieldType::Short: writeField(f, record, int64_t(smallest ? INT16_MIN : INT16_MAX)); return;
    case FieldType::Long: writeField(f, record, int64_t(smallest ? INT32_MIN : INT32_MAX)); return;
    case FieldType::Decimal: {
      Decimal big = Decimal::largest(f.size, f.places);
      writeField(f, record, smallest ? Decimal(0) - big : big);
      return;
    }
    case FieldType::String: std::memset(record + f.offset, smallest ? 0x00 : 0xFF, f.size); return;
  }
}

}  // namespace

View::View(DataFile& file, int key) : file_(file), key_(key) {}

void View::setFilter(std::string text, const Bindings& names) {
  filterText_ = std::move(text);
  names_ = names;
}

void View::setRange(int components) { rangeComponents_ = components < 0 ? 0 : components; }

// Keeps a pointer, so the parent must outlive the view's use of it. An unknown field or key is not
// reported here: open() fails on the null link_ or parentField_.
void View::join(DataFile& parent, std::string_view linkField, int parentKey) {
  parent_ = &parent;
  link_ = file_.field(linkField);
  parentKey_ = parentKey;
  parentField_ = nullptr;
  const auto& keys = parent.declaration().keys;
  if (parentKey >= 1 && size_t(parentKey) <= keys.size() && !keys[parentKey - 1].components.empty())
    parentField_ = &parent.declaration().fields[keys[parentKey - 1].components.front().field];
}

int View::fail(ErrorInfo e) {
  error_ = std::move(e);
  return error_.code;
}

int View::open(Start start, std::string_view position) {
  // Closing first means that a failure further down leaves the view closed, even if it was open
  // before.
  close();
  filter_.reset();
  if (parent_ && (!link_ || !parentField_))
    return fail(
        runtimeError(ErrorCode::InvalidFilter, "The view's join names no such field or key"));
  const auto& keys = file_.declaration().keys;
  if (key_ < 0 || size_t(key_) > keys.size())
    return fail(runtimeError(ErrorCode::DriverError, "The view's key is not declared"));
  if (!filterText_.empty()) {
    // The filter sees the record and, in a joined view, its parent record.
    Bindings names = names_;
    if (parent_) parent_->bindFields(names);
    file_.bindFields(names);
    std::string why;
    filter_ = Filter::compile(filterText_, names, &why);
    if (!filter_) return fail(runtimeError(ErrorCode::InvalidFilter, why));
  }
  rangeValues_.clear();
  rangeBytes_.clear();
  // The range is cut to the components the key has: setRange(3) on a key of two holds two. Record
  // order has no range.
  int range = key_ ? std::min<int>(rangeComponents_, int(keys[key_ - 1].components.size())) : 0;
  for (int i = 0; i < range; ++i) {
    const FieldDecl& f = file_.declaration().fields[keys[key_ - 1].components[i].field];
    // Copied now because the first read replaces the buffer's contents.
    rangeValues_.push_back(readField(f, file_.record()));
    rangeBytes_.emplace_back(reinterpret_cast<const char*>(file_.record()) + f.offset, f.size);
  }
  position_.clear();
  int rc = 0;
  switch (start) {
    case Start::Beginning:
      // Which end of the range to start from depends on the direction, known only at the first
      // read.
      if (!rangeValues_.empty())
        pendingStart_ = true;
      else
        rc = key_ ? file_.setKey(key_) : file_.setPhysical();
      break;
    case Start::AtKeyValues: rc = key_ ? file_.setKeyFromValues(key_) : file_.setPhysical(); break;
    case Start::AtLastWritten:
      if (file_.lastWritten() > 0) {
        rc = key_ ? file_.setKeyFromRecord(key_, file_.lastWritten())
                  : file_.setPhysicalFrom(file_.lastWritten());
      } else if (!rangeValues_.empty()) {
        pendingStart_ = true;
      } else {
        rc = key_ ? file_.setKey(key_) : file_.setPhysical();
      }
      break;
    case Start::AtPosition:
      // reposition() refuses a closed view, so the flag goes up first and comes down again if it
      // fails.
      open_ = true;
      if ((rc = reposition(position))) open_ = false;
      return rc;
  }
  if (rc) {
    pendingStart_ = false;
    return fail(file_.lastError());
  }
  open_ = true;
  error_ = {};
  return 0;
}

void View::close() {
  open_ = false;
  pendingStart_ = false;
}

// Builds a key value at the edge of the range: held components get their range values, the others
// the extreme that comes first (forwards) or last (backwards). The engine is positioned from the
// buffer, which is then restored, also when positioning failed.
int View::startAtRangeEnd(bool forwards) {
  const KeyDecl& key = file_.declaration().keys[key_ - 1];
  const auto& fields = file_.declaration().fields;
  uint8_t* record = file_.record();
  std::string saved(reinterpret_cast<char*>(record), file_.declaration().recordLength);
  for (size_t i = 0; i < key.components.size(); ++i) {
    const FieldDecl& f = fields[key.components[i].field];
    if (i < rangeValues_.size())
      writeField(f, record, rangeValues_[i]);
    else
      setExtreme(f, record, key.components[i].descending, forwards);
  }
  int rc = file_.setKeyFromValues(key_);
  std::memcpy(record, saved.data(), saved.size());
  return rc ? fail(file_.lastError()) : 0;
}

bool View::inRange() const {
  const KeyDecl& key = file_.declaration().keys[key_ - 1];
  bool noCase = key.flags & larkspur::KeyFlag::NoCase;
  for (size_t i = 0; i < rangeValues_.size(); ++i) {
    const FieldDecl& f = file_.declaration().fields[key.components[i].field];
    // A whole number is held to its bytes as they were when the view opened.
    if ((f.type == FieldType::Long || f.type == FieldType::Short) && i < rangeBytes_.size()) {
      if (std::memcmp(file_.record() + f.offset, rangeBytes_[i].data(), f.size) != 0) return false;
      continue;
    }
    Value v = readField(f, file_.record());
    // Under a NoCase key "abc  " and "ABC" count as the same value, so a difference of case does
    // not end the range.
    bool same = f.type == FieldType::String && noCase ? upperClip(v) == upperClip(rangeValues_[i])
                                                      : compareValues(v, rangeValues_[i]) == 0;
    if (!same) return false;
  }
  return true;
}

// Looks the parent up by writing the link value into its key field. A missing parent is no error:
// the record stays in the view with a cleared parent buffer.
int View::joinParent() {
  Value link = readField(*link_, file_.record());
  writeField(*parentField_, parent_->record(), link);
  int rc = parent_->fetch(parentKey_);
  if (rc == ErrorCode::RecordNotFound || rc == ErrorCode::NoRecord) {
    parent_->clear();
    // clear() wiped the link value, so it is written again.
    writeField(*parentField_, parent_->record(), link);
    return 0;
  }
  return rc ? fail(parent_->lastError()) : 0;
}

int View::read(bool forwards) {
  if (!open_) return fail(runtimeError(ErrorCode::NotOpen));
  if (pendingStart_) {
    // Dropped before positioning, so only the first read after open() jumps to the range's end.
    pendingStart_ = false;
    if (int rc = startAtRangeEnd(forwards)) return rc;
  }
  for (;;) {
    int rc = forwards ? file_.next() : file_.previous();
    if (rc) return fail(file_.lastError());
    // Records with equal leading components lie together in the key, so the first one outside ends
    // the walk instead of being skipped.
    if (!rangeValues_.empty() && !inRange()) return fail(runtimeError(ErrorCode::NoRecord));
    // The parent comes before the filter, which may name its fields.
    if (parent_ && (rc = joinParent())) return rc;
    if (filter_ && !filter_->matches()) continue;
    if (positions_) position_ = makePosition();
    error_ = {};
    return 0;
  }
}

// A key position of 255 bytes makes 511 characters and fits; 256 would make 513, so the
// record-order form is used instead.
std::string View::makePosition() {
  if (key_) {
    std::string p = file_.position(key_);
    if (!p.empty() && 1 + 2 * p.size() <= kMaxPosition) return "K" + toHex(p);
  }
  return "R" + toHex(file_.position(0));
}

int View::reposition(std::string_view position) {
  if (!open_) return fail(runtimeError(ErrorCode::NotOpen));
  std::optional<Decoded> d = decode(position);
  if (!d) return fail(runtimeError(ErrorCode::RecordNotFound, "Invalid view position"));
  // Otherwise the next read would jump to the range's end and lose this place.
  pendingStart_ = false;
  int rc;
  if (d->kind == 'K' && key_)
    rc = file_.setFromPosition(key_, d->bytes);
  else if (d->kind == 'R' && key_)
    rc = file_.setKeyFromRecord(key_, recordNumberOf(d->bytes));
  else if (d->kind == 'R')
    rc = file_.setFromPosition(0, d->bytes);
  else
    return fail(runtimeError(ErrorCode::RecordNotFound, "Invalid view position"));
  if (rc) return fail(file_.lastError());
  error_ = {};
  return 0;
}

// Neither the range nor the filter is tested here, so a record that no longer satisfies them is
// still returned.
int View::reread(std::string_view position) {
  std::optional<Decoded> d = decode(position);
  if (!d || (d->kind == 'K' && !key_))
    return fail(runtimeError(ErrorCode::RecordNotFound, "Invalid view position"));
  file_.watch();
  int rc = d->kind == 'K' ? file_.fetchPosition(key_, d->bytes) : file_.fetchPosition(0, d->bytes);
  if (rc == ErrorCode::RecordNotFound && d->kind == 'K') {
    // Another station changed the record's key values: the record itself is still there.
    file_.watch();
    // The first four bytes of a key position serve as the record-order position, which does not
    // depend on key values.
    rc = file_.fetchPosition(0, d->bytes.substr(0, 4));
  }
  if (rc) return fail(file_.lastError());
  if (parent_ && (rc = joinParent())) return rc;
  // Made afresh, since the key values in the old string may no longer be the record's.
  position_ = makePosition();
  error_ = {};
  return 0;
}

}  // namespace runtime
