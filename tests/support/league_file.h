// A league file declared through the driver's entry: the control block, field list, key list
// and record buffer of one layout (tests/support/league_layouts.h), built as the runtime builds
// them, and records given as values that pack into the layout's byte image.
//
// Errors posted by the entry are recorded by the services of tests/support/declared.h
// (registerRuntime); call() clears them first, so error() tells what this call posted.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "platform/os/packed_decimal.h"
#include "tests/support/declared.h"
#include "tests/support/league_layouts.h"

namespace league {

// One record's values, by field: numbers (LONG, SHORT, DECIMAL units) or text.
struct Value {
  int64_t n = 0;
  std::string s;
};
using Record = std::vector<Value>;

inline void put32(uint8_t* p, int64_t v) {
  uint32_t u = uint32_t(int32_t(v));
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}
inline int32_t get32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// A non-negative decimal of `bytes` bytes (platform/os/packed_decimal.h).
inline void packDecimal(uint8_t* p, int bytes, int64_t units) {
  platform::packed::pack(p, bytes, false, platform::packed::Magnitude(units));
}

// The byte image of `r`: numbers little-endian, text blank-padded.
inline void pack(const Layout& l, const Record& r, uint8_t* out) {
  std::memset(out, 0, l.length);
  for (size_t i = 0; i < l.fields.size(); ++i) {
    const Field& f = l.fields[i];
    uint8_t* p = out + f.offset;
    switch (f.kind) {
      case Kind::Long: put32(p, r[i].n); break;
      case Kind::Short: p[0] = uint8_t(r[i].n), p[1] = uint8_t(r[i].n >> 8); break;
      case Kind::Decimal: packDecimal(p, f.size, r[i].n); break;
      case Kind::Text:
        std::memset(p, ' ', f.size);
        std::memcpy(p, r[i].s.data(), std::min<size_t>(f.size, r[i].s.size()));
        break;
    }
  }
}

constexpr uint16_t kReadWriteDenyNone = 0x42;

class LeagueFile {
 public:
  LeagueFile(const Layout& l, const std::string& path) : layout_(l), record_(l.length) {
    for (const Field& f : l.fields) {
      larkspur::FieldEntry e;
      e.label = text(f.label);
      e.offset = f.offset;
      switch (f.kind) {
        case Kind::Long: e.type = 6; break;
        case Kind::Short: e.type = 2; break;
        case Kind::Text: e.type = 18, e.length = f.size; break;
        case Kind::Decimal:
          e.type = 10, e.decimalSize = uint8_t(f.size), e.places = f.places;
          break;
      }
      fields_.push_back(e);
    }
    for (const Key& k : l.keys) {
      components_.emplace_back(k.components.begin(), k.components.end());
      larkspur::KeyEntry e;
      e.label = text(k.label);
      e.flags = k.flags;
      e.components = components_.back().data();
      e.componentCount = uint16_t(k.components.size());
      keys_.push_back(e);
    }
    cb_.name = text(path);
    cb_.attributes = 0x1C;
    cb_.recordLength = l.length;
    cb_.fields = fields_.data();
    cb_.fieldCount = uint16_t(fields_.size());
    cb_.keys = keys_.data();
    cb_.keyCount = uint16_t(keys_.size());
    cb_.record = record_.data();
  }
  ~LeagueFile() {
    if (cb_.tableHandle) call(larkspur::Op::Close);
  }
  LeagueFile(const LeagueFile&) = delete;
  LeagueFile& operator=(const LeagueFile&) = delete;

  // One call of the entry; the error it posted (0 for none) is then error().
  int32_t call(uint16_t op, std::vector<larkspur::Arg> args = {}) {
    lktest::runtimeRecord().errors.clear();
    larkspur::ArgList list{args.data(), uint16_t(args.size())};
    return LARKSPUR(op, &cb_, &list);
  }
  int error() const { return lktest::runtimeRecord().lastError(&cb_); }
  // A call that must succeed: anything else ends the process with the reason.
  int32_t must(uint16_t op, std::vector<larkspur::Arg> args = {}) {
    int32_t r = call(op, std::move(args));
    if (error()) {
      std::fprintf(stderr, "%s: operation %u failed with %d\n", layout_.label.c_str(), unsigned(op),
                   error());
      std::fflush(stderr);
      std::_Exit(1);
    }
    return r;
  }
  // Creates the table (replacing one there) and opens it shared for reading and writing.
  void createAndOpen() {
    must(10);
    must(25, {lktest::u16Arg(kReadWriteDenyNone)});
  }
  int open() {
    call(larkspur::Op::Open, {lktest::u16Arg(kReadWriteDenyNone)});
    return error();
  }

  uint8_t* record() { return record_.data(); }
  const uint8_t* record() const { return record_.data(); }
  size_t offsetOf(const char* name) const {
    return layout_.fields[size_t(layout_.field(name) - 1)].offset;
  }
  int32_t longAt(const char* name) const { return get32(record_.data() + offsetOf(name)); }
  void setLong(const char* name, int64_t v) { put32(record_.data() + offsetOf(name), v); }
  // Packs `r` into the record buffer and adds it (operation 1); the error posted.
  int add(const Record& r) {
    pack(layout_, r, record_.data());
    call(larkspur::Op::Add);
    return error();
  }
  const Layout& layout() const { return layout_; }
  larkspur::ControlBlock* cb() { return &cb_; }

 private:
  larkspur::CbText text(const std::string& s) {
    texts_.push_back(s);
    return larkspur::CbText{texts_.back().c_str(), uint16_t(texts_.back().size())};
  }
  Layout layout_;
  std::list<std::string> texts_;
  std::vector<larkspur::FieldEntry> fields_;
  std::list<std::vector<int16_t>> components_;
  std::vector<larkspur::KeyEntry> keys_;
  std::vector<uint8_t> record_;
  larkspur::ControlBlock cb_;
};

}  // namespace league
