/*
 * Turns a declaration into the engine's control block once, then carries out each file operation
 * as an engine call on that block. DataFile methods pack their arguments and go through call(),
 * which translates the engine's code and stores the outcome both in the file and in the
 * process-wide last error. Methods that fail before reaching the engine use fail() for the same
 * two records. The transaction functions work on a list of files: lock them all, let each join,
 * remember the list, and finish through endTransaction(), which also releases the locks.
 */
#include "platform/runtime/files/file_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/runtime/files/driver_services.h"

namespace runtime {

namespace Op = larkspur::Op;

namespace {

using larkspur::Arg;

ErrorInfo gLastError;
// Borrowed pointers; a non-empty list is what marks a transaction as active. The DataFile
// destructor looks itself up here, so a destroyed file does not stay listed.
std::vector<DataFile*> gTransaction;  // the files of the transaction in progress

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: toupper is undefined for a negative char, which accented bytes can
           // be.
           return std::toupper(uint8_t(x)) == std::toupper(uint8_t(y));
         });
}

larkspur::CbText cbText(const std::string& s) {
  // The length is clamped before narrowing; a text of 70000 bytes would otherwise wrap to 4464.
  // Only the pointer is handed over, so the string must stay alive and unchanged, which is why
  // callers pass members of decl_.
  return larkspur::CbText{s.c_str(), uint16_t(std::min<size_t>(s.size(), 0xFFFF))};
}

}  // namespace

// The declared field through the one reader and writer of record fields (value.h).
Value readField(const FieldDecl& f, const uint8_t* record) {
  // The qualified call picks the value.h overload by its arguments. A field it cannot read comes
  // back as an empty string, so callers see no separate failure.
  return runtime::readField(record + f.offset, uint8_t(f.type), f.size, f.places)
      .value_or(Value(std::string()));
}

bool writeField(const FieldDecl& f, uint8_t* record, const Value& v) {
  return runtime::writeField(record + f.offset, uint8_t(f.type), f.size, f.places, v);
}

// Labels, component lists and entry arrays are all referred to by address, so they point into this
// object's own copy of the declaration and its vectors. Changing decl_ or growing those vectors
// later would leave the control block with stale pointers.
DataFile::DataFile(const FileDeclaration& declaration) : decl_(declaration) {
  fields_.reserve(decl_.fields.size());
  for (const FieldDecl& f : decl_.fields) {
    larkspur::FieldEntry e;
    e.kind = larkspur::EntryKind::Field;
    e.label = cbText(f.name);
    e.offset = f.offset;
    e.type = uint8_t(f.type);
    if (f.type == FieldType::String) e.length = f.size;
    if (f.type == FieldType::Decimal) {
      e.decimalSize = uint8_t(f.size);
      e.places = f.places;
    }
    fields_.push_back(e);
  }
  components_.reserve(decl_.keys.size());
  keys_.reserve(decl_.keys.size());
  for (const KeyDecl& k : decl_.keys) {
    std::vector<int16_t>& c = components_.emplace_back();
    // Components are 1-based field numbers whose sign gives the direction: field index 2 becomes 3
    // ascending or -3 descending. Without the added 1, index 0 could not be marked descending.
    for (const KeyComponent& kc : k.components)
      c.push_back(int16_t(kc.descending ? -int(kc.field + 1) : int(kc.field + 1)));
    larkspur::KeyEntry e;
    e.label = cbText(k.name);
    if (!k.description.empty()) e.externalName = cbText(k.description);
    e.flags = k.flags;
    e.components = c.data();
    e.componentCount = uint16_t(c.size());
    keys_.push_back(e);
  }
  cb_.name = cbText(decl_.name);
  cb_.owner = cbText(decl_.owner);
  cb_.attributes = decl_.attributes;
  cb_.recordLength = decl_.recordLength;
  // The array addresses are taken only now, when the vectors have reached their final size.
  cb_.fields = fields_.data();
  cb_.fieldCount = uint16_t(fields_.size());
  cb_.keys = keys_.data();
  cb_.keyCount = uint16_t(keys_.size());
  cb_.record = decl_.record;
}

DataFile::~DataFile() {
  auto in = std::find(gTransaction.begin(), gTransaction.end(), this);
  if (in != gTransaction.end()) {
    // A file that goes while its transaction is open takes the whole transaction back with it.
    rollbackTransaction();
  }
  // Closing goes through call(), so destroying an open file also replaces lastFileError().
  if (open_) close();
  freeHandle();
}

