// ShowWarning: shows one message of the numbered catalogue (message_catalogue.h) with the error
// text of the last file operation, and returns the button pressed (OK 1, Yes 2, No 4, Retry 16,
// Cancel 64). The messages that end the application do so after their box is closed, with
// their final text; Msg::InvalidKey ends it only when the answer is No. A number the catalogue does
// not hold shows nothing and returns 0.
#pragma once

#include <string_view>

#include "app/shell/message_catalogue.h"

namespace app {

using shell::Msg;

int ShowWarning(Msg message, std::string_view t1 = {}, std::string_view t2 = {},
                std::string_view t3 = {}, std::string_view t4 = {});

}  // namespace app
