#include "platform/ui/help.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/qt_text.h"

namespace runtime {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string TitleOf(std::string_view name) {
  std::string t(name.substr(name.empty() || name.front() != '~' ? 0 : 1));
  std::replace(t.begin(), t.end(), '_', ' ');
  return t;
}

}  // namespace

const HelpTopic* HelpFile::find(std::string_view name) const {
  std::string want = Lower(name.empty() || name.front() == '~' ? name : "~" + std::string(name));
  want = TrimRight(want);
  for (const HelpTopic& t : topics)
    if (Lower(t.name) == want) return &t;
  return nullptr;
}

std::vector<const HelpTopic*> HelpFile::search(std::string_view words) const {
  std::vector<std::string> wanted;
  std::istringstream in{std::string(words)};
  for (std::string w; in >> w;) wanted.push_back(Lower(w));
  std::vector<const HelpTopic*> found;
  for (const HelpTopic& t : topics) {
    if (&t == contentsTopic()) continue;  // the contents page names every topic
    std::string hay = Lower(t.title + "\n" + t.text);
    if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return hay.find(w) != std::string::npos; }))
      found.push_back(&t);
  }
  return found;
}

const HelpTopic* HelpFile::contentsTopic() const { return find("~Contents"); }

HelpFile HelpFile::parse(std::string_view text) {
  HelpFile f;
  std::string* into = &f.contents;
  bool titleNext = false;  // the line after a topic line is the topic's title
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = TrimRight(std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (!line.empty() && line.front() == '~' && line.size() > 1) {
      if (titleNext) f.topics.back().title = TitleOf(f.topics.back().name);
      f.topics.push_back(HelpTopic{line, {}, {}});
      into = &f.topics.back().text;
      titleNext = true;
    } else if (titleNext) {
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
    s.erase(0, lead == std::string::npos ? s.size() : lead);
  };
  trimNewlines(f.contents);
  for (HelpTopic& t : f.topics) trimNewlines(t.text);
  if (const HelpTopic* c = f.contentsTopic()) f.contents = c->text;
  return f;
}

namespace {

std::string g_helpName;

// The file named by SetHelpFile, read afresh each time the viewer opens (it is small).
std::optional<HelpFile> LoadHelp(std::string* path) {
  if (g_helpName.empty()) return std::nullopt;
  QString name = toQ(g_helpName);
  QStringList candidates{name};
  if (QFileInfo(name).isRelative())
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name);
  for (const QString& candidate : candidates) {
    std::ifstream in(candidate.toStdString(), std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    *path = candidate.toStdString();
    return HelpFile::parse(text.str());
  }
  return std::nullopt;
}

const char kHelpOnHelp[] =
    "The help window shows one topic at a time.\n\n"
    "Contents lists every topic of the help file; choose one to read it.\n"
    "Search finds the topics that hold every word you type.\n"
    "Each window's Help button opens the help at that window's own topic.";

// The help viewer: one window, reused, with the topic list, the search line and the text.
class HelpViewer : public QWidget {
 public:
  HelpViewer() {
    setWindowTitle(QStringLiteral("Help"));
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* label = new QLabel(QStringLiteral("&Search:"), this);
    search_ = new QLineEdit(this);
    label->setBuddy(search_);
    top->addWidget(contents);
    top->addWidget(label);
    top->addWidget(search_, 1);
    layout->addLayout(top);
    auto* split = new QSplitter(this);
    list_ = new QListWidget(split);
    text_ = new QTextBrowser(split);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
    connect(contents, &QPushButton::clicked, this, [this] { showContents(); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& words) { fillList(fromQ(words)); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (row >= 0 && row < static_cast<int>(listed_.size())) showTopic(*listed_[row]);
    });
    text_->setOpenLinks(false);
    connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
      openTopic(fromQ(link.fragment(QUrl::FullyDecoded)));
    });
  }

  void load() {
    std::string path;
    std::optional<HelpFile> f = LoadHelp(&path);
    file_ = f ? std::move(*f) : HelpFile{};
    missing_ = !f;
    setWindowTitle(toQ((missing_ ? std::string("Help") : "Help - " + QFileInfo(toQ(path)).fileName().toStdString())));
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    fillList({});
  }

  void fillList(const std::string& words) {
    list_->blockSignals(true);
    list_->clear();
    listed_ = words.empty() ? std::vector<const HelpTopic*>{} : file_.search(words);
    if (words.empty())
      for (const HelpTopic& t : file_.topics) listed_.push_back(&t);
    for (const HelpTopic* t : listed_) list_->addItem(toQ(t->title));
    list_->blockSignals(false);
  }

  bool missingFile() {
    if (!missing_) return false;
    say(g_helpName.empty() ? "No help file has been named for this program."
                           : "The help file \"" + g_helpName + "\" could not be found.");
    return true;
  }

  void showTopic(const HelpTopic& t) {
    title_ = t.title;
    selectInList(&t);
    text_->setHtml(WithLinks(t.title, t.text));
  }

  void selectInList(const HelpTopic* t) {
    list_->blockSignals(true);
    list_->setCurrentRow(-1);
    for (size_t i = 0; i < listed_.size(); ++i)
      if (listed_[i] == t) list_->setCurrentRow(static_cast<int>(i));
    list_->blockSignals(false);
  }

  // The title in bold over the text as written, each topic name of the file a link to it.
  QString WithLinks(const std::string& title, const std::string& text) const {
    QString html = QStringLiteral("<p><b>%1</b></p><pre style=\"white-space: pre-wrap; font-family: sans-serif\">")
                       .arg(toQ(title).toHtmlEscaped());
    size_t at = 0;
    while (at < text.size()) {
      size_t tilde = text.find('~', at);
      if (tilde == std::string::npos) tilde = text.size();
      html += toQ(text.substr(at, tilde - at)).toHtmlEscaped();
      if (tilde == text.size()) break;
      size_t end = tilde + 1;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      std::string name = text.substr(tilde, end - tilde);
      if (name.size() > 1 && file_.find(name))
        html += QStringLiteral("<a href=\"#%1\">%2</a>").arg(toQ(name.substr(1)), toQ(name).toHtmlEscaped());
      else
        html += toQ(name).toHtmlEscaped();
      at = end;
    }
    return html + QStringLiteral("</pre>");
  }

  void openTopic(std::string_view name) {
    if (missingFile()) return;
    const HelpTopic* t = file_.find(name);
    if (!t) {
      say("The topic \"" + std::string(name) + "\" is not in the help file \"" + g_helpName + "\".");
      return;
    }
    showTopic(*t);
  }

  void showContents() {
    if (missingFile()) return;
    if (const HelpTopic* c = file_.contentsTopic()) {
      showTopic(*c);
      return;
    }
    selectInList(nullptr);
    std::string text = file_.contents.empty() ? std::string() : file_.contents + "\n\n";
    for (const HelpTopic& t : file_.topics) text += "  " + t.title + "\n";
    title_ = "Contents";
    text_->setPlainText(toQ("Contents\n\n" + text));
  }

  void showSearch() {
    if (missingFile()) return;
    title_ = "Search";
    text_->setPlainText(QStringLiteral("Search\n\nType the words to look for; the topics that hold them are listed."));
    search_->setFocus();
  }

  void showGuide() {
    title_ = "How to Use Help";
    text_->setPlainText(toQ(std::string("How to Use Help\n\n") + kHelpOnHelp));
  }

  void say(const std::string& text) {
    title_ = "Help";
    text_->setPlainText(toQ(text));
  }

  std::string title_;
  QTextBrowser* text_;

 private:
  HelpFile file_;
  bool missing_ = true;
  QLineEdit* search_;
  QListWidget* list_;
  std::vector<const HelpTopic*> listed_;
};

QPointer<HelpViewer> g_viewer;

HelpViewer& Viewer() {
  if (!g_viewer) {
    g_viewer = new HelpViewer;
    g_viewer->setAttribute(Qt::WA_DeleteOnClose);
  }
  g_viewer->load();
  g_viewer->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) g_viewer->raise();
  g_viewer->activateWindow();
  return *g_viewer;
}

}  // namespace

void SetHelpFile(std::string_view name) { g_helpName = std::string(name); }
std::string HelpFileName() { return g_helpName; }

void OpenHelpTopic(std::string_view topic) { Viewer().openTopic(topic); }
void OpenHelpContents() { Viewer().showContents(); }
void OpenHelpSearch() { Viewer().showSearch(); }
void OpenHelpOnHelp() { Viewer().showGuide(); }

std::string HelpViewerTitle() { return g_viewer ? g_viewer->title_ : std::string(); }
std::string HelpViewerText() { return g_viewer ? fromQ(g_viewer->text_->toPlainText()) : std::string(); }
QWidget* HelpViewerWidget() { return g_viewer; }

}  // namespace runtime
