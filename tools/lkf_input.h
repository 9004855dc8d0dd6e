// What lkf takes from outside: file names, the files it reads, and the owner string.
//
// - Every command completes the name of a Larkspur file as the program does: backslashes become
//   "/", a drive letter maps to its directory, ".LKF" is added to a name without an extension,
//   and "\!TABLE" names a table in it. `lkf info TEAMS` and `lkf dump TEAMS` therefore look at
//   the same TEAMS.LKF that the program opens.
// - A name (as given, or completed) that names something other than a regular file, such as a
//   directory or a device, is refused before anything is opened or created: `lkf load
//   /dev/null ...` never makes /dev/null.LKF.
// - The JSON inputs of `lkf load` are read only from regular files, and only up to a bound:
//   a device, a pipe or a file larger than the bound is refused at once, in bounded time and
//   memory, however it was named.
// - The owner string of an encrypted file is taken from the environment (LKF_OWNER) or, with
//   the option --owner, asked for on the terminal without echo (or read as the first line of
//   the standard input when that is not a terminal). It never stands on the command line,
//   where every user of the machine could read it, and lkf never prints it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "driver/table/table.h"

namespace lkftool {

// The largest JSON inputs `lkf load` reads: the definition, the records file, one line of it,
// and the record images it holds at once to check them before the file is touched.
constexpr size_t kMaxDefinitionBytes = size_t(4) << 20;
constexpr size_t kMaxRecordsBytes = size_t(256) << 20;
constexpr size_t kMaxRecordLineBytes = size_t(1) << 20;
constexpr size_t kMaxHeldRecordBytes = size_t(512) << 20;

// "4 MiB", "256 MiB": a bound in the words of an error message.
std::string sizeText(size_t bytes);

// A Larkspur file (and table) as named on the command line, completed as the program does.
larkspur::TableName larkspurName(const std::string& given);

// Empty when the Larkspur file named `given` (completed to `completed`) may be used: it is a
// regular file, or it is missing and `mayBeMissing` (a command that creates it). Otherwise the
// reason, in the tool's words: "not a regular file (a character device)", "is a directory", "No
// such file", "not a Larkspur file (empty)". `shownAs` receives the name to put before it.
std::string refuseLarkspurFile(const std::string& given, const std::string& completed,
                               bool mayBeMissing, std::string& shownAs);

// Reads the whole regular file `path` of at most `limit` bytes into `out`; false with `error`
// ("not a regular file (a FIFO)", "is larger than lkf reads (at most 4 MiB)", ...).
bool readInputFile(const std::string& path, size_t limit, std::string& out, std::string& error);

// The owner string for the files of this run: takes "--owner" out of `args` and asks for the
// string, else takes LKF_OWNER from the environment, else empty. False with `error` when the
// string was asked for and could not be read.
bool takeOwner(std::vector<std::string>& args, std::string& owner, std::string& error);

// Opens the Larkspur file named `given` read-only, deny-none, in `pf` with the run's owner
// string and starts a read access; `file` receives the name completed as the program completes
// it. 0, or 1 after the error was reported on the standard error ("lkf: FILE: why"), a damaged
// file among them (refuseDamaged).
int openForReading(const std::string& given, larkspur::PageFile& pf, std::string& file);

// What `lkf check` found: errors (a reader would read wrongly, or could not read), warnings
// (departures from the writer's rules that every reader reads right), and, for a file with a
// pending log, what recovery would do with it (the state that was checked).
struct CheckResult {
  size_t errors = 0, warnings = 0;
  bool pending = false;
  enum class Log { None, Replayed, Abandoned, Undecided } log = Log::None;
  std::string firstError;  // the first error, "PLACE: WHAT"
};

// Runs every check of `lkf check` on the Larkspur file named `given`: the report as `lkf check`
// prints it, and what it found. 0, or 1 when the file could not be opened (reported). With
// `structureOnly` it stops once the header, the log, the regions, every page and the tree were
// checked: what the engine must find sound before it can read any entry.
int checkFile(const std::string& given, std::string& report, CheckResult& result,
              bool structureOnly = false);

// 0 when the Larkspur file named `given` may be read by the engine (its structure is sound, or
// the file is new or empty); else 1 after saying why on the standard error: "lkf: FILE:
// damaged: PLACE: WHAT (lkf check FILE tells more)". A file the engine could not read would
// otherwise stop the tool with its internal error.
int refuseDamaged(const std::string& given);

// The text of `lkf check --help`: what is checked, which findings are errors, which warnings.
std::string checkHelp();

// Blob contents as `lkf dump` writes them and `lkf load` reads them: base64 (RFC 4648, with
// padding). base64Decode is false for any text that is not such base64.
std::string base64Encode(const std::string& bytes);
bool base64Decode(const std::string& text, std::string& bytes);

// The owner string taken for this run (set once by main), for every file the run opens.
std::string& runOwner();

// The engine's error `rc` from opening `file` in the tool's words. "not a Larkspur file" (36)
// gets a hint about owner strings when the file holds a whole header, which may just be
// encrypted (with another owner string, or when none was given).
std::string openError(int rc, const std::string& file);

}  // namespace lkftool
