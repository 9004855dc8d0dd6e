/*
 * Reads a help text into topics, searches them and shows them in one reusable viewer window.
 * HelpFile::parse cuts the text at lines holding just a "~Name", and ForEachLink finds such names
 * inside running text for the search, the list of links and the page markup. The opening functions
 * at the end go through Viewer(), which creates the window if needed and reloads the file before a
 * page is asked for. A page is a "help:" address given to the browser, which calls back into
 * HelpViewer::page for its HTML, so Back and Forward rebuild pages from the file as last loaded.
 */
#include "platform/ui/help.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/runtime/ini.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window.h"

namespace runtime {

namespace {

// Works byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes above 127 are where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Dropping the carriage return lets files with CR LF line ends parse like those with LF alone.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// "~Season_Information" becomes "Season Information"; serves as the title of a topic that has none
// written.
std::string TitleOf(std::string_view name) {
  std::string t(name.substr(name.empty() || name.front() != '~' ? 0 : 1));
  std::replace(t.begin(), t.end(), '_', ' ');
  return t;
}

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Letters and digits make words; the letters of the upper half of Latin-1 count too.
bool WordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  // 0xD7 and 0xF7 are the multiplication and division signs, which stand among the letters of
  // Latin-1.
  return std::isalnum(u) || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}

// The words of a text, in lower case.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !WordChar(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && WordChar(text[i])) ++i;
    if (i > start) words.push_back(Lower(text.substr(start, i - start)));
  }
  return words;
}

// Calls `piece` with each stretch of plain text and `link` with each "~Name" of a text.
void ForEachLink(std::string_view text, const std::function<void(std::string_view)>& piece,
                 const std::function<void(std::string_view)>& link) {
  // In "See ~Teams or ~ 5" the calls are piece "See ", link "~Teams", piece " or ", piece "~",
  // piece " 5". The link keeps its tilde, and a tilde with no name after it counts as plain text.
  // The views point into the caller's text and must be copied if kept.
  size_t at = 0;
  while (at < text.size()) {
    size_t tilde = text.find('~', at);
    if (tilde == std::string_view::npos) tilde = text.size();
    if (tilde > at) piece(text.substr(at, tilde - at));
    if (tilde == text.size()) break;
    size_t end = tilde + 1;
    while (end < text.size() && NameChar(text[end])) ++end;
    if (end > tilde + 1)
      link(text.substr(tilde, end - tilde));
    else
      piece(text.substr(tilde, 1));
    at = end;
  }
}

// A text shown as it stands: every ASCII punctuation mark escaped, so Markdown takes none of
// them for markup.
std::string Literal(std::string_view text) {
  // Also covers the underscore, which is punctuation to ispunct, so a name such as "~Team_Roster"
  // shows unchanged.
  std::string out;
  for (char c : text) {
    if (std::ispunct(static_cast<unsigned char>(c))) out += '\\';
    out += c;
  }
  return out;
}

// A line that is a topic's name alone: "~" and letters, digits and underscores.
bool TopicLine(std::string_view line) {
  return line.size() > 1 && line.front() == '~' &&
         std::all_of(line.begin() + 1, line.end(), NameChar);
}

}  // namespace

const HelpTopic* HelpFile::find(std::string_view name) const {
  // The tilde is optional and case is ignored, so "teams" finds "~Teams". The conditional yields a
  // view, in one branch of a temporary string; that lasts until the end of the statement, by when
  // Lower has made its copy.
  std::string want = Lower(name.empty() || name.front() == '~' ? name : "~" + std::string(name));
  want = TrimRight(want);
  // With duplicate names the first topic wins. The pointer refers into topics and is good until
  // that vector changes.
  for (const HelpTopic& t : topics)
    if (Lower(t.name) == want) return &t;
  return nullptr;
}

const HelpTopic* HelpFile::contentsTopic() const { return find("~Contents"); }

