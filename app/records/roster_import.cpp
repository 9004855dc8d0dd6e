/*
 * Reads a CSV roster into players ready to be stored and a list of refused lines with their
 * reasons. The text is checked and split into rows, the first row is matched to known columns, and
 * each later row is validated on its own, so one bad line does not stop the others. Problems with
 * the file as a whole set `error` and end the reading before any player is taken. An accepted
 * player can then be turned into a roster record under the team and player numbers the caller
 * supplies.
 */
#include "app/records/roster_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/records/statistics_formulas.h"
#include "platform/runtime/fixed_string.h"

namespace app {
namespace {

// The columns a roster file may have, their field lengths and the headings that name them.
enum Column { First, Last, Mi, Address1, Address2, City, State, Zip, Phone, kColumns };

// What a column is called in messages, how much it holds, and which headings stand for it.
struct ColumnInfo {
  const char* prompt;  // as the player form names the field, without the colon
  // Longer values are refused by fieldProblem, not cut.
  size_t length;
  // Must be written in the form headingKey produces, lower case without spaces or punctuation, or
  // they will not match. Unused places are nullptr, which columnOf skips.
  std::array<const char*, 4> headings;  // compared as letters and digits only, without case
};

// Indexed by Column, so the entries must stay in the order of the enum.
constexpr ColumnInfo kColumnInfo[kColumns] = {
    {"First Name", 15, {"firstname", "first", "givenname", nullptr}},
    {"Last Name", 15, {"lastname", "last", "surname", "familyname"}},
    {"MI", 1, {"mi", "middleinitial", "initial", nullptr}},
    {"Address 1", 30, {"address1", "address", "street", "addressline1"}},
    {"Address 2", 30, {"address2", "addressline2", nullptr, nullptr}},
    {"City", 25, {"city", "town", nullptr, nullptr}},
    {"State", 2, {"state", "st", nullptr, nullptr}},
    {"Zip Code", 5, {"zipcode", "zip", "postalcode", nullptr}},
    {"Phone", 8, {"phone", "telephone", "phonenumber", nullptr}},
};

// "Zip Code", "ZIP-CODE" and "zipcode" all become "zipcode". The loop variable is an unsigned char
// because isalnum and tolower are undefined for negative values.
std::string headingKey(std::string_view heading) {
  std::string key;
  for (unsigned char c : heading)
    if (std::isalnum(c)) key += char(std::tolower(c));
  return key;
}

// Gives nothing both for a blank heading and for an unknown one; readRosterCsv tells the two
// apart.
std::optional<Column> columnOf(std::string_view heading) {
  const std::string key = headingKey(heading);
  for (int c = 0; c < kColumns; ++c)
    for (const char* h : kColumnInfo[c].headings)
      if (h && key == h) return Column(c);
  return std::nullopt;
}

// Takes off spaces and tabs at both ends; line breaks inside a quoted field stay.
std::string trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Whether the bytes are text: no control characters but tab and line ends, valid UTF-8.
bool isText(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
      ++i;
      continue;
    }
    // The lead byte tells how many continuation bytes follow: 0xC3 asks for one, while 0xFF or a
    // stray continuation byte gives -1 and is refused.
    const int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // i + more is the index of the last byte of the sequence, which must lie within the text
    // before the loop below reads it.
    if (more < 0 || i + size_t(more) >= s.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
    i += size_t(more) + 1;
  }
  return true;
}

// True for an empty string, so callers check the length themselves.
bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Why the line's value of a column would not be saved as it stands; empty when it would.
std::string fieldProblem(Column c, const std::string& v) {
  const ColumnInfo& info = kColumnInfo[c];
  // Runs before the length check, so that from there on one byte is one character and the length
  // in the message is right.
  for (unsigned char ch : v)
    if (ch >= 0x80)
      return std::string("the ") + info.prompt + " holds a letter the files cannot keep.";
  if (v.size() > info.length)
    return std::string("the ") + info.prompt + " is longer than " + std::to_string(info.length) +
           (info.length == 1 ? " character." : " characters.");
  // Empty is allowed. Values over five characters were reported above, so this catches shorter
  // ones and those with other characters, such as "62a01".
  if (c == Zip && !v.empty() && (v.size() != 5 || !allDigits(v)))
    return "the Zip Code \"" + v + "\" is not five digits.";
  // The length is tested first, which makes v[3] and the substrings valid.
  if (c == Phone && !v.empty() &&
      (v.size() != 8 || v[3] != '-' || !allDigits(v.substr(0, 3)) || !allDigits(v.substr(4))))
    return "the Phone \"" + v + "\" is not three digits, a dash and four digits (555-1234).";
  return {};
}

// The key for finding duplicates. Record fields and file values go through the same clipping and
// upper-casing, so they can be compared. The line breaks keep the parts apart: "Jo" "Anne" and
// "Joann" "e" give different keys.
std::string identity(std::string_view first, std::string_view last, std::string_view mi) {
  return runtime::upper(runtime::clip(first)) + "\n" + runtime::upper(runtime::clip(last)) + "\n" +
         runtime::upper(runtime::clip(mi));
}

}  // namespace

