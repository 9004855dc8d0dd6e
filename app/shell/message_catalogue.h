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
std::optional<CatalogueMessage> composeMessage(int number, std::string_view t1, std::string_view t2,
                                               std::string_view t3, std::string_view t4,
                                               std::string_view e, int lastError);

}  // namespace shell
