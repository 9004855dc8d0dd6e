// Reports printed to real PDF files and read back with the PDF tools.
#include "platform/ui/reports/report.h"

#include <algorithm>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QImage>

#include "platform/runtime/picture.h"
#include "platform/ui/reports/report_font.h"
#include "platform/ui/reports/report_test_support.h"

namespace runtime {
namespace {

using testing::findWord;
using ::testing::HasSubstr;
using testing::inkIn;
using ::testing::Not;
using testing::pdfPageCount;
using testing::pdfPages;
using testing::pdfWords;
using testing::renderPage;
using testing::ReportFolderTest;
using testing::runTool;

// A player line and a team's totals, as the record buffers hold them while a report prints.
struct Line {
  int64_t team = 0;
  std::string name;
  int64_t atBats = 0, hits = 0, singles = 0, doubles = 0, triples = 0, homeRuns = 0, walks = 0,
          hitByPitch = 0, sacrifices = 0, strikeouts = 0, rbi = 0;
  Decimal battingAverage, sluggingAverage;
};

Decimal average(int64_t num, int64_t den) {
  return den == 0 ? Decimal() : *Decimal::divide(num, den, 3);
}

Line player(int64_t team, int n) {
  Line l;
  l.team = team;
  l.name = "Player " + std::string(n < 10 ? "0" : "") + std::to_string(n);
  l.atBats = 40 + n;
  l.singles = n % 9 + 3;
  l.doubles = n % 4;
  l.triples = n % 2;
  l.homeRuns = n % 3;
  l.hits = l.singles + l.doubles + l.triples + l.homeRuns;
  l.walks = n % 5;
  l.hitByPitch = n % 2;
  l.sacrifices = 0;
  l.strikeouts = n % 7 + 1;
  l.rbi = n % 11;
  l.battingAverage = average(l.hits, l.atBats);
  l.sluggingAverage = average(l.singles + 2 * l.doubles + 3 * l.triples + 4 * l.homeRuns, l.atBats);
  return l;
}

ReportFont times(int points, bool bold = false, bool underline = false) {
  return ReportFont{"Times New Roman", points, bold, underline};
}

// The team hitting report's page: heading, column headings in the group header, one player a
// line, the team's totals in the group footer, the product line on the page form.
ReportLayout hittingLayout(const std::string* heading, const Line* line, const Line* team) {
  ReportLayout r;
  r.jobName = "Team Hitting Stats Report";
  r.font = times(9);
  r.area = {250, 1500, 7500, 8000};
  r.pageHeader = {.left = 250, .top = 500, .width = 7500, .height = 500};
  r.pageHeader.fields.push_back({.x = 594,
                                 .y = 0,
                                 .picture = "s70",
                                 .value = [heading] { return Value{*heading}; },
                                 .width = 6313,
                                 .align = ReportAlign::Center,
                                 .font = times(11, true)});
  r.pageForm = {.left = 250, .top = 0, .width = 7500, .height = 11000};
  r.pageForm.texts.push_back({.x = 2885,
                              .y = 10500,
                              .text = "Plateboard For Windows V2.0",
                              .width = 2230,
                              .align = ReportAlign::Center,
                              .font = ReportFont{"Arial", 8}});

  struct Column {
    const char* heading;
    int headingX;
    int64_t Line::*count;
    Decimal Line::*ratio;
    int x;
  };
  const Column columns[] = {
      {"AB", 2042, &Line::atBats, nullptr, 2000},
      {"HITS", 2385, &Line::hits, nullptr, 2354},
      {"1B", 2750, &Line::singles, nullptr, 2708},
      {"2B", 3104, &Line::doubles, nullptr, 3063},
      {"3B", 3458, &Line::triples, nullptr, 3417},
      {"HR", 3813, &Line::homeRuns, nullptr, 3771},
      {"BB", 4167, &Line::walks, nullptr, 4125},
      {"HBP", 4521, &Line::hitByPitch, nullptr, 4479},
      {"SAC", 4875, &Line::sacrifices, nullptr, 4833},
      {"SO", 5229, &Line::strikeouts, nullptr, 5188},
      {"RBI", 5604, &Line::rbi, nullptr, 5563},
      {"BA", 6188, nullptr, &Line::battingAverage, 6188},
      {"SA", 6771, nullptr, &Line::sluggingAverage, 6771},
  };

  ReportGroup group;
  group.by = [line] { return Value{line->team}; };
  group.header = {.height = 313, .font = times(9, true)};
  group.header.texts.push_back({.x = 438, .y = 10, .text = "PLAYERS"});
  group.header.rules.push_back({.y = 208});
  group.footer = {.height = 521};
  group.footer.rules.push_back({.y = 125});
  group.footer.texts.push_back({.x = 1156, .y = 177, .text = "Team Totals -"});
  r.detail = {.height = 250};
  r.detail.fields.push_back({.x = 10,
                             .y = 0,
                             .picture = "s30",
                             .value = [line] { return Value{line->name}; },
                             .width = 1948});
  for (const Column& c : columns) {
    group.header.texts.push_back({.x = c.headingX, .y = 10, .text = c.heading});
    auto reader = [c](const Line* from) -> std::function<Value()> {
      if (c.count) return [from, m = c.count] { return Value{from->*m}; };
      return [from, m = c.ratio] { return Value{from->*m}; };
    };
    const char* picture = c.count ? "n4b" : "n-6.3b";
    r.detail.fields.push_back(
        {.x = c.x, .y = 0, .picture = picture, .value = reader(line), .align = ReportAlign::Right});
    group.footer.fields.push_back({.x = c.x,
                                   .y = 177,
                                   .picture = picture,
                                   .value = reader(team),
                                   .align = ReportAlign::Right});
  }
  r.groups.push_back(std::move(group));
  return r;
}

Line totals(const std::vector<Line>& lines) {
  Line t;
  for (const Line& l : lines) {
    t.team = l.team;
    t.atBats += l.atBats;
    t.hits += l.hits;
    t.singles += l.singles;
    t.doubles += l.doubles;
    t.triples += l.triples;
    t.homeRuns += l.homeRuns;
    t.walks += l.walks;
    t.hitByPitch += l.hitByPitch;
    t.strikeouts += l.strikeouts;
    t.rbi += l.rbi;
  }
  t.battingAverage = average(t.hits, t.atBats);
  return t;
}

// Prints the team's lines the way a report procedure does: the buffers change, then a detail.
std::string printHitting(const std::vector<Line>& lines,
                         std::string heading = "Hawks Team Hitting Stats - 1997 Spring") {
  Line line, team;
  Report report(hittingLayout(&heading, &line, &team));
  std::string error;
  EXPECT_TRUE(report.open(&error)) << error;
  Line sum = totals(lines);
  for (const Line& l : lines) {
    line = l;
    team = sum;
    EXPECT_TRUE(report.print(&error)) << error;
  }
  EXPECT_TRUE(report.close(&error)) << error;
  return report.outputFile();
}

// How many times `needle` stands in `text`.
size_t countOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class ReportTest : public ReportFolderTest {
 protected:
  // Prints one detail of `layout` and renders its first page at `dpi` dots an inch (a null
  // image when the report fails).
  QImage printOneDetail(const ReportLayout& layout, int dpi) {
    Report report(layout);
    std::string error;
    if (!report.open(&error) || !report.print(&error) || !report.close(&error)) {
      ADD_FAILURE() << error;
      return {};
    }
    return renderPage(
        report.outputFile(), 1, dpi,
        QDir(data_.path())
            .filePath(QString::fromStdString(layout.jobName) + QStringLiteral(".png")));
  }
};

TEST_F(ReportTest, ThreePagesCarryTheirHeaderAndFormAndTheGroupBandsStandAroundTheDetails) {
  std::vector<Line> lines;
  for (int n = 1; n <= 70; ++n) lines.push_back(player(7, n));
  std::string pdf = printHitting(lines);
  ASSERT_FALSE(pdf.empty());

  EXPECT_EQ(pdfPageCount(pdf), 3);
  std::vector<std::string> pages = pdfPages(pdf);
  ASSERT_EQ(pages.size(), 3u);
  std::string all;
  for (const std::string& page : pages) {
    EXPECT_EQ(countOf(page, "Hawks Team Hitting Stats - 1997 Spring"), 1u) << page;
    EXPECT_EQ(countOf(page, "Plateboard For Windows V2.0"), 1u) << page;
    all += page;
  }
  // The group header once, before the first detail; the footer once, after the last.
  EXPECT_EQ(countOf(all, "PLAYERS"), 1u);
  EXPECT_THAT(pages[0], HasSubstr("PLAYERS"));
  EXPECT_LT(all.find("PLAYERS"), all.find("Player 01"));
  EXPECT_EQ(countOf(all, "Team Totals -"), 1u);
  EXPECT_THAT(pages[2], HasSubstr("Team Totals -"));
  EXPECT_GT(all.find("Team Totals -"), all.find("Player 70"));
  // Every line once, in the order printed: page 1 holds 30 after the group header, page 2 32.
  size_t last = 0;
  for (const Line& l : lines) {
    EXPECT_EQ(countOf(all, l.name), 1u) << l.name;
    EXPECT_GT(all.find(l.name), last) << l.name;
    last = all.find(l.name);
  }
  EXPECT_THAT(pages[0], HasSubstr("Player 30"));
  EXPECT_THAT(pages[1], HasSubstr("Player 31"));
  EXPECT_THAT(pages[1], HasSubstr("Player 62"));
  EXPECT_THAT(pages[2], HasSubstr("Player 63"));
}

TEST_F(ReportTest, AGroupThatAsksForItShowsItsHeaderAgainOnEveryPageItGoesOnTo) {
  std::vector<Line> lines;
  for (int n = 1; n <= 70; ++n) lines.push_back(player(7, n));
  const std::string heading = "Hawks Team Hitting Stats - 1997 Spring";
  Line line, team;
  ReportLayout layout = hittingLayout(&heading, &line, &team);
  layout.groups[0].repeatHeader = true;
  Report report(layout);
  ASSERT_TRUE(report.open());
  for (const Line& l : lines) {
    line = l;
    team = totals(lines);
    ASSERT_TRUE(report.print());
  }
  ASSERT_TRUE(report.close());
  std::vector<std::string> pages = pdfPages(report.outputFile());
  ASSERT_EQ(pages.size(), 3u);
  size_t last = 0;
  for (const std::string& page : pages) {
    EXPECT_EQ(countOf(page, "PLAYERS"), 1u) << page;
    // Above the page's first line, and the page still holds as many lines below it.
    EXPECT_LT(page.find("PLAYERS"), page.find("Player ")) << page;
  }
  std::string all = pages[0] + pages[1] + pages[2];
  for (const Line& l : lines) {
    EXPECT_EQ(countOf(all, l.name), 1u) << l.name;
    EXPECT_GT(all.find(l.name), last) << l.name;
    last = all.find(l.name);
  }
  EXPECT_THAT(pages[0], HasSubstr("Player 30"));
  EXPECT_THAT(pages[1], HasSubstr("Player 31"));
  EXPECT_THAT(pages[1], ::testing::Not(HasSubstr("Player 62")));  // the header took a line's room
  EXPECT_THAT(pages[2], HasSubstr("Team Totals -"));
}

TEST_F(ReportTest, FieldsShowTheValuesTheyHoldWhenTheirBandPrints) {
  std::vector<Line> lines = {player(7, 1), player(7, 2), player(7, 3)};
  lines[1].name = "Eddie Mathews";
  lines[1].atBats = 321;
  lines[1].battingAverage = Decimal::fromUnits(4285, 4);  // 0.4285 shows as .429 under n-6.3b
  lines[2].homeRuns = 0;                                  // blank under n4b
  lines[2].sacrifices = 1;
  std::string pdf = printHitting(lines);
  std::vector<std::string> pages = pdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  std::istringstream rows(pages[0]);
  std::vector<std::string> detail;
  for (std::string row; std::getline(rows, row);)
    if (row.find("Player") != std::string::npos || row.find("Eddie") != std::string::npos)
      detail.push_back(row);
  ASSERT_EQ(detail.size(), 3u);
  EXPECT_THAT(detail[1], HasSubstr("Eddie Mathews"));
  EXPECT_THAT(detail[1], HasSubstr("321"));
  EXPECT_THAT(detail[1], HasSubstr("0.429"));
  EXPECT_THAT(detail[0], HasSubstr(formatValue("n-6.3b", lines[0].battingAverage).substr(1)));
  // Player 03's line: 13 columns but the zero home runs, so 12 figures after the name.
  std::istringstream figures(detail[2].substr(detail[2].find("Player 03") + 9));
  int count = 0;
  for (std::string word; figures >> word;) ++count;
  EXPECT_EQ(count, 12) << detail[2];
}

TEST_F(ReportTest, FieldsAlignTheirFormattedTextWithinTheirBox) {
  // One detail band with a field of each alignment; every detail's text must line up with the
  // others on the side the field is aligned to.
  Value right, left, centre;
  ReportLayout layout;
  layout.jobName = "Alignment";
  layout.font = times(10);
  layout.detail = {.height = 250};
  layout.detail.fields = {
      {.x = 1000, .picture = "n-7.3", .value = [&] { return right; }, .align = ReportAlign::Right},
      {.x = 3000, .picture = "s10", .value = [&] { return left; }},
      {.x = 5000,
       .picture = "n7",
       .value = [&] { return centre; },
       .width = 1000,
       .align = ReportAlign::Center},
  };
  // Texts without a width: centred on their position, or ending at it.
  layout.pageForm = {.left = 250, .top = 0, .width = 7500, .height = 11000};
  layout.pageForm.texts = {
      {.x = 4000, .y = 10500, .text = "Centred here", .align = ReportAlign::Center},
      {.x = 7000, .y = 10500, .text = "Ends", .align = ReportAlign::Right}};
  struct Row {
    Value right, left, centre;
    const char *rightText, *leftText, *centreText;
  };
  const Row rows[] = {
      {Decimal::fromUnits(15, 1), "ab", int64_t{7}, "1.500", "ab", "7"},
      {Decimal::fromUnits(123456, 3), "abcdef", int64_t{1234}, "123.456", "abcdef", "1234"},
      {Decimal::fromUnits(-225, 2), "  xyz", int64_t{-31}, "-2.250", "xyz", "-31"},
  };
  Report report(layout);
  std::string error;
  ASSERT_TRUE(report.open(&error)) << error;
  for (const Row& r : rows) {
    right = r.right, left = r.left, centre = r.centre;
    ASSERT_TRUE(report.print(&error)) << error;
  }
  ASSERT_TRUE(report.close(&error)) << error;

  std::vector<testing::PdfWord> words = pdfWords(report.outputFile());
  // A right-aligned field without a width ends where its picture's seven digit widths do:
  // a quarter inch margin and one inch, then 7 x 5 points of Times 10 digits.
  const double rightEdge = 72 * 1.25 + 7 * 5.0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rightText);
    EXPECT_NEAR(findWord(words, r.rightText).xMax, rightEdge, 0.5);
    if (r.leftText != std::string("xyz")) {
      EXPECT_NEAR(findWord(words, r.leftText).xMin, findWord(words, rows[0].leftText).xMin, 0.5);
    }
    testing::PdfWord c = findWord(words, r.centreText);
    EXPECT_NEAR((c.xMin + c.xMax) / 2, 72 * 5.75, 0.5);
  }
  testing::PdfWord centred = findWord(words, "Centred"), here = findWord(words, "here");
  EXPECT_NEAR((centred.xMin + here.xMax) / 2, 72 * 4.25, 0.5);
  EXPECT_NEAR(findWord(words, "Ends").xMax, 72 * 7.25, 0.5);
  // The leading blanks of a left-aligned text are part of it: two blanks of Times 10.
  EXPECT_NEAR(findWord(words, "xyz").xMin, findWord(words, "ab").xMin + 5.0, 0.5);
}

