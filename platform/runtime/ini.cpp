/*
 * Looks up and changes single entries of an INI text file, keeping nothing in memory between
 * calls. A lookup loads the file into lines, locates the section and entry, and cuts the value out
 * of the line found; the number readers build on that text. A write goes through the same load and
 * locate, edits or inserts lines, and hands the whole list to store, which replaces the file. Load
 * must succeed before store runs, because store writes only what the line list holds.
 */
#include "platform/runtime/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/runtime/fixed_string.h"

namespace runtime {
namespace {

struct IniFile {
  std::vector<std::string> lines;  // without their line ends
  // One CRLF anywhere in the file selects CRLF for all the line ends that store writes.
  std::string newline = "\n";
  bool endsWithNewline = true;
};

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// Reads the file; false when it exists but cannot be read. A missing file is empty.
bool load(const std::string& path, IniFile* ini) {
  FILE* f = std::fopen(path.c_str(), "rb");
  // A missing file or folder counts as a successful load of no lines, which lets iniWrite create a
  // new file.
  if (!f) return errno == ENOENT || errno == ENOTDIR;
  std::string content;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  // A read error ends the loop just as the end of the file does. Without this test iniWrite would
  // store a cut-off copy over the full file.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return false;
  if (content.find("\r\n") != std::string::npos) ini->newline = "\r\n";
  ini->endsWithNewline = content.empty() || content.back() == '\n';
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // A last line without a line end runs to the end of the content; start then passes the size
    // and the loop stops.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini->lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The section name of a "[Name]" line, or nullopt.
std::optional<std::string> sectionOf(const std::string& line) {
  std::string t = trimmed(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  // Text after the first ']' is ignored, and "[ Main ]" yields "Main".
  return trimmed(std::string_view(t).substr(1, close - 1));
}

// The entry name of an "Entry=Value" line, or nullopt (comments and other lines).
std::optional<std::string> entryOf(const std::string& line) {
  std::string t = trimmed(line);
  if (t.empty() || t[0] == ';' || t[0] == '#') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return trimmed(std::string_view(t).substr(0, eq));
}

bool sameName(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

struct Place {
  size_t sectionLine = std::string::npos;  // the "[Section]" line
  // Zero means that no line followed the header; locate then sets it to the line after the header.
  size_t sectionEnd = 0;                   // one past its last line
  size_t entryLine = std::string::npos;
};

Place locate(const IniFile& ini, std::string_view section, std::string_view entry) {
  Place place;
  bool inside = false;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (auto s = sectionOf(ini.lines[i])) {
      if (inside) break;  // the section ended; a later copy of it is not read
      if (sameName(*s, section)) {
        inside = true;
        place.sectionLine = i;
      }
      continue;
    }
    if (!inside) continue;
    place.sectionEnd = i + 1;
    if (place.entryLine == std::string::npos) {
      // The first of several equal entries wins. The scan still goes on, because sectionEnd is
      // needed for inserting.
      if (auto e = entryOf(ini.lines[i]); e && sameName(*e, entry)) place.entryLine = i;
    }
  }
  if (place.sectionLine != std::string::npos && place.sectionEnd == 0)
    place.sectionEnd = place.sectionLine + 1;
  return place;
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the next round continues after those already
    // written.
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the lines to a new file beside `path` and renames it over `path`.
bool store(const std::string& path, const IniFile& ini) {
  std::string content;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    content += ini.lines[i];
    // The last line gets a line end only if the loaded file had one there.
    if (i + 1 < ini.lines.size() || ini.endsWithNewline) content += ini.newline;
  }
  // The temporary file lies in the same folder, because rename cannot move a file across file
  // systems. The process id keeps two processes from sharing it.
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  mode_t mode = 0644;
  struct stat st;
  // The new file is created with the old one's permission bits, less those the process umask
  // removes.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // The data is flushed to disk before the rename, so the name does not switch to a file whose
  // content is still unwritten.
  bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
  // close stands on the left of && so that the descriptor is released even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool validName(std::string_view name) {
  if (trimmed(name).empty()) return false;
  // These characters would make the written line parse as something else: "X=Pos" would come back
  // as entry "X".
  return name.find_first_of("\r\n[]=") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> iniFind(const std::string& file, std::string_view section,
                                   std::string_view entry) {
  IniFile ini;
  if (!load(file, &ini)) return std::nullopt;
  Place place = locate(ini, trimmed(section), trimmed(entry));
  if (place.entryLine == std::string::npos) return std::nullopt;
  const std::string& line = ini.lines[place.entryLine];
  // entryOf accepted this line, so it contains '='. The first one splits it: "Text=a = b" gives "a
  // = b".
  return trimmed(std::string_view(line).substr(line.find('=') + 1));
}

std::string iniRead(const std::string& file, std::string_view section, std::string_view entry,
                    std::string_view deflt) {
  auto found = iniFind(file, section, entry);
  return found ? *found : std::string(deflt);
}

int64_t iniReadInt(const std::string& file, std::string_view section, std::string_view entry,
                   int64_t deflt) {
  auto found = iniFind(file, section, entry);
  if (!found || found->empty()) return deflt;
  size_t i = 0;
  bool negative = false;
  if ((*found)[0] == '-' || (*found)[0] == '+') negative = (*found)[0] == '-', i = 1;
  // A sign without digits is not a number.
  if (i == found->size()) return deflt;
  // The magnitude may reach 2^63 (INT64_MIN); the test comes before the step that would pass it,
  // so no multiplication ever wraps.
  const uint64_t most = uint64_t{INT64_MAX} + (negative ? 1 : 0);
  uint64_t n = 0;
  for (; i < found->size(); ++i) {
    char c = (*found)[i];
    if (c < '0' || c > '9') return deflt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // For "9223372036854775808" the last digit is 8 and (most - 8) / 10 is 922337203685477579; n
    // is already 922337203685477580, so the default is returned. With a minus sign most is one
    // larger, the limit becomes 922337203685477580, and the number is accepted.
    if (n > (most - digit) / 10) return deflt;
    n = n * 10 + digit;
  }
  // Negating while still unsigned is defined even for 2^63, whose positive value does not fit
  // int64_t.
  return negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
}

int64_t iniReadInt(const std::string& file, std::string_view section, std::string_view entry,
                   int64_t deflt, int64_t least, int64_t most) {
  const int64_t n = iniReadInt(file, section, entry, deflt);
  // The default itself is not checked against the bounds, so a caller may pass one outside them as
  // a marker.
  return n < least || n > most ? deflt : n;
}

bool iniWrite(const std::string& file, std::string_view section, std::string_view entry,
              std::string_view value) {
  if (!validName(section) || !validName(entry) ||
      value.find_first_of("\r\n") != std::string_view::npos)
    return false;
  IniFile ini;
  if (!load(file, &ini)) return false;  // never replace a file we could not read
  std::string sectionName = trimmed(section), entryName = trimmed(entry);
  Place place = locate(ini, sectionName, entryName);
  std::string valueText = trimmed(value);
  if (place.entryLine != std::string::npos) {
    std::string& line = ini.lines[place.entryLine];
    // The text through '=' stays, and with it the indentation and the spelling of the name: "
    // XPos = 10" set to 25 becomes "  XPos =25".
    line = line.substr(0, line.find('=') + 1) + valueText;
  } else if (place.sectionLine != std::string::npos) {
    // After the section's last non-blank line, so that a blank line before the next section stays.
    size_t at = place.sectionEnd;
    while (at > place.sectionLine + 1 && trimmed(ini.lines[at - 1]).empty()) --at;
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at),
                     entryName + "=" + valueText);
  } else {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!ini.lines.empty() && !trimmed(ini.lines.back()).empty()) ini.lines.emplace_back();
    ini.lines.push_back("[" + sectionName + "]");
    ini.lines.push_back(entryName + "=" + valueText);
    ini.endsWithNewline = true;
  }
  return store(file, ini);
}

bool iniWriteInt(const std::string& file, std::string_view section, std::string_view entry,
                 int64_t value) {
  return iniWrite(file, section, entry, std::to_string(value));
}

}  // namespace runtime
