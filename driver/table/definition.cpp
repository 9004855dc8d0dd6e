#include "driver/table/definition.h"

#include <algorithm>

namespace larkspur {
namespace {

// Smallest number of bytes each item takes in the stream (a text takes at least two), used to
// reject damaged counts before anything is allocated for them.
constexpr size_t kMinFieldBytes = 1 + 2 + 2 + 2 + 2 + 2 + 2;
constexpr size_t kMinMemoBytes = 2 + 2 + 2 + 2;
constexpr size_t kMinKeyBytes = 2 + 2 + 1 + 2;
constexpr size_t kComponentBytes = 2 + 2;
constexpr size_t kHeadBytes = 10;

// A text as the stream holds it: up to its first zero byte.
Text storedForm(const Text& t) {
  if (!t) return std::nullopt;
  return t->substr(0, t->find('\0'));
}

class Writer {
 public:
  void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v & 0xFF));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void count(size_t n) { u16(static_cast<uint16_t>(n)); }
  void text(const Text& t) {
    if (!t) {
      u8(0);
      u8(1);
      return;
    }
    const Text s = storedForm(t);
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

bool knownType(uint8_t t) {
  using namespace FieldType;
  switch (t) {
    case Byte: case Short: case UShort: case Overlay4a: case Overlay4b: case Long: case ULong:
    case Float4: case Float8: case Decimal: case OverlayDecimal: case Overlay4c: case Overlay8:
    case String: case ZString: case LString: case Group:
      return true;
    default:
      return false;
  }
}

bool blocksWellFormed(const std::vector<std::string>& blocks) {
  if (blocks.empty()) return false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const size_t n = blocks[i].size();
    const bool last = i + 1 == blocks.size();
    if (last ? (n == 0 || n > kDefinitionBlockSize) : n != kDefinitionBlockSize) return false;
  }
  return true;
}

}  // namespace

std::string encodeDefinition(const Definition& def) {
  Writer w;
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

std::vector<std::string> cutIntoBlocks(const std::string& stream) {
  std::vector<std::string> blocks;
  for (size_t at = 0; at < stream.size(); at += kDefinitionBlockSize)
    blocks.push_back(stream.substr(at, kDefinitionBlockSize));
  return blocks;
}

int checkDefinition(const Definition& def) {
  if (def.fields.size() > kMaxFields || def.memos.size() > kMaxMemos ||
      def.keys.size() > kMaxKeys || def.recordLength > kMaxRecordLength)
    return kDefinitionInvalid;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDesc& f = def.fields[i];
    if (f.number != i || f.elements == 0 ||
        static_cast<uint32_t>(f.offset) + f.size > def.recordLength)
      return kDefinitionInvalid;
  }
  for (const MemoDesc& m : def.memos)
    if (m.size > kMaxRecordLength) return kDefinitionInvalid;
  for (const KeyDesc& k : def.keys) {
    if (k.components.empty() || k.components.size() > 0xFFFF) return kDefinitionInvalid;
    for (const KeyComponent& c : k.components)
      if (c.field >= def.fields.size()) return kDefinitionInvalid;
  }
  return 0;
}

DefinitionReader::DefinitionReader(const std::vector<std::string>& blocks) {
  for (const std::string& b : blocks) bytes_ += b;
}

uint8_t DefinitionReader::u8() {
  if (pos_ >= bytes_.size()) {
    pastEnd_ = true;
    return 0;
  }
  return static_cast<uint8_t>(bytes_[pos_++]);
}

uint16_t DefinitionReader::u16() {
  const uint16_t lo = u8();
  const uint16_t hi = u8();
  return static_cast<uint16_t>(lo | (hi << 8));
}

Text DefinitionReader::text() {
  uint8_t c = u8();
  if (c == 0) {
    if (u8() != 0) return std::nullopt;
    return std::string();
  }
  std::string s;
  // Ends at the latest at the end of the stream, where reads yield zero.
  for (; c != 0; c = u8()) s.push_back(static_cast<char>(c));
  return s;
}

