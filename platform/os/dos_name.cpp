/*
 * Turns a DOS-style name into a local path in a fixed order: separators, drive, extension.
 * Backslashes go first so that the later steps need to look for "/" only. The drive goes before
 * the extension, so the last component is judged on the final path.
 */
#include "platform/os/dos_name.h"

#include <cctype>
#include <cstdlib>

namespace platform {

namespace {
// The directory a drive letter stands for: its setting, else the current directory (".").
std::string driveDirectory(char letter) {
  // An empty setting counts as none and gives ".".
  std::string variable = "PLATEBOARD_DRIVE_";
  variable += char(std::toupper(static_cast<unsigned char>(letter)));
  const char* value = std::getenv(variable.c_str());
  std::string dir = value && *value ? value : ".";
  for (char& c : dir)
    if (c == '\\') c = '/';
  return dir;
}
}  // namespace

std::string completeDosName(std::string_view name, std::string_view defaultExtension) {
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  if (out.size() >= 2 && std::isalpha(static_cast<unsigned char>(out[0])) && out[1] == ':') {
    // Leading slashes are dropped, so "c:x" and "c:\x" give the same path.
    std::string rest = out.substr(2);
    size_t skip = rest.find_first_not_of('/');
    rest = skip == std::string::npos ? std::string() : rest.substr(skip);
    std::string dir = driveDirectory(out[0]);
    if (dir.empty() || dir.back() != '/') dir += '/';
    out = dir + rest;
  }
  while (!defaultExtension.empty() && defaultExtension.front() == '.')
    defaultExtension.remove_prefix(1);
  size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  // The dot must follow the last slash: "DATA.OLD/TEAMS" has none there and gets the extension.
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  // "." and ".." name directories, not files without an extension.
  std::string_view last =
      slash == std::string::npos ? std::string_view(out) : std::string_view(out).substr(slash + 1);
  if (!hasExtension && !defaultExtension.empty() && !last.empty()) {
    out += '.';
    out += defaultExtension;
  }
  return out;
}

}  // namespace platform
