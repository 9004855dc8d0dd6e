#include "app/shell/show_warning.h"

#include "app/shell/message_catalogue.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"

namespace app {

namespace {

// The error text E of the last file operation; for an error the engine reports in its own terms
// (90), the engine's own description and code.
std::string lastErrorText(const runtime::ErrorInfo& last) {
  if (last.code == runtime::ErrorCode::DriverError)
    return shell::errorText(last.engineText, last.engineCode);
  return shell::errorText(last.text.empty() ? runtime::errorText(last.code) : last.text, last.code);
}

}  // namespace

int ShowWarning(Msg message, std::string_view t1, std::string_view t2, std::string_view t3,
                std::string_view t4) {
  const runtime::ErrorInfo& last = runtime::lastFileError();
  const std::string e = lastErrorText(last);
  std::optional<shell::CatalogueMessage> m =
      shell::composeMessage(message, t1, t2, t3, t4, e, last.code);
  if (!m) return 0;
  int answer = runtime::Message(m->text, m->caption, m->icon, m->buttons, m->defaultButton);
  bool ends = !m->endText.empty() && (message != Msg::InvalidKey || answer == shell::Button::No);
  if (ends) runtime::EndApplication(m->endText);
  return answer;
}

}  // namespace app