namespace {

// A topic's text as the reader sees it, for searching: each link is its topic's title.
std::string ShownText(const HelpFile& file, std::string_view text) {
  std::string out;
  ForEachLink(
      text, [&](std::string_view piece) { out += piece; },
      [&](std::string_view name) {
        // Searching must see the title, not the name: a link "~Teams" to a topic titled "Team
        // Information" is found by "information". An unknown link is kept as its name without the
        // tilde.
        const HelpTopic* t = file.find(name);
        out += t ? std::string_view(t->title) : name.substr(1);
      });
  return out;
}

}  // namespace

std::vector<const HelpTopic*> HelpFile::search(std::string_view words) const {
  std::vector<std::string> wanted = Words(words);
  // Input of blanks or punctuation alone holds no words; without this return the loop below would
  // accept the topics it visits, as no wanted word would be lacking.
  if (wanted.empty()) return {};
  auto begins = [](const std::string& word, const std::string& with) {
    return word.compare(0, with.size(), with) == 0;
  };
  struct Found {
    const HelpTopic* topic;
    int inTitle;  // how many of the words the title holds
    int inText;   // how often the text holds them
  };
  std::vector<Found> found;
  const HelpTopic* contentsPage = contentsTopic();
  for (const HelpTopic& t : topics) {
    if (&t == contentsPage) continue;
    std::vector<std::string> title = Words(t.title);
    std::vector<std::string> text = Words(ShownText(*this, t.text));
    Found f{&t, 0, 0};
    bool all = true;
    // A wanted word counts when it begins a word of the title or the text; one that begins neither
    // rules the topic out. For "team total", the title "Team Totals" scores 2, and a text holding
    // team three times and totals once scores 4.
    for (const std::string& w : wanted) {
      bool inTitle = std::any_of(title.begin(), title.end(),
                                 [&](const std::string& x) { return begins(x, w); });
      int inText = static_cast<int>(std::count_if(
          text.begin(), text.end(), [&](const std::string& x) { return begins(x, w); }));
      if (!inTitle && inText == 0) {
        all = false;
        break;
      }
      f.inTitle += inTitle ? 1 : 0;
      f.inText += inText;
    }
    if (all) found.push_back(f);
  }
  // Title matches decide first, text matches break the tie, and stable_sort leaves equal topics in
  // file order.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.inTitle != b.inTitle ? a.inTitle > b.inTitle : a.inText > b.inText;
  });
  std::vector<const HelpTopic*> out;
  for (const Found& f : found) out.push_back(f.topic);
  return out;
}

std::vector<HelpLink> HelpFile::links() const {
  std::vector<HelpLink> out;
  auto collect = [&out](const std::string& from, std::string_view text) {
    ForEachLink(
        text, [](std::string_view) {},
        [&](std::string_view name) {
          out.push_back({from, std::string(name)});
        });
  };
  // parse copies a contents topic's text into contents, so collecting both would list its links
  // twice.
  if (!contentsTopic()) collect("", contents);
  for (const HelpTopic& t : topics) collect(t.name, t.text);
  return out;
}

HelpFile HelpFile::parse(std::string_view text) {
  HelpFile f;
  // Where text lines go: the contents until the first topic line, then the text of the newest
  // topic.
  std::string* into = &f.contents;
  bool titleNext = false;  // the line after a topic line is the topic's title
  size_t start = 0;
  // The test allows start to equal the size, so the empty rest after a final line end, or an empty
  // file, still passes through once; the break on npos ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = TrimRight(std::string(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (TopicLine(line)) {
      // Two topic lines in a row: the earlier one has no title line, so its name supplies the
      // title.
      if (titleNext) f.topics.back().title = TitleOf(f.topics.back().name);
      f.topics.push_back(HelpTopic{line, {}, {}});
      // Set anew after each push_back, which may move the topics and leave the old pointer
      // dangling.
      into = &f.topics.back().text;
      titleNext = true;
    } else if (titleNext) {
      // The line after the name is used up as the title and does not go into the text. With
      // "~Teams", "  Team Information" and "Add a team." the title is "Team Information" and the
      // text "Add a team."; a blank title line gives "Teams".
      HelpTopic& t = f.topics.back();
      size_t lead = line.find_first_not_of(" \t");
      if (lead == std::string::npos) {
        t.title = TitleOf(t.name);
      } else {
        t.title = line.substr(lead);
        line.clear();
      }
      titleNext = false;
    } else {
      into->append(line).append("\n");
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (titleNext) f.topics.back().title = TitleOf(f.topics.back().name);
  auto trimNewlines = [](std::string& s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    size_t lead = s.find_first_not_of('\n');
    // Cuts whole empty lines at either end; blanks that indent the first line stay, since they
    // matter to Markdown.
    s.erase(0, lead == std::string::npos ? s.size() : lead);
  };
  trimNewlines(f.contents);
  for (HelpTopic& t : f.topics) trimNewlines(t.text);
  // A contents topic replaces what stood before the first topic, so contents holds the page to
  // show in both cases.
  if (const HelpTopic* c = f.contentsTopic()) f.contents = c->text;
  return f;
}