TEST_F(ReportTest, AGroupChangeEndsTheGroupAndItsFooterKeepsTheGroupsOwnValues) {
  std::string team;
  int64_t id = 0, total = 0;
  std::string name;
  ReportLayout layout;
  layout.jobName = "Groups";
  ReportGroup g;
  g.by = [&] { return Value{id}; };
  g.header = {.height = 250};
  g.header.fields.push_back(
      {.x = 0, .picture = "s20", .value = [&] { return Value{"Header " + team}; }});
  g.footer = {.height = 250};
  g.footer.fields.push_back(
      {.x = 0, .picture = "s20", .value = [&] { return Value{"Footer " + team}; }});
  g.footer.fields.push_back({.x = 3000,
                             .picture = "n4",
                             .value = [&] { return Value{total}; },
                             .align = ReportAlign::Right});
  layout.groups.push_back(std::move(g));
  layout.detail = {.height = 250};
  layout.detail.fields.push_back(
      {.x = 500, .picture = "s20", .value = [&] { return Value{name}; }});

  struct Step {
    int64_t id;
    const char* team;
    int64_t total;
    const char* name;
  };
  Report report(layout);
  ASSERT_TRUE(report.open());
  for (Step s :
       {Step{1, "Owls", 11, "Ann"}, Step{1, "Owls", 11, "Bea"}, Step{2, "Wrens", 22, "Cal"}}) {
    id = s.id, team = s.team, total = s.total, name = s.name;
    ASSERT_TRUE(report.print());
  }
  // After the walk the buffers hold something else (a failed read cleared them).
  id = 0, team = "Nobody", total = 99;
  ASSERT_TRUE(report.close());

  std::vector<std::string> pages = pdfPages(report.outputFile());
  ASSERT_EQ(pages.size(), 1u);
  std::istringstream in(pages[0]);
  std::vector<std::string> seen;
  for (std::string row; std::getline(in, row);) {
    std::istringstream words(row);
    std::string all, w;
    while (words >> w) all += (all.empty() ? "" : " ") + w;
    if (!all.empty()) seen.push_back(all);
  }
  EXPECT_THAT(seen, ::testing::ElementsAre("Header Owls", "Ann", "Bea", "Footer Owls 11",
                                           "Header Wrens", "Cal", "Footer Wrens 22"));
}