bool splitCsv(std::string_view text, std::vector<std::vector<std::string>>* rows,
              std::vector<int>* lineNumbers, std::string* error) {
  rows->clear();
  lineNumbers->clear();
  std::vector<std::string> row;
  std::string field;
  // `any` notes that the row had a comma or a quote, so a line holding just "" counts as a record
  // and a blank line does not.
  bool quoted = false, any = false;
  int line = 1, rowStart = 1, quoteLine = 0;
  auto endRow = [&] {
    row.push_back(std::move(field));
    // A moved-from string has no defined content, so it is cleared before the next field.
    field.clear();
    // A line with nothing on it is no record.
    if (!(row.size() == 1 && row[0].empty() && !any)) {
      rows->push_back(std::move(row));
      // Kept in step with `rows`: entry n is the line on which row n starts.
      lineNumbers->push_back(rowStart);
    }
    row.clear();
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one; the second is skipped so that it does not
      // close the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // A line break in quotes belongs to the field but still counts as a line, so the numbers
        // of later rows match the file.
        if (c == '\n') ++line;
        field += c;
      }
    } else if (c == '"') {
      quoted = true, any = true, quoteLine = line;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // CRLF ends the line at its LF.
    } else if (c == '\n') {
      endRow();
      rowStart = ++line;
    } else {
      field += c;
    }
  }
  if (quoted) {
    *error = "A quoted field opened on line " + std::to_string(quoteLine) + " is never closed.";
    // Rows completed before the open quote are still in `rows`; the caller has to go by the
    // result.
    return false;
  }
  // Takes in a last line without a line end; after a final line end nothing is pending and no
  // extra row is made.
  if (!field.empty() || !row.empty() || any) endRow();
  return true;
}

