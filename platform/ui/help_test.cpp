// The help file of topics and its viewer.
#include "platform/ui/help.h"

#include <fstream>

#include <QDir>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace runtime {
namespace {

constexpr const char* kHelp =
    "Plateboard keeps the records of your teams.\n"
    "~Season_Information\n"
    "The Seasons List\n"
    "The seasons, in year order.\n"
    "Add, change or delete a season here.\n"
    "~Teams\r\n"
    "  Teams of the Season\r\n"
    "The teams of the active season.\n"
    "~Team_Roster\n"
    "\n"
    "The players of a team.\n"
    "~Last_Topic";

TEST(HelpFile, TheLineAfterATopicLineIsItsTitleAndTheRestItsText) {
  HelpFile f = HelpFile::parse(kHelp);
  EXPECT_EQ(f.contents, "Plateboard keeps the records of your teams.");
  ASSERT_EQ(f.topics.size(), 4u);
  struct Case {
    const char* name;
    const char* title;
    const char* text;
  } cases[] = {
      {"~Season_Information", "The Seasons List", "The seasons, in year order.\nAdd, change or delete a season here."},
      {"~Teams", "Teams of the Season", "The teams of the active season."},
      // A blank line after the topic line: the title comes from the name.
      {"~Team_Roster", "Team Roster", "The players of a team."},
      {"~Last_Topic", "Last Topic", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(f.topics[i].name, cases[i].name);
    EXPECT_EQ(f.topics[i].title, cases[i].title);
    EXPECT_EQ(f.topics[i].text, cases[i].text);
  }
  EXPECT_EQ(f.contentsTopic(), nullptr);
  EXPECT_EQ(f.find("~season_information"), &f.topics[0]);
  EXPECT_EQ(f.find("Teams"), &f.topics[1]);
  EXPECT_EQ(f.find("~Game_Information"), nullptr);
  auto found = f.search("active TEAMS");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], &f.topics[1]);
  EXPECT_EQ(f.search("seasons list").size(), 1u);  // titles are searched too
}

TEST(HelpFile, TheContentsTopicIsTheContentsPage) {
  HelpFile f = HelpFile::parse(
      "This preamble is not the contents.\n"
      "~Contents\n"
      "Plateboard Help Contents\n"
      "The seasons ..... ~Seasons\n"
      "~Seasons\n"
      "Seasons\n"
      "Every season has a year.\n");
  ASSERT_NE(f.contentsTopic(), nullptr);
  EXPECT_EQ(f.contentsTopic()->title, "Plateboard Help Contents");
  EXPECT_EQ(f.contents, "The seasons ..... ~Seasons");
  // The contents page names every topic, so a search does not list it.
  auto found = f.search("seasons");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->name, "~Seasons");
}

class HelpViewerTest : public ::testing::Test {
 protected:
  void write(const char* text) {
    path_ = QDir(dir_.path()).filePath("PLATEBOX.HLP").toStdString();
    std::ofstream(path_) << text;
    SetHelpFile(path_);
  }
  void TearDown() override {
    if (HelpViewerWidget()) HelpViewerWidget()->close();
  }
  QTemporaryDir dir_;
  std::string path_;
};

TEST_F(HelpViewerTest, OpensAtATopicTheContentsOrSaysWhatIsMissing) {
  write(kHelp);
  OpenHelpTopic("~Season_Information");
  ASSERT_NE(HelpViewerWidget(), nullptr);
  EXPECT_TRUE(HelpViewerWidget()->isVisible());
  EXPECT_EQ(HelpViewerTitle(), "The Seasons List");
  EXPECT_NE(HelpViewerText().find("Add, change or delete a season here."), std::string::npos);

  // Without a contents topic: the preamble and the list of titles.
  OpenHelpContents();
  EXPECT_EQ(HelpViewerTitle(), "Contents");
  EXPECT_NE(HelpViewerText().find("Plateboard keeps the records of your teams."), std::string::npos);
  EXPECT_NE(HelpViewerText().find("Teams of the Season"), std::string::npos);

  OpenHelpTopic("~Game_Information");
  EXPECT_EQ(HelpViewerText(), "The topic \"~Game_Information\" is not in the help file \"" + path_ + "\".");

  SetHelpFile(QDir(dir_.path()).filePath("MISSING.HLP").toStdString());
  OpenHelpTopic("~Teams");
  EXPECT_NE(HelpViewerText().find("could not be found"), std::string::npos);
  OpenHelpOnHelp();
  EXPECT_EQ(HelpViewerTitle(), "How to Use Help");
}

TEST_F(HelpViewerTest, ContentsOpensTheContentsTopicWhoseNamesLinkToTopics) {
  write("Not shown.\n"
        "~Contents\n"
        "Plateboard Help Contents\n"
        "The seasons ..... ~Seasons\n"
        "Not a topic ..... ~Nowhere\n"
        "~Seasons\n"
        "Seasons\n"
        "Every season has a year.\n");
  OpenHelpContents();
  EXPECT_EQ(HelpViewerTitle(), "Plateboard Help Contents");
  EXPECT_NE(HelpViewerText().find("The seasons ..... ~Seasons"), std::string::npos);
  EXPECT_EQ(HelpViewerText().find("Not shown."), std::string::npos);

  auto* text = HelpViewerWidget()->findChild<QTextBrowser*>();
  ASSERT_NE(text, nullptr);
  QString html = text->toHtml();
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"#Seasons\"")));
  EXPECT_FALSE(html.contains(QStringLiteral("#Nowhere")));  // only the file's topics are links
  emit text->anchorClicked(QUrl(QStringLiteral("#Seasons")));
  EXPECT_EQ(HelpViewerTitle(), "Seasons");
  EXPECT_NE(HelpViewerText().find("Every season has a year."), std::string::npos);
}

}  // namespace
}  // namespace runtime
