// The application's help file: a text file of topics shown in a help viewer window.
//
// A line that begins with "~" starts a topic and names it ("~Season_Information"); the line
// after it is the topic's title, and the lines after that, up to the next topic line, are its
// text. A topic whose next line is blank or another topic line takes its title from its name.
// The topic "~Contents" is the file's contents page; a file without one has the lines before
// its first topic as contents. Inside a text, a topic's name ("~Team_Roster") is a link to it.
// The viewer opens at a topic, at the contents or at the search; a missing file or topic is
// said so in the viewer instead of failing.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace runtime {

struct HelpTopic {
  std::string name;    // "~Season_Information"
  std::string title;   // the line after the name; else the name without "~", underscores as blanks
  std::string text;
};

struct HelpFile {
  std::string contents;              // the text of "~Contents", else the text before the first topic
  std::vector<HelpTopic> topics;     // in file order
  const HelpTopic* find(std::string_view name) const;  // without regard to case; "~" optional
  const HelpTopic* contentsTopic() const;               // "~Contents", or null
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