RosterFile readRosterCsv(std::string_view contents, const std::vector<RosterRecord>& team) {
  RosterFile out;
  if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
  if (contents.size() > kMaxRosterFileBytes) {
    out.error = "The file is larger than 10 MB; a roster file is much smaller.";
    return out;
  }
  // Comes before splitting, so a binary file gets this message and not one about quotes or
  // headings.
  if (!isText(contents)) {
    out.error = "The file is not text: a roster is read from a CSV file saved as text.";
    return out;
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  if (!splitCsv(contents, &rows, &lines, &out.error)) return out;
  // Blank lines make no rows, so a file of nothing else also ends here.
  if (rows.empty()) {
    out.error = "The file is empty.";
    return out;
  }
  // The heading row: the first row naming the last name column; every heading must be known.
  std::vector<std::optional<Column>> columns;
  // One entry per heading, in file order, so a field's index leads to its column.
  for (const std::string& h : rows[0]) columns.push_back(columnOf(h));
  bool hasLast = false;
  std::string unknown;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == Last) hasLast = true;
    // A blank heading is tolerated and its fields are ignored; of the unknown headings the first
    // is reported.
    if (!columns[i] && !trimmed(rows[0][i]).empty() && unknown.empty())
      unknown = trimmed(rows[0][i]);
  }
  // Tested before unknown headings, so a file that starts straight with players is told that its
  // heading row is missing, not that "Ed" names no column.
  if (!hasLast) {
    out.error =
        "The first line is not a heading row naming the columns: it needs at least a \"Last "
        "Name\" column (the others: First Name, MI, Address 1, Address 2, City, State, Zip "
        "Code, Phone).";
    return out;
  }
  if (!unknown.empty()) {
    out.error = "The heading \"" + unknown +
                "\" names no column of a roster (First Name, Last Name, MI, Address 1, Address "
                "2, City, State, Zip Code, Phone).";
    return out;
  }
  // Compares columns, not texts, so "Last Name" and "Surname" clash. Blank headings have no column
  // and may repeat.
  for (size_t i = 0; i < columns.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (columns[i] && columns[i] == columns[k]) {
        out.error =
            std::string("Two headings name the column ") + kColumnInfo[*columns[i]].prompt + ".";
        return out;
      }

  std::vector<std::string> known;
  for (const RosterRecord& p : team)
    known.push_back(identity(p.FIRSTNAME.text(), p.LASTNAME.text(), p.MI.text()));
  auto refuse = [&](int line, const std::string& why) {
    out.refused.push_back({line, "Line " + std::to_string(line) + ": " + why});
  };
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    const int line = lines[r];
    // Past this check every field has a heading, so columns[i] below stays in range.
    if (row.size() != columns.size()) {
      refuse(line, "it has " + std::to_string(row.size()) +
                       (row.size() == 1 ? " field" : " fields") + ", the heading row " +
                       std::to_string(columns.size()) + ".");
      continue;
    }
    // Columns the file does not have stay empty, which every check but the one for the last name
    // accepts.
    std::array<std::string, kColumns> v;
    for (size_t i = 0; i < row.size(); ++i)
      if (columns[i]) v[*columns[i]] = trimmed(row[i]);
    // Done before the checks and the copy, so "il" is stored as "IL".
    v[State] = runtime::upper(v[State]);
    std::string problem;
    // Stops at the first problem, in the order of Column; a line gets one reason.
    for (int c = 0; c < kColumns && problem.empty(); ++c) problem = fieldProblem(Column(c), v[c]);
    if (problem.empty() && v[Last].empty()) problem = "the last name is missing.";
    if (!problem.empty()) {
      refuse(line, problem);
      continue;
    }
    const std::string who = identity(v[First], v[Last], v[Mi]);
    if (std::find(known.begin(), known.end(), who) != known.end()) {
      refuse(line, playerFullName(v[First], v[Last]) + " is already on the team.");
      continue;
    }
    // Refused lines are not added, so a later corrected line for the same player is still
    // accepted.
    known.push_back(who);
    // The values follow the member order of ImportedPlayer. All but the line number are strings,
    // so a swapped pair would compile unnoticed.
    out.players.push_back({line, v[First], v[Last], v[Mi], v[Address1], v[Address2], v[City],
                           v[State], v[Zip], v[Phone]});
  }
  return out;
}

RosterFile readRosterCsvFile(const std::string& path, const std::vector<RosterRecord>& team) {
  RosterFile out;
  std::error_code ec;
  // With an error code the call reports a missing file through `ec` and does not throw.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    out.error = "The file " + path + " cannot be read: " + ec.message() + ".";
    return out;
  }
  if (size > kMaxRosterFileBytes) {
    out.error = "The file is larger than 10 MB; a roster file is much smaller.";
    return out;
  }
  // Binary mode passes the bytes on unchanged, so splitCsv sees the line ends as they are in the
  // file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  // Catches a file that could not be opened. An empty file passes and is reported as empty by
  // readRosterCsv.
  if (!in && !in.eof()) {
    out.error = "The file " + path + " cannot be read.";
    return out;
  }
  return readRosterCsv(contents.str(), team);
}

RosterRecord rosterRecordOf(const ImportedPlayer& p, int32_t teaSysid, int32_t plaSysid) {
  RosterRecord r;
  // Sets every figure to 0 before the known fields are filled in.
  std::memset(&r, 0, sizeof r);
  r.FIRSTNAME = p.firstName;
  r.LASTNAME = p.lastName;
  r.MI = p.mi;
  r.ADDRESS1 = p.address1;
  r.ADDRESS2 = p.address2;
  r.CITY = p.city;
  r.STATE = p.state;
  r.ZIPCODE = p.zip;
  r.PHONE = p.phone;
  r.TEASYSID = teaSysid;
  r.PLASYSID = plaSysid;
  // Needs the first and last name, so it follows them.
  setFullName(r);
  return r;
}

}  // namespace app
