// A roster from a spreadsheet, through the real roster window offscreen as a person imports
// one: Import..., the file named (the file dialog's seam), the players found and the lines
// refused, Add Players or Cancel; bad files refused with the reader's words; and a second
// station, a real process, holding the roster or numbering a player meanwhile.
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include "app/browse/roster_import_window.h"
#include "app/browse/view_teams.h"
#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"

namespace app {
namespace {

using testing::Captions;
using testing::Click;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RunUntil;
using testing::Settle;
using testing::Shot;
using testing::Titled;
using testing::ToolButton;

constexpr int32_t kHawks = 1, kOwls = 2;

struct Stored {
  int32_t id;
  std::string name, city, phone;
  bool operator==(const Stored&) const = default;
};
void PrintTo(const Stored& s, std::ostream* os) {
  *os << s.id << " " << s.name << " / " << s.city << " / " << s.phone;
}

class RosterImport : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerTeamWindows();
    responder_.answerMessage = [this](const runtime::MessageShown& m) -> int32_t {
      if (onMessage) onMessage(m);
      // Waiting for a station's lock: the person gives up.
      if (m.caption == "Plateboard") return runtime::ButtonCancel;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
    {
      FileUse use{FileId::Config, FileId::Teams, FileId::Roster};
      dataFile(FileId::Config).clear();
      CFG.SEASYSID = 1, CFG.TEASYSID = kHawks, CFG.DESCRIPTION = "1997 Spring";
      ASSERT_EQ(dataFile(FileId::Config).add(), 0);
      for (auto [id, name] : {std::pair{kHawks, "Hawks"}, {kOwls, "Owls"}}) {
        dataFile(FileId::Teams).clear();
        TEA.SEASYSID = 1, TEA.TEASYSID = id, TEA.TEAMNAME = name, TEA.ERACALC = 9;
        ASSERT_EQ(dataFile(FileId::Teams).add(), 0);
      }
      // The Hawks' Mary Lee; the Owls' player holds the highest number, 9.
      for (auto [team, id, first, last] :
           {std::tuple{kHawks, 5, "Mary", "Lee"}, {kOwls, 9, "Olga", "Owl"}}) {
        dataFile(FileId::Roster).clear();
        ROS.TEASYSID = team, ROS.PLASYSID = id, ROS.FIRSTNAME = first, ROS.LASTNAME = last;
        ROS.FULLNAME = std::string(first) + " " + last;
        ASSERT_EQ(dataFile(FileId::Roster).add(), 0);
      }
    }
    setRosterFileChooser([this](QWidget*) {
      ++asked;
      return chosen;
    });
    StartFrame();
    ToolButton("Roster")->trigger();
    ASSERT_TRUE(RunUntil([] { return Titled("Team Roster") != nullptr; }));
    Settle(20);
  }
  void TearDown() override {
    setRosterFileChooser({});
    CloseFrame();
    FrameTest::TearDown();
  }

  std::string write(const char* name, const std::string& contents) {
    const std::string p = path(name);
    std::ofstream(p, std::ios::binary) << contents;
    return p;
  }
  runtime::Window* roster() { return Titled("Team Roster"); }
  runtime::Window* preview() { return Titled("Import Roster"); }
  // Import... pressed with `file` to be chosen in the file dialog.
  void import(const std::string& file) {
    chosen = file;
    Click(roster(), RosterWindow::Import);
    Settle(20);
  }
  static std::vector<std::vector<std::string>> Cells(runtime::Window* w, int list, int columns) {
    std::vector<std::vector<std::string>> out;
    for (int r = 1; r <= w->rowCount(list); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < columns; ++c) row.push_back(runtime::clip(w->cellText(list, r, c)));
      out.push_back(row);
    }
    return out;
  }
  // The players stored in the file, by number, read through a handle of the test's own.
  static std::vector<Stored> StoredPlayers(int32_t team) {
    RosterRecord r{};
    runtime::FileDeclaration d = declaration(FileId::Roster);
    d.record = reinterpret_cast<uint8_t*>(&r);
    runtime::DataFile f(d);
    std::vector<Stored> out;
    if (f.open() != 0 || f.setKey(RosKey::PLASYSIDKEY) != 0) return out;
    while (f.next() == 0)
      if (r.TEASYSID == team)
        out.push_back({r.PLASYSID, r.FULLNAME.clipped(), r.CITY.clipped(), r.PHONE.clipped()});
    return out;
  }
  std::string station(const QStringList& args, QProcess* p) {
    p->start(QStringLiteral(ROSTER_STATION), args);
    EXPECT_TRUE(p->waitForStarted());
    EXPECT_TRUE(p->waitForReadyRead(15000));
    return p->readLine().trimmed().toStdString();
  }

