#include "driver/entry/declaration.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "driver/table/definition.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"

namespace larkspur {
namespace {

using namespace Result;

constexpr uint32_t kMaxU16 = 0xFFFF;
constexpr size_t kMaxDimensions = 4;

Text toText(const CbText& t) {
  if (t.text == nullptr) return std::nullopt;
  return std::string(t.text, t.length);
}

// The element count of an entry: the product of its dimensions, 1 without any.
int elementCount(const FieldEntry& e, uint16_t& elements) {
  if (e.dimensionCount > kMaxDimensions) return BadDeclaration;
  if (e.dimensionCount > 0 && e.dimensions == nullptr) return BadDeclaration;
  uint32_t n = 1;
  for (uint8_t d = 0; d < e.dimensionCount; ++d) {
    if (e.dimensions[d] == 0) return BadDeclaration;
    n *= e.dimensions[d];  // at most 65535 * 65535 after the check below: no overflow
    if (n > kMaxU16) return BadDeclaration;
  }
  elements = static_cast<uint16_t>(n);
  return 0;
}

// The element size of a field entry of a stored type, and whether that type is accepted only
// as an overlay. 0 is returned for codes the engine does not store.
uint32_t elementSize(const FieldEntry& e, bool& overlayOnly) {
  overlayOnly = false;
  switch (e.type) {
    case FieldType::Byte: return 1;
    case FieldType::Short:
    case FieldType::UShort: return 2;
    case FieldType::Long:
    case FieldType::ULong:
    case FieldType::Float4: return 4;
    case FieldType::Float8: return 8;
    case FieldType::OverlayFour4:
    case FieldType::OverlayFour5:
    case FieldType::OverlayFour13: overlayOnly = true; return 4;
    case FieldType::Overlay8: overlayOnly = true; return 8;
    case FieldType::Decimal: return e.decimalSize;
    case FieldType::OverlayDecimal: overlayOnly = true; return e.decimalSize;
    case FieldType::String:
    case FieldType::ZString:
    case FieldType::LString: return e.length;
    default: return 0;
  }
}

bool knownFieldType(uint8_t t) {
  switch (t) {
    case FieldType::Byte:
    case FieldType::Short:
    case FieldType::UShort:
    case FieldType::Long:
    case FieldType::ULong:
    case FieldType::Float4:
    case FieldType::Float8:
    case FieldType::OverlayFour4:
    case FieldType::OverlayFour5:
    case FieldType::OverlayFour13:
    case FieldType::Overlay8:
    case FieldType::Decimal:
    case FieldType::OverlayDecimal:
    case FieldType::String:
    case FieldType::ZString:
    case FieldType::LString: return true;
    default: return false;
  }
}

// Builds the field descriptors. A group stays open until its direct members have been read.
class FieldReader {
 public:
  explicit FieldReader(std::vector<FieldDesc>& fields) : fields_(fields) {}

  int read(const ControlBlock& cb) {
    if (cb.fieldCount > kMaxFields) return BadDeclaration;
    if (cb.fieldCount > 0 && cb.fields == nullptr) return BadDescriptor;
    fields_.reserve(cb.fieldCount);
    for (uint16_t i = 0; i < cb.fieldCount; ++i)
      if (int err = entry(cb.fields[i], i)) return err;
    if (!open_.empty()) return BadDescriptor;  // a group's members run past the description
    return 0;
  }

 private:
  struct OpenGroup {
    size_t field;        // its descriptor
    uint16_t remaining;  // direct members still to come
    bool overlay;        // the group overlays: so does every member
    int32_t lastStart;   // largest start of its members so far, -1 before the first
    uint64_t sum;        // element size so far
  };

  int entry(const FieldEntry& e, uint16_t number) {
    if (e.kind != EntryKind::Field && e.kind != EntryKind::Group) return BadDescriptor;
    FieldDesc f;
    f.number = number;
    f.offset = e.offset;
    f.label = toText(e.label);
    const bool inherited = !open_.empty() && open_.back().overlay;
    f.overlay = (int32_t(e.offset) <= closedStart_ || inherited) ? 1 : 0;
    if (e.kind == EntryKind::Group) {
      f.type = FieldType::Group;
      if (int err = elementCount(e, f.elements)) return err;
      fields_.push_back(std::move(f));
      open_.push_back({fields_.size() - 1, e.members, fields_.back().overlay != 0, -1, 0});
      return closeFinished();
    }

    if (e.type == FieldType::Group) return BadDescriptor;  // a group must be a group entry
    if (!knownFieldType(e.type)) return UnsupportedType;
    bool overlayOnly = false;
    const uint32_t size = elementSize(e, overlayOnly);
    if (overlayOnly && !f.overlay) return UnsupportedType;
    f.type = e.type;
    if (FieldType::isText(e.type)) {
      if (e.length == 0 || e.length > kMaxU16 || (e.length > kMaxRecordLength && !f.overlay))
        return BadDeclaration;
      f.length = static_cast<uint16_t>(e.length);
      f.picture = toText(e.picture);
    } else if (FieldType::isDecimal(e.type)) {
      if (e.decimalSize == 0) return BadDeclaration;
      f.places = e.places;
      f.bytes = e.decimalSize;
    }
    if (int err = elementCount(e, f.elements)) return err;
    const uint64_t total = uint64_t(f.elements) * size;
    if (total > kMaxU16) return BadDeclaration;
    f.size = static_cast<uint16_t>(total);
    closedStart_ = std::max<int32_t>(closedStart_, e.offset);
    fields_.push_back(std::move(f));
    memberDone(e.offset, total);
    return closeFinished();
  }

