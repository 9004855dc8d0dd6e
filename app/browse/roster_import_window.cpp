/*
 * Carries a team's players from a chosen CSV file into the Roster file. The coroutine at the end
 * drives it: it gets a path, reads the team's present players, has the CSV read against them,
 * awaits the preview and then calls the insert step. The same parsed list feeds preview and
 * insert, so the players shown are the ones added. Glo.Response starts as cancelled and becomes
 * completed only after the insert has succeeded.
 */
#include "app/browse/roster_import_window.h"

#include <QFileDialog>

#include "app/dictionary/dictionary.h"
#include "app/forms/form_controls.h"
#include "app/records/league_records.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window.h"

namespace app {

using runtime::ControlDesc;
using runtime::ControlType;
using runtime::Value;
using shell::Msg;

namespace {

constexpr int kLockWaitSeconds = 2;

// The static is built on the first call and returned by reference, so the setter replaces the very
// object that AskForFile tests.
RosterFileChooser& Chooser() {
  static RosterFileChooser chooser;
  return chooser;
}

std::string AskForFile(QWidget* parent) {
  if (Chooser()) return Chooser()(parent);
  // A cancelled dialog returns a null QString, which becomes the empty string that ImportRoster
  // takes as a cancel.
  return QFileDialog::getOpenFileName(parent, QStringLiteral("Import Roster"), QString(),
                                      QStringLiteral("Spreadsheet files (*.csv);;All files (*)"))
      .toStdString();
}

std::string FileName(const std::string& path) {
  // Either slash separates: both C:\lists\team.csv and lists/team.csv give team.csv, and a bare
  // name comes back whole.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The preview: the players found and the lines refused; true when the person chose to add.
QCoro::Task<bool> Preview(const RosterFile& file, const std::string& path,
                          const std::string& team) {
  using namespace ImportWindow;
  runtime::Window w{ImportRosterWindow()};
  const size_t n = file.players.size();
  w.setText(Found, (n == 1 ? "1 player" : std::to_string(n) + " players") + " found in " +
                       FileName(path) + " for the " + team + ":");
  std::vector<std::vector<Value>> players;
  // The zeros stand in for team and player number, since only FULLNAME is read here. Building it
  // with the insert step's function shows the name as it will be stored.
  for (const ImportedPlayer& p : file.players)
    players.push_back({Value(rosterRecordOf(p, 0, 0).FULLNAME.clipped()), Value(p.address1),
                       Value(p.city), Value(p.phone)});
  w.setRows(Players, std::move(players));
  std::vector<std::vector<Value>> refused;
  for (const RefusedLine& r : file.refused) refused.push_back({Value(r.reason)});
  w.setRows(Refused, std::move(refused));
  w.setText(RefusedPrompt, file.refused.empty()
                               ? "No line was refused."
                               : "Lines refused (" + std::to_string(file.refused.size()) + "):");
  w.setEnabled(Add, n > 0);
  bool add = false;
  // The loop runs until an event tests false. Only Add sets the result, so a window closed in
  // another way counts as a cancel.
  while (runtime::Event e = co_await w.nextEvent()) {
    if (e.is(runtime::EventCode::OpenWindow)) {
      w.select(n > 0 ? Add : Cancel);
    } else if (e.accepted(Add)) {
      add = true;
      w.close();
    } else if (e.accepted(Cancel)) {
      w.close();
    }
  }
  co_return add;
}

// A handle of the roster's own, reading into a buffer of its own.
struct OwnRoster {
  // The record must stay declared before the file, whose constructor receives its address. For the
  // same reason an OwnRoster must not be copied or moved: the file would still point into the old
  // object.
  RosterRecord record{};
  runtime::DataFile file;
  OwnRoster() : file(Own(&record)) {}
  static runtime::FileDeclaration Own(RosterRecord* r) {
    runtime::FileDeclaration d = declaration(FileId::Roster);
    d.record = reinterpret_cast<uint8_t*>(r);
    return d;
  }
};

}  // namespace

void setRosterFileChooser(RosterFileChooser chooser) { Chooser() = std::move(chooser); }

runtime::WindowDesc ImportRosterWindow() {
  using namespace ImportWindow;
  runtime::WindowDesc d = forms::FormWindow("Import Roster", {0, 0, 340, 228});
  d.controls = {
      forms::Control(Found, ControlType::Prompt, "Players found:", {6, 6, 328, 10}),
      forms::Control(RefusedPrompt, ControlType::Prompt, "Lines refused:", {6, 114, 328, 10}),
  };
  ControlDesc players = forms::Control(Players, ControlType::List, "", {6, 18, 328, 92},
                                       "The players to add to the team");
  // The columns follow the order of the cells Preview puts in a row: name, address, city, phone.
  players.format =
      "84L(2)|~Player~C(0)@s31@104L(2)|~Address~C(0)@s30@70L(2)|~City~C(0)@s25@44L(2)~Phone~C(0)@"
      "s8@";
  ControlDesc refused = forms::Control(Refused, ControlType::List, "", {6, 126, 328, 76},
                                       "The lines of the file that are not added, and why");
  // As wide as the longest reason, so a long one scrolls sideways instead of being cut.
  refused.format = "440L(2)~Line~C(0)@s120@";
  // Inserted at index 1, the list follows its own prompt, which keeps the controls in the order of
  // the ImportWindow numbers.
  d.controls.insert(d.controls.begin() + 1, players);
  d.controls.push_back(refused);
  ControlDesc add =
      forms::Button(Add, "&Add Players", {222, 208, 60, 14}, "Add these players to the team", "OK");
  add.defaultButton = true;
  ControlDesc cancel =
      forms::Button(Cancel, "Cancel", {286, 208, 48, 14}, "Add no player", "Cancel");
  cancel.cancelButton = true;
  d.controls.push_back(add);
  d.controls.push_back(cancel);
  return d;
}

int AddImportedPlayers(int32_t teaSysid, const std::vector<ImportedPlayer>& players,
                       std::vector<int32_t>* numbers) {
  // Declared before the handle, so it is destroyed after it: the use outlasts the open file.
  FileUse use{FileId::Roster};
  OwnRoster roster;
  if (roster.file.open() != 0) {
    ShowWarning(Msg::FileAccessError, roster.file.name());
    return 1;
  }
  std::vector<runtime::DataFile*> files{&roster.file};
  if (runtime::beginTransaction(files, kLockWaitSeconds)) {
    ShowWarning(Msg::TransactionFramingError, "Update", displayName(FileId::Roster));
    return 1;
  }
  // The failure is kept and shown once the transaction is rolled back.
  auto failed = [](const PendingWarning& failure) {
    // Each early return between begin and commit passes through here, as a plain return would skip
    // the rollback.
    runtime::rollbackTransaction();
    failure.show();
    return 1;
  };
  // The numbering of the player form: the last identifier + 1, read under the transaction's
  // locks, so no other station numbers a player meanwhile.
  int32_t last = 0;
  // Reading backwards right after setting the key yields the highest number. An empty file gives
  // NoRecord and last stays 0, so numbering starts at 1; after 41, three players get 42, 43 and
  // 44.
  int rc = roster.file.setKey(RosKey::PLASYSIDKEY);
  if (rc == 0) rc = roster.file.previous();
  if (rc == 0)
    last = roster.record.PLASYSID;
  else if (rc != runtime::ErrorCode::NoRecord)
    return failed(PendingWarning::of(Msg::RecordRetrievalError, displayName(FileId::Roster)));
  std::vector<int32_t> added;
  for (const ImportedPlayer& p : players) {
    roster.record = rosterRecordOf(p, teaSysid, ++last);
    rc = roster.file.add();
    if (rc) return failed(PendingWarning::of(Msg::RecordInsertError));
    added.push_back(last);
  }
  if (runtime::commitTransaction()) {
    ShowWarning(Msg::RecordInsertError);  // nothing of the import was written
    return 1;
  }
  // Handed over only after the commit, so a failed import leaves the caller's vector untouched.
  if (numbers) *numbers = std::move(added);
  return 0;
}

// The team name is taken by value because the coroutine still needs it after the preview has
// suspended it.
runtime::Procedure ImportRoster(int32_t teaSysid, std::string team, QWidget* parent) {
  Glo.Response = Resp::Cancelled;
  if (teaSysid <= 0 || team.empty()) {
    runtime::Message("Select a Team Before Importing Players to the Roster", "No Team Selected",
                     runtime::IconExclamation);
    co_return;
  }
  const std::string path = AskForFile(parent);
  if (path.empty()) co_return;
  TeamsRecord t{};
  // The identifier alone is filled in to name the team whose players are wanted.
  t.TEASYSID = teaSysid;
  std::vector<RosterRecord> teamPlayers;
  {
    FileUse use{FileId::Teams, FileId::Roster};
    teamPlayers = readPlayersOf({t});
  }
  const RosterFile file = readRosterCsvFile(path, teamPlayers);
  // An error here concerns the whole file; refused single lines do not stop the import and appear
  // in the preview.
  if (!file.error.empty()) {
    runtime::Message(file.error, "Roster Not Imported", runtime::IconExclamation);
    co_return;
  }
  if (!co_await Preview(file, path, team)) co_return;
  // The insert step has already shown its own message on failure, so this just leaves.
  if (AddImportedPlayers(teaSysid, file.players) != 0) co_return;
  Glo.Response = Resp::Completed;
}

}  // namespace app
