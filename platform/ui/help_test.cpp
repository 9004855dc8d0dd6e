// The help file of topics and its viewer.
#include "platform/ui/help.h"

#include <fstream>

#include <QDir>
#include <QWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace runtime {
namespace {

constexpr const char* kHelp =
    "Plateboard keeps the records of your teams.\n"
    "~Season_Information\n"
    "The seasons, in year order.\n"
    "Add, change or delete a season here.\n"
    "~Teams\r\n"
    "The teams of the active season.\n";

TEST(HelpFile, TopicLinesStartTopicsAndTheRestIsTheirText) {
  HelpFile f = HelpFile::parse(kHelp);
  EXPECT_EQ(f.contents, "Plateboard keeps the records of your teams.");
  ASSERT_EQ(f.topics.size(), 2u);
  EXPECT_EQ(f.topics[0].name, "~Season_Information");
  EXPECT_EQ(f.topics[0].title, "Season Information");
  EXPECT_EQ(f.topics[0].text, "The seasons, in year order.\nAdd, change or delete a season here.");
  EXPECT_EQ(f.topics[1].name, "~Teams");
  EXPECT_EQ(f.find("~season_information"), &f.topics[0]);
  EXPECT_EQ(f.find("Teams"), &f.topics[1]);
  EXPECT_EQ(f.find("~Team_Roster"), nullptr);
  auto found = f.search("active TEAMS");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], &f.topics[1]);
  EXPECT_EQ(f.search("delete season").size(), 1u);
}

TEST(HelpViewer, OpensAtATopicTheContentsOrSaysWhatIsMissing) {
  QTemporaryDir dir;
  std::string path = QDir(dir.path()).filePath("PLATEBOX.HLP").toStdString();
  std::ofstream(path) << kHelp;
  SetHelpFile(path);

  OpenHelpTopic("~Season_Information");
  ASSERT_NE(HelpViewerWidget(), nullptr);
  EXPECT_TRUE(HelpViewerWidget()->isVisible());
  EXPECT_EQ(HelpViewerTitle(), "Season Information");
  EXPECT_NE(HelpViewerText().find("Add, change or delete a season here."), std::string::npos);

  OpenHelpContents();
  EXPECT_EQ(HelpViewerTitle(), "Contents");
  EXPECT_NE(HelpViewerText().find("Teams"), std::string::npos);

  OpenHelpTopic("~Team_Roster");
  EXPECT_EQ(HelpViewerText(), "The topic \"~Team_Roster\" is not in the help file \"" + path + "\".");

  SetHelpFile(QDir(dir.path()).filePath("MISSING.HLP").toStdString());
  OpenHelpTopic("~Teams");
  EXPECT_NE(HelpViewerText().find("could not be found"), std::string::npos);
  OpenHelpOnHelp();
  EXPECT_EQ(HelpViewerTitle(), "How to Use Help");
  HelpViewerWidget()->close();
}

}  // namespace
}  // namespace runtime