  std::string chosen;
  int asked = 0;
  std::function<void(const runtime::MessageShown&)> onMessage;
};

// The columns in an order of the file's own, quoted fields as a spreadsheet writes them.
const char* const kFile =
    "Last Name,First Name,Phone,City,Address,State,Zip\r\n"
    "Baker,Ann,555-0102,Shelbyville,\"4 Oak Lane, Apt 2\",il,62565\r\n"
    ",Nobody,,,,,\r\n"                                   // line 3: no last name
    "Diaz,Carl,5550101,Springfield,12 Elm,IL,62701\r\n"  // line 4: the phone
    "Lee,Mary,,,,,\r\n"                                  // line 5: on the team already
    "Fox,Eve,555-0103,Ogden,\"1 \"\"Red\"\" Road\",UT,84401\r\n"
    "Hill,Gus,555-0104\r\n";  // line 7: three fields of seven

TEST_F(RosterImport, ThePlayersFoundAreShownWithTheLinesRefusedAndAddedInOneNumbering) {
  import(write("hawks.csv", kFile));
  EXPECT_EQ(asked, 1);
  runtime::Window* w = preview();
  ASSERT_NE(w, nullptr);
  Shot(w, "import-roster");
  using namespace ImportWindow;
  EXPECT_EQ(w->text(Found), "2 players found in hawks.csv for the Hawks:");
  EXPECT_EQ(Cells(w, Players, 4), (std::vector<std::vector<std::string>>{
                                      {"Ann Baker", "4 Oak Lane, Apt 2", "Shelbyville", "555-0102"},
                                      {"Eve Fox", "1 \"Red\" Road", "Ogden", "555-0103"}}));
  EXPECT_EQ(w->text(RefusedPrompt), "Lines refused (4):");
  const auto refused = Cells(w, Refused, 1);
  ASSERT_EQ(refused.size(), 4u);
  EXPECT_EQ(refused[0][0], "Line 3: the last name is missing.");
  EXPECT_THAT(refused[1][0], HasSubstr("Line 4: the Phone \"5550101\""));
  EXPECT_EQ(refused[2][0], "Line 5: Mary Lee is already on the team.");
  EXPECT_EQ(refused[3][0], "Line 7: it has 3 fields, the heading row 7.");
  // Keyboard: the cursor on Add Players, Tab through the lists to Cancel; every control named.
  EXPECT_EQ(w->focus(), Add);
  for (int c : {Players, Refused, Add, Cancel})
    EXPECT_FALSE(w->controlWidget(c)->accessibleName().isEmpty()) << c;
  EXPECT_EQ(w->controlWidget(Refused)->accessibleName(), "Lines refused");
  // Nothing is written while the person looks.
  EXPECT_THAT(StoredPlayers(kHawks), ElementsAre(Stored{5, "Mary Lee", "", ""}));

  QTest::keyClick(w->controlWidget(Add), Qt::Key_Return);
  ASSERT_TRUE(RunUntil([&] { return preview() == nullptr; }));
  Settle(20);
  // Numbered after the highest number of the file, the Owls' 9, as the player form numbers;
  // the state in capitals as the form keeps it.
  EXPECT_THAT(StoredPlayers(kHawks), ElementsAre(Stored{5, "Mary Lee", "", ""},
                                                 Stored{10, "Ann Baker", "Shelbyville", "555-0102"},
                                                 Stored{11, "Eve Fox", "Ogden", "555-0103"}));
  EXPECT_EQ(testing::Rows(roster(), RosterWindow::List),
            (std::vector<std::string>{"Ann Baker", "Eve Fox", "Mary Lee"}));
  EXPECT_EQ(roster()->focus(), RosterWindow::List);
  EXPECT_TRUE(responder_.messages.empty());
  Shot(roster(), "roster-imported");
}

TEST_F(RosterImport, NothingIsAddedWhenThePersonCancelsAtEitherStep) {
  import("");  // the file dialog cancelled
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(preview(), nullptr);
  import(write("hawks.csv", kFile));
  ASSERT_NE(preview(), nullptr);
  QTest::keyClick(preview()->controlWidget(ImportWindow::Add), Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return preview() == nullptr; }));
  EXPECT_THAT(StoredPlayers(kHawks), ElementsAre(Stored{5, "Mary Lee", "", ""}));
  EXPECT_TRUE(responder_.messages.empty());
}

