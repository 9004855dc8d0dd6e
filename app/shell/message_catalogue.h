// The numbered message catalogue: every error and confirmation text of the data-handling code
// comes from here, so its wording is the same wherever it appears. Composing a message is
// pure (it needs only the arguments and the error text E); ShowWarning shows the result.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Message box buttons (a set of them is their sum) and icons, as the runtime numbers them.
namespace Button {
constexpr int Ok = 1, Yes = 2, No = 4, Retry = 16, Cancel = 64;
}
namespace Icon {
constexpr int Exclamation = 32515, Information = 32516;
}

// The messages of the catalogue by name; the value is the message's number, which never
// changes. Numbers 6-13, 19-23 and 26-29 are not used by this program.
enum class Msg : int {
  InvalidFile = 1,               // "Invalid File": a data file cannot be read; ends the program
  InvalidKey = 2,                // "Invalid Key": rebuild the key? No ends the program
  KeyRebuildError = 3,           // "Key Rebuild Error"; ends the program
  FileCreationError = 4,         // "File Creation Error" while creating; ends the program
  CreatedFileOpenError = 5,      // "File Creation Error" opening the created file; ends it
  RecordInsertError = 14,        // "Record Insert Error"
  UpdateOperationError = 15,     // "Update Operation Error" (or "changed by another station")
  RecordChangeRetry = 16,        // "Record Update Error": save the change again?
  DeleteOperationError = 17,     // "Delete Operation Error"
  RecordDeleteRetry = 18,        // "Record Update Error": delete again?
  DuplicateKeyError = 24,        // "Duplicate Key Error"
  AutoIncrementError = 25,       // "Auto Increment Error": Retry or Cancel
  FileAccessError = 30,          // "File Access Error"
  ProcessError = 31,             // "Process PUT Error" / "Process DELETE Error"
  ConfirmDelete = 32,            // "Confirm Delete"
  UpdateCancelled = 33,          // "Update Cancelled": save the changes?
  TransactionFramingError = 34,  // "Transaction Framing Error"
  RecordRetrievalError = 35,     // "Record Retrieval Error"
  ViewOpenError = 36,            // "View Open Error"
  RequiredField = 38,            // "Required Field": a field that cannot be saved blank
  DuplicateTeamName = 39,        // "Duplicate Team Name": another team of the season has it
};

struct CatalogueMessage {
  std::string caption;
  std::string text;
  int icon = Icon::Information;
  int buttons = Button::Ok;
  int defaultButton = Button::Ok;
  // When not empty, the application ends with this final text after the box is closed
  // (for message 2 only when the answer is No).
  std::string endText;
};

// The error text E: the description of the last error (trailing blanks removed), a blank and
// the number in parentheses; at most 150 characters.
std::string errorText(std::string_view description, int number);

// Message `number` with its arguments T1..T4 and the error text E (`lastError` is the result
// of the last file operation, which message 15 looks at). Nothing for a number the catalogue
// does not hold.
std::optional<CatalogueMessage> composeMessage(Msg number, std::string_view t1, std::string_view t2,
                                               std::string_view t3, std::string_view t4,
                                               std::string_view e, int lastError);

}  // namespace shell