TEST_F(ReportTest, AGroupHeaderDoesNotStandAloneAtTheFootOfAPage) {
  // The area holds four bands; after "H1 d1 F1" the next header would fit but not its detail.
  int64_t id = 1;
  ReportLayout layout;
  layout.jobName = "Keep together";
  layout.area = {250, 1000, 7500, 1000};
  ReportGroup g;
  g.by = [&] { return Value{id}; };
  g.header = {.height = 250};
  g.header.fields.push_back(
      {.picture = "s10", .value = [&] { return Value{"Head" + std::to_string(id)}; }});
  g.footer = {.height = 250};
  g.footer.fields.push_back(
      {.picture = "s10", .value = [&] { return Value{"Foot" + std::to_string(id)}; }});
  layout.groups.push_back(std::move(g));
  layout.detail = {.height = 250};
  layout.detail.fields.push_back(
      {.x = 500, .picture = "s10", .value = [&] { return Value{"Line" + std::to_string(id)}; }});

  Report report(layout);
  ASSERT_TRUE(report.open());
  for (id = 1; id <= 2; ++id) ASSERT_TRUE(report.print());
  id = 2;
  ASSERT_TRUE(report.close());
  EXPECT_EQ(report.pagesPrinted(), 2);
  std::vector<std::string> pages = pdfPages(report.outputFile());
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_THAT(pages[0], HasSubstr("Foot1"));
  EXPECT_THAT(pages[0], Not(HasSubstr("Head2")));
  EXPECT_THAT(pages[1], HasSubstr("Head2"));
  EXPECT_THAT(pages[1], HasSubstr("Line2"));
}

