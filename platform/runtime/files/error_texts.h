// The runtime's error numbering and its texts, and how the engine's codes map onto it.
//
// The engine posts its own codes (platform file errors in their operating-system numbering,
// and its own conditions). Most of them mean the same in the runtime's numbering and pass
// unchanged; a file that is not a Larkspur file is reported as the runtime's invalid-file
// error 47 (the application treats both alike); codes that only make sense in the engine's
// own terms, and any code the runtime does not know, become 90, with the engine's code and
// text kept beside it.
#pragma once

#include <string>
#include <string_view>

namespace runtime {

// The codes the application tests (and the view's own).
namespace ErrorCode {
constexpr int None = 0, FileNotFound = 2, PathNotFound = 3, AccessDenied = 5, IsLocked = 32,
              NoRecord = 33, RecordNotFound = 35, NotOpen = 37, DuplicateKey = 40, RecordHeld = 43,
              KeyInvalid = 46, InvalidFile = 47, AlreadyOpen = 52, TransactionActive = 56,
              Changed = 89, DriverError = 90,
              // A view's filter that does not compile (the view's own error, never the engine's).
    InvalidFilter = 100;
}

// The last error of a file operation: the runtime's number and text, and the engine's own
// code and text (the same as the runtime's unless the runtime number is 90 or 47 for a
// file that is not a Larkspur file).
struct ErrorInfo {
  int code = 0;
  std::string text;
  int engineCode = 0;
  std::string engineText;
  explicit operator bool() const { return code != 0; }
};

// The runtime's text for one of its numbers ("File Not Found" for 2); an unknown number gives
// "Error " and the number.
std::string errorText(int code);

// The runtime's error for a code posted by the engine.
ErrorInfo fromEngineCode(int engineCode);

// An error of the runtime itself (no engine code behind it): the engine fields repeat it.
ErrorInfo runtimeError(int code, std::string_view detail = {});

// The engine refused an operation without a code (a commit without a transaction, an unlock
// without a lock): reported as 90 with engine code 0.
ErrorInfo refusedByEngine();

}  // namespace runtime
