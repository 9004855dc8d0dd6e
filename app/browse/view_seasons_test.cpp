// The seasons list with the season form and the active-season window, in the real frame: what a
// scorekeeper does on a first day, step by step, and the list re-positioned after each step.
#include "app/browse/view_seasons.h"

#include <cstdlib>

#include <QDir>
#include <QFile>

#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "app/records/season_forms.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/dates.h"
#include "platform/ui/help.h"
#include "platform/ui/list_control.h"

namespace app {
namespace {

using testing::Click;
using testing::Frame;
using testing::MenuItem;
using testing::RunUntil;
using testing::Settle;
using testing::Shot;
using testing::Titled;
using testing::ToolButton;
using testing::TypeInto;

// The program's help file, as the viewer reads it.
std::string ReadHelpFile() {
  QFile f(PLATEBOX_HELP_PATH);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class SeasonWindows : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    registerSeasonWindows();
    // The form's closing question answered No unless a test says otherwise; every other box
    // with its default button.
    responder_.answerMessage = [this](const runtime::MessageShown& m) -> int32_t {
      if (m.caption == "No Active Season Set")
        return setActiveWhenAsked ? runtime::ButtonYes : runtime::ButtonNo;
      if (m.caption == "Confirm Delete") return runtime::ButtonOk;
      return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
    };
  }
  runtime::Window* seasons() { return Titled("Season Information"); }
  runtime::ListControl* list() {
    return static_cast<runtime::ListControl*>(seasons()->controlWidget(SeasonsList::List));
  }
  std::vector<std::string> rows() { return testing::Rows(seasons(), SeasonsList::List); }
  std::string highlighted() { return testing::Highlighted(seasons(), SeasonsList::List); }
  void openSeasons() {
    ToolButton("Season")->trigger();
    ASSERT_TRUE(RunUntil([&] { return seasons() != nullptr; }));
    Settle(20);
  }
  // Adds a season through the form, as a person does: Add, type, OK.
  void addSeason(const char* year, const char* description, const char* shot = nullptr) {
    Click(seasons(), SeasonsList::Add);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Season") != nullptr; }));
    runtime::Window* form = Titled("Adding New Season");
    TypeInto(form, SeasonForm::Year, year);
    TypeInto(form, SeasonForm::Description, description);
    if (shot) Shot(form, shot);
    Click(form, SeasonForm::Ok);
    ASSERT_TRUE(RunUntil([] { return Titled("Adding New Season") == nullptr; }));
    Settle(20);
  }
  int32_t seasonRecords() { return dataFile(FileId::Season).records(); }
  // In the open active-season window: the season in row `row` chosen, then OK.
  void chooseActiveSeason(int row) {
    runtime::Window* active = Titled("Set Active Season");
    ASSERT_NE(active, nullptr);
    active->setSelection(ActiveSeasonForm::Seasons, row);
    active->post(runtime::Event(runtime::EventCode::Accepted, ActiveSeasonForm::Seasons));
    Settle(5);
    Click(active, ActiveSeasonForm::Ok);
    ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") == nullptr; }));
    Settle(20);
  }