void DataFile::freeHandle() { discardHandle(cb_); }

// An engine code takes precedence over a refusal without one, and anything else clears the
// previous error. Even a simple query therefore overwrites lastError(); callers that need an
// earlier error must copy it first.
DataFile::Outcome DataFile::call(uint16_t op, std::initializer_list<Arg> args, bool quiet) {
  EngineCall c = callEngine(op, cb_, args);
  Outcome out{c.result, 0, std::move(c.text)};
  if (c.error)
    error_ = fromEngineCode(c.error);
  else if (c.refused && !quiet)
    error_ = refusedByEngine();
  else
    error_ = ErrorInfo{};
  out.error = error_.code;
  gLastError = error_;
  // The engine discards the handle of a file it finds not open; keep our view of it in step.
  if (!cb_.tableHandle) open_ = false;
  return out;
}

int DataFile::fail(ErrorInfo e) {
  error_ = std::move(e);
  gLastError = error_;
  return error_.code;
}

// Returns the first match, numbered from 1 because 0 stands for record order in the methods that
// take a key.
int DataFile::keyNumber(std::string_view name) const {
  for (size_t i = 0; i < decl_.keys.size(); ++i)
    if (sameName(decl_.keys[i].name, name)) return int(i + 1);
  return 0;
}

const FieldDecl* DataFile::field(std::string_view name) const {
  for (const FieldDecl& f : decl_.fields)
    if (sameName(f.name, name)) return &f;
  return nullptr;
}

std::optional<Value> DataFile::get(std::string_view name) const {
  const FieldDecl* f = field(name);
  if (!f) return std::nullopt;
  return readField(*f, decl_.record);
}

bool DataFile::set(std::string_view name, const Value& v) {
  const FieldDecl* f = field(name);
  return f && writeField(*f, decl_.record, v);
}

// The order counts: the zero fill covers the whole record, string fields included, and the blanks
// then go over those.
void DataFile::clear() {
  std::memset(decl_.record, 0, decl_.recordLength);
  for (const FieldDecl& f : decl_.fields)
    if (f.type == FieldType::String) std::memset(decl_.record + f.offset, ' ', f.size);
}

void DataFile::bindFields(Bindings& names) const {
  for (const FieldDecl& f : decl_.fields) {
    // The reader copies the field declaration but keeps the buffer's address, so it sees the
    // values present when it is evaluated, and the buffer must outlive the bindings.
    const uint8_t* record = decl_.record;
    names.bind(f.name, [f, record] { return readField(f, record); });
  }
}

// A result of 46 is returned as an error although the file is now open, so a caller must not take
// every non-zero result to mean closed.
int DataFile::open(uint16_t mode) {
  Outcome o = call(Op::Open, {argU16(mode)});
  // 46: the table is open and usable, but a key must be rebuilt before it can be trusted.
  if (!o.error || o.error == ErrorCode::KeyInvalid) open_ = true;
  return o.error;
}

int DataFile::create(Creation how) {
  return call(Op::Create, {argU16(how == Creation::Replacing ? larkspur::CreateHow::Replacing
                                                             : larkspur::CreateHow::WhenMissing)})
      .error;
}

int DataFile::close() {
  Outcome o = call(Op::Close);
  if (!o.error) open_ = false;
  return o.error;
}

int DataFile::rebuildKeys() { return call(Op::RebuildKeys).error; }

int32_t DataFile::records() {
  Outcome o = call(Op::Records);
  return o.error ? 0 : o.result;
}

int32_t DataFile::entries(int key) {
  Outcome o = call(Op::KeyEntries, {argU16(uint16_t(key))});
  return o.error ? 0 : o.result;
}

// With the filter "TEA:SEASYSID = Glo:SeaSysid" and a season of 2, records of seasons 1, 2, 1, 2
// leave the second and fourth in the index, whatever the record buffer holds.
int DataFile::buildIndex(int key, std::string_view components, std::string_view filter,
                         const Bindings& names) {
  std::string comps(components);
  if (filter.empty()) return call(Op::BuildIndex, {argU16(uint16_t(key)), argText(comps)}).error;
  // The filter reads the record the engine is indexing, not the record buffer.
  Bindings all = names;
  // The field readers capture this pointer by reference, so moving it to another record redirects
  // all of them without compiling the filter again.
  const uint8_t* indexed = decl_.record;
  for (const FieldDecl& f : decl_.fields)
    all.bind(f.name, [f, &indexed] { return readField(f, indexed); });
  std::string why;
  std::optional<Filter> compiled = Filter::compile(filter, all, &why);
  // A filter that does not compile ends here with 100, before the engine is asked to build
  // anything.
  if (!compiled) return fail(runtimeError(ErrorCode::InvalidFilter, why));
  // Declared after `indexed` and `compiled`, which its callback uses by reference, so it is
  // destroyed before either of them.
  ScopedRecordFilter scoped(cb_, [&](const uint8_t* record) {
    indexed = record;
    return compiled->matches();
  });
  std::string text(filter);
  return call(Op::BuildFilteredIndex, {argU16(uint16_t(key)), argText(comps), argText(text)}).error;
}

