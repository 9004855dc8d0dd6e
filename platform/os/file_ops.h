// Whole-file operations on disk files by name: what table maintenance does to a disk file
// outside a page file (test, compare, copy, rename, delete), and the full path of a name.
// Results are in the engine's error numbering (OsError, 0 for success).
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
// Copies `from` over `to`, replacing a file there.
int copyFile(const std::string& from, const std::string& to);
int renameFile(const std::string& from, const std::string& to);
// Deletes `path`; a file that is already missing is no error.
int removeFile(const std::string& path);

}  // namespace platform
