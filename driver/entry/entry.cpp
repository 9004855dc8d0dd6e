// One call of the driver entry: rule check, the operation, the rule's effects, error posting.
#include "larkspur/contract.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/entry/arg_reader.h"
#include "driver/entry/declaration.h"
#include "driver/entry/rules.h"
#include "driver/import/import.h"
#include "driver/ops/table_handle.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"
#include "driver/txn/transaction.h"
#include "platform/os/dos_name.h"
#include "platform/os/fatal.h"

namespace larkspur {

namespace {

RuntimeServices gRuntime{};

// The tables that began the process's transaction: its end clears their transaction bit.
std::vector<TableHandle*> gTransactionTables;

// The answer to a driver option text that is not recognised; the caller is given its length
// with the terminating zero counted.
constexpr const char* kNotRecognised = "SEND arg not recognised";
constexpr int32_t kNotRecognisedLength = 24;

// Declared names completed by the runtime's service; a name that does not fit its buffer
// falls back to the driver's own completion, which that service also uses.
std::string runtimeCompletion(std::string_view name, std::string_view defaultExtension) {
  std::string in(name), ext(defaultExtension);
  std::vector<char> out(4096);
  size_t n = gRuntime.completeFileName(in.c_str(), ext.c_str(), out.data(), out.size());
  if (n == 0 || n >= out.size()) return platform::completeDosName(name, defaultExtension);
  return std::string(out.data(), n);
}

void discardHandle(ControlBlock& cb, TableHandle* t) {
  gTransactionTables.erase(std::remove(gTransactionTables.begin(), gTransactionTables.end(), t),
                           gTransactionTables.end());
  delete t;
  cb.tableHandle = nullptr;
}

void textResult(const std::string& text) {
  if (gRuntime.textResult) gRuntime.textResult(text.data(), text.size());
}

// The outcome of carrying out an operation: an error code (0: none), or a silent refusal
// (no code, result -1), and the result value.
struct Outcome {
  int error = 0;
  bool silent = false;
  int32_t result = 0;
};

Outcome fail(int error) { return Outcome{error, false, 0}; }
Outcome done(int32_t result = 0) { return Outcome{0, false, result}; }

// The key the next argument names, by its 1-based number.
bool readKey(TableHandle& t, ArgReader& args, int& k) {
  k = int(args.u16()) - 1;
  return k >= 0 && size_t(k) < t.definition().keys.size() && !args.failed();
}

Outcome result(int rc) { return rc ? fail(rc) : done(); }

// The operations by family: each carries out the codes of its family and answers nothing
// (nullopt) for any other; run() asks them in turn.

// The table itself: create, open, close, its name.
std::optional<Outcome> tableOp(uint16_t op, ControlBlock& cb, TableHandle& t, ArgReader& args) {
  switch (op) {
    case Op::Create: {  // the table empty: when missing, or replacing it when the caller asks
      if (!(cb.attributes & Attribute::Create)) return fail(Result::CreateNotAllowed);
      unsigned how = args.remaining() ? args.u16() : unsigned(CreateHow::WhenMissing);
      if (args.failed() || how > CreateHow::Replacing) return fail(Result::NotSupported);
      int rc = t.open(platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone |
                      platform::OpenMode::Create |
                      (how == CreateHow::Replacing ? TableHandle::kReplace : 0));
      t.close();
      return result(rc);
    }
    case Op::Open:
    case Op::Share: {  // open
      uint16_t mode = args.u16();
      if (args.failed()) return fail(Result::NotSupported);
      if (cb.name.length == 0) return fail(Result::InvalidName);
      return result(t.open(mode));
    }
    case Op::Close: t.close(); return done();
    case Op::Name: textResult(t.isOpen() ? t.path() : t.declaredName()); return done();
    default: return std::nullopt;
  }
}

// Records: add, change, delete, the duplicate tests, fetches.
std::optional<Outcome> recordOp(uint16_t op, ControlBlock&, TableHandle& t, ArgReader& args) {
  int k = 0;
  switch (op) {
    case Op::Add: return result(t.add());
    case Op::Append: return result(t.append());
    case Op::Change: return result(t.change());
    case Op::ChangeRecord: {
      uint32_t r = args.u32();
      return args.failed() ? fail(Result::NotSupported) : result(t.changeRecord(r));
    }
    case Op::Delete: return result(t.remove());
    case Op::WouldDuplicate: return done(t.wouldDuplicate() ? 1 : 0);
    case Op::WouldDuplicateKey:
      return readKey(t, args, k) ? done(t.wouldDuplicate(k) ? 1 : 0) : fail(Result::NotSupported);
    case Op::FetchByKey:
      return readKey(t, args, k) ? result(t.fetchByKey(k)) : fail(Result::NotSupported);
    case Op::FetchRecord: {
      uint32_t r = args.u32();
      return args.failed() ? fail(Result::NotSupported) : result(t.fetchRecord(r));
    }
    case Op::FetchKeyRecord: {
      args.u16();  // the key is not used
      uint32_t r = args.u32();
      return args.failed() ? fail(Result::NotSupported) : result(t.fetchRecord(r));
    }
    case Op::FetchPosition: {
      std::string_view p = args.text();
      return args.failed() ? fail(Result::NotSupported) : result(t.fetchPosition(std::string(p)));
    }
    case Op::FetchKeyPosition: {
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      std::string_view p = args.text();
      return args.failed() ? fail(Result::NotSupported)
                           : result(t.fetchKeyPosition(k, std::string(p)));
    }
    default: return std::nullopt;
  }
}

// Sequences, steps, positions and counts.
std::optional<Outcome> sequenceOp(uint16_t op, ControlBlock&, TableHandle& t, ArgReader& args) {
  int k = 0;
  switch (op) {
    case Op::SetRecordOrder: t.startRecordOrder(); return done();
    case Op::SetRecordOrderFrom: {
      int32_t r = int32_t(args.u32());
      if (args.failed()) return fail(Result::NotSupported);
      t.recordOrderFrom(r);
      return done();
    }
    case Op::SetRecordOrderFromPosition: {
      std::string_view p = args.text();
      return args.failed() ? fail(Result::NotSupported)
                           : result(t.recordOrderFromPosition(std::string(p)));
    }
    case Op::SetRecordOrderFromKey:
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      t.recordOrderFromKeyValue(k);
      return done();
    case Op::SetKeyOrder:
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      t.startOfKey(k);
      return done();
    case Op::SetKeyOrderFromValue:
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      t.keyOrderFromKeyValue(k);
      return done();
    case Op::SetKeyOrderFromRecord:
    case Op::SetKeyOrderFromValueAndRecord: {
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      int32_t r = int32_t(args.u32());
      if (args.failed()) return fail(Result::NotSupported);
      if (op == Op::SetKeyOrderFromRecord)
        t.keyOrderFromRecord(k, r);
      else
        t.keyOrderFromKeyValueAndRecord(k, r);
      return done();
    }
    case Op::SetKeyOrderFromPosition: {
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      std::string_view p = args.text();
      return args.failed() ? fail(Result::NotSupported)
                           : result(t.keyOrderFromPosition(k, std::string(p)));
    }
    case Op::Next: return result(t.next());
    case Op::Previous: return result(t.previous());
    case Op::Skip: {
      int32_t n = int32_t(args.u32());
      if (args.failed()) return fail(Result::NotSupported);
      t.skip(n);
      return done();
    }
    case Op::AtEnd: return done(t.atEnd() ? 1 : 0);
    case Op::AtStart: return done(t.atStart() ? 1 : 0);
    case Op::Position: textResult(t.position()); return done();
    case Op::KeyPosition:
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      textResult(t.keyPosition(k));
      return done();
    case Op::RecordNumber:
    case Op::KeyRecordNumber: return done(int32_t(t.currentRecord()));
    case Op::Records: return done(int32_t(t.records()));
    case Op::KeyEntries:
      return readKey(t, args, k) ? done(int32_t(t.keyEntries(k))) : fail(Result::NotSupported);
    case Op::Bytes: return done(int32_t(t.bytes()));
    case Op::SequenceKey: return done(t.sequenceKey());
    default: return std::nullopt;
  }
}

// What the next fetch does: hold, watch, skip the memos; releasing a held record.
std::optional<Outcome> requestOp(uint16_t op, ControlBlock&, TableHandle& t, ArgReader& args) {
  switch (op) {
    case Op::Hold: t.holdNext(-1); return done();
    case Op::HoldFor: {
      uint16_t s = args.u16();
      if (args.failed()) return fail(Result::NotSupported);
      t.holdNext(int16_t(s));
      return done();
    }
    case Op::Release: return result(t.releaseHeld());
    case Op::Watch: t.watchNext(); return done();
    case Op::SkipMemos: t.skipMemosNext(); return done();
    default: return std::nullopt;
  }
}

// Maintenance of the table: remove, copy, rename, dynamic indexes.
std::optional<Outcome> maintenanceOp(uint16_t op, ControlBlock& cb, TableHandle& t,
                                     ArgReader& args) {
  int k = 0;
  switch (op) {
    case Op::Remove: return result(t.removeTable());
    case Op::Copy:
    case Op::Rename: {
      std::string_view name = args.text();
      if (args.failed()) return fail(Result::NotSupported);
      return result(op == Op::Copy ? t.copyTo(std::string(name)) : t.renameTo(std::string(name)));
    }
    case Op::BuildIndex:
    case Op::BuildFilteredIndex: {
      if (!readKey(t, args, k)) return fail(Result::NotSupported);
      std::string components(args.text());
      std::string filter = op == Op::BuildFilteredIndex ? std::string(args.text()) : std::string();
      if (args.failed()) return fail(Result::NotSupported);
      // Filters are expressions of the runtime, which installs them with its services.
      if (op == Op::BuildFilteredIndex && !filter.empty() && !gRuntime.filter)
        return fail(Result::NotSupported);
      std::function<bool(const uint8_t*)> pass;
      if (op == Op::BuildFilteredIndex && !filter.empty())
        pass = [&](const uint8_t* record) { return gRuntime.filter(&cb, filter.c_str(), record); };
      return result(t.buildDynamicIndex(k, components, pass));
    }
    default: return std::nullopt;
  }
}

// The table lock, transactions and stream batches.
std::optional<Outcome> lockOp(uint16_t op, ControlBlock&, TableHandle& t, ArgReader& args) {
  switch (op) {
    case Op::Lock: return result(t.lockTable(-1, gRuntime.pump));
    case Op::LockFor: {
      uint16_t seconds = args.u16();
      return args.failed() ? fail(Result::NotSupported)
                           : result(t.lockTable(seconds, gRuntime.pump));
    }
    case Op::Unlock: t.unlockTable(); return done();
    case Op::BeginTransaction: {
      int rc = transaction().join(*t.pageFile());
      if (!rc) gTransactionTables.push_back(&t);
      return result(rc);
    }
    case Op::Commit: return result(transaction().commit());
    case Op::RollBack: transaction().rollBack(); return done();
    case Op::BeginStream: t.beginBatch(); return done();
    case Op::EndStream: return result(t.endBatch());
    default: return std::nullopt;
  }
}

// Emptying, rebuilding and packing.
std::optional<Outcome> rebuildOp(uint16_t op, ControlBlock&, TableHandle& t, ArgReader& args) {
  int k = 0;
  switch (op) {
    case Op::Empty: return result(t.empty());
    case Op::RebuildKeys:
    case Op::Pack:
    case Op::RebuildKey: {
      if (op == Op::RebuildKey && !readKey(t, args, k)) return fail(Result::NotSupported);
      // A table that is not open is opened for the rebuild alone, keeping other writers out.
      bool opened = false;
      if (!t.isOpen()) {
        if (int rc = t.open(platform::OpenMode::ReadWrite | platform::OpenMode::DenyWrite))
          return fail(rc);
        opened = true;
      }
      int rc = op == Op::RebuildKey ? t.rebuildKey(k) : t.rebuildKeys();
      if (!rc && op == Op::Pack) rc = t.pageFile()->truncate();
      if (opened) t.close();
      return result(rc);
    }
    default: return std::nullopt;
  }
}

// Blobs.
std::optional<Outcome> blobOp(uint16_t op, ControlBlock&, TableHandle& t, ArgReader& args) {
  switch (op) {
    case Op::BlobRead: {  // read bytes [first, last] of a blob
      uint16_t m = args.u16();
      uint32_t first = args.u32(), last = args.u32();
      std::string bytes;
      if (args.failed()) return fail(Result::NotSupported);
      if (int rc = t.blobRead(m, first, last, bytes)) return fail(rc);
      textResult(bytes);
      return done(int32_t(bytes.size()));
    }
    case Op::BlobWrite: {  // write bytes at [first, last]
      uint16_t m = args.u16();
      uint32_t first = args.u32(), last = args.u32();
      std::string_view bytes = args.text();
      return args.failed() ? fail(Result::NotSupported)
                           : result(t.blobWrite(m, first, last, std::string(bytes)));
    }
    case Op::BlobSize: {
      uint16_t m = args.u16();
      uint32_t size = 0;
      if (args.failed()) return fail(Result::NotSupported);
      int rc = t.blobSize(m, size);
      return rc ? fail(rc) : done(int32_t(size));
    }
    case Op::BlobSetProperty: {
      uint16_t m = args.u16(), property = args.u16();
      uint32_t value = args.u32();
      return args.failed() ? fail(Result::NotSupported)
                           : result(t.blobSetProperty(m, property, value));
    }
    case Op::BlobGetProperty: {
      uint16_t m = args.u16(), property = args.u16();
      std::string text;
      if (args.failed()) return fail(Result::NotSupported);
      if (int rc = t.blobGetProperty(m, property, text)) return fail(rc);
      textResult(text);
      return done();
    }
    default: return std::nullopt;
  }
}

using Family = std::optional<Outcome> (*)(uint16_t, ControlBlock&, TableHandle&, ArgReader&);
constexpr Family kFamilies[] = {tableOp,       recordOp, sequenceOp, requestOp,
                                maintenanceOp, lockOp,   rebuildOp,  blobOp};
// The family that carried out each operation code, once one has: the next call of that code
// goes to it straight away. A family answers nothing, and does nothing, for a code of another.
Family gFamilyOf[kOperationCodes] = {};

Outcome run(uint16_t op, ControlBlock& cb, TableHandle& t, ArgReader& args) {
  Family* known = op < kOperationCodes ? &gFamilyOf[op] : nullptr;
  if (known && *known)
    if (std::optional<Outcome> o = (*known)(op, cb, t, args)) return *o;
  for (Family family : kFamilies)
    if (std::optional<Outcome> o = family(op, cb, t, args)) {
      if (known) *known = family;
      return *o;
    }
  return fail(Result::NotSupported);
}

// The file's TableHandle, created from the declaration on the first call. For an import the
// control block carries no real declaration: the handle then starts without one.
TableHandle* handleFor(ControlBlock& cb, bool withoutDeclaration) {
  if (auto* t = static_cast<TableHandle*>(cb.tableHandle)) return t;
  Definition def;
  if (int rc = makeDefinition(cb, def)) {
    if (!withoutDeclaration) {
      if (gRuntime.postError) gRuntime.postError(&cb, rc);
      return nullptr;
    }
    def = Definition();
  }
  auto* t = new TableHandle(std::string(cb.name.text ? cb.name.text : "", cb.name.length),
                            std::string(cb.owner.text ? cb.owner.text : "", cb.owner.length),
                            cb.attributes, cb.record, std::move(def));
  t->options.assign(cb.options.text ? cb.options.text : "", cb.options.length);
  cb.tableHandle = t;
  return t;
}

// "TCF=" sets the transaction control file for the process; "PNM=" names the table after the
// one given in the open file's directory; anything else is not recognised.
int32_t driverOption(const std::string& text, TableHandle* t) {
  if (size_t at = text.find("TCF="); at != std::string::npos) {
    transaction().setControlFile(text.substr(at + 4));
    textResult("");
    return 0;
  }
  if (size_t at = text.find("PNM="); at != std::string::npos && t && t->isOpen()) {
    std::string next = t->tableAfter(text.substr(at + 4));
    textResult(next);
    return int32_t(next.size());
  }
  textResult(kNotRecognised);
  return kNotRecognisedLength;
}

// "IMPORTFILE", "VALIDATEFILE" and "FREEFILE", on a table that is not open.
int32_t importService(const std::string& service, ControlBlock& cb) {
  auto post = [&](int code) {
    if (gRuntime.postError) gRuntime.postError(&cb, code);
    return int32_t(-1);
  };
  TableHandle* t = handleFor(cb, service == SendText::ImportFile);
  if (!t) return -1;
  if (t->isOpen()) return post(Result::AlreadyOpen);
  if (service == SendText::FreeFile) {
    discardHandle(cb, t);
    return 0;
  }
  if (service == SendText::ValidateFile) {
    // The answer is the open's result: 0 the declaration matches, 47 it does not, 2 no file
    // or no such table.
    int rc = t->open(platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone);
    if (rc == 0) t->close();
    return rc;
  }
  ImportRequest request{std::string(cb.name.text ? cb.name.text : "", cb.name.length),
                        std::string(cb.owner.text ? cb.owner.text : "", cb.owner.length),
                        t->options};
  ImportOutcome imported = importFile(request, gRuntime.importUi);
  if (imported.error) return post(imported.error);
  if (imported.cancelled) return 0;
  t->adoptDefinition(std::move(imported.definition), imported.fullName, imported.owner);
  t->options = imported.options;
  textResult(imported.fullName);
  return 1;
}

}  // namespace

}  // namespace larkspur

