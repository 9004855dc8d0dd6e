/*
 * Turns error codes into the ErrorInfo that file operations report, using one table that holds a
 * text and a reporting rule for each known code. fromEngineCode looks up the engine's code, keeps
 * it with its text in the engine fields, and derives the runtime's number from the rule; errorText
 * then supplies the text for that number. runtimeError and refusedByEngine build the same
 * structure for errors that do not come with an engine code.
 */
#include "platform/runtime/files/error_texts.h"

#include "larkspur/contract.h"
#include "platform/os/disk_file.h"

#include <array>

namespace runtime {

namespace Result = larkspur::Result;
namespace OsError = platform::OsError;

namespace {

// How the runtime reports an engine code.
enum class Reported {
  Same,     // under the same number
  Invalid,  // as 47, the invalid file
  Own,      // as 90, with the engine's code and text beside it
};

// One known code. The rule in reported matters only to fromEngineCode; errorText returns the text
// whatever the rule is.
struct ErrorRow {
  int code;
  const char* text;
  Reported reported;
};

// Every number either side uses. Texts are the runtime's; for the engine's own codes (Own)
// they are the engine's description, which the application shows with 90.
constexpr std::array kErrors{
    ErrorRow{Result::Ok, "No Error", Reported::Same},
    ErrorRow{OsError::NotSupported, "Invalid Function", Reported::Same},
    ErrorRow{Result::NotFound, "File Not Found", Reported::Same},
    ErrorRow{Result::PathNotFound, "Path Not Found", Reported::Same},
    ErrorRow{Result::TooManyOpenFiles, "Too Many Open Files", Reported::Same},
    ErrorRow{Result::AccessDenied, "Access Denied", Reported::Same},
    ErrorRow{OsError::InvalidHandle, "Invalid File Handle", Reported::Same},
    ErrorRow{Result::OutOfMemory, "Insufficient Memory", Reported::Same},
    ErrorRow{OsError::InvalidAccess, "Invalid Access Code", Reported::Same},
    ErrorRow{OsError::WriteFault, "Write Fault", Reported::Same},
    ErrorRow{OsError::ReadFault, "Read Fault", Reported::Same},
    ErrorRow{OsError::GeneralFailure, "General Failure", Reported::Same},
    ErrorRow{Result::LockTimedOut, "File Is Already Locked", Reported::Same},
    ErrorRow{Result::NoRecord, "Record Not Available", Reported::Same},
    ErrorRow{Result::RecordNotFound, "Record Not Found", Reported::Same},
    ErrorRow{Result::InvalidFile, "Not A Larkspur File", Reported::Invalid},
    ErrorRow{Result::NotOpen, "File Not Open", Reported::Same},
    ErrorRow{OsError::DiskFull, "Disk Full", Reported::Same},
    ErrorRow{Result::DuplicateKey, "Creates Duplicate Key", Reported::Same},
    ErrorRow{Result::RecordHeld, "Record Is Already Held", Reported::Same},
    ErrorRow{Result::InvalidName, "Invalid Filename", Reported::Same},
    ErrorRow{Result::KeysIncomplete, "Key File Must Be Rebuilt", Reported::Same},
    ErrorRow{Result::BadDeclaration, "Invalid Record Declaration", Reported::Same},
    ErrorRow{Result::AlreadyOpen, "File Already Open", Reported::Same},
    ErrorRow{Result::CreateNotAllowed, "File Creation Not Allowed", Reported::Same},
    ErrorRow{Result::TransactionActive, "Transaction Already Active", Reported::Same},
    ErrorRow{Result::ExclusiveRequired, "Exclusive Access Required", Reported::Same},
    ErrorRow{Result::BadDescriptor, "Invalid Field Type Descriptor", Reported::Own},
    ErrorRow{Result::BadComponentText, "Invalid Index Component", Reported::Own},
    ErrorRow{Result::UnsupportedType, "Unsupported Data Type", Reported::Own},
    ErrorRow{Result::NotSupported, "Operation Not Supported By The Driver", Reported::Own},
    ErrorRow{OsError::InvalidParameter, "Invalid Parameter", Reported::Same},
    ErrorRow{Result::Changed, "Record Changed By Another Station", Reported::Same},
    ErrorRow{ErrorCode::DriverError, "File Driver Error", Reported::Same},
    ErrorRow{ErrorCode::InvalidFilter, "Invalid Filter Expression", Reported::Same},
};

// Linear search in which the first match wins, so a second row with the same code would never be
// reached. Null means the code is unknown, and both callers have a fallback for that.
const ErrorRow* find(int code) {
  for (const ErrorRow& row : kErrors)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

std::string errorText(int code) {
  if (const ErrorRow* row = find(code)) return row->text;
  return "Error " + std::to_string(code);
}

ErrorInfo fromEngineCode(int engineCode) {
  ErrorInfo e;
  e.engineCode = engineCode;
  const ErrorRow* row = find(engineCode);
  e.engineText = row ? row->text : "Driver Error " + std::to_string(engineCode);
  // Unknown codes are treated like the engine's own. If 9999 has no row, the result is code 90
  // with "File Driver Error", engineCode 9999 and engineText "Driver Error 9999".
  Reported how = row ? row->reported : Reported::Own;
  e.code = how == Reported::Same      ? engineCode
           : how == Reported::Invalid ? ErrorCode::InvalidFile
                                      : ErrorCode::DriverError;
  // Looked up from the translated number, not the engine's, so text always belongs to code while
  // engineText keeps the original description.
  e.text = errorText(e.code);
  return e;
}

ErrorInfo runtimeError(int code, std::string_view detail) {
  ErrorInfo e;
  e.code = e.engineCode = code;
  e.text = errorText(code);
  // The detail goes only into engineText. For code 100 with a detail, text remains "Invalid Filter
  // Expression" and engineText carries the detail; without one both fields hold the same text.
  e.engineText = detail.empty() ? e.text : std::string(detail);
  return e;
}

ErrorInfo refusedByEngine() {
  ErrorInfo e;
  e.code = ErrorCode::DriverError;
  e.text = errorText(e.code);
  // Zero marks that the engine posted nothing, so callers must test code, which is 90 here, to see
  // that the operation failed.
  e.engineCode = 0;
  e.engineText = "Operation Refused In The File's Present State";
  return e;
}

}  // namespace runtime
