// DOS-style file names as the program and its declarations write them ("c:\larkspur.tcf",
// "DATA\TEAMS", "TEAMS") turned into names for this system's disk.
//
//   completeDosName("c:\\larkspur.tcf", "TCF")  ->  "<drive C>/larkspur.tcf"
//   completeDosName("DATA\\TEAMS", "LKF")        ->  "DATA/TEAMS.LKF"
//
// - Every backslash becomes "/".
// - A leading drive letter and colon ("c:", "C:\") is replaced by the directory that drive
//   stands for: the value of the environment variable PLATEBOARD_DRIVE_<letter>, the letter in
//   upper case (PLATEBOARD_DRIVE_C for "c:"); without that variable, the current directory.
//   Stations that work in one shared data folder therefore resolve "c:\larkspur.tcf" to one
//   file in that folder unless a setting points the drive elsewhere.
// - When the last component of the name has no extension (no dot), "." and
//   `defaultExtension` are added (nothing when the default extension is empty; a leading dot
//   of the default extension is not doubled).
// - Everything else is kept as it is: a name without a drive stays relative to the current
//   directory, an absolute name stays absolute.
#pragma once
#include <string>
#include <string_view>

namespace platform {

std::string completeDosName(std::string_view name, std::string_view defaultExtension);

}  // namespace platform