using namespace larkspur;

extern "C" int32_t LARKSPUR(uint16_t op, ControlBlock* cb, const ArgList* arguments) {
  if (op == Op::Nothing) return 0;
  ArgList none{};
  ArgReader args(arguments ? *arguments : none);
  if (!cb) return -1;

  if (op == Op::Send) {
    // A driver call with a text: the registration hands over the runtime's services.
    std::string text(args.text());
    if (text == SendText::Register) {
      auto* services = static_cast<const RuntimeServices*>(args.pointer());
      if (services) gRuntime = *services;
      PageFile::lockWait() = PageFile::LockWait{gRuntime.pump, gRuntime.keepWaiting};
      setFileNameCompletion(gRuntime.completeFileName ? runtimeCompletion : nullptr);
      if (gRuntime.collatingMaps) {
        Collation maps = Collation::standard();
        gRuntime.collatingMaps(maps.ansi, maps.oem, maps.upper);
        setCollation(maps);
      }
      // The engine's own fatal exits show through the runtime's display.
      if (gRuntime.showFatal)
        platform::setFatalDisplay(
            [show = gRuntime.showFatal](int code, const std::string& message) {
              show(code, message.c_str());
            });
      if (auto* t = static_cast<TableHandle*>(cb->tableHandle); t && !t->isOpen())
        discardHandle(*cb, t);
      return int32_t(uintptr_t(LKF_DRVREG) & 0x7FFFFFFF);
    }
    if (text == SendText::ImportFile || text == SendText::ValidateFile ||
        text == SendText::FreeFile)
      return importService(text, *cb);
    return driverOption(text, static_cast<TableHandle*>(cb->tableHandle));
  }

  auto* t = handleFor(*cb, false);
  if (!t) return -1;

  const OperationRule* rule = ruleFor(op);
  CheckResult check = checkRule(rule, t->state);
  Outcome outcome;
  if (!check.passed) {
    outcome = Outcome{check.error, check.silent(), 0};
  } else {
    t->takeAccessError();
    outcome = run(op, *cb, *t, args);
    // An operation that answers with a value (a count, a flag, a name) reports a damaged
    // file the same way as one that answers with an error.
    if (int e = t->takeAccessError(); e && !outcome.error && !outcome.silent) outcome = fail(e);
  }
  bool success = outcome.error == 0 && !outcome.silent;
  uint16_t actions = 0;
  applyRuleOf(rule, success, outcome.error, t->state, actions);
  int warning = 0;
  if (success && (op == Op::Open || op == Op::Share)) {
    t->state = applyOpenMode(t->state, uint16_t(t->openMode()));
    // The table is open and usable, but a key misses records: the caller must rebuild it.
    if (t->keysIncomplete()) warning = Result::KeysIncomplete;
  }
  if (check.passed && (op == Op::Commit || op == Op::RollBack) && !transaction().active()) {
    // The transaction ended for every table that began it, also when its commit failed: the
    // files are back at their last committed state and free for the next begin, and their
    // next changes commit on their own.
    for (TableHandle* other : gTransactionTables) other->state &= uint16_t(~State::Transaction);
    gTransactionTables.clear();
  }
  // The rules and the table agree on whether a record is current: either may have ended it.
  if (!(t->state & State::Current)) t->forgetCurrent();
  if (!t->recordCurrent()) t->state &= uint16_t(~State::Current);

  if ((actions & Action::Notify) && gRuntime.notify) gRuntime.notify(cb, op);
  if (actions & Action::Positioning) t->lastPositioning = op;
  // A handle is discarded only when its table is closed: a close refused during a
  // transaction must not lose the open table.
  if ((actions & Action::Discard) && !t->isOpen()) discardHandle(*cb, t);
  if (outcome.error && gRuntime.postError) gRuntime.postError(cb, outcome.error);
  if (warning && gRuntime.postError) gRuntime.postError(cb, warning);
  if (!success && (op == Op::AtStart || op == Op::AtEnd)) return 1;
  if (outcome.silent) return -1;
  return outcome.result;
}
