// What start-up installs: a fatal error of the engine is shown as a message box before the
// process ends (the test main installed the services as the program does).
#include <gtest/gtest.h>

#include "platform/os/fatal.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

TEST(Startup, FatalErrorsOfTheEngineAreShownInAMessageBox) {
  runtime::Responder responder;
  runtime::SetResponder(&responder);
  platform::FatalDisplay display = platform::fatalDisplay();
  ASSERT_TRUE(display);
  display(7, "Internal error : lkfbt line 12");
  runtime::SetResponder(nullptr);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, "Internal error : lkfbt line 12");
  EXPECT_EQ(responder.messages[0].icon, runtime::IconHand);
  EXPECT_EQ(responder.messages[0].buttons, runtime::ButtonOk);
}

}  // namespace
}  // namespace app
