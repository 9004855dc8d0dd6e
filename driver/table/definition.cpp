/*
 * Turns a table definition into a byte stream cut into blocks, reads such blocks back, and judges
 * whether a stored definition fits a declared one. Writing and reading must walk the parts in the
 * same order, since the stream carries no tags or positions: header counts, then fields, memos and
 * keys. Decoding and verification both go through decode(), which ends in checkDefinition(), so a
 * stored definition is held to the same rules in either. encodeDefinition() checks nothing itself;
 * its input has to be within the limits of checkDefinition() beforehand.
 */
#include "driver/table/definition.h"

#include <algorithm>

namespace larkspur {
namespace {

// A text as the stream holds it: up to its first zero byte.
Text storedForm(const Text& t) {
  if (!t) return std::nullopt;
  // Without a zero byte find() gives npos and substr() keeps the whole text. "AB\0C" becomes "AB",
  // and a text that starts with a zero byte becomes empty but stays present.
  return t->substr(0, t->find('\0'));
}

// Collects the stream in memory, numbers low byte first as DefinitionReader::u16() expects them.
class Writer {
 public:
  void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v & 0xFF));
    u8(static_cast<uint8_t>(v >> 8));
  }
  // The cast keeps the low 16 bits, so 65536 would be stored as 0 while the items still follow;
  // the count must be in range before it gets here.
  void count(size_t n) { u16(static_cast<uint16_t>(n)); }
  // A leading zero byte is an escape: 0,1 stands for an absent text and 0,0 for an empty one. Any
  // other text is its bytes and one closing zero, so "AB" takes three bytes.
  void text(const Text& t) {
    if (!t) {
      u8(0);
      u8(1);
      return;
    }
    const Text s = storedForm(t);
    // Tested after the cut, because a text beginning with a zero byte is empty only now. Written
    // as an ordinary text it would leave a single zero, and the reader would take the next value's
    // first byte as the second half of the escape.
    if (s->empty()) {
      u8(0);
      u8(0);
      return;
    }
    out_ += *s;
    u8(0);
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// The type decides whether further bytes follow a field's fixed part, so after an unknown one the
// start of the next field could not be told.
bool knownType(uint8_t t) {
  using namespace FieldType;
  switch (t) {
    case Byte:
    case Short:
    case UShort:
    case OverlayFour4:
    case OverlayFour5:
    case Long:
    case ULong:
    case Float4:
    case Float8:
    case Decimal:
    case OverlayDecimal:
    case OverlayFour13:
    case Overlay8:
    case String:
    case ZString:
    case LString:
    case Group: return true;
    default: return false;
  }
}

}  // namespace

std::string encodeDefinition(const Definition& def) {
  Writer w;
  // The version is worked out from the definition's content, not kept beside it; decode() compares
  // the two again after reading.
  w.u16(def.version());
  w.u16(def.recordLength);
  w.count(def.fields.size());
  w.count(def.memos.size());
  w.count(def.keys.size());
  for (const FieldDesc& f : def.fields) {
    w.u8(f.type);
    w.u16(f.offset);
    w.text(f.label);
    w.u16(f.elements);
    w.u16(f.size);
    w.u16(f.overlay);
    w.u16(f.number);
    // Only text and decimal types carry extra bytes. decode() branches on the same two tests, and
    // a change to one side alone shifts everything read after the field.
    if (FieldType::isText(f.type)) {
      w.u16(f.length);
      w.text(f.picture);
    } else if (FieldType::isDecimal(f.type)) {
      w.u8(f.places);
      w.u8(f.bytes);
    }
  }
  for (const MemoDesc& m : def.memos) {
    w.text(m.label);
    w.text(m.externalName);
    w.u16(m.size);
    w.u16(m.flags);
  }
  for (const KeyDesc& k : def.keys) {
    w.text(k.label);
    w.text(k.externalName);
    w.u8(k.flags);
    w.count(k.components.size());
    for (const KeyComponent& c : k.components) {
      w.u16(c.field);
      w.u16(c.flags);
    }
  }
  return w.take();
}

