// A roster read from a spreadsheet's CSV file: a heading row naming the columns (in any order),
// then one player a line. Each line is checked as the player form checks what a person types,
// and a line that would not be saved as it stands is refused with its reason; nothing is cut
// short or changed but the state, which is upper-cased as the form does.
//
// The file: text in UTF-8 (a byte-order mark is skipped) or plain ASCII, fields separated by
// commas, quoted fields as RFC 4180 has them ("a ""b"", c" is one field), lines ended by CRLF
// or LF, at most kMaxRosterFileBytes bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/dictionary/record_buffers.h"

namespace app {

inline constexpr size_t kMaxRosterFileBytes = 10 * 1024 * 1024;

// A player as the file gives him.
struct ImportedPlayer {
  int line = 0;  // the line of the file he stands on (the heading is line 1 or later)
  std::string firstName, lastName, mi, address1, address2, city, state, zip, phone;
};

struct RefusedLine {
  int line = 0;
  std::string reason;  // "Line 4: the last name is missing."
};

struct RosterFile {
  std::string error;  // the whole file is refused: why, in the program's words; else empty
  std::vector<ImportedPlayer> players;
  std::vector<RefusedLine> refused;
};

// Reads a roster file's contents. `team` holds the players the team has now: a line naming a
// player already on it (or on an earlier line), by first name, last name and middle initial
// without regard to case, is refused as a duplicate.
RosterFile readRosterCsv(std::string_view contents, const std::vector<RosterRecord>& team);

// The same, from a file on disk (the size is checked before anything is read).
RosterFile readRosterCsvFile(const std::string& path, const std::vector<RosterRecord>& team);

// The record of an imported player of team `teaSysid`, numbered `plaSysid`: name and address
// fields, FULLNAME derived as the player form derives it, every figure 0.
RosterRecord rosterRecordOf(const ImportedPlayer& p, int32_t teaSysid, int32_t plaSysid);

// RFC 4180 fields of every line; false with `error` set when a quote is left open.
bool splitCsv(std::string_view text, std::vector<std::vector<std::string>>* rows,
              std::vector<int>* lineNumbers, std::string* error);

}  // namespace app
