/*
 * Turns a message number and its arguments into a finished box description: caption, text, icon,
 * buttons, default button and, for some, a closing text. The error text is made first by
 * errorText, and composeMessage then sets it into the wording of the chosen case. Three small
 * builders layer on each other, message giving the plain OK form while ending and question change
 * what differs. Nothing is displayed, stored or ended here; the caller acts on the returned value,
 * so equal arguments give equal results.
 */
#include "app/shell/message_catalogue.h"

#include <cctype>

#include "platform/runtime/files/error_texts.h"

namespace shell {
namespace {

// Only blanks at the end go; leading blanks and other whitespace stay. Text made up of blanks
// alone becomes empty, which ConfirmDelete relies on.
std::string clipped(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A message with the information icon and an OK button.
CatalogueMessage message(std::string caption, std::string text) {
  CatalogueMessage m;
  m.caption = std::move(caption);
  m.text = std::move(text);
  return m;
}

// Keeps the single OK button from message, so the user has no choice before the application ends.
// An empty endText would make this an ordinary message.
CatalogueMessage ending(std::string caption, std::string text, std::string endText) {
  CatalogueMessage m = message(std::move(caption), std::move(text));
  m.endText = std::move(endText);
  return m;
}

// defaultButton should be one of the values summed in buttons; nothing checks this.
CatalogueMessage question(std::string caption, std::string text, int buttons, int defaultButton,
                          int icon) {
  CatalogueMessage m = message(std::move(caption), std::move(text));
  m.buttons = buttons;
  m.defaultButton = defaultButton;
  m.icon = icon;
  return m;
}

}  // namespace

std::string errorText(std::string_view description, int number) {
  std::string e = clipped(description) + " (" + std::to_string(number) + ")";
  // The cut falls at the end, so the number suffers before the description: 147 characters with
  // number 5 make 151, and the closing parenthesis goes. The size test keeps resize from padding
  // shorter texts with null characters.
  if (e.size() > 150) e.resize(150);
  return e;
}

std::optional<CatalogueMessage> composeMessage(Msg number, std::string_view t1v,
                                               std::string_view t2v, std::string_view t3v,
                                               std::string_view t4v, std::string_view ev,
                                               int lastError) {
  (void)t3v;
  (void)t4v;
  // Clipping comes before the cases so that padded arguments join the sentences without gaps and
  // the comparisons below see the bare word.
  const std::string t1 = clipped(t1v), t2 = clipped(t2v), e = clipped(ev);
  using namespace Button;
  switch (number) {
    case Msg::InvalidFile:
      // When E comes from errorText it carries its own parentheses, so the text reads like "Error:
      // (File Is Already Locked (32)) accessing TEAMS."
      return ending("Invalid File",
                    "Error: (" + e + ") accessing " + t1 + ".  Press OK to end this application.",
                    "Invalid File!");
    case Msg::InvalidKey: {
      // Built with question and then given an endText, since ending would offer OK alone. Yes + No
      // is 2 + 4 = 6.
      CatalogueMessage m =
          question("Invalid Key", t1 + " key file is invalid.  Do you want to rebuild the key?",
                   Yes + No, Yes, Icon::Exclamation);
      m.endText = "Invalid Key!";
      return m;
    }
    case Msg::KeyRebuildError:
      return ending(
          "Key Rebuild Error",
          "Error: (" + e + ") repairing key for " + t1 + ".  Press OK to end this application.",
          "Error Rebuilding Key!");
    case Msg::FileCreationError:
      return ending("File Creation Error",
                    "Error: (" + e + ") creating " + t1 + ".  Press OK to end this application.",
                    "File Creation Error!");
    case Msg::CreatedFileOpenError:
      return ending(
          "File Creation Error",
          "Error: (" + e + ") opening created file:" + t1 + ".  Press OK to end this application.",
          "File Creation Error!");
    case Msg::RecordInsertError:
      return message("Record Insert Error",
                     "An error was experienced during the update of record.  Error: " + e + ".");
    case Msg::UpdateOperationError:
      // The code decides here, not E: with 0 or Changed both E and T1 are left out of the text.
      if (lastError == 0 || lastError == runtime::ErrorCode::Changed)
        return message("Update Operation Error", "This record was changed by another station.");
      return message("Update Operation Error",
                     "An error (" + e +
                         ") was experienced when attempting to update a record from the "
                         "file.  Probable Cause: " +
                         t1 + ".");
    case Msg::RecordChangeRetry:
      return question(
          "Record Update Error",
          "An error was experienced changing this record.  Do you want to try to save again?",
          Yes + No + Cancel, Cancel, Icon::Information);
    case Msg::DeleteOperationError:
      return message("Delete Operation Error",
                     "An error (" + e +
                         ") was experienced when attempting to delete a record from the file " +
                         t1 + ".");
    case Msg::RecordDeleteRetry:
      return question(
          "Record Update Error",
          "An error was experienced deleting this record.  Do you want to try to save again?",
          Yes + No + Cancel, Cancel, Icon::Information);
    case Msg::DuplicateKeyError:
      return message("Duplicate Key Error",
                     "Adding this record creates a duplicate entry for the key:" + t1);
    case Msg::AutoIncrementError:
      return question(
          "Auto Increment Error",
          "Attempts to automatically number this record have failed.  Error: " + e + ".",
          Retry + Cancel, Cancel, Icon::Information);
    case Msg::FileAccessError:
      return message("File Access Error",
                     "File (" + t1 + ") could not be opened.  Error: " + e + ".");
    case Msg::ProcessError:
      // The match is exact and case-sensitive; any other T1, even "put" or an empty one, gets the
      // DELETE wording.
      if (t1 == "Put")
        return message("Process PUT Error", "An error was experienced when making changes to the " +
                                                t2 + " file.  Error: " + e);
      return message(
          "Process DELETE Error",
          "An error was experienced when deleting a record from the " + t2 + " file.  Error: " + e);
    case Msg::ConfirmDelete:  // T1: the record and what goes with it, on a line of its own
      // With an empty T1 the blank line is dropped too, so the text ends at "this record."
      return question("Confirm Delete",
                      "You've selected to delete the highlighted record.  Press OK to confirm "
                      "deletion of this record." +
                          (t1.empty() ? std::string() : "\n\n" + t1),
                      Ok + Cancel, Cancel, Icon::Exclamation);
    case Msg::UpdateCancelled:
      return question("Update Cancelled", "Do you want to save the changes to this record?",
                      Yes + No + Cancel, No, Icon::Exclamation);
    case Msg::TransactionFramingError:
      // T1 appears twice, lowered inside the sentence and as given at the start of the next:
      // "Update" gives "the update transaction on TEAMS.  Update transaction cancelled."
      return message("Transaction Framing Error", "Error: (" + e + ") attempting to frame the " +
                                                      lower(t1) + " transaction on " + t2 + ".  " +
                                                      t1 + " transaction cancelled.");
    case Msg::RecordRetrievalError:
      return message("Record Retrieval Error", "Error: (" + e +
                                                   ") attempting to access a record from the " +
                                                   t1 + " file.  Returning to previous window.");
    case Msg::ViewOpenError:
      return message("View Open Error",
                     "Error: (" + e +
                         ") attempting to open the current VIEW. Filter and Range Limits "
                         "ignored.");
    case Msg::RequiredField:
      return message("Required Field", "The field " + t1 +
                                           " cannot be left blank.  Enter a value before saving "
                                           "this record.");
    case Msg::DuplicateTeamName:
      return message("Duplicate Team Name", "The team name " + t1 +
                                                " is already used by the team " + t2 +
                                                " of this season.  Enter another name before "
                                                "saving this record.");
    // A Msg can hold any int, so a cast number may land here. An enumerator added without its own
    // case also ends here, and callers then get no message.
    default: return std::nullopt;
  }
}

}  // namespace shell
