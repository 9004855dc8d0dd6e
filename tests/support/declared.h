// A declared file as the runtime hands it to the driver's entry: a control block over a small
// club table (ID LONG at 0, NAME STRING(8) at 4; key 1 on ID, unique), its record buffer, and
// the runtime services the entry calls back, recording what they were given.
#pragma once
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "larkspur/contract.h"
#include "tests/support/child.h"

namespace lktest {

namespace Op = larkspur::Op;
using larkspur::Arg;
using larkspur::ArgKind;
using larkspur::ArgList;
using larkspur::ControlBlock;

// What the runtime services were given, in this process.
struct RuntimeRecord {
  std::vector<std::pair<const ControlBlock*, int>> errors;
  std::string text;
  int pumps = 0;
  // Answers the engine's question whether to keep waiting for a file another station holds
  // (unset: keep waiting); `asked` records the files it was asked about.
  std::function<bool(const std::string& file, uint32_t secondsWaited)> keepWaiting;
  std::vector<std::string> asked;
  void clear() { *this = RuntimeRecord(); }
  // The last error posted for `cb` (0: none).
  int lastError(const ControlBlock* cb) const {
    for (auto it = errors.rbegin(); it != errors.rend(); ++it)
      if (it->first == cb) return it->second;
    return 0;
  }
};
inline RuntimeRecord& runtimeRecord() {
  static RuntimeRecord r;
  return r;
}

inline Arg u16Arg(uint16_t v) { return Arg{ArgKind::U16, v, nullptr, 0}; }
inline Arg u32Arg(uint32_t v) { return Arg{ArgKind::U32, v, nullptr, 0}; }
inline Arg textArg(const std::string& s) {
  return Arg{ArgKind::Text, 0, s.data(), uint32_t(s.size())};
}

// The driver's entry function: the one linked in, or the one a test found in the library.
using EntryFunction = int32_t (*)(uint16_t, ControlBlock*, const ArgList*);

class DeclaredFile {
 public:
  // `name`: the declared name ("PATH\!TABLE" names a table); `idOffset` moves the ID field
  // (a declaration that no longer matches the stored one); `idLabel` renames it; `entry` is
  // the entry function every call goes through.
  explicit DeclaredFile(const std::string& name, uint16_t idOffset = 0,
                        const char* idLabel = "C:ID", EntryFunction entry = &LARKSPUR)
      : entry_(entry) {
    fields_[0].label = text(idLabel);
    fields_[0].offset = idOffset;
    fields_[0].type = 6;  // LONG
    fields_[1].label = text("C:NAME");
    fields_[1].offset = idOffset == 0 ? 4 : 0;
    fields_[1].type = 18;  // STRING(8)
    fields_[1].length = 8;
    keys_[0].label = text("C:IDKEY");
    keys_[0].flags = 0x10;
    keys_[0].components = component_;
    keys_[0].componentCount = 1;
    cb.name = text(name);
    cb.attributes = 0x04;
    cb.recordLength = 12;
    cb.fields = fields_;
    cb.fieldCount = 2;
    cb.keys = keys_;
    cb.keyCount = 1;
    cb.record = record_;
  }
  ~DeclaredFile() {
    if (cb.tableHandle) call(Op::Close);
  }
  DeclaredFile(const DeclaredFile&) = delete;
  DeclaredFile& operator=(const DeclaredFile&) = delete;

  int32_t call(uint16_t op, std::vector<Arg> args = {}) {
    ArgList list{args.data(), uint16_t(args.size())};
    return entry_(op, &cb, &list);
  }
  // Operation 60 with a text; the text result lands in runtimeRecord().text.
  int32_t send(const std::string& text) {
    runtimeRecord().text.clear();
    return call(Op::Send, {textArg(text)});
  }
  int lastError() const { return runtimeRecord().lastError(&cb); }

  void set(int32_t id, const std::string& name) {
    std::memcpy(record_ + idOffset(), &id, 4);
    std::memset(record_ + nameOffset(), ' ', 8);
    std::memcpy(record_ + nameOffset(), name.data(), std::min<size_t>(8, name.size()));
  }
  std::string name() const {
    std::string s(reinterpret_cast<const char*>(record_) + nameOffset(), 8);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Every record in record order as "id:name", joined by ","; clears the errors posted.
  std::string records() {
    std::string out;
    runtimeRecord().errors.clear();
    call(Op::SetRecordOrder);
    for (;;) {
      call(Op::Next);  // step forwards: 33 posted at the end
      if (lastError() != 0) break;
      int32_t id;
      std::memcpy(&id, record_ + idOffset(), 4);
      out += (out.empty() ? "" : ",") + std::to_string(id) + ":" + name();
    }
    runtimeRecord().errors.clear();
    return out;
  }

  ControlBlock cb;

 private:
  larkspur::CbText text(const std::string& s) {
    texts_.push_back(s);
    return larkspur::CbText{texts_.back().c_str(), uint16_t(texts_.back().size())};
  }
  size_t idOffset() const { return fields_[0].offset; }
  size_t nameOffset() const { return fields_[1].offset; }

  EntryFunction entry_;
  std::list<std::string> texts_;
  larkspur::FieldEntry fields_[2];
  larkspur::KeyEntry keys_[1];
  int16_t component_[1] = {1};
  uint8_t record_[12] = {};
};

// Installs recording runtime services (error posting, text results, the pump) and, when
// given, the import windows.
inline void registerRuntime(const larkspur::ImportUi* ui = nullptr) {
  static larkspur::RuntimeServices services{};
  services.postError = [](ControlBlock* cb, int code) {
    runtimeRecord().errors.push_back({cb, code});
  };
  services.textResult = [](const char* t, size_t n) { runtimeRecord().text.assign(t, n); };
  services.pump = [] { ++runtimeRecord().pumps; };
  services.keepWaiting = [](const char* file, uint32_t seconds) {
    RuntimeRecord& r = runtimeRecord();
    r.asked.push_back(file);
    return !r.keepWaiting || r.keepWaiting(file, seconds);
  };
  services.importUi = ui;
  ControlBlock cb;
  std::string reg = "REGISTER";
  Arg args[2] = {textArg(reg), Arg{ArgKind::Pointer, 0, &services, 0}};
  ArgList list{args, 2};
  LARKSPUR(Op::Send, &cb, &list);
  runtimeRecord().clear();
}

// The records of `path` as a fresh process reads them, opened read/write and shared: "id:name"
// pairs as records() gives them, "open N" when the open posts N, or how the reader died.
inline std::string recordsSeenElsewhere(const std::string& path) {
  ChildResult r = runInChild([&] {
    runtimeRecord().clear();
    DeclaredFile f(path);
    f.call(larkspur::Op::Open, {u16Arg(0x42)});
    if (f.lastError()) return "open " + std::to_string(f.lastError());
    return f.records();
  });
  return r.finished() ? r.output : "the reader died (" + r.how() + ")";
}

}  // namespace lktest