// Every block but the last is full, and the last is never empty: a stream of exactly two block
// sizes gives two blocks, one byte more gives three. An empty stream gives none, which decode()
// refuses.
std::vector<std::string> cutIntoBlocks(const std::string& stream) {
  std::vector<std::string> blocks;
  for (size_t at = 0; at < stream.size(); at += kDefinitionBlockSize)
    blocks.push_back(stream.substr(at, kDefinitionBlockSize));
  return blocks;
}

// Text and decimal sizes come from the field's own length or bytes, so those must be filled in
// before this is called.
uint32_t elementSize(const FieldDesc& f) {
  using namespace FieldType;
  switch (f.type) {
    case Byte: return 1;
    case Short:
    case UShort: return 2;
    case OverlayFour4:
    case OverlayFour5:
    case Long:
    case ULong:
    case Float4:
    case OverlayFour13: return 4;
    case Float8:
    case Overlay8: return 8;
    case Decimal:
    case OverlayDecimal: return f.bytes;
    case String:
    case ZString:
    case LString: return f.length;
    default: return 0;  // a group: the sum of its members, not stored
  }
}

// Stops at the first broken rule and returns BadDeclaration, or 0 when all hold. `why` may be null
// and is written only on failure.
int checkDefinition(const Definition& def, std::string* why) {
  auto fail = [&](std::string what) {
    if (why) *why = std::move(what);
    return Result::BadDeclaration;
  };
  if (def.fields.size() > kMaxFields) return fail(std::to_string(def.fields.size()) + " fields");
  if (def.memos.size() > kMaxMemos) return fail(std::to_string(def.memos.size()) + " memos");
  if (def.keys.size() > kMaxKeys) return fail(std::to_string(def.keys.size()) + " keys");
  if (def.recordLength > kMaxRecordLength)
    return fail("record length " + std::to_string(def.recordLength));
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDesc& f = def.fields[i];
    const std::string where = "field " + std::to_string(i) + (f.label ? " (" + *f.label + ")" : "");
    if (f.number != i) return fail(where + ": numbered " + std::to_string(f.number));
    // Must come before the size test below, which divides a group's size by the element count.
    if (f.elements == 0) return fail(where + ": no elements");
    // Added in 32 bits: offset 65000 and size 1000 give 66000, not a wrapped 464. A field that
    // ends exactly at the record length passes.
    if (static_cast<uint32_t>(f.offset) + f.size > def.recordLength)
      return fail(where + ": offset " + std::to_string(f.offset) + " and size " +
                  std::to_string(f.size) + " run past the record length " +
                  std::to_string(def.recordLength));
    // The size is the element count times the element size; a group's element size is the sum
    // of its members, so its size is a whole number of elements.
    const uint32_t element = elementSize(f);
    // Three Long elements need size 12 exactly. A group of three passes with 12 and fails with 13,
    // which leaves a remainder of 1.
    if (f.type == FieldType::Group ? f.size % f.elements != 0
                                   : uint32_t(f.elements) * element != f.size)
      return fail(where + ": size " + std::to_string(f.size) + " is not " +
                  std::to_string(f.elements) + (f.elements == 1 ? " element" : " elements") +
                  (f.type == FieldType::Group ? "" : " of " + std::to_string(element) + " bytes"));
  }
  for (size_t m = 0; m < def.memos.size(); ++m)
    if (def.memos[m].size > kMaxRecordLength)
      return fail("memo " + std::to_string(m) + ": size " + std::to_string(def.memos[m].size));
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDesc& key = def.keys[k];
    const std::string where =
        "key " + std::to_string(k) + (key.label ? " (" + *key.label + ")" : "");
    // The upper bound is what the stream's 16-bit component count can hold.
    if (key.components.empty() || key.components.size() > 0xFFFF)
      return fail(where + ": " + std::to_string(key.components.size()) + " components");
    for (const KeyComponent& c : key.components)
      if (c.field >= def.fields.size())
        return fail(where + ": a component names field " + std::to_string(c.field) + " of " +
                    std::to_string(def.fields.size()));
  }
  return 0;
}

// The blocks are joined first, so a number or text may straddle a block boundary.
DefinitionReader::DefinitionReader(const std::vector<std::string>& blocks) {
  for (const std::string& b : blocks) bytes_ += b;
}