  bool setActiveWhenAsked = false;
};

TEST_F(SeasonWindows, AScorekeepersFirstDay) {
  StartFrame();
  EXPECT_EQ(Frame()->statusText(2), "");  // no active season
  openSeasons();
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(seasons()->enabled(SeasonsList::Change));
  Shot(seasons(), "seasons-empty");

  // Three seasons; each new one is highlighted.
  addSeason("1997", "Spring League", "season-form-adding");
  EXPECT_EQ(rows(), std::vector<std::string>{"1997 Spring League"});
  EXPECT_EQ(highlighted(), "1997 Spring League");
  addSeason("1998", "Summer League");
  addSeason("1996", "Fall League");
  EXPECT_EQ(rows(), (std::vector<std::string>{"1996 Fall League", "1997 Spring League",
                                              "1998 Summer League"}));
  EXPECT_EQ(highlighted(), "1996 Fall League");
  // The list asked once for the active season, none being set, not after each of the three.
  int asked = 0;
  for (const auto& m : responder_.messages) asked += m.caption == "No Active Season Set";
  EXPECT_EQ(asked, 1);
  Shot(Frame(), "frame-with-seasons");

  // The active season from the menu: the status line shows it at once.
  MenuItem("Set &Active Season")->trigger();
  ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") != nullptr; }));
  runtime::Window* active = Titled("Set Active Season");
  EXPECT_EQ(
      active->items(ActiveSeasonForm::Seasons),
      (std::vector<std::string>{"1996 Fall League", "1997 Spring League", "1998 Summer League"}));
  EXPECT_EQ(active->selection(ActiveSeasonForm::Seasons), 0);
  active->setSelection(ActiveSeasonForm::Seasons, 2);
  active->post(runtime::Event(runtime::EventCode::Accepted, ActiveSeasonForm::Seasons));
  Settle(5);
  Shot(active, "active-season");
  Click(active, ActiveSeasonForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") == nullptr; }));
  EXPECT_EQ(Glo.SeaSysid, 1);
  EXPECT_EQ(Frame()->statusText(2), "1997 Spring League");
  // The list marks the active season when it is back in front.
  seasons()->activate();
  seasons()->post(runtime::EventCode::GainFocus);
  Settle(20);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1996 Fall League", "1997 Spring League (active)",
                                              "1998 Summer League"}));

  // A change: the list is re-positioned on the changed record.
  QTest::keyClick(list()->view(), Qt::Key_End);
  Settle(10);
  EXPECT_EQ(highlighted(), "1998 Summer League");
  Click(seasons(), SeasonsList::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Season Record") != nullptr; }));
  runtime::Window* form = Titled("Changing Season Record");
  EXPECT_EQ(runtime::clip(form->text(SeasonForm::Year)), "1998");
  TypeInto(form, SeasonForm::Year, "1995");
  Shot(form, "season-form-changing");
  Click(form, SeasonForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Season Record") == nullptr; }));
  Settle(20);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1995 Summer League", "1996 Fall League",
                                              "1997 Spring League (active)"}));
  EXPECT_EQ(highlighted(), "1995 Summer League");

  // A delete after the confirmation: the row that followed is highlighted.
  Click(seasons(), SeasonsList::Delete);
  Settle(20);
  EXPECT_EQ(responder_.messages.back().caption, "Confirm Delete");
  EXPECT_EQ(rows(), (std::vector<std::string>{"1996 Fall League", "1997 Spring League (active)"}));
  EXPECT_EQ(highlighted(), "1996 Fall League");
  EXPECT_EQ(seasonRecords(), 2);
  Shot(Frame(), "frame-after-delete");
  // Help opens the list's topic.
  runtime::SetHelpFile(PLATEBOX_HELP_PATH);
  Click(seasons(), SeasonsList::Help);
  ASSERT_TRUE(RunUntil([] { return runtime::HelpViewerWidget() != nullptr; }));
  EXPECT_EQ(runtime::HelpViewerTitle(),
            runtime::HelpFile::parse(ReadHelpFile()).find("~Season_Information")->title);
  EXPECT_EQ(Frame()->statusText(2), "1997 Spring League");  // another season was deleted
}

// While no season is active, the question comes once in each opening of the list (after its first
// add, change or delete, whatever the form's answer), and again in the next opening.
TEST_F(SeasonWindows, TheActiveSeasonQuestionComesOncePerOpeningOfTheList) {
  auto asked = [&] {
    int n = 0;
    for (const auto& m : responder_.messages)
      n += m.caption == "No Active Season Set" &&
           m.text == "Do You Want to Set the Active Season Now?";
    return n;
  };
  StartFrame();
  openSeasons();
  addSeason("1997", "Spring League");
  EXPECT_EQ(asked(), 1);
  addSeason("1998", "Summer League");
  Click(seasons(), SeasonsList::Delete);
  Settle(20);
  EXPECT_EQ(rows(), std::vector<std::string>{"1997 Spring League"});  // 1998 was highlighted
  EXPECT_EQ(asked(), 1);
  Click(seasons(), SeasonsList::Close);
  ASSERT_TRUE(RunUntil([&] { return seasons() == nullptr; }));

  // The next opening asks again, at its first form; Yes opens the active-season window, and the
  // season chosen there is marked at once.
  setActiveWhenAsked = true;
  openSeasons();
  addSeason("1999", "Fall League");
  ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") != nullptr; }));
  EXPECT_EQ(asked(), 2);
  chooseActiveSeason(1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1997 Spring League (active)", "1999 Fall League"}));
  Shot(seasons(), "seasons-active-marked");
  // With a season active, nothing more is asked.
  addSeason("2000", "Winter League");
  EXPECT_EQ(asked(), 2);
}

// The mark never hides behind a long description: the description gives way to it, and the
// record keeps its own text.
TEST_F(SeasonWindows, TheMarkOfTheActiveSeasonStaysVisibleBesideALongDescription) {
  setActiveWhenAsked = true;
  StartFrame();
  openSeasons();
  addSeason("2026", "Northern Valley Fall Cups");  // 25 characters: a full 30 to show
  ASSERT_TRUE(RunUntil([] { return Titled("Set Active Season") != nullptr; }));
  chooseActiveSeason(1);
  EXPECT_EQ(rows(), std::vector<std::string>{"2026 Northern Valley (active)"});
  // Change opens the form on the stored description, not on the marked text.
  Click(seasons(), SeasonsList::Change);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Season Record") != nullptr; }));
  runtime::Window* form = Titled("Changing Season Record");
  EXPECT_EQ(runtime::clip(form->text(SeasonForm::Description)), "Northern Valley Fall Cups");
  Click(form, SeasonForm::Ok);
  ASSERT_TRUE(RunUntil([] { return Titled("Changing Season Record") == nullptr; }));
  SEA = {};
  ASSERT_EQ(dataFile(FileId::Season).setPhysical(), 0);
  ASSERT_EQ(dataFile(FileId::Season).next(), 0);
  EXPECT_EQ(SEA.FULLDESC.clipped(), "2026 Northern Valley Fall Cups");
}

}  // namespace
}  // namespace app
