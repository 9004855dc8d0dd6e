// ShowWarning as a person meets it: the box's text, caption, icon and buttons with the error
// text of the last real file operation, the answer handed back, and the messages that end the
// program (in a forked child: its exit status and the final text on standard error).
#include <gtest/gtest.h>

#include "app/shell/core_test_support.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"

namespace app {
namespace {

using testing::DataFolder;
using testing::runEnding;

class ShowWarningTest : public DataFolder {
 protected:
  // Leaves "File Not Found (2)" as the last error: a real open of a file that is not there.
  void missingFileError() {
    runtime::DataFile file(declaration(FileId::Stats));
    ASSERT_EQ(file.open(), runtime::ErrorCode::FileNotFound);
  }
};

TEST_F(ShowWarningTest, ShowsTheCatalogueTextWithTheLastError) {
  missingFileError();
  answerWith(runtime::ButtonCancel);
  EXPECT_EQ(ShowWarning(Msg::TransactionFramingError, "Delete", "Games"),
            runtime::ButtonOk);  // an OK box answers OK
  ASSERT_EQ(responder.messages.size(), 1u);
  const runtime::MessageShown& m = responder.messages[0];
  EXPECT_EQ(m.caption, "Transaction Framing Error");
  EXPECT_EQ(
      m.text,
      "Error: (File Not Found (2)) attempting to frame the delete transaction on Games.  Delete "
      "transaction cancelled.");
  EXPECT_EQ(m.icon, runtime::IconInformation);
  EXPECT_EQ(m.buttons, runtime::ButtonOk);
}

TEST_F(ShowWarningTest, ReturnsTheButtonPressedWithTheCatalogueDefault) {
  struct Case {
    int number;
    int32_t buttons, defaultButton, icon, answer;
  };
  const Case cases[] = {
      {16, runtime::ButtonYes | runtime::ButtonNo | runtime::ButtonCancel, runtime::ButtonCancel,
       runtime::IconInformation, runtime::ButtonYes},
      {25, runtime::ButtonRetry | runtime::ButtonCancel, runtime::ButtonCancel,
       runtime::IconInformation, runtime::ButtonRetry},
      {32, runtime::ButtonOk | runtime::ButtonCancel, runtime::ButtonCancel,
       runtime::IconExclamation, runtime::ButtonOk},
      {33, runtime::ButtonYes | runtime::ButtonNo | runtime::ButtonCancel, runtime::ButtonNo,
       runtime::IconExclamation, runtime::ButtonCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    responder.messages.clear();
    answerWith(c.answer);
    EXPECT_EQ(ShowWarning(Msg(c.number)), c.answer);
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].buttons, c.buttons);
    EXPECT_EQ(responder.messages[0].defaultButton, c.defaultButton);
    EXPECT_EQ(responder.messages[0].icon, c.icon);
  }
}

TEST_F(ShowWarningTest, TheEnginesOwnErrorIsShownInItsOwnTerms) {
  // A commit without a transaction is refused by the engine without a code: 90.
  ASSERT_EQ(runtime::commitTransaction(), runtime::ErrorCode::DriverError);
  ShowWarning(Msg::RecordRetrievalError, "Games");
  ASSERT_EQ(responder.messages.size(), 1u);
  const runtime::ErrorInfo& last = runtime::lastFileError();
  EXPECT_EQ(responder.messages[0].text,
            "Error: (" + last.engineText + " (" + std::to_string(last.engineCode) +
                ")) attempting to access a record from the Games file.  "
                "Returning to previous window.");
}

TEST_F(ShowWarningTest, ChangedByAnotherStationHidesTheArgument) {
  // After a success the last error is 0: message 15 then speaks of the other station.
  runtime::DataFile file(declaration(FileId::Teams));
  ASSERT_EQ(file.create(), 0);
  ShowWarning(Msg::UpdateOperationError, "Record Changed by Another Station");
  missingFileError();
  ShowWarning(Msg::UpdateOperationError, "Teams");
  ASSERT_EQ(responder.messages.size(), 2u);
  EXPECT_EQ(responder.messages[0].text, "This record was changed by another station.");
  EXPECT_EQ(responder.messages[1].text,
            "An error (File Not Found (2)) was experienced when attempting to update a record from "
            "the file.  "
            "Probable Cause: Teams.");
}

TEST_F(ShowWarningTest, UnknownNumbersShowNothing) {
  for (int number : {0, 6, 13, 19, 26, 29, 37, -1})
    EXPECT_EQ(ShowWarning(Msg(number), "x"), 0) << number;
  EXPECT_TRUE(responder.messages.empty());
}

TEST_F(ShowWarningTest, EndingMessagesEndTheProgramWithTheirFinalText) {
  struct Case {
    int number;
    int32_t answer;
    const char* caption;
    const char* finalText;
  };
  const Case cases[] = {
      {1, runtime::ButtonOk, "Invalid File", "Invalid File!"},
      {2, runtime::ButtonNo, "Invalid Key", "Invalid Key!"},
      {3, runtime::ButtonOk, "Key Rebuild Error", "Error Rebuilding Key!"},
      {4, runtime::ButtonOk, "File Creation Error", "File Creation Error!"},
      {5, runtime::ButtonOk, "File Creation Error", "File Creation Error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    testing::Ended e = runEnding([&] { ShowWarning(Msg(c.number), "TEAMS"); }, c.answer);
    EXPECT_TRUE(e.exitedWith(1)) << e.stderrText;
    EXPECT_NE(e.stderrText.find(std::string("[") + c.caption + "]"), std::string::npos)
        << e.stderrText;
    // The last line on standard error is the final text.
    EXPECT_TRUE(e.stderrText.ends_with(std::string("\n") + c.finalText + "\n")) << e.stderrText;
  }
}

TEST_F(ShowWarningTest, RebuildQuestionAnsweredYesReturns) {
  testing::Ended e =
      runEnding([] { std::fprintf(stderr, "answer %d\n", ShowWarning(Msg::InvalidKey, "TEAMS")); },
                runtime::ButtonYes);
  EXPECT_TRUE(e.exitedWith(0)) << e.stderrText;
  EXPECT_NE(
      e.stderrText.find(
          "[Invalid Key] TEAMS key file is invalid.  Do you want to rebuild the key?\nanswer 2\n"),
      std::string::npos)
      << e.stderrText;
}

}  // namespace
}  // namespace app