TEST_F(RosterImport, WithoutATeamShownNothingIsAskedForAndTheWindowSaysSo) {
  // The selected team is none of the season's (gone meanwhile): the drop list shows none.
  Glo.TeaSysid = 99;
  roster()->post(runtime::EventCode::GainFocus);
  Settle(20);
  import(write("hawks.csv", kFile));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(preview(), nullptr);
  EXPECT_THAT(Captions(responder_), ElementsAre("No Team Selected"));
  EXPECT_THAT(StoredPlayers(kHawks), ElementsAre(Stored{5, "Mary Lee", "", ""}));
}

TEST_F(RosterImport, AFileThatIsNoRosterIsRefusedWithTheReadersWordsAndAddsNothing) {
  struct Case {
    const char* name;
    std::string contents;
    const char* says;
  } cases[] = {
      {"picture.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "The file is not text"},
      {"no-heading.csv", "Baker,Ann,555-0102\r\n", "The first line is not a heading row"},
      {"empty.csv", "", "The file is empty."},
      {"huge.csv", "Last Name\r\n" + std::string(11 * 1024 * 1024, 'a'),
       "The file is larger than 10 MB"},
      {"open-quote.csv", "Last Name\r\n\"Baker\r\n", "is never closed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    responder_.messages.clear();
    import(write(c.name, c.contents));
    EXPECT_EQ(preview(), nullptr);
    ASSERT_EQ(responder_.messages.size(), 1u);
    EXPECT_EQ(responder_.messages[0].caption, "Roster Not Imported");
    EXPECT_THAT(responder_.messages[0].text, HasSubstr(c.says));
  }
  EXPECT_THAT(StoredPlayers(kHawks), ElementsAre(Stored{5, "Mary Lee", "", ""}));
}

TEST_F(RosterImport, AnotherStationNumbersAPlayerWhileThePreviewWaitsAndTheImportFollowsIt) {
  import(write("hawks.csv", kFile));
  ASSERT_NE(preview(), nullptr);
  // The preview holds nothing: the other station frames the roster at once and takes 10.
  QProcess other;
  EXPECT_EQ(station({"add", QString::fromStdString(path("")), QString::number(kOwls)}, &other),
            "added 10");
  other.waitForFinished();
  Click(preview(), ImportWindow::Add);
  ASSERT_TRUE(RunUntil([&] { return preview() == nullptr; }));
  EXPECT_THAT(StoredPlayers(kHawks), ElementsAre(Stored{5, "Mary Lee", "", ""},
                                                 Stored{11, "Ann Baker", "Shelbyville", "555-0102"},
                                                 Stored{12, "Eve Fox", "Ogden", "555-0103"}));
}

TEST_F(RosterImport, ARosterHeldByAnotherStationAddsNothingAndSaysSoOnceNothingIsHeld) {
  QProcess holder;
  ASSERT_EQ(station({"hold", QString::fromStdString(path("")), "60000"}, &holder), "held");
  import(write("hawks.csv", kFile));
  ASSERT_NE(preview(), nullptr);
  // The person gives up waiting for the holder. When the failure shows, the holder gone, a
  // third station frames the roster at once: the import holds nothing while it is read.
  std::string third;
  onMessage = [&](const runtime::MessageShown& m) {
    if (m.caption == "Plateboard") return;  // still waiting
    holder.kill();
    holder.waitForFinished();
    QProcess p;
    third = station({"add", QString::fromStdString(path("")), QString::number(kOwls)}, &p);
    p.waitForFinished();
  };
  Click(preview(), ImportWindow::Add);
  ASSERT_TRUE(RunUntil([&] { return preview() == nullptr && !third.empty(); }, 20000))
      << ::testing::PrintToString(Captions(responder_));
  // The roster could not be opened or framed while held: asked whether to wait on, then told.
  std::vector<std::string> captions = Captions(responder_);
  ASSERT_FALSE(captions.empty());
  EXPECT_THAT(captions.back(), ::testing::AnyOf("File Access Error", "Transaction Framing Error"));
  captions.pop_back();
  EXPECT_THAT(captions, ::testing::Each("Plateboard"));
  EXPECT_EQ(third, "added 10");
  EXPECT_THAT(StoredPlayers(kHawks), ElementsAre(Stored{5, "Mary Lee", "", ""}));
}

}  // namespace
}  // namespace app
