// ShowWarning: shows one message of the numbered catalogue (message_catalogue.h) with the error
// text of the last file operation, and returns the button pressed (OK 1, Yes 2, No 4, Retry 16,
// Cancel 64). The messages that end the application do so after their box is closed, with
// their final text; Msg::InvalidKey ends it only when the answer is No. A number the catalogue does
// not hold shows nothing and returns 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/message_catalogue.h"
#include "platform/runtime/files/error_texts.h"

namespace app {

using shell::Msg;

int ShowWarning(Msg message, std::string_view t1 = {}, std::string_view t2 = {},
                std::string_view t3 = {}, std::string_view t4 = {});

// A message of the catalogue kept to be shown later, with the error of the file operation that
// failed when it was kept. A failure inside a transaction is shown only once the transaction is
// rolled back, so that no message waits for a person while this station holds the files.
struct PendingWarning {
  std::optional<Msg> message;
  std::string t1, t2;
  runtime::ErrorInfo error;

  // The message, with the error of the last file operation.
  static PendingWarning of(Msg message, std::string_view t1 = {}, std::string_view t2 = {});
  explicit operator bool() const { return message.has_value(); }
  // Shows it (as ShowWarning does) and returns the button pressed; 0 when nothing is kept.
  int show() const;
};

}  // namespace app