namespace {

std::string g_helpName;
std::string g_memory;  // the INI file of the viewer's position; none when empty
constexpr char kSection[] = "Help";

// The file named by SetHelpFile, read afresh each time the viewer opens (it is small).
std::optional<HelpFile> LoadHelp() {
  if (g_helpName.empty()) return std::nullopt;
  QString name = toQ(g_helpName);
  // A relative name is tried against the current directory first, then beside the program; the
  // first file that opens is used.
  QStringList candidates{name};
  if (QFileInfo(name).isRelative())
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name);
  for (const QString& candidate : candidates) {
    std::ifstream in(candidate.toStdString(), std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return HelpFile::parse(text.str());
  }
  return std::nullopt;
}

// Written as Markdown and passed to Page unescaped. It describes keys, search rules and the
// remembered place, so a change to those needs a change here.
const char kGuide[] =
    "The help window shows one page at a time: a topic of the help file, the contents, or the "
    "topics a search has found.\n\n"
    "- **Links.** A title in blue opens its topic. Click it, or press Tab until it is marked "
    "and press Enter.\n"
    "- **Back** and **Forward** (Alt+Left and Alt+Right) return to the pages seen before.\n"
    "- **Contents** lists every topic by subject.\n"
    "- **Search.** Type one or more words in the Search line and press Enter. The topics that "
    "hold every word are listed, those with the words in their titles first. A word also finds "
    "the longer words it begins, and capitals do not matter.\n"
    "- The **Help** button of each window opens the help at that window's own topic.\n\n"
    "Esc closes the help window. It opens again where you left it, at the size you gave it.";

// Pages are addressed as "help:Season_Information" (a topic) or "help:-search?words=..." (a
// page of the viewer's own), so that the browser's history can walk them.
const QString kScheme = QStringLiteral("help");

// A null words leaves the query out altogether, while an empty one adds "words=". Pages of the
// viewer's own begin with a hyphen, which NameChar refuses, so a topic in the file cannot take
// their address.
QUrl PageUrl(const QString& page, const QString& words = {}) {
  QUrl url;
  url.setScheme(kScheme);
  url.setPath(page);
  if (!words.isNull()) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("words"), words);
    url.setQuery(q);
  }
  return url;
}

QUrl TopicUrl(std::string_view name) {
  return PageUrl(toQ(name.substr(!name.empty() && name.front() == '~' ? 1 : 0)));
}

// The rich-text browser, whose pages come from the viewer rather than from files.
class HelpPages final : public QTextBrowser {
 public:
  HelpPages(QWidget* parent, std::function<QString(const QUrl&)> page)
      : QTextBrowser(parent), page_(std::move(page)) {}
  QVariant loadResource(int type, const QUrl& url) override {
    // The browser asks here for new, reloaded and history pages alike, so a page is built afresh
    // each time.
    if (url.scheme() == kScheme) return page_(url);
    return QTextBrowser::loadResource(type, url);
  }

 private:
  std::function<QString(const QUrl&)> page_;
};

