// INI entries by file, section and entry ("PLATEBOX.INI", section "ViewSeasons", entry "XPos").
//
// A file is lines of "[Section]" headers and "Entry=Value" lines; section and entry names match
// without regard to case, blanks around names and values are ignored. A missing file, section
// or entry reads as the default. Writing replaces the entry's value in place (or adds the entry
// at the end of its section, or the section at the end of the file) and keeps every other line
// of the file as it was, comments and unknown lines included. The new file is written beside
// the old one and renamed over it, so a crash never leaves half a file; a file that cannot be
// written reports false and stays as it was. Numbers are written as decimal text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// The entry's text, or nullopt when the file, the section or the entry is missing.
std::optional<std::string> iniFind(const std::string& file, std::string_view section,
                                   std::string_view entry);
std::string iniRead(const std::string& file, std::string_view section, std::string_view entry,
                    std::string_view deflt = {});
// The entry as a whole number; the default when it is missing, not a number or beyond 64 bits.
int64_t iniReadInt(const std::string& file, std::string_view section, std::string_view entry,
                   int64_t deflt = 0);
// The same, and the default too when the number lies outside [least, most].
int64_t iniReadInt(const std::string& file, std::string_view section, std::string_view entry,
                   int64_t deflt, int64_t least, int64_t most);

// False when the file cannot be written (it is then unchanged). Section and entry names may not
// contain line breaks, '[' ']' or '='; the value may not contain a line break (false, unchanged).
bool iniWrite(const std::string& file, std::string_view section, std::string_view entry,
              std::string_view value);
bool iniWriteInt(const std::string& file, std::string_view section, std::string_view entry,
                 int64_t value);

}  // namespace runtime