// Running out is not an error here: the position stays at the end, each further read gives zero,
// and pastEnd_ stays set for the caller to ask about later.
uint8_t DefinitionReader::u8() {
  if (pos_ >= bytes_.size()) {
    pastEnd_ = true;
    return 0;
  }
  return static_cast<uint8_t>(bytes_[pos_++]);
}

uint16_t DefinitionReader::u16() {
  // Two statements fix the order of the reads; inside one expression the two u8() calls could run
  // in either order and swap the bytes.
  const uint16_t lo = u8();
  const uint16_t hi = u8();
  return static_cast<uint16_t>(lo | (hi << 8));
}

Text DefinitionReader::text() {
  uint8_t c = u8();
  if (c == 0) {
    // Past the end both bytes read as zero, so a missing text comes back as empty, not as absent.
    if (u8() != 0) return std::nullopt;
    return std::string();
  }
  std::string s;
  // Ends at the latest at the end of the stream, where reads yield zero.
  for (; c != 0; c = u8()) s.push_back(static_cast<char>(c));
  return s;
}

namespace {

// Reads the stream as the format allows: past the last stored byte every read yields zero, so
// a stream that ends early is read as if zero-filled and is sound when what it then says is.
// `pastEnd` tells that this happened. Counts are bounded by the limits before anything is
// allocated for them.
bool decode(const std::vector<std::string>& blocks, Definition& out, bool& pastEnd,
            std::string& why) {
  out = Definition{};
  pastEnd = false;
  // Clears `out` on every failure, so a caller never sees a half-read definition.
  auto fail = [&](std::string what) {
    out = Definition{};
    why = std::move(what);
    return false;
  };
  if (blocks.empty()) return fail("no definition blocks");
  for (size_t i = 0; i < blocks.size(); ++i) {
    const size_t n = blocks[i].size();
    // Accepts just the shape cutIntoBlocks() produces; a short block in the middle would shift all
    // that follows it.
    if (i + 1 == blocks.size() ? (n == 0 || n > kDefinitionBlockSize) : n != kDefinitionBlockSize)
      return fail("block " + std::to_string(i) + " holds " + std::to_string(n) + " bytes");
  }

  DefinitionReader r(blocks);
  const uint16_t version = r.u16();
  const uint16_t recordLength = r.u16();
  const size_t fieldCount = r.u16(), memoCount = r.u16(), keyCount = r.u16();
  // A stream of the single byte 1 passes these tests as version 1 with every count zero, whereas
  // version 0 is refused.
  if (version != 1 && version != 2) return fail("version " + std::to_string(version));
  if (recordLength > kMaxRecordLength) return fail("record length " + std::to_string(recordLength));
  if (fieldCount > kMaxFields) return fail(std::to_string(fieldCount) + " fields");
  if (memoCount > kMaxMemos) return fail(std::to_string(memoCount) + " memos");
  if (keyCount > kMaxKeys) return fail(std::to_string(keyCount) + " keys");

  out.recordLength = recordLength;
  out.fields.resize(fieldCount);
  for (size_t i = 0; i < fieldCount; ++i) {
    FieldDesc& f = out.fields[i];
    f.type = r.u8();
    f.offset = r.u16();
    f.label = r.text();
    f.elements = r.u16();
    f.size = r.u16();
    f.overlay = r.u16();
    f.number = r.u16();
    if (!knownType(f.type))
      return fail("field " + std::to_string(i) + ": unknown type " + std::to_string(f.type));
    if (FieldType::isText(f.type)) {
      f.length = r.u16();
      f.picture = r.text();
    } else if (FieldType::isDecimal(f.type)) {
      f.places = r.u8();
      f.bytes = r.u8();
    }
  }
  out.memos.resize(memoCount);
  for (MemoDesc& m : out.memos) {
    m.label = r.text();
    m.externalName = r.text();
    m.size = r.u16();
    m.flags = r.u16();
  }
  out.keys.resize(keyCount);
  for (KeyDesc& k : out.keys) {
    k.label = r.text();
    k.externalName = r.text();
    k.flags = r.u8();
    const size_t components = r.u16();
    // Past the end every component reads as field 0, ascending; only the count is stored.
    k.components.resize(components);
    for (KeyComponent& c : k.components) {
      c.field = r.u16();
      c.flags = r.u16();
    }
  }
  // Possible only now, as out.version() depends on the parts just read.
  if (version != out.version())
    return fail("version " + std::to_string(version) + " with " +
                (out.version() == 2 ? "a blob" : "no blob"));
  // Catches what reading alone does not, such as misnumbered fields, sizes that do not add up and
  // keys without components. fail() takes its text by value, so handing it `why` itself works.
  if (checkDefinition(out, &why) != 0) return fail(why);
  pastEnd = r.pastEnd();
  return true;
}

}  // namespace

