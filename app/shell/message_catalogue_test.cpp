/*
 * Checks composeMessage and errorText against literal expected results. Each row of a table pairs
 * the arguments of one call with the message it must give, and the first test builds one error
 * text and runs every row through composeMessage with it. The other tests cover numbers that give
 * no message and the length limit of the error text. A new wording is covered by adding a row,
 * with no change to the test body.
 */
#include "app/shell/message_catalogue.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// One call and its result: the fields down to lastError are passed in, those from caption on are
// compared.
struct Case {
  int number;
  // May carry trailing blanks, which must not reach the message: "ROSTER   " is expected as
  // "ROSTER key file is invalid."
  const char* t1;
  const char* t2;
  // Passed beside the error text and never merged into it: the row with 47 still expects "(33)".
  // For number 15, the rows with 89 and 0 expect the short text about another station, while 33
  // with "Disk full" expects the long one.
  int lastError;
  const char* caption;
  const char* text;
  int icon;
  // A sum of Button values compared as one number; defaultButton is one of its terms.
  int buttons;
  int defaultButton;
  // Set only in the rows for 1, 2 and 5, where it is the caption with an exclamation mark; the
  // others must leave it empty.
  const char* endText;
};

// E is "Record Not Found (33)" unless a case says otherwise through lastError.
const Case kCases[] = {
    {1, "TEAMS", "", 47, "Invalid File",
     "Error: (Record Not Found (33)) accessing TEAMS.  Press OK to end this application.",
     Icon::Information, Button::Ok, Button::Ok, "Invalid File!"},
    {2, "ROSTER   ", "", 46, "Invalid Key",
     "ROSTER key file is invalid.  Do you want to rebuild the key?", Icon::Exclamation,
     Button::Yes + Button::No, Button::Yes, "Invalid Key!"},
    {5, "GAMES", "", 5, "File Creation Error",
     "Error: (Record Not Found (33)) opening created file:GAMES.  Press OK to end this "
     "application.",
     Icon::Information, Button::Ok, Button::Ok, "File Creation Error!"},
    {15, "Record Changed by Another Station", "", 89, "Update Operation Error",
     "This record was changed by another station.", Icon::Information, Button::Ok, Button::Ok, ""},
    {15, "Record Changed by Another Station", "", 0, "Update Operation Error",
     "This record was changed by another station.", Icon::Information, Button::Ok, Button::Ok, ""},
    {15, "Disk full", "", 33, "Update Operation Error",
     "An error (Record Not Found (33)) was experienced when attempting to update a record from the "
     "file.  "
     "Probable Cause: Disk full.",
     Icon::Information, Button::Ok, Button::Ok, ""},
    {24, "Season description key", "", 40, "Duplicate Key Error",
     "Adding this record creates a duplicate entry for the key:Season description key",
     Icon::Information, Button::Ok, Button::Ok, ""},
    {25, "", "", 33, "Auto Increment Error",
     "Attempts to automatically number this record have failed.  Error: Record Not Found (33).",
     Icon::Information, Button::Retry + Button::Cancel, Button::Cancel, ""},
    {31, "Put", "ROSTER", 33, "Process PUT Error",
     "An error was experienced when making changes to the ROSTER file.  Error: Record Not Found "
     "(33)",
     Icon::Information, Button::Ok, Button::Ok, ""},
    {31, "Delete", "STATS", 33, "Process DELETE Error",
     "An error was experienced when deleting a record from the STATS file.  Error: Record Not "
     "Found (33)",
     Icon::Information, Button::Ok, Button::Ok, ""},
    {33, "", "", 0, "Update Cancelled", "Do you want to save the changes to this record?",
     Icon::Exclamation, Button::Yes + Button::No + Button::Cancel, Button::No, ""},
    {34, "Delete", "Games", 32, "Transaction Framing Error",
     "Error: (Record Not Found (33)) attempting to frame the delete transaction on Games.  Delete "
     "transaction "
     "cancelled.",
     Icon::Information, Button::Ok, Button::Ok, ""},
    {38, "Season Description", "", 0, "Required Field",
     "The field Season Description cannot be left blank.  Enter a value before saving this "
     "record.",
     Icon::Information, Button::Ok, Button::Ok, ""},
    {39, "owls", "Owls", 0, "Duplicate Team Name",
     "The team name owls is already used by the team Owls of this season.  Enter another name "
     "before saving this record.",
     Icon::Information, Button::Ok, Button::Ok, ""},
};

TEST(MessageCatalogue, ComposesEachMessageAsShown) {
  // The padding goes before the code is appended in brackets, leaving one blank between them.
  const std::string e = errorText("Record Not Found     ", 33);
  EXPECT_EQ(e, "Record Not Found (33)");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    auto m = composeMessage(Msg(c.number), c.t1, c.t2, "", "", e, c.lastError);
    // Stops the test here, since the lines below dereference the result.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->caption, c.caption);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->icon, c.icon);
    EXPECT_EQ(m->buttons, c.buttons);
    EXPECT_EQ(m->defaultButton, c.defaultButton);
    EXPECT_EQ(m->endText, c.endText);
  }
}

TEST(MessageCatalogue, UnusedNumbersShowNothing) {
  // Includes 0 and a negative number as well as gaps between used ones. Both texts are filled in,
  // so an empty result can only come from the number.
  for (int n : {0, 6, 13, 19, 23, 26, 29, 37, -1})
    EXPECT_FALSE(composeMessage(Msg(n), "x", "y", "", "", "E", 0)) << n;
}

TEST(MessageCatalogue, ErrorTextIsCutAt150) {
  // Uncut, this would be 205 characters: 200 from the text and 5 from " (90)".
  std::string e = errorText(std::string(200, 'x'), 90);
  EXPECT_EQ(e.size(), 150u);
}

}  // namespace
}  // namespace shell