TEST_F(ReportTest, AReportWithoutDetailsPrintsOnePageWithItsHeaderAndForm) {
  std::string heading = "Hawks Team Hitting Stats - 1997 Spring";
  Line line, team;
  Report report(hittingLayout(&heading, &line, &team));
  ASSERT_TRUE(report.open());
  ASSERT_TRUE(report.close());
  EXPECT_EQ(pdfPageCount(report.outputFile()), 1);
  std::vector<std::string> pages = pdfPages(report.outputFile());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_THAT(pages[0], HasSubstr(heading));
  EXPECT_THAT(pages[0], HasSubstr("Plateboard For Windows V2.0"));
  EXPECT_THAT(pages[0], Not(HasSubstr("PLAYERS")));
  EXPECT_THAT(pages[0], Not(HasSubstr("Team Totals")));
}

TEST_F(ReportTest, CallsOutOfOrderAreRefusedWithTheirReason) {
  ReportLayout layout;
  layout.jobName = "Order";
  Report report(layout);
  std::string error;
  EXPECT_FALSE(report.print(&error));
  EXPECT_EQ(error, "The report \"Order\" is not open.");
  EXPECT_FALSE(report.close(&error));
  ASSERT_TRUE(report.open(&error)) << error;
  EXPECT_FALSE(report.open(&error));
  EXPECT_EQ(error, "The report \"Order\" is already open.");
  EXPECT_TRUE(report.close(&error)) << error;
  EXPECT_FALSE(report.close(&error));
  EXPECT_EQ(reportFiles().size(), 1u);
}

