/*
 * Turns error numbers into the ErrorInfo that callers receive, using one table for both the
 * runtime's codes and the engine's. Each row gives a text and says under which number an engine
 * code is reported; code and text describe the reported error, while engineCode and engineText
 * keep what lay behind it. Numbers without a row still get a text with the number in it, so no
 * error ends up blank.
 */
#include "platform/runtime/error_texts.h"

#include <array>

namespace runtime {

namespace {

// How the runtime reports an engine code.
enum class Reported {
  Same,     // under the same number
  Invalid,  // as 47, the invalid file
  Own,      // as 90, with the engine's code and text beside it
};

// The texts are string literals, so the pointers stay valid for the whole run.
struct ErrorRow {
  int code;
  const char* text;
  Reported reported;
};

// Every number either side uses. Texts are the runtime's; for the engine's own codes (Own)
// they are the engine's description, which the application shows with 90.
constexpr std::array kErrors{
    ErrorRow{0, "No Error", Reported::Same},
    ErrorRow{1, "Invalid Function", Reported::Same},
    ErrorRow{2, "File Not Found", Reported::Same},
    ErrorRow{3, "Path Not Found", Reported::Same},
    ErrorRow{4, "Too Many Open Files", Reported::Same},
    ErrorRow{5, "Access Denied", Reported::Same},
    ErrorRow{6, "Invalid File Handle", Reported::Same},
    ErrorRow{8, "Insufficient Memory", Reported::Same},
    ErrorRow{12, "Invalid Access Code", Reported::Same},
    ErrorRow{29, "Write Fault", Reported::Same},
    ErrorRow{30, "Read Fault", Reported::Same},
    ErrorRow{31, "General Failure", Reported::Same},
    ErrorRow{32, "File Is Already Locked", Reported::Same},
    ErrorRow{33, "Record Not Available", Reported::Same},
    ErrorRow{35, "Record Not Found", Reported::Same},
    ErrorRow{36, "Not A Larkspur File", Reported::Invalid},
    ErrorRow{37, "File Not Open", Reported::Same},
    ErrorRow{39, "Disk Full", Reported::Same},
    ErrorRow{40, "Creates Duplicate Key", Reported::Same},
    ErrorRow{43, "Record Is Already Held", Reported::Same},
    ErrorRow{45, "Invalid Filename", Reported::Same},
    ErrorRow{46, "Key File Must Be Rebuilt", Reported::Same},
    ErrorRow{47, "Invalid Record Declaration", Reported::Same},
    ErrorRow{52, "File Already Open", Reported::Same},
    ErrorRow{54, "File Creation Not Allowed", Reported::Same},
    ErrorRow{56, "Transaction Already Active", Reported::Same},
    ErrorRow{63, "Exclusive Access Required", Reported::Same},
    ErrorRow{75, "Invalid Field Type Descriptor", Reported::Own},
    ErrorRow{76, "Invalid Index Component", Reported::Own},
    ErrorRow{79, "Unsupported Data Type", Reported::Own},
    ErrorRow{80, "Operation Not Supported By The Driver", Reported::Own},
    ErrorRow{87, "Invalid Parameter", Reported::Same},
    ErrorRow{89, "Record Changed By Another Station", Reported::Same},
    ErrorRow{90, "File Driver Error", Reported::Same},
    ErrorRow{100, "Invalid Filter Expression", Reported::Same},
};

// A linear scan, so the rows need no particular order for lookup; with a duplicate code the first
// row would win. The result points into the static table and is null for an unlisted code.
const ErrorRow* find(int code) {
  for (const ErrorRow& row : kErrors)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

// Code 7 has no row, for example, and gives "Error 7".
std::string errorText(int code) {
  if (const ErrorRow* row = find(code)) return row->text;
  return "Error " + std::to_string(code);
}

// Code 5 stays 5, with "Access Denied" as both texts. Code 75 is reported as 90: text becomes
// "File Driver Error" and engineText keeps "Invalid Field Type Descriptor".
ErrorInfo fromEngineCode(int engineCode) {
  ErrorInfo e;
  e.engineCode = engineCode;
  const ErrorRow* row = find(engineCode);
  e.engineText = row ? row->text : "Driver Error " + std::to_string(engineCode);
  // An unlisted engine code is treated like the engine's own codes, so it arrives as the driver
  // error and not under a number the table does not know.
  Reported how = row ? row->reported : Reported::Own;
  e.code = how == Reported::Same ? engineCode
           : how == Reported::Invalid ? ErrorCode::InvalidFile
                                      : ErrorCode::DriverError;
  // Looked up by the reported code, not the engine's, so this has to follow the mapping above.
  e.text = errorText(e.code);
  return e;
}

// Here no engine code is translated: both numbers are the same. An empty detail repeats the
// standard text, so engineText is filled either way; a given detail is copied, so the view need
// not outlive the call.
ErrorInfo runtimeError(int code, std::string_view detail) {
  ErrorInfo e;
  e.code = e.engineCode = code;
  e.text = errorText(code);
  e.engineText = detail.empty() ? e.text : std::string(detail);
  return e;
}

ErrorInfo refusedByEngine() {
  ErrorInfo e;
  e.code = ErrorCode::DriverError;
  e.text = errorText(e.code);
  // There is no engine number for this failure, and 0 is the code whose text is "No Error". The
  // failure is therefore visible in code, not in engineCode.
  e.engineCode = 0;
  e.engineText = "Operation Refused In The File's Present State";
  return e;
}

}  // namespace runtime