  // Counts a finished member of the innermost open group, if any.
  void memberDone(uint16_t start, uint64_t size) {
    if (open_.empty()) return;
    OpenGroup& g = open_.back();
    if (int32_t(start) > g.lastStart) g.sum += size;
    g.lastStart = std::max<int32_t>(g.lastStart, start);
    --g.remaining;
  }

  // Closes every group whose members are all read, innermost first.
  int closeFinished() {
    while (!open_.empty() && open_.back().remaining == 0) {
      const OpenGroup g = open_.back();
      open_.pop_back();
      FieldDesc& f = fields_[g.field];
      const uint64_t total = uint64_t(f.elements) * g.sum;
      if (total > kMaxU16) return BadDeclaration;
      f.size = static_cast<uint16_t>(total);
      closedStart_ = std::max<int32_t>(closedStart_, f.offset);
      memberDone(f.offset, total);
    }
    return 0;
  }

  std::vector<FieldDesc>& fields_;
  std::vector<OpenGroup> open_;
  // Largest start of the fields read so far, leaving out the groups still open (the ones that
  // contain the next entry); -1 before the first.
  int32_t closedStart_ = -1;
};

int readKeys(const ControlBlock& cb, Definition& def) {
  if (cb.keyCount > kMaxKeys) return BadDeclaration;
  if (cb.keyCount > 0 && cb.keys == nullptr) return BadDeclaration;
  def.keys.reserve(cb.keyCount);
  for (uint16_t k = 0; k < cb.keyCount; ++k) {
    const KeyEntry& e = cb.keys[k];
    KeyDesc key;
    key.label = toText(e.label);
    key.externalName = toText(e.externalName);
    key.flags = e.flags;
    if (e.componentCount > 0 && e.components == nullptr) return BadDescriptor;
    for (uint16_t c = 0; c < e.componentCount; ++c) {
      const int32_t n = e.components[c];
      const uint32_t field = static_cast<uint32_t>(n < 0 ? -n : n);
      if (field == 0 || field > def.fields.size()) return BadDescriptor;
      if (def.fields[field - 1].elements > 1) return BadDescriptor;  // an array
      key.components.push_back(
          {static_cast<uint16_t>(field - 1), static_cast<uint16_t>(n < 0 ? 0x0001 : 0)});
    }
    def.keys.push_back(std::move(key));
  }
  return 0;
}

int readMemos(const ControlBlock& cb, Definition& def) {
  if (cb.memoCount > kMaxMemos) return BadDeclaration;
  if (cb.memoCount > 0 && cb.memos == nullptr) return BadDeclaration;
  def.memos.reserve(cb.memoCount);
  for (uint16_t m = 0; m < cb.memoCount; ++m) {
    const MemoEntry& e = cb.memos[m];
    if (e.size > kMaxRecordLength) return BadDeclaration;
    MemoDesc memo;
    memo.label = toText(e.label);
    memo.externalName = toText(e.externalName);
    memo.size = static_cast<uint16_t>(e.size);
    memo.flags = e.flags;
    def.memos.push_back(std::move(memo));
  }
  return 0;
}

int build(const ControlBlock& cb, Definition& def) {
  if (cb.recordLength > kMaxRecordLength) return BadDeclaration;
  def.recordLength = static_cast<uint16_t>(cb.recordLength);
  if (int err = FieldReader(def.fields).read(cb)) return err;
  if (int err = readKeys(cb, def)) return err;
  if (int err = readMemos(cb, def)) return err;
  if (checkDefinition(def) != 0) return BadDeclaration;
  for (const KeyDesc& k : def.keys)
    if (!keyFitsRecord(k, def.fields, def.recordLength)) return BadDescriptor;
  if (def.recordLength > kMaxStoredRecordLength)
    return BadDeclaration;  // no page could hold a record
  return 0;
}

}  // namespace

int makeDefinition(const ControlBlock& cb, Definition& out) {
  Definition def;
  const int err = build(cb, def);
  out = err == 0 ? std::move(def) : Definition{};
  return err;
}

}  // namespace larkspur
