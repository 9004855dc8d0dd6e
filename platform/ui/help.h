// The application's help file: a text file of topics shown in a help viewer window.
//
// A line that holds nothing but "~" and a name starts a topic and names it
// ("~Season_Information"); the line after it is the topic's title, and the lines after that, up
// to the next topic line, are its text. A topic whose next line is blank or another topic line
// takes its title from its name.
// The topic "~Contents" is the file's contents page; a file without one has the lines before
// its first topic as contents, followed by the list of every topic.
//
// A topic's text is written as plain text in the common Markdown conventions, and shown
// reflowed to the width of the window:
//   - a blank line ends a paragraph; the lines of a paragraph are joined, so the file may be
//     wrapped anywhere;
//   - a line that begins with "- " or "1. " is an item of a list, its following lines
//     continue the item;
//   - "| a | b |" lines, with a "|---|---|" line after the first, are a table whose first row
//     is its heading;
//   - "### Buttons" is a heading inside the topic, "**word**" is bold.
// Inside a text, a topic's name ("~Team_Roster") is a link to that topic: the page shows it as
// the topic's title, and a click or Enter on it opens the topic. A name that is no topic of the
// file stays as written.
//
// The viewer opens at a topic, at the contents, at the search or at its own guide; a missing
// file or topic is said so in the viewer instead of failing. Back and Forward (Alt+Left,
// Alt+Right) walk the pages seen. The search finds the topics that hold every word typed, as
// a whole word or the beginning of one, without regard to case; topics whose titles hold the
// words come first.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace runtime {

struct HelpTopic {
  std::string name;   // "~Season_Information"
  std::string title;  // the line after the name; else the name without "~", underscores as blanks
  std::string text;
};

// A link inside a topic's text: the topic it stands in and the name it links to.
struct HelpLink {
  std::string from;
  std::string to;
};

struct HelpFile {
  std::string contents;           // the text of "~Contents", else the text before the first topic
  std::vector<HelpTopic> topics;  // in file order
  const HelpTopic* find(std::string_view name) const;  // without regard to case; "~" optional
  const HelpTopic* contentsTopic() const;              // "~Contents", or null
  // The topics that hold every word (as a word or a word's beginning, in any case) in their
  // title or their text as shown, best first: the more of the words a title holds, the
  // earlier; then the more often the text holds them; then in file order. The contents page,
  // which names every topic, is never found.
  std::vector<const HelpTopic*> search(std::string_view words) const;
  // Every "~Name" inside the texts (the contents' included), in file order.
  std::vector<HelpLink> links() const;
  static HelpFile parse(std::string_view text);
};

// Names the help file ("PLATEBOX.HLP"); a plain name is looked for in the current directory,
// then beside the executable.
void SetHelpFile(std::string_view name);
std::string HelpFileName();
// The INI file in which the viewer keeps its position and size (section "Help", entries
// "XPosit", "YPosit", "Width", "Height" in dialog units and "Maximize"); none when empty.
void SetHelpWindowMemory(std::string_view iniFile);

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
