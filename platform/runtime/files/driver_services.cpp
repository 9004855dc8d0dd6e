/*
 * Each engine call runs through rawCall, which points gCall at the caller's EngineCall so that
 * postError and textResult, called back while the engine works, can fill it in. registerDriver
 * hands the engine gServices, a table of fixed functions that look up the installed hook at the
 * moment they run. callEngine registers on first use, then returns result, error and text
 * together. All of this state sits in plain globals, so it belongs to one thread.
 */
#include "platform/runtime/files/driver_services.h"

#include <cstring>
#include <optional>
#include <vector>

#include "larkspur/contract.h"
#include "platform/os/dos_name.h"
#include "platform/runtime/files/error_texts.h"

namespace runtime {

namespace {

using larkspur::Arg;
using larkspur::ArgKind;
using larkspur::ArgList;
using larkspur::ControlBlock;

// The call in progress: what the engine posts and hands back lands here.
EngineCall* gCall = nullptr;

std::function<void()> gPump;
std::function<bool(const std::string&, uint32_t)> gKeepWaiting;
const larkspur::ImportUi* gImportUi = nullptr;

struct RecordFilter {
  ControlBlock* file = nullptr;
  std::function<bool(const uint8_t*)> pass;
};
RecordFilter gFilter;

void postError(ControlBlock*, int code) {
  // Code 0 is ignored, so it can't wipe out an error posted earlier in the same call; among
  // non-zero codes the last one stands.
  if (gCall && code != 0) gCall->error = code;
}

void textResult(const char* text, size_t length) {
  if (!gCall) return;
  // Set even when the text is empty, so a caller can tell an empty text result from none at all.
  gCall->hasText = true;
  gCall->text.assign(text ? text : "", text ? length : 0);
}

bool filterRecord(ControlBlock* file, const char*, const uint8_t* record) {
  // The file is matched by the address of its control block. Records of another file pass, as do
  // all records while no filter is installed.
  if (!gFilter.pass || gFilter.file != file) return true;
  return gFilter.pass(record);
}

size_t completeName(const char* name, const char* defaultExtension, char* out, size_t capacity) {
  std::string full = completeFileName(name ? name : "", defaultExtension ? defaultExtension : "");
  // The capacity must cover the terminator: "TEAMS.LKF" has 9 characters and needs 10 bytes. If it
  // does not fit, nothing is written and the result is 0, never a shortened name.
  if (!out || full.size() + 1 > capacity) return 0;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return full.size();
}

void pump() {
  if (gPump) gPump();
}

bool keepWaiting(const char* file, uint32_t secondsWaited) {
  return !gKeepWaiting || gKeepWaiting(file ? file : "", secondsWaited);
}

// The maps the program set; without them the engine keeps its standard maps.
std::optional<CollatingMaps>& collatingMaps() {
  // Built on first use, so setCollatingMaps also works when called while another source file's
  // globals are still being initialized.
  static std::optional<CollatingMaps> maps;
  return maps;
}

void fillCollatingMaps(uint8_t* ansi, uint8_t* oem, uint8_t* upper) {
  const std::optional<CollatingMaps>& maps = collatingMaps();
  // Returning without touching the three buffers is what leaves the engine's standard maps in
  // force.
  if (!maps) return;
  std::memcpy(ansi, maps->ansi, 256);
  std::memcpy(oem, maps->oem, 256);
  std::memcpy(upper, maps->upper, 256);
}

// The engine's fatal errors reach the display installed in this copy of the platform layer.
void showFatal(int code, const char* message) {
  platform::FatalDisplay display = platform::fatalDisplay();
  if (display) display(code, message ? message : "");
}

// The import windows as the engine sees them: forwarded to whatever the UI installed.
int pickFile(char* name, size_t nameCapacity, char* owner, size_t ownerCapacity, char* options,
             size_t optionsCapacity, const larkspur::OpenFileRequest* browse) {
  if (!gImportUi || !gImportUi->pickFile) return 0;
  return gImportUi->pickFile(name, nameCapacity, owner, ownerCapacity, options, optionsCapacity,
                             browse);
}
int pickItem(const char* caption, const char* prompt, const char* const* items, size_t count) {
  if (!gImportUi || !gImportUi->pickItem) return -1;
  return gImportUi->pickItem(caption, prompt, items, count);
}
// The engine is given this fixed pair once; setImportUi can then swap or remove the real windows
// without another registration.
const larkspur::ImportUi kImportUi{pickFile, pickItem};

// Registered by address, so it must have static storage. discardHandle passes the same table
// again.
larkspur::RuntimeServices gServices{};
int gRegistered = -1;  // -1: not yet; else the result of registration

int32_t rawCall(uint16_t op, ControlBlock& file, const std::vector<Arg>& args, EngineCall& out) {
  // Calls can nest, for instance when a hook run by the engine makes a call of its own. Saving and
  // restoring the outer target keeps the inner call's error and text out of the outer EngineCall.
  EngineCall* outer = gCall;
  gCall = &out;
  ArgList list{args.data(), uint16_t(args.size())};
  out.result = LARKSPUR(op, &file, &list);
  gCall = outer;
  return out.result;
}

}  // namespace

int registerDriver() {
  // A failed registration is remembered as well: once 90 is stored, later calls return 90 without
  // asking the engine again.
  if (gRegistered >= 0) return gRegistered;
  gServices.postError = postError;
  gServices.textResult = textResult;
  gServices.filter = filterRecord;
  gServices.completeFileName = completeName;
  gServices.pump = pump;
  gServices.importUi = &kImportUi;
  gServices.showFatal = showFatal;
  gServices.collatingMaps = fillCollatingMaps;
  gServices.keepWaiting = keepWaiting;
  ControlBlock any{};
  EngineCall call;
  // Uses rawCall because callEngine would enter registerDriver again while gRegistered is still
  // -1, and recurse without end.
  rawCall(larkspur::Op::Send, any, {argText(larkspur::SendText::Register), argPointer(&gServices)},
          call);
  const char* driverName =
      reinterpret_cast<const char*>(LKF_DRVREG) + larkspur::RegistrationOffset::DriverName;
  // The comparison stops at the terminator, so the name must be exactly "LARKSPUR"; a longer name
  // that merely starts with it is rejected.
  bool ours = call.result != 0 && std::strncmp(driverName, "LARKSPUR", 21) == 0;
  gRegistered = ours ? 0 : ErrorCode::DriverError;
  return gRegistered;
}

EngineCall callEngine(uint16_t operation, ControlBlock& file,
                      std::initializer_list<Arg> arguments) {
  EngineCall call;
  if (int rc = registerDriver()) {
    call.error = rc;
    // With error set to 90 beside the -1, refused stays false: a failed registration counts as an
    // error, not as a refusal.
    call.result = -1;
    return call;
  }
  rawCall(operation, file, std::vector<Arg>(arguments), call);
  // Only -1 with nothing posted is a refusal. A -1 with a code is an ordinary error, and other
  // results are left for the caller to interpret.
  call.refused = call.result == -1 && call.error == 0;
  return call;
}

void discardHandle(ControlBlock& file) {
  // Without a handle there is nothing to free, and this check comes first so that such a block
  // does not trigger registration. Errors of the calls below are dropped.
  if (!file.tableHandle || registerDriver()) return;
  EngineCall call;
  rawCall(larkspur::Op::Send, file, {argText(larkspur::SendText::FreeFile)}, call);
  // Registering again (with the same services) also discards a handle that is not open.
  if (file.tableHandle)
    rawCall(larkspur::Op::Send, file,
            {argText(larkspur::SendText::Register), argPointer(&gServices)}, call);
}

Arg argU16(uint16_t v) { return Arg{ArgKind::U16, v, nullptr, 0}; }
Arg argU32(uint32_t v) { return Arg{ArgKind::U32, v, nullptr, 0}; }
Arg argText(std::string_view text) {
  // The text is not copied, so it must outlive the call. The length travels separately, and a view
  // without data becomes "" so that the pointer is never null.
  return Arg{ArgKind::Text, 0, text.data() ? text.data() : "", uint32_t(text.size())};
}
Arg argPointer(const void* p) { return Arg{ArgKind::Pointer, 0, p, 0}; }

std::string completeFileName(std::string_view name, std::string_view defaultExtension) {
  return platform::completeDosName(name, defaultExtension);
}

void setPump(std::function<void()> p) { gPump = std::move(p); }
void setKeepWaiting(std::function<bool(const std::string&, uint32_t)> ask) {
  gKeepWaiting = std::move(ask);
}
void setImportUi(const larkspur::ImportUi* ui) { gImportUi = ui; }
void setCollatingMaps(const CollatingMaps& maps) { collatingMaps() = maps; }

void setFatalDisplay(platform::FatalDisplay display) {
  platform::setFatalDisplay(std::move(display));
}

ScopedRecordFilter::ScopedRecordFilter(ControlBlock& file,
                                       std::function<bool(const uint8_t*)> pass) {
  // There is a single slot, which the destructor empties instead of restoring what was there
  // before, so two of these must not overlap. The control block must stay at its address
  // meanwhile.
  gFilter = RecordFilter{&file, std::move(pass)};
}
ScopedRecordFilter::~ScopedRecordFilter() { gFilter = RecordFilter{}; }

}  // namespace runtime
