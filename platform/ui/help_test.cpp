// The help file of topics and its viewer.
#include "platform/ui/help.h"

#include <fstream>

#include <gtest/gtest.h>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWidget>

#include "platform/runtime/ini.h"
#include "platform/ui/ui_test_support.h"

namespace runtime {
namespace {

using testing::RunUntil;
using testing::Settle;

constexpr const char* kHelp =
    "Plateboard keeps the records of your teams.\n"
    "~Season_Information\n"
    "The Seasons List\n"
    "The seasons, in year order.\n"
    "Add, change or delete a season here.\n"
    "~Teams\r\n"
    "  Teams of the Season\r\n"
    "The teams of the active season. See also\n"
    "~Season_Information.\n"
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
      {"~Season_Information", "The Seasons List",
       "The seasons, in year order.\nAdd, change or delete a season here."},
      // A link at the start of a line is no topic line.
      {"~Teams", "Teams of the Season",
       "The teams of the active season. See also\n~Season_Information."},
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
}

// Topics to search: "ERA" as a word in two of them, "several" and "operator" (which hold the
// letters e-r-a) in others.
constexpr const char* kStats =
    "~Contents\n"
    "Contents\n"
    "- ~Earned_Runs\n"
    "- ~Pitching\n"
    "~Teams\n"
    "Teams\n"
    "Several teams may share a name; the operator keeps them apart.\n"
    "~Pitching\n"
    "Pitching Figures\n"
    "The ERA of a pitcher is worked out from his earned runs. See ~Earned_Runs.\n"
    "~Earned_Runs\n"
    "Earned Run Average (ERA)\n"
    "Earned runs times the team's Era Calculation, over innings pitched.\n"
    "~Reports\n"
    "Printing Reports\n"
    "Each report prints the season totals. The pitching report is in ERA order.\n";

TEST(HelpFile, SearchFindsWholeWordsAndWordBeginningsTitlesFirst) {
  HelpFile f = HelpFile::parse(kStats);
  struct Case {
    const char* words;
    std::vector<std::string> found;
  } cases[] = {
      // The word ERA in any case; "several" and "operator" do not hold it as a word. The
      // topic with ERA in its title comes first, then the text holding it most often.
      {"era", {"~Earned_Runs", "~Pitching", "~Reports"}},
      {"ERA", {"~Earned_Runs", "~Pitching", "~Reports"}},
      // A word's beginning finds the longer words: "pitch" finds "pitcher" and "pitching".
      {"pitch", {"~Pitching", "~Earned_Runs", "~Reports"}},
      // Every word must be there, in the title or the text.
      {"season totals", {"~Reports"}},
      {"earned  RUNS", {"~Earned_Runs", "~Pitching"}},
      // A link counts as the title it shows: "Average" stands only in the title of Earned_Runs.
      {"average", {"~Earned_Runs", "~Pitching"}},
      // Letters inside a word are no match, and the contents page (which names every topic) is
      // never found.
      {"eral", {}},
      {"contents", {}},
      {"ra", {}},
      {"", {}},
      {"  -- ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> names;
    for (const HelpTopic* t : f.search(c.words)) names.push_back(t->name);
    EXPECT_EQ(names, c.found);
  }
}

TEST(HelpFile, ListsEveryLinkWithTheTopicItStandsIn) {
  HelpFile f = HelpFile::parse(kStats);
  std::vector<std::pair<std::string, std::string>> links;
  for (const HelpLink& l : f.links()) links.emplace_back(l.from, l.to);
  EXPECT_EQ(links,
            (std::vector<std::pair<std::string, std::string>>{{"~Contents", "~Earned_Runs"},
                                                              {"~Contents", "~Pitching"},
                                                              {"~Pitching", "~Earned_Runs"}}));
  // Without a contents topic the lines before the first topic are the contents.
  HelpFile g = HelpFile::parse("See ~Teams.\n~Teams\nTeams\nNo links, and a lone ~ is none.\n");
  ASSERT_EQ(g.links().size(), 1u);
  EXPECT_EQ(g.links()[0].from, "");
  EXPECT_EQ(g.links()[0].to, "~Teams");
}

// A small help file as a reader would meet it.
constexpr const char* kReader =
    "~Contents\n"
    "Plateboard Help Contents\n"
    "Pick a subject.\n"
    "\n"
    "- ~Season_Information\n"
    "- ~Teams\n"
    "- Not a topic: ~Nowhere\n"
    "~Season_Information\n"
    "Season Information\n"
    "This window lists every season, in year order; several seasons of\n"
    "the same year are in the order of their descriptions.\n"
    "\n"
    "Add opens an empty season form. See also ~Teams.\n"
    "\n"
    "- Add: a new season.\n"
    "- Delete: the highlighted season,\n"
    "  with its teams.\n"
    "\n"
    "| Key | Does |\n"
    "|---|---|\n"
    "| Insert | Add |\n"
    "| Delete | Delete |\n"
    "~Teams\n"
    "Teams of the Season\n"
    "The teams of the active season, with an ERA for each.\n";

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = QDir(dir_.path()).filePath("PLATEBOX.INI").toStdString();
    SetHelpWindowMemory(ini_);
  }
  void write(const char* text) {
    path_ = QDir(dir_.path()).filePath("PLATEBOX.HLP").toStdString();
    std::ofstream(path_) << text;
    SetHelpFile(path_);
  }
  void TearDown() override {
    if (HelpViewerWidget()) HelpViewerWidget()->close();
    Settle();
    SetHelpWindowMemory("");
  }
  // The viewer as a person meets it: shown and the active window.
  static void Active() { ASSERT_TRUE(QTest::qWaitForWindowActive(HelpViewerWidget())); }
  static QTextBrowser* Page() { return HelpViewerWidget()->findChild<QTextBrowser*>(); }
  static QPushButton* Button(const char* text) {
    for (QPushButton* b : HelpViewerWidget()->findChildren<QPushButton*>())
      if (b->text() == QString::fromLatin1(text)) return b;
    return nullptr;
  }
  static QLineEdit* SearchLine() { return HelpViewerWidget()->findChild<QLineEdit*>(); }
  // The texts of the page's blocks: a paragraph, a list item or a table cell each.
  static std::vector<std::string> Blocks() {
    std::vector<std::string> out;
    for (QTextBlock b = Page()->document()->begin(); b.isValid(); b = b.next())
      if (!b.text().isEmpty()) out.push_back(b.text().toStdString());
    return out;
  }
  static bool HasBlock(const std::string& text) {
    std::vector<std::string> blocks = Blocks();
    return std::find(blocks.begin(), blocks.end(), text) != blocks.end();
  }
  // Where a link's text stands in the page's viewport, as a person would click it.
  static QPoint LinkAt(const QString& shown) {
    QTextCursor at = Page()->document()->find(shown);
    if (at.isNull() || !at.charFormat().isAnchor()) return {-1, -1};
    at.setPosition(at.selectionStart() + 1);
    return Page()->cursorRect(at).center();
  }
  static void Type(const QString& words) {
    QLineEdit* line = SearchLine();
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, words);
    QTest::keyClick(line, Qt::Key_Return);
  }

  QTemporaryDir dir_;
  std::string path_;
  std::string ini_;
};

