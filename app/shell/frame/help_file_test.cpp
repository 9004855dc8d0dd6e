// The help file the program ships, PLATEBOX.HLP beside the program: a topic for every window's
// Help button, every link leading somewhere, every topic reachable from the contents, and the
// pages as the viewer shows them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "app/shell/frame/frame_test_support.h"
#include "platform/ui/help.h"

namespace app::testing {
namespace {

runtime::HelpFile Shipped() {
  std::ifstream in(
      QDir(QCoreApplication::applicationDirPath()).filePath("PLATEBOX.HLP").toStdString(),
      std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return runtime::HelpFile::parse(text.str());
}

// The topic each window's Help button opens, as the windows are described; the windows still to
// be built are here too, so their topics are written before they land.
constexpr struct {
  const char* procedure;
  const char* topic;
} kWindowTopics[] = {
    {"ViewSeasons", "~Season_Information"},
    {"UpdateSeasons", "~Season_Update_Form"},
    {"ActiveSeason", "~Setting_the_Active_Season"},
    {"ViewTeams", "~Teams"},
    {"UpdateTeams", "~Team_Update_Form"},
    {"ViewRoster", "~Team_Roster"},
    {"UpdateRoster", "~Roster_Update_Form"},
    {"ViewGames", "~Game_Information"},
    {"UpdateGames", "~Game_Update_Form"},
    {"UpdateStats", "~Player_Stats_Update"},
    {"ViewTeamStats", "~Team_Stats"},
    {"ViewPlyrStats", "~Player_Stats"},
    {"SelectTeam", "~Team_Roster_Report"},
    {"SelectTeam2", "~Game_Stats_Report"},
    {"SelectTeam3", "~Hitting_Stats_Report"},
    {"SelectTeam4", "~Pitching_Stats_Report"},
    {"SelectTeam5", "~Fielding_Stats_Report"},
    {"SelectTeam6", "~BaseRunning_Stats_Report"},
    {"ViewLeaders", "~League_Leaders"},
};

TEST(HelpFile, HasATopicForEveryWindowsHelpButton) {
  runtime::HelpFile help = Shipped();
  ASSERT_NE(help.contentsTopic(), nullptr) << "PLATEBOX.HLP is not beside the program";
  for (const auto& w : kWindowTopics) {
    const runtime::HelpTopic* t = help.find(w.topic);
    ASSERT_NE(t, nullptr) << w.procedure << " opens " << w.topic;
    EXPECT_GT(t->text.size(), 200u) << w.topic;
  }
}

// Whatever the program's code names as a help topic ("~Name" standing alone in quotes) is in
// the file, so a Help button never opens a page that says the topic is missing.
TEST(HelpFile, HasEveryTopicTheProgramsCodeNames) {
  runtime::HelpFile help = Shipped();
  const std::filesystem::path app = std::filesystem::path(PLATEBOARD_SOURCE_DIR) / "app";
  ASSERT_TRUE(std::filesystem::is_directory(app)) << app;
  const std::regex topic("\"(~[A-Za-z][A-Za-z0-9_]*)\"");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(app)) {
    const std::string file = entry.path().filename().string();
    if (!entry.is_regular_file() || file.ends_with("_test.cpp")) continue;
    if (!file.ends_with(".cpp") && !file.ends_with(".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream code;
    code << in.rdbuf();
    const std::string text = code.str();
    for (std::sregex_iterator m(text.begin(), text.end(), topic), end; m != end; ++m) {
      EXPECT_NE(help.find((*m)[1].str()), nullptr) << entry.path() << " names " << (*m)[1];
    }
  }
}

TEST(HelpFile, EveryLinkLeadsToATopicAndEveryTopicIsInTheContents) {
  runtime::HelpFile help = Shipped();
  ASSERT_NE(help.contentsTopic(), nullptr);
  std::set<std::string> listed;
  for (const runtime::HelpLink& link : help.links()) {
    EXPECT_NE(help.find(link.to), nullptr) << link.from << " links to " << link.to;
    if (link.from == "~Contents") listed.insert(link.to);
  }
  for (const runtime::HelpTopic& t : help.topics) {
    if (&t == help.contentsTopic()) continue;
    EXPECT_TRUE(listed.contains(t.name)) << t.name << " is not in the contents";
  }
  // Topic names are unique: a second topic of a name could never be opened.
  std::set<std::string> names;
  for (const runtime::HelpTopic& t : help.topics)
    EXPECT_TRUE(names.insert(t.name).second) << t.name;
}

// The shipped file in the viewer: the contents page a list of titles, the search over it.
TEST(HelpFile, ReadsAsPagesInTheViewer) {
  runtime::SetHelpFile("PLATEBOX.HLP");  // beside the program (and these tests)
  runtime::HelpFile help = Shipped();
  const char* shots = std::getenv("PLATEBOX_TEST_SHOTS");
  auto shoot = [shots](const char* name) {
    if (!shots) return;
    Settle(10);
    runtime::HelpViewerWidget()->grab().save(QString::fromLatin1(shots) + "/help-" + name + ".png");
  };
  auto search = [](const char* words) {
    auto* line = runtime::HelpViewerWidget()->findChild<QLineEdit*>();
    line->selectAll();
    QTest::keyClicks(line, QString::fromLatin1(words));
    QTest::keyClick(line, Qt::Key_Return);
  };

  runtime::OpenHelpContents();
  EXPECT_EQ(runtime::HelpViewerTitle(), "Plateboard Help Contents");
  std::string page = runtime::HelpViewerText();
  EXPECT_EQ(page.find('~'), std::string::npos) << page;
  for (const runtime::HelpTopic& t : help.topics) {
    if (&t == help.contentsTopic()) continue;
    EXPECT_NE(page.find(t.title), std::string::npos) << t.title;
  }
  shoot("contents");

  // Every topic opens under its own title, and no markup of the file shows on its page.
  for (const runtime::HelpTopic& t : help.topics) {
    runtime::OpenHelpTopic(t.name);
    EXPECT_EQ(runtime::HelpViewerTitle(), t.title);
    page = runtime::HelpViewerText();
    for (const char* markup : {"~", "**", "|", "###", "\\"})
      EXPECT_EQ(page.find(markup), std::string::npos) << t.name << ": " << markup;
  }
  runtime::OpenHelpTopic("~Game_Information");
  shoot("topic");

  runtime::OpenHelpSearch();
  shoot("search");
  search("era");
  page = runtime::HelpViewerText();
  EXPECT_NE(page.find("How the Averages Are Worked Out"), std::string::npos) << page;
  EXPECT_EQ(page.find("Sharing One Set of Files"), std::string::npos)
      << "\"several\" is not \"era\"";
  shoot("found");
  search("bunting");
  EXPECT_NE(runtime::HelpViewerText().find("No topics found for \"bunting\"."), std::string::npos);
  shoot("none");
  runtime::OpenHelpOnHelp();
  shoot("guide");
  runtime::HelpViewerWidget()->close();
}

}  // namespace
}  // namespace app::testing