int DataFile::setPhysical() { return call(Op::SetRecordOrder).error; }
int DataFile::setPhysicalFrom(int32_t r) {
  return call(Op::SetRecordOrderFrom, {argU32(uint32_t(r))}).error;
}
int DataFile::setKey(int key) { return call(Op::SetKeyOrder, {argU16(uint16_t(key))}).error; }
int DataFile::setKeyFromValues(int key) {
  return call(Op::SetKeyOrderFromValue, {argU16(uint16_t(key))}).error;
}
int DataFile::setKeyFromValues(int key, int32_t r) {
  return call(Op::SetKeyOrderFromValueAndRecord, {argU16(uint16_t(key)), argU32(uint32_t(r))})
      .error;
}
int DataFile::setKeyFromRecord(int key, int32_t r) {
  return call(Op::SetKeyOrderFromRecord, {argU16(uint16_t(key)), argU32(uint32_t(r))}).error;
}
// `key` must be the one given to position(), since record order and keys use different engine
// operations for their positions.
int DataFile::setFromPosition(int key, std::string_view position) {
  if (key == 0) return call(Op::SetRecordOrderFromPosition, {argText(position)}).error;
  return call(Op::SetKeyOrderFromPosition, {argU16(uint16_t(key)), argText(position)}).error;
}
int DataFile::next() { return call(Op::Next).error; }
int DataFile::previous() { return call(Op::Previous).error; }

int DataFile::fetch(int key) { return call(Op::FetchByKey, {argU16(uint16_t(key))}).error; }
int DataFile::fetchPosition(int key, std::string_view position) {
  if (key == 0) return call(Op::FetchPosition, {argText(position)}).error;
  return call(Op::FetchKeyPosition, {argU16(uint16_t(key)), argText(position)}).error;
}
int DataFile::add() { return noteWritten(call(Op::Add).error); }
int DataFile::append() { return noteWritten(call(Op::Append).error); }
int DataFile::rewrite() { return noteWritten(call(Op::Change).error); }
int DataFile::remove() {
  // The number is read before the delete, while the record is still current. If 12 was last
  // written, deleting 12 forgets it and deleting 7 keeps it; if the number cannot be read, it is
  // kept too.
  const int32_t gone = lastWritten_ ? recordNumber() : 0;
  int rc = call(Op::Delete).error;
  if (rc == 0 && gone == lastWritten_) lastWritten_ = 0;
  return rc;
}
void DataFile::watch() { call(Op::Watch); }
void DataFile::hold(int seconds) {
  // Zero is a real time-out, and only a negative value waits without limit. Larger values are
  // capped at 32767, as plain narrowing would turn 65536 into 0.
  if (seconds < 0)
    call(Op::Hold);
  else
    call(Op::HoldFor, {argU16(uint16_t(std::min(seconds, 0x7FFF)))});
}
int DataFile::release() { return call(Op::Release).error; }

bool DataFile::duplicate(int key) {
  Outcome o =
      key == 0 ? call(Op::WouldDuplicate) : call(Op::WouldDuplicateKey, {argU16(uint16_t(key))});
  // An error also gives false, so a caller that must tell it from "no duplicate" has to check
  // lastError().
  return !o.error && o.result == 1;
}

int DataFile::noteWritten(int rc) {
  if (rc == 0) {
    // recordNumber() records its own outcome. Restoring the error keeps a successful write
    // reported as such even if that query fails, in which case lastWritten_ becomes 0.
    ErrorInfo kept = error_;
    lastWritten_ = recordNumber();
    error_ = kept;
    gLastError = kept;
  }
  return rc;
}

int32_t DataFile::recordNumber() {
  Outcome o = call(Op::RecordNumber);
  return o.error ? 0 : o.result;
}