TEST_F(HelpViewerTest, ATopicIsItsTitleInBoldAndItsParagraphsReflowed) {
  write(kReader);
  OpenHelpTopic("~Season_Information");
  ASSERT_NE(HelpViewerWidget(), nullptr);
  EXPECT_TRUE(HelpViewerWidget()->isVisible());
  EXPECT_EQ(HelpViewerTitle(), "Season Information");
  EXPECT_EQ(HelpViewerWidget()->windowTitle(), QStringLiteral("Season Information - Help"));

  QTextBlock title = Page()->document()->begin();
  EXPECT_EQ(title.text(), QStringLiteral("Season Information"));
  EXPECT_GE(title.charFormat().fontWeight(), QFont::Bold);
  // The file's hard-wrapped lines are one paragraph, which the page wraps to its width.
  EXPECT_TRUE(
      HasBlock("This window lists every season, in year order; several seasons of the same year "
               "are in the order of their descriptions."));
  // The link shows its topic's title.
  EXPECT_TRUE(HasBlock("Add opens an empty season form. See also Teams of the Season."));
  EXPECT_EQ(HelpViewerText().find("~Teams"), std::string::npos);
  // A list keeps its items, each item its continued line; a table keeps its rows and cells.
  EXPECT_TRUE(HasBlock("Add: a new season."));
  EXPECT_TRUE(HasBlock("Delete: the highlighted season, with its teams."));
  for (const char* cell : {"Key", "Does", "Insert", "Add", "Delete"})
    EXPECT_TRUE(HasBlock(cell)) << cell;

  // Narrowed, the paragraph takes more lines instead of running out of the window.
  QTextBlock paragraph = Page()->document()->findBlock(
      Page()->document()->find(QStringLiteral("This window lists")).position());
  HelpViewerWidget()->resize(1400, 400);
  Settle();
  EXPECT_EQ(paragraph.layout()->lineCount(), 1);
  HelpViewerWidget()->resize(HelpViewerWidget()->minimumSizeHint().width(), 400);
  Settle();
  EXPECT_GT(paragraph.layout()->lineCount(), 1);
  EXPECT_LE(Page()->document()->idealWidth(), Page()->viewport()->width() + 1);
}