// The help viewer: one window, reused, with Back, Forward, Contents, the search line and the
// page.
class HelpViewer final : public QWidget {
 public:
  HelpViewer() {
    setWindowTitle(QStringLiteral("Help"));
    resize(DialogToPixelsX(360), DialogToPixelsY(260));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    back_ =
        new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"), this);
    forward_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward),
                               QStringLiteral("&Forward"), this);
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* label = new QLabel(QStringLiteral("&Search:"), this);
    search_ = new QLineEdit(this);
    search_->setAccessibleName(QStringLiteral("Search"));
    search_->setMinimumWidth(DialogToPixelsX(90));
    label->setBuddy(search_);
    auto* find = new QPushButton(QStringLiteral("Fi&nd"), this);
    back_->setToolTip(QStringLiteral("Back to the page before (Alt+Left)"));
    forward_->setToolTip(QStringLiteral("Forward to the next page (Alt+Right)"));
    contents->setToolTip(QStringLiteral("The contents of the help file"));
    find->setToolTip(QStringLiteral("Find the topics that hold these words"));
    back_->setEnabled(false);
    forward_->setEnabled(false);
    for (QPushButton* b : {back_, forward_, contents, find}) b->setAutoDefault(false);
    top->addWidget(back_);
    top->addWidget(forward_);
    top->addWidget(contents);
    top->addSpacing(DialogToPixelsX(6));
    top->addWidget(label);
    top->addWidget(search_, 1);
    top->addWidget(find);
    layout->addLayout(top);
    pages_ = new HelpPages(this, [this](const QUrl& url) { return page(url); });
    pages_->setAccessibleName(QStringLiteral("Help page"));
    pages_->document()->setDocumentMargin(DialogToPixelsX(6));
    layout->addWidget(pages_, 1);
    setTabOrder(back_, forward_);
    setTabOrder(forward_, contents);
    setTabOrder(contents, search_);
    setTabOrder(search_, find);
    setTabOrder(find, pages_);

    connect(back_, &QPushButton::clicked, pages_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, pages_, &QTextBrowser::forward);
    connect(pages_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
    connect(pages_, &QTextBrowser::forwardAvailable, forward_, &QWidget::setEnabled);
    for (auto [keys, go] :
         {std::pair{QKeySequence(Qt::ALT | Qt::Key_Left), &QTextBrowser::backward},
          std::pair{QKeySequence(Qt::ALT | Qt::Key_Right), &QTextBrowser::forward}}) {
      auto* shortcut = new QShortcut(keys, this);
      connect(shortcut, &QShortcut::activated, pages_, go);
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    connect(contents, &QPushButton::clicked, this, [this] { showContents(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { showFound(); });
    connect(find, &QPushButton::clicked, this, [this] { showFound(); });
    connect(pages_, &QTextBrowser::sourceChanged, this, [this] {
      // The title comes from the page's HTML, where Page puts it as the document title.
      title_ = fromQ(pages_->documentTitle());
      setWindowTitle(pages_->documentTitle() + QStringLiteral(" - Help"));
    });
    // Last, so that a remembered size replaces the default one set above.
    restorePosition();
  }

  void load() {
    std::optional<HelpFile> f = LoadHelp();
    file_ = f ? std::move(*f) : HelpFile{};
    // Still right after the move: an optional that has been moved from keeps its engaged state.
    missing_ = !f;
  }

  void openTopic(std::string_view name) { open(TopicUrl(name)); }
  void showContents() {
    // A contents topic is opened under its own address, the same one a link to it uses; the
    // viewer's own list is for files without one.
    if (const HelpTopic* c = file_.contentsTopic())
      open(TopicUrl(c->name));
    else
      open(PageUrl(QStringLiteral("-contents")));
  }
  void showSearch() {
    open(PageUrl(QStringLiteral("-search"), QString()));
    // Comes after open, which gives the focus to the page; with the old words selected, typing
    // replaces them.
    search_->setFocus();
    search_->selectAll();
  }
  void showFound() {
    QString words = search_->text().simplified();
    open(PageUrl(QStringLiteral("-search"), words));
    if (words.isEmpty()) search_->setFocus();
  }
  void showGuide() { open(PageUrl(QStringLiteral("-guide"))); }

  std::string title_;
  HelpPages* pages_;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Saved before the close completes, since WA_DeleteOnClose then destroys the window.
    savePosition();
    QWidget::closeEvent(e);
  }

 private:
  void open(const QUrl& url) {
    if (pages_->source() == url)
      pages_->reload();  // the file may have changed since
    else
      pages_->setSource(url, QTextDocument::HtmlResource);
    pages_->setFocus();
  }

  // The page at a URL, as HTML: its title in bold above its text as Markdown.
  QString page(const QUrl& url) {
    const QString path = url.path();
    // Answered before the check for a missing file, because the guide does not need one.
    if (path == QLatin1String("-guide")) return Page("How to Use Help", kGuide);
    if (missing_)
      return Page("Help", g_helpName.empty() ? "No help file has been named for this program."
                                             : "The help file \"" + Literal(g_helpName) +
                                                   "\" could not be found.");
    if (path == QLatin1String("-contents")) {
      std::string text = file_.contents.empty() ? std::string() : Linked(file_.contents) + "\n\n";
      for (const HelpTopic& t : file_.topics) text += "- " + Link(t) + "\n";
      return Page("Contents", text);
    }
    if (path == QLatin1String("-search"))
      return searchPage(
          fromQ(QUrlQuery(url).queryItemValue(QStringLiteral("words"), QUrl::FullyDecoded)));
    const HelpTopic* t = file_.find(fromQ(path));
    if (!t)
      return Page("Help", "The topic \"" + Literal("~" + fromQ(path)) +
                              "\" is not in the help file \"" + Literal(g_helpName) + "\".");
    return Page(t->title, Linked(t->text));
  }

  QString searchPage(const std::string& words) {
    if (words.empty())
      return Page(
          "Search",
          "Type one or more words in the Search line above and press Enter. The topics that hold "
          "every word are listed here, those with the words in their titles first.\n\n"
          "A word also finds the longer words it begins: \"total\" finds \"totals\" too. "
          "Capitals do not matter.");
    std::vector<const HelpTopic*> found = file_.search(words);
    if (found.empty())
      return Page("Search", "No topics found for \"" + Literal(words) +
                                "\".\n\n"
                                "Try fewer words, or the first letters of a word.");
    std::string text = "Topics found for \"" + Literal(words) + "\":\n\n";
    for (const HelpTopic* t : found) text += "- " + Link(*t) + "\n";
    return Page("Search", text);
  }

  static std::string Link(const HelpTopic& t) {
    // Gives "[Team Information](help:Teams)" for the topic "~Teams". Literal keeps a bracket in
    // the title from ending the link text early.
    return "[" + Literal(t.title) + "](" + fromQ(TopicUrl(t.name).toString(QUrl::FullyEncoded)) +
           ")";
  }

  // A text of the file with each link to one of its topics shown as that topic's title; other
  // tildes stay as written.
  std::string Linked(std::string_view text) const {
    std::string out;
    ForEachLink(
        text,
        [&out](std::string_view piece) {
          // The file's own Markdown stays in force; tildes alone are escaped, as a pair of them
          // would strike text out.
          for (char c : piece) out += c == '~' ? std::string("\\~") : std::string(1, c);
        },
        [&](std::string_view name) {
          const HelpTopic* t = file_.find(name);
          out += t ? Link(*t) : Literal(name);
        });
    return out;
  }

  static QString Page(const std::string& title, const std::string& markdown) {
    QTextDocument page;
    page.setMarkdown(toQ("## " + Literal(title) + "\n\n" + markdown));
    // The items of a list stand closer together than paragraphs; a heading inside the text
    // stands apart from what comes before it.
    for (QTextBlock b = page.begin().next(); b.isValid(); b = b.next()) {
      // The loop begins with the second block, so the page title keeps its own margins.
      QTextBlockFormat f = b.blockFormat();
      if (b.textList()) {
        f.setTopMargin(2);
        f.setBottomMargin(2);
      } else if (f.headingLevel() > 0) {
        f.setTopMargin(12);
        f.setBottomMargin(2);
      } else {
        continue;
      }
      QTextCursor(b).setBlockFormat(f);
    }
    // A table is ruled with single thin lines.
    for (QTextFrame* frame : page.rootFrame()->childFrames()) {
      auto* table = qobject_cast<QTextTable*>(frame);
      if (!table) continue;
      QTextTableFormat f = table->format();
      f.setBorder(1);
      f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      f.setCellSpacing(0);
      f.setCellPadding(3);
      table->setFormat(f);
    }
    page.setMetaInformation(QTextDocument::DocumentTitle, toQ(title));
    return page.toHtml();
  }

  // The viewer's place, kept like every window's: the position and size of the normal window
  // in dialog units, and whether it was maximized.
  void restorePosition() {
    if (g_memory.empty()) return;
    const int x = int(iniReadInt(g_memory, kSection, "XPosit"));
    // 0 counts as nothing stored, and then size and Maximize are left alone too.
    if (x == 0) return;
    const int y = int(iniReadInt(g_memory, kSection, "YPosit"));
    const int width = int(iniReadInt(g_memory, kSection, "Width"));
    const int height = int(iniReadInt(g_memory, kSection, "Height"));
    // The size comes before the place, whose rectangle is built from size().
    if (width > 0 && height > 0) resize(DialogToPixelsX(width), DialogToPixelsY(height));
    QRect place(QPoint(DialogToPixelsX(x), DialogToPixelsY(y)), size());
    // A place on a screen that is no longer there is forgotten.
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->availableGeometry().intersects(place)) {
        move(place.topLeft());
        break;
      }
    // Maximized after the normal place is set, so restoring the window returns it there.
    if (iniRead(g_memory, kSection, "Maximize") == "Yes")
      setWindowState(windowState() | Qt::WindowMaximized);
  }

  void savePosition() const {
    // A minimized window has no useful place, so the earlier entries stay.
    if (g_memory.empty() || isMinimized()) return;
    const bool maximized = isMaximized();
    // For a maximized window the place it returns to is saved, not the whole screen.
    const QRect r = maximized ? normalGeometry() : QRect(pos(), size());
    iniWrite(g_memory, kSection, "Maximize", maximized ? "Yes" : "No");
    iniWriteInt(g_memory, kSection, "XPosit", PixelsToDialogX(r.x()));
    iniWriteInt(g_memory, kSection, "YPosit", PixelsToDialogY(r.y()));
    iniWriteInt(g_memory, kSection, "Width", PixelsToDialogX(r.width()));
    iniWriteInt(g_memory, kSection, "Height", PixelsToDialogY(r.height()));
  }

  HelpFile file_;
  bool missing_ = true;
  QPushButton* back_;
  QPushButton* forward_;
  QLineEdit* search_;
};