std::string DataFile::position(int key) {
  Outcome o = key == 0 ? call(Op::Position) : call(Op::KeyPosition, {argU16(uint16_t(key))});
  return o.error ? std::string() : o.text;
}

int DataFile::lock(int seconds) {
  if (seconds < 0) return call(Op::Lock).error;
  return call(Op::LockFor, {argU16(uint16_t(std::min(seconds, 0x7FFF)))}).error;
}
int DataFile::unlock() { return call(Op::Unlock).error; }
int DataFile::beginStream() { return call(Op::BeginStream).error; }
int DataFile::endStream() { return call(Op::EndStream).error; }

std::string DataFile::send(std::string_view text) {
  std::string t(text);
  // The text is returned whatever the error; an empty answer with code 0 is possible, as for a
  // cancelled import.
  return call(Op::Send, {argText(t)}).text;
}

std::string DataFile::name() { return call(Op::Name).text; }

const ErrorInfo& lastFileError() { return gLastError; }
void setLastFileError(const ErrorInfo& e) { gLastError = e; }

int DataFile::endTransaction(const std::vector<DataFile*>& files, size_t from, size_t to,
                             uint16_t op, DataFile* failed) {
  // Copied before the loops, because their calls overwrite the error of each file they touch.
  // After that the first error found is kept, and the remaining files are still processed.
  ErrorInfo failure = failed ? failed->error_ : ErrorInfo{};
  for (size_t i = from; i < to; ++i)
    if (files[i]->call(op, {}, true).error && !failure) failure = files[i]->error_;
  // Unlocking a file that holds no lock is refused without a code: every file can be asked.
  for (DataFile* f : files)
    if (f->call(Op::Unlock, {}, true).error && !failure) failure = f->error_;
  // The clean-up calls have replaced both records by now, so the failure that counts is put back.
  if (failed) failed->error_ = failure;
  gLastError = failure;
  return failure.code;
}

int beginTransaction(const std::vector<DataFile*>& files, int timeoutSeconds) {
  // The message queue runs while a lock is awaited, so another window may ask to start one
  // meanwhile: it is refused as if the transaction were already running.
  static bool starting = false;
  if (!gTransaction.empty() || starting) {
    gLastError = runtimeError(ErrorCode::TransactionActive);
    return gLastError.code;
  }
  starting = true;
  // Resets the flag on each way out, including a failed lock; if it stayed set, every later start
  // would be refused with 56.
  struct Started {
    ~Started() { starting = false; }
  } started;
  // All locks are taken before any file joins. If the second of three files cannot be locked, only
  // the first is unlocked: the range 0 to 0 is empty, so no operation but the unlock is sent.
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]->lock(timeoutSeconds)) {
      // Only the locks taken here are given back.
      const std::vector<DataFile*> locked(files.begin(), files.begin() + std::ptrdiff_t(i));
      return DataFile::endTransaction(locked, 0, 0, Op::Nothing, files[i]);
    }
  // If the third file fails to join, the first two are rolled back and all three are unlocked.
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]->call(Op::BeginTransaction).error)
      return DataFile::endTransaction(files, 0, i, Op::RollBack, files[i]);
  // Set only once each file has joined, so a failed start leaves no transaction active.
  gTransaction = files;
  return 0;
}

namespace {

// The files of the transaction in progress, which ends now; empty when there is none.
std::vector<DataFile*> takeTransaction() {
  std::vector<DataFile*> files;
  // The list is emptied before the engine is called, so the transaction counts as over even when
  // its commit or rollback fails, and a new one can be started.
  files.swap(gTransaction);
  if (files.empty()) gLastError = refusedByEngine();
  return files;
}

}  // namespace

int commitTransaction() {
  std::vector<DataFile*> files = takeTransaction();
  if (files.empty()) return gLastError.code;
  // One commit writes every file of the transaction; the others only end their part in it.
  DataFile& first = *files.front();
  // If this commit fails, every file is rolled back, the first included, and its commit error is
  // the one reported.
  if (first.call(Op::Commit).error)
    return DataFile::endTransaction(files, 0, files.size(), Op::RollBack, &first);
  return DataFile::endTransaction(files, 1, files.size(), Op::Commit, nullptr);
}

int rollbackTransaction() {
  std::vector<DataFile*> files = takeTransaction();
  if (files.empty()) return gLastError.code;
  // No file is singled out, so the result is the first error with a code from the rollbacks or
  // unlocks, or 0.
  return DataFile::endTransaction(files, 0, files.size(), Op::RollBack, nullptr);
}

}  // namespace runtime
