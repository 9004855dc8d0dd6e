// The application's help file: a text file of topics shown in a help viewer window.
//
// A line that begins with "~" starts a topic and names it ("~Season_Information"); the lines
// after it, up to the next topic line, are its text. Lines before the first topic are the
// file's contents page. The viewer opens at a topic, at the contents or at the search; a
// missing file or topic is said so in the viewer instead of failing.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace runtime {

struct HelpTopic {
  std::string name;    // "~Season_Information"
  std::string title;   // the name without "~", underscores as blanks: "Season Information"
  std::string text;
};

struct HelpFile {
  std::string contents;              // the text before the first topic
  std::vector<HelpTopic> topics;     // in file order
  const HelpTopic* find(std::string_view name) const;  // without regard to case; "~" optional
  std::vector<const HelpTopic*> search(std::string_view words) const;  // topics whose title or text holds every word
  static HelpFile parse(std::string_view text);
};

// Names the help file ("PLATEBOX.HLP"); a plain name is looked for in the current directory,
// then beside the executable.
void SetHelpFile(std::string_view name);
std::string HelpFileName();

// The help viewer, opened (or brought to the front) at a topic, the contents, the search or
// the guide to the viewer itself.
void OpenHelpTopic(std::string_view topic);
void OpenHelpContents();
void OpenHelpSearch();
void OpenHelpOnHelp();

// What the viewer shows now, and its window (for tests and screenshots; null when closed).
std::string HelpViewerTitle();
std::string HelpViewerText();
QWidget* HelpViewerWidget();

}  // namespace runtime
