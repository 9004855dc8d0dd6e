// Questions about disk files by name that table maintenance asks outside a page file (whether
// a file exists, whether two names reach one file), and the full path of a name. What changes
// a file by name (copy, rename, delete) goes through the Disk (disk.h).
#pragma once
#include <string>

namespace platform {

// `name` made absolute against the current directory and normalised; `name` itself when the
// current directory cannot be read.
std::string absolutePath(const std::string& name);
// Whether `path` names an existing file (false when that cannot be told).
bool fileExists(const std::string& path);
// Whether both names reach the same file (false when either is missing).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace platform