TEST_F(HelpViewerTest, ALinkOpensItsTopicByClickOrEnterAndBackAndForwardWalkThePages) {
  write(kReader);
  OpenHelpContents();
  Active();
  EXPECT_EQ(HelpViewerTitle(), "Plateboard Help Contents");
  // The contents read as titles; a name that is no topic stays as written.
  EXPECT_TRUE(HasBlock("Season Information"));
  EXPECT_TRUE(HasBlock("Teams of the Season"));
  EXPECT_TRUE(HasBlock("Not a topic: ~Nowhere"));
  EXPECT_TRUE(Button("&Back") && !Button("&Back")->isEnabled());

  QPoint link = LinkAt(QStringLiteral("Season Information"));
  ASSERT_NE(link, QPoint(-1, -1));
  QTest::mouseClick(Page()->viewport(), Qt::LeftButton, {}, link);
  EXPECT_TRUE(RunUntil([] { return HelpViewerTitle() == "Season Information"; }));

  // Tab marks the page's first link, Enter follows it.
  Page()->setFocus();
  QTest::keyClick(Page(), Qt::Key_Tab);
  QTest::keyClick(Page(), Qt::Key_Return);
  EXPECT_TRUE(RunUntil([] { return HelpViewerTitle() == "Teams of the Season"; }));

  // Back returns to the page before, twice to the contents; Forward goes on again.
  ASSERT_TRUE(Button("&Back")->isEnabled());
  QTest::mouseClick(Button("&Back"), Qt::LeftButton);
  EXPECT_EQ(HelpViewerTitle(), "Season Information");
  QTest::keyClick(HelpViewerWidget(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(HelpViewerTitle(), "Plateboard Help Contents");
  EXPECT_FALSE(Button("&Back")->isEnabled());
  QTest::keyClick(HelpViewerWidget(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(HelpViewerTitle(), "Season Information");
  QTest::mouseClick(Button("&Forward"), Qt::LeftButton);
  EXPECT_EQ(HelpViewerTitle(), "Teams of the Season");
  EXPECT_FALSE(Button("&Forward")->isEnabled());

  // Contents from a topic, and Back from it.
  QTest::mouseClick(Button("&Contents"), Qt::LeftButton);
  EXPECT_EQ(HelpViewerTitle(), "Plateboard Help Contents");
  QTest::mouseClick(Button("&Back"), Qt::LeftButton);
  EXPECT_EQ(HelpViewerTitle(), "Teams of the Season");
}

TEST_F(HelpViewerTest, SearchListsTheTopicsWithEveryWordOrSaysNoneWasFound) {
  write(kReader);
  OpenHelpSearch();
  Active();
  EXPECT_EQ(HelpViewerTitle(), "Search");
  EXPECT_TRUE(SearchLine()->hasFocus());

  Type(QStringLiteral("era"));
  EXPECT_EQ(HelpViewerTitle(), "Search");
  EXPECT_TRUE(HasBlock("Topics found for \"era\":"));
  EXPECT_TRUE(HasBlock("Teams of the Season"));
  // "several" holds the letters but not the word.
  EXPECT_FALSE(HasBlock("Season Information"));
  QTest::mouseClick(Page()->viewport(), Qt::LeftButton, {},
                    LinkAt(QStringLiteral("Teams of the Season")));
  EXPECT_TRUE(RunUntil([] { return HelpViewerTitle() == "Teams of the Season"; }));
  QTest::keyClick(HelpViewerWidget(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(HasBlock("Topics found for \"era\":"));

  Type(QStringLiteral("  batting   *average*"));
  EXPECT_EQ(HelpViewerTitle(), "Search");
  EXPECT_TRUE(HasBlock("No topics found for \"batting *average*\"."));
  EXPECT_EQ(Blocks().size(), 3u) << "the title, the sentence and a hint; no list";
}

TEST_F(HelpViewerTest, SaysWhatIsMissingAndShowsItsOwnGuide) {
  write(kHelp);
  // Without a contents topic: the lines before the first topic and a list of every title.
  OpenHelpContents();
  EXPECT_EQ(HelpViewerTitle(), "Contents");
  EXPECT_TRUE(HasBlock("Plateboard keeps the records of your teams."));
  for (const char* title : {"The Seasons List", "Teams of the Season", "Team Roster", "Last Topic"})
    EXPECT_TRUE(HasBlock(title)) << title;

  OpenHelpTopic("~Game_Information");
  EXPECT_EQ(HelpViewerTitle(), "Help");
  EXPECT_TRUE(
      HasBlock("The topic \"~Game_Information\" is not in the help file \"" + path_ + "\"."));

  SetHelpFile(QDir(dir_.path()).filePath("MISSING.HLP").toStdString());
  OpenHelpTopic("~Teams");
  EXPECT_NE(HelpViewerText().find("could not be found"), std::string::npos);
  OpenHelpOnHelp();
  EXPECT_EQ(HelpViewerTitle(), "How to Use Help");
  EXPECT_NE(HelpViewerText().find("Alt+Left"), std::string::npos);
}

TEST_F(HelpViewerTest, OpensAgainWhereItWasLeftAtItsSize) {
  write(kReader);
  OpenHelpTopic("~Teams");
  QWidget* viewer = HelpViewerWidget();
  viewer->move(DialogToPixelsX(40), DialogToPixelsY(30));
  viewer->resize(DialogToPixelsX(400), DialogToPixelsY(260));
  Settle();
  const QPoint place = viewer->pos();
  const QSize size = viewer->size();
  viewer->close();
  ASSERT_TRUE(RunUntil([] { return HelpViewerWidget() == nullptr; }));
  EXPECT_EQ(iniRead(ini_, "Help", "Maximize"), "No");
  EXPECT_EQ(iniReadInt(ini_, "Help", "Width"), 400);
  EXPECT_EQ(iniReadInt(ini_, "Help", "Height"), 260);

  OpenHelpContents();
  ASSERT_NE(HelpViewerWidget(), nullptr);
  EXPECT_EQ(HelpViewerWidget()->pos(), place);
  EXPECT_EQ(HelpViewerWidget()->size(), size);
  HelpViewerWidget()->close();
  ASSERT_TRUE(RunUntil([] { return HelpViewerWidget() == nullptr; }));

  // A place on no screen is forgotten; the size is kept.
  iniWriteInt(ini_, "Help", "XPosit", 90000);
  OpenHelpContents();
  EXPECT_NE(HelpViewerWidget()->pos().x(), DialogToPixelsX(90000));
  EXPECT_EQ(HelpViewerWidget()->size(), size);
}

}  // namespace
}  // namespace runtime
