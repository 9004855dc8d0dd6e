/*
 * Turns a catalogue number and a file error into a message box and returns the button pressed.
 * ShowWarning uses the error current at the call, PendingWarning the copy it kept; both go through
 * Show, which may end the application.
 */
#include "app/shell/show_warning.h"

#include "app/shell/message_catalogue.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"

namespace app {

namespace {

// The error text E of a file operation; for an error the engine reports in its own terms (90),
// the engine's own description and code.
std::string errorTextOf(const runtime::ErrorInfo& last) {
  if (last.code == runtime::ErrorCode::DriverError)
    return shell::errorText(last.engineText, last.engineCode);
  // An error that carries no text of its own gets the standard text for its code.
  return shell::errorText(last.text.empty() ? runtime::errorText(last.code) : last.text, last.code);
}

int Show(const runtime::ErrorInfo& last, Msg message, std::string_view t1, std::string_view t2,
         std::string_view t3, std::string_view t4) {
  const std::string e = errorTextOf(last);
  std::optional<shell::CatalogueMessage> m =
      shell::composeMessage(message, t1, t2, t3, t4, e, last.code);
  if (!m) return 0;
  int answer = runtime::Message(m->text, m->caption, m->icon, m->buttons, m->defaultButton);
  // InvalidKey asks whether to rebuild the key: Yes (2) returns to the caller, No (4) ends the
  // program.
  bool ends = !m->endText.empty() && (message != Msg::InvalidKey || answer == shell::Button::No);
  if (ends) runtime::EndApplication(m->endText);
  return answer;
}

}  // namespace

int ShowWarning(Msg message, std::string_view t1, std::string_view t2, std::string_view t3,
                std::string_view t4) {
  return Show(runtime::lastFileError(), message, t1, t2, t3, t4);
}

// Copies texts and error at once, because a later file operation, such as a rollback, can replace
// the last error.
PendingWarning PendingWarning::of(Msg message, std::string_view t1, std::string_view t2) {
  return PendingWarning{message, std::string(t1), std::string(t2), runtime::lastFileError()};
}

int PendingWarning::show() const {
  if (!message) return 0;
  return Show(error, *message, t1, t2, {}, {});
}

}  // namespace app