TEST_F(ReportTest, AReportLeftOpenIsFinishedWhenItGoesAway) {
  std::string file;
  {
    ReportLayout layout;
    layout.jobName = "Dropped";
    layout.detail.texts.push_back({.text = "a line"});
    layout.detail.height = 250;
    Report report(layout);
    ASSERT_TRUE(report.open());
    ASSERT_TRUE(report.print());
    file = report.outputFile();
  }
  std::vector<std::string> pages = pdfPages(file);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_THAT(pages[0], HasSubstr("a line"));
}

TEST_F(ReportTest, TheLayoutsFontsAreTheMetricCompatibleFamilies) {
  struct Case {
    ReportFont font;
    const char* family;
  };
  for (const Case& c :
       {Case{times(11, true), "Liberation Serif"}, Case{times(9), "Liberation Serif"},
        Case{{"Arial", 8}, "Liberation Sans"}, Case{{"ARIAL", 8}, "Liberation Sans"},
        Case{{"MS Sans Serif", 8}, "Liberation Sans"},
        Case{{"Courier New", 10}, "Liberation Mono"}}) {
    QFontInfo info(reportQFont(c.font));
    EXPECT_EQ(info.family().toStdString(), c.family) << c.font.family;
    EXPECT_EQ(info.bold(), c.font.bold) << c.font.family;
  }
  // The PDF carries them: bold serif for the heading and the column headings, sans for the
  // product line.
  std::string fonts =
      runTool(QStringLiteral("pdffonts"), {QString::fromStdString(printHitting({player(3, 1)}))});
  EXPECT_THAT(fonts, HasSubstr("LiberationSerif-Bold"));
  EXPECT_THAT(fonts, HasSubstr("LiberationSerif "));
  EXPECT_THAT(fonts, HasSubstr("LiberationSans"));
}