// `error` is 0 on success and BadDeclaration otherwise; `why` is touched only on failure. That a
// stream ended early is not passed on to the caller.
bool decodeDefinition(const std::vector<std::string>& blocks, Definition& out, int& error,
                      std::string* why) {
  bool pastEnd = false;
  std::string reason;
  error = 0;
  if (decode(blocks, out, pastEnd, reason)) return true;
  error = Result::BadDeclaration;
  if (why) *why = reason;
  return false;
}

// Differences in record layout or key structure give Mismatch; those in labels, names, pictures,
// memo details and the like only lower the result to Tolerated.
DefinitionMatch verifyDefinition(const std::vector<std::string>& storedBlocks,
                                 const Definition& declared) {
  // The stored definition is read by the one reader every other user of it has.
  Definition stored;
  bool pastEnd = false;
  std::string why;
  if (!decode(storedBlocks, stored, pastEnd, why)) return DefinitionMatch::Mismatch;
  // A stream that ended early can therefore never count as Same, even if every value agrees.
  bool tolerated = pastEnd;
  auto note = [&](bool differs) { tolerated = tolerated || differs; };

  // The loops below index the stored lists by the declared counts, so equal counts have to be
  // settled first.
  if (stored.version() != declared.version() || stored.recordLength != declared.recordLength ||
      stored.fields.size() != declared.fields.size() ||
      stored.memos.size() != declared.memos.size() || stored.keys.size() != declared.keys.size())
    return DefinitionMatch::Mismatch;
  for (size_t i = 0; i < declared.fields.size(); ++i) {
    const FieldDesc &f = declared.fields[i], &s = stored.fields[i];
    if (s.type != f.type || s.offset != f.offset || s.elements != f.elements || s.size != f.size ||
        s.overlay != f.overlay || s.number != f.number)
      return DefinitionMatch::Mismatch;
    // The declared text is cut as the writer would cut it; otherwise one with an embedded zero
    // byte would differ from its own stored copy. Absent and empty still count as different.
    note(s.label != storedForm(f.label));
    if (FieldType::isText(f.type)) {
      note(s.length != f.length);
      note(s.picture != storedForm(f.picture));
    } else if (FieldType::isDecimal(f.type)) {
      note(s.places != f.places);
      note(s.bytes != f.bytes);
    }
  }
  for (size_t i = 0; i < declared.memos.size(); ++i) {
    const MemoDesc &m = declared.memos[i], &s = stored.memos[i];
    note(s.label != storedForm(m.label));
    note(s.externalName != storedForm(m.externalName));
    note(s.size != m.size);
    note(s.flags != m.flags);
  }
  for (size_t i = 0; i < declared.keys.size(); ++i) {
    const KeyDesc &k = declared.keys[i], &s = stored.keys[i];
    note(s.label != storedForm(k.label));
    note(s.externalName != storedForm(k.externalName));
    // When the declared key is Primary, the bit is set on both sides, so a stored key lacking it
    // still matches and is not even noted. The other way round nothing is masked: a stored Primary
    // that is not declared is a mismatch.
    const uint8_t ignored = (k.flags & KeyFlag::Primary) ? KeyFlag::Primary : 0;
    if ((s.flags | ignored) != (k.flags | ignored) || s.components != k.components)
      return DefinitionMatch::Mismatch;
  }
  return tolerated ? DefinitionMatch::Tolerated : DefinitionMatch::Same;
}

}  // namespace larkspur