bool decodeDefinition(const std::vector<std::string>& blocks, Definition& out, int& error) {
  out = Definition{};
  error = 0;
  auto fail = [&] {
    out = Definition{};
    error = kDefinitionInvalid;
    return false;
  };
  if (!blocksWellFormed(blocks)) return fail();

  DefinitionReader r(blocks);
  const uint16_t version = r.u16();
  const uint16_t recordLength = r.u16();
  const size_t fieldCount = r.u16(), memoCount = r.u16(), keyCount = r.u16();
  if (r.pastEnd() || (version != 1 && version != 2) || recordLength > kMaxRecordLength ||
      fieldCount > kMaxFields || memoCount > kMaxMemos || keyCount > kMaxKeys)
    return fail();
  const size_t available = r.remaining();
  if (fieldCount * kMinFieldBytes + memoCount * kMinMemoBytes + keyCount * kMinKeyBytes >
      available)
    return fail();

  out.recordLength = recordLength;
  out.fields.resize(fieldCount);
  for (FieldDesc& f : out.fields) {
    f.type = r.u8();
    f.offset = r.u16();
    f.label = r.text();
    f.elements = r.u16();
    f.size = r.u16();
    f.overlay = r.u16();
    f.number = r.u16();
    if (!knownType(f.type)) return fail();
    if (FieldType::isText(f.type)) {
      f.length = r.u16();
      f.picture = r.text();
    } else if (FieldType::isDecimal(f.type)) {
      f.places = r.u8();
      f.bytes = r.u8();
    }
    if (r.pastEnd()) return fail();
  }
  out.memos.resize(memoCount);
  for (MemoDesc& m : out.memos) {
    m.label = r.text();
    m.externalName = r.text();
    m.size = r.u16();
    m.flags = r.u16();
    if (r.pastEnd()) return fail();
  }
  out.keys.resize(keyCount);
  for (KeyDesc& k : out.keys) {
    k.label = r.text();
    k.externalName = r.text();
    k.flags = r.u8();
    const size_t components = r.u16();
    if (r.pastEnd() || components * kComponentBytes > r.remaining()) return fail();
    k.components.resize(components);
    for (KeyComponent& c : k.components) {
      c.field = r.u16();
      c.flags = r.u16();
    }
    if (r.pastEnd()) return fail();
  }
  if (version != out.version() || checkDefinition(out) != 0) return fail();
  return true;
}

DefinitionMatch verifyDefinition(const std::vector<std::string>& storedBlocks,
                                 const Definition& declared) {
  DefinitionReader r(storedBlocks);
  bool tolerated = false;
  auto note = [&](bool differs) { tolerated = tolerated || differs; };

  if (r.u16() != declared.version() || r.u16() != declared.recordLength ||
      r.u16() != declared.fields.size() || r.u16() != declared.memos.size() ||
      r.u16() != declared.keys.size())
    return DefinitionMatch::Mismatch;

  for (const FieldDesc& f : declared.fields) {
    if (r.u8() != f.type || r.u16() != f.offset) return DefinitionMatch::Mismatch;
    note(r.text() != storedForm(f.label));
    if (r.u16() != f.elements || r.u16() != f.size || r.u16() != f.overlay ||
        r.u16() != f.number)
      return DefinitionMatch::Mismatch;
    if (FieldType::isText(f.type)) {
      note(r.u16() != f.length);
      note(r.text() != storedForm(f.picture));
    } else if (FieldType::isDecimal(f.type)) {
      note(r.u8() != f.places);
      note(r.u8() != f.bytes);
    }
  }
  for (const MemoDesc& m : declared.memos) {
    note(r.text() != storedForm(m.label));
    note(r.text() != storedForm(m.externalName));
    note(r.u16() != m.size);
    note(r.u16() != m.flags);
  }
  for (const KeyDesc& k : declared.keys) {
    note(r.text() != storedForm(k.label));
    note(r.text() != storedForm(k.externalName));
    const uint8_t ignored = (k.flags & KeyFlag::Primary) ? KeyFlag::Primary : 0;
    if ((r.u8() | ignored) != (k.flags | ignored) || r.u16() != k.components.size())
      return DefinitionMatch::Mismatch;
    for (const KeyComponent& c : k.components)
      if (r.u16() != c.field || r.u16() != c.flags) return DefinitionMatch::Mismatch;
  }
  note(r.pastEnd());
  return tolerated ? DefinitionMatch::Tolerated : DefinitionMatch::Same;
}

}  // namespace larkspur