TEST_F(ReportTest, ASampleHittingPageRendersToAnImage) {
  std::vector<Line> lines;
  const char* names[] = {"Hank Aaron",  "Eddie Mathews",    "Joe Adcock",     "Del Crandall",
                         "Bill Bruton", "Red Schoendienst", "Johnny Logan",   "Wes Covington",
                         "Andy Pafko",  "Frank Torre",      "Felix Mantilla", "Bob Hazle"};
  int n = 0;
  for (const char* name : names) {
    Line l = player(7, ++n * 5);
    l.name = name;
    lines.push_back(l);
  }
  std::sort(lines.begin(), lines.end(),
            [](const Line& a, const Line& b) { return a.battingAverage > b.battingAverage; });
  std::string pdf = printHitting(lines);
  QString png = QDir(data_.path()).filePath(QStringLiteral("sample.png"));
  QImage page = renderPage(pdf, 1, 80, png);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.size(), QSize(680, 880));  // a letter page at 80 dots an inch
  // Ink in the heading's line and in the product line, none in the margin left of the area.
  EXPECT_GT(inkIn(page, QRect(0, 40, 680, 14)), 50);
  EXPECT_GT(inkIn(page, QRect(0, 838, 680, 12)), 20);
  EXPECT_EQ(inkIn(page, QRect(0, 0, 19, 880)), 0);
  if (QString keep = qEnvironmentVariable("REPORT_SAMPLE_PNG"); !keep.isEmpty()) {
    QFile::remove(keep);
    QFile::copy(png, keep);
  }
}