// Becomes null by itself when the closed window is deleted, which is how Viewer() knows to build a
// new one.
QPointer<HelpViewer> g_viewer;

HelpViewer& Viewer() {
  if (!g_viewer) {
    g_viewer = new HelpViewer;
    g_viewer->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Loaded before the caller opens a page, so a changed file or a new name from SetHelpFile shows
  // at the next opening.
  g_viewer->load();
  g_viewer->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) g_viewer->raise();
  g_viewer->activateWindow();
  return *g_viewer;
}

}  // namespace

void SetHelpFile(std::string_view name) { g_helpName = std::string(name); }
std::string HelpFileName() { return g_helpName; }
void SetHelpWindowMemory(std::string_view iniFile) { g_memory = std::string(iniFile); }

void OpenHelpTopic(std::string_view topic) { Viewer().openTopic(topic); }
void OpenHelpContents() { Viewer().showContents(); }
void OpenHelpSearch() { Viewer().showSearch(); }
void OpenHelpOnHelp() { Viewer().showGuide(); }

// Title and text are empty, and the widget null, while no viewer is open.
std::string HelpViewerTitle() { return g_viewer ? g_viewer->title_ : std::string(); }
std::string HelpViewerText() {
  return g_viewer ? fromQ(g_viewer->pages_->toPlainText()) : std::string();
}
QWidget* HelpViewerWidget() { return g_viewer; }

}  // namespace runtime