TEST_F(ReportTest, RulesAndBoxesStandWhereTheLayoutPutsThem) {
  // At 80 dots an inch: the area starts 20 dots from the left and 80 from the top.
  ReportLayout layout;
  layout.jobName = "Rules";
  layout.detail = {.height = 500};
  layout.detail.rules = {
      {.x = 1000, .y = 0, .width = 2000, .height = 200, .box = true},  // dots 100..260, 80..96
      {.x = 4000, .y = 0, .width = 0, .height = 400},                  // a vertical line at dot 340
      {.y = 450},                                                      // across the band, dot 116
  };
  QImage page = printOneDetail(layout, 80);
  ASSERT_FALSE(page.isNull());
  EXPECT_GE(inkIn(page, QRect(99, 84, 3, 8)), 8);       // left side of the box
  EXPECT_GE(inkIn(page, QRect(259, 84, 3, 8)), 8);      // right side
  EXPECT_GE(inkIn(page, QRect(120, 79, 100, 3)), 100);  // top
  EXPECT_GE(inkIn(page, QRect(120, 95, 100, 3)), 100);  // bottom
  EXPECT_EQ(inkIn(page, QRect(104, 84, 152, 8)), 0);    // nothing inside
  EXPECT_GE(inkIn(page, QRect(339, 82, 3, 28)), 28);    // the vertical line
  EXPECT_EQ(inkIn(page, QRect(0, 112, 19, 8)), 0);      // which starts at the area's left edge
  EXPECT_GE(inkIn(page, QRect(20, 112, 600, 8)), 600);  // and runs across the band
}

// Column headings are bold and underlined: the underlined text has a line under it as long as
// the text, the same text beside it in the same font without underline has none.
TEST_F(ReportTest, AnUnderlinedTextHasALineAsLongAsItselfUnderIt) {
  ReportLayout layout;
  layout.jobName = "Underline";
  layout.detail = {.height = 500};
  layout.detail.texts = {{.x = 1000, .y = 0, .text = "Address", .font = times(10, true, true)},
                         {.x = 4000, .y = 0, .text = "Address", .font = times(10, true, false)}};
  // At 300 dots an inch the area starts 75 dots from the left and 300 from the top.
  QImage page = printOneDetail(layout, 300);
  ASSERT_FALSE(page.isNull());
  // The longest run of ink in any one row of the text's box, against the width the ink spans.
  auto longestRowAgainstWidth = [&](int left) {
    const QRect box(left, 290, 300, 80);
    int first = box.right(), last = box.left(), longest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      int run = 0;
      for (int x = box.left(); x <= box.right(); ++x) {
        bool dark = qGray(page.pixel(x, y)) < 128;
        run = dark ? run + 1 : 0;
        longest = std::max(longest, run);
        if (dark) first = std::min(first, x), last = std::max(last, x);
      }
    }
    return last > first ? double(longest) / double(last - first + 1) : 0.0;
  };
  EXPECT_GT(longestRowAgainstWidth(75 + 300), 0.95);  // x 1000: underlined
  EXPECT_LT(longestRowAgainstWidth(75 + 1200), 0.5);  // x 4000: the same without
}

}  // namespace
}  // namespace runtime
