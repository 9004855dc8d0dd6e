// The record layouts of the league's files (ROSTER, TEAMS, GAMES, STATS) as the benchmark and
// the reliability campaign declare them: every field at its offset with its type, and every key
// with its flags and components. One layout drives both the engine's control block and the peer's
// table, so the two store the same records under the same keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace league {

// Builds four record descriptions in memory, each by its own function that returns a finished
// Layout by value. A builder appends fields in record order, and the running length gives each one
// its offset; it then appends keys, whose parts are named in text and turned into field numbers at
// once. Fields therefore have to come before the keys that use them, and moving, resizing or
// inserting a field shifts each later offset, while inserting or moving one also renumbers key
// components. No state is shared between layouts.
enum class Kind : char { Long = 'L', Short = 'H', Text = 'S', Decimal = 'D' };

struct Field {
  std::string label;  // "ROS:LASTNAME"
  Kind kind;
  // Both in bytes; offset counts from the start of the record.
  uint16_t offset, size;
  // Digits after the decimal point; the builders pass it for Decimal fields and leave it 0 for the
  // others.
  uint8_t places = 0;
};

struct Key {
  std::string label;
  uint8_t flags;                // 0x07 duplicates, 0x06 unique, 0x16 primary
  std::vector<int> components;  // field numbers from 1; negative for descending
};

struct Layout {
  Layout(std::string l, std::string p) : label(std::move(l)), prefix(std::move(p)) {}
  std::string label, prefix;
  // Bytes laid out so far: the offset of the next field while building, the record length once the
  // last is added.
  uint16_t length = 0;
  std::vector<Field> fields;
  std::vector<Key> keys;

  // Fields are laid out one after the other.
  Layout& add(Kind k, uint16_t size, const std::string& name, uint8_t places = 0) {
    // The offset is the length before this field is counted. No padding is inserted, so a Long can
    // start at an odd offset, as GAM:DATE does at 37 (three Longs, then 25 bytes of text).
    fields.push_back({prefix + ":" + name, k, length, size, places});
    length = uint16_t(length + size);
    return *this;
  }
  // Adds the first `count` names as 4-byte Longs. The count must not exceed the list, since the
  // index is unchecked; a smaller count would drop the names at the end.
  Layout& longs(int count, const std::vector<std::string>& names) {
    for (int i = 0; i < count; ++i) add(Kind::Long, 4, names[size_t(i)]);
    return *this;
  }
  // Takes the name without its prefix and returns its number from 1, because a key stores
  // descending parts as negatives and 0 has no sign. 0 means not found.
  int field(const std::string& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].label == prefix + ":" + name) return int(i) + 1;
    return 0;
  }
  // A leading '-' on a part marks it descending and is stripped before the lookup. In ROSTER,
  // {"TEASYSID", "-BATAVG"} becomes {1, -47}. Parts keep the order given.
  Layout& key(const std::string& name, uint8_t flags, std::vector<std::string> parts) {
    Key k{prefix + ":" + name, flags, {}};
    for (const std::string& p : parts)
      k.components.push_back(p[0] == '-' ? -field(p.substr(1)) : field(p));
    keys.push_back(k);
    return *this;
  }
};

// kDup is kUnique plus bit 0x01, and kPrimary is kUnique plus bit 0x10.
constexpr uint8_t kDup = 0x07, kUnique = 0x06, kPrimary = 0x16;

// 56 fields in 340 bytes: text ends at 169, and the counters and decimals fill the rest.
inline Layout rosterLayout() {
  Layout l("ROSTER", "ROS");
  l.add(Kind::Long, 4, "TEASYSID").add(Kind::Long, 4, "PLASYSID");
  l.add(Kind::Text, 15, "FIRSTNAME").add(Kind::Text, 15, "LASTNAME").add(Kind::Text, 1, "MI");
  l.add(Kind::Text, 30, "ADDRESS1").add(Kind::Text, 30, "ADDRESS2").add(Kind::Text, 25, "CITY");
  l.add(Kind::Text, 2, "STATE").add(Kind::Text, 5, "ZIPCODE").add(Kind::Text, 8, "PHONE");
  l.add(Kind::Text, 30, "FULLNAME");
  l.longs(24, {"HITS",    "ATBATS",  "SINGLES",     "DOUBLES",   "TRIPLES",     "HOMERUNS",
               "BBALLS",  "HITBP",   "FIELDCHOICE", "ROE",       "STRIKEOUTS",  "SACFLY",
               "SACBUNT", "SAC",     "STOLENBASES", "CSTEALING", "PICKEDOFF",   "RBI",
               "RUNS",    "PUTOUTS", "ASSISTS",     "ERRORS",    "DOUBLEPLAYS", "TRIPLEPLAYS"});
  l.add(Kind::Decimal, 4, "INNINGSPITCHED", 2);
  l.longs(9, {"UNEARNED", "EARNED", "HITSALLOWED", "HRUNS", "SO", "WILDPITCH", "INTWALKS",
              "HITBATSMAN", "BALKS"});
  l.add(Kind::Decimal, 3, "BATAVG", 3).add(Kind::Decimal, 3, "SLUGAVG", 3);
  l.add(Kind::Decimal, 3, "FIELDAVG", 3).add(Kind::Decimal, 3, "OBPCT", 3);
  l.add(Kind::Decimal, 3, "ERA", 2);
  l.longs(5, {"WALKS", "WINS", "LOSSES", "SAVES", "NODECISION"});
  l.key("TEAPLAYERKEY", kDup, {"TEASYSID", "LASTNAME", "FIRSTNAME"});
  // Team ascending, then average descending, so each team's entries run from its highest average
  // down. ERAKEY below leaves out the '-', putting the lowest value first.
  l.key("BATAVGKEY", kDup, {"TEASYSID", "-BATAVG"});
  l.key("SLUGAVGKEY", kDup, {"TEASYSID", "-SLUGAVG"});
  l.key("HRUNKEY", kDup, {"TEASYSID", "-HOMERUNS"});
  l.key("ERAKEY", kDup, {"TEASYSID", "ERA"});
  l.key("ONBASEKEY", kDup, {"TEASYSID", "-OBPCT"});
  l.key("FIELDAVGKEY", kDup, {"TEASYSID", "-FIELDAVG"});
  l.key("PLASYSIDKEY", kPrimary, {"PLASYSID"});
  l.key("PLAYERKEY", kDup, {"LASTNAME", "FIRSTNAME"});
  return l;
}

// A 201-byte record. Its counters resemble ROSTER's but differ in order and number: INTWALKS and
// HITBATSMEN follow TRIPLEPLAYS here, so offsets can't be carried over from one to the other.
inline Layout teamsLayout() {
  Layout l("TEAMS", "TEA");
  l.add(Kind::Long, 4, "SEASYSID").add(Kind::Long, 4, "TEASYSID").add(Kind::Text, 25, "TEAMNAME");
  // GAMESLOST is a 4-byte Long between 2-byte Shorts; its width places every later field.
  l.add(Kind::Short, 2, "ERACALC").add(Kind::Short, 2, "GAMESWON").add(Kind::Long, 4, "GAMESLOST");
  l.add(Kind::Short, 2, "GAMESPLAYED").add(Kind::Decimal, 3, "WINLOSSPCT", 3);
  l.longs(26, {"HITS",     "ATBATS",    "SINGLES",     "DOUBLES",   "TRIPLES",     "HOMERUNS",
               "BBALLS",   "HITBP",     "FIELDCHOICE", "ROE",       "STRIKEOUTS",  "SACFLY",
               "SACBUNT",  "SAC",       "STOLENBASES", "CSTEALING", "PICKEDOFF",   "RBI",
               "RUNS",     "PUTOUTS",   "ASSISTS",     "ERRORS",    "DOUBLEPLAYS", "TRIPLEPLAYS",
               "INTWALKS", "HITBATSMEN"});
  l.add(Kind::Decimal, 4, "INNINGSPITCHED", 2);
  l.longs(7, {"UNEARNED", "EARNED", "HITSALLOWED", "HRUNS", "SO", "WILDPITCH", "BALKS"});
  l.add(Kind::Decimal, 3, "BATAVG", 3).add(Kind::Decimal, 3, "SLUGAVG", 3);
  l.add(Kind::Decimal, 3, "FIELDAVG", 3).add(Kind::Decimal, 3, "OBPCT", 3);
  l.add(Kind::Decimal, 3, "ERA", 2).add(Kind::Long, 4, "WALKS");
  l.key("SEASYSIDKEY", kDup, {"SEASYSID"});
  l.key("TEASYSIDKEY", kPrimary, {"TEASYSID"});
  l.key("SEANAMEKEY", kDup, {"SEASYSID", "TEAMNAME"});
  return l;
}

// A 61-byte record, the only one of the four without Decimal fields.
inline Layout gamesLayout() {
  Layout l("GAMES", "GAM");
  l.add(Kind::Long, 4, "GAMSYSID").add(Kind::Long, 4, "TEASYSID").add(Kind::Long, 4, "SEASYSID");
  l.add(Kind::Text, 25, "OPPONENT").add(Kind::Long, 4, "DATE").add(Kind::Short, 2, "INNINGS");
  l.add(Kind::Short, 2, "RUNSFOR").add(Kind::Short, 2, "RUNSAGAINST");
  l.add(Kind::Text, 10, "GAMETYPE").add(Kind::Text, 4, "OUTCOME");
  l.key("GAMSYSIDKEY", kUnique, {"GAMSYSID"});
  l.key("TEASYSIDKEY", kDup, {"TEASYSID"});
  l.key("SEASYSIDKEY", kDup, {"SEASYSID"});
  // Becomes {2, -5, 1}: within a team the latest DATE value comes first, and games with the same
  // date are ordered by GAMSYSID.
  l.key("DATEKEY", kDup, {"TEASYSID", "-DATE", "GAMSYSID"});
  return l;
}

// A 177-byte record, with RBI ahead of STOLENBASES, unlike ROSTER and TEAMS.
inline Layout statsLayout() {
  Layout l("STATS", "STS");
  l.add(Kind::Long, 4, "GAMSYSID").add(Kind::Long, 4, "TEASYSID").add(Kind::Long, 4, "PLASYSID");
  l.longs(24, {"HITS",    "ATBATS",  "SINGLES",     "DOUBLES",     "TRIPLES",     "HOMERUNS",
               "BBALLS",  "HITBP",   "FIELDCHOICE", "ROE",         "STRIKEOUTS",  "SACFLY",
               "SACBUNT", "SAC",     "RBI",         "STOLENBASES", "CSTEALING",   "PICKEDOFF",
               "RUNS",    "PUTOUTS", "ASSISTS",     "ERRORS",      "DOUBLEPLAYS", "TRIPLEPLAYS"});
  // 3 bytes here, against 4 for the field of this name in ROSTER and TEAMS.
  l.add(Kind::Decimal, 3, "INNINGSPITCHED", 2);
  l.longs(10, {"UNEARNED", "EARNED", "HITSALLOWED", "HRUNS", "SO", "WALKS", "INTWALKS",
               "HITBATSMAN", "WILDPITCH", "BALKS"});
  l.add(Kind::Text, 11, "DECISION");
  l.add(Kind::Decimal, 3, "BATAVG", 3).add(Kind::Decimal, 3, "SLUGAVG", 3);
  l.add(Kind::Decimal, 3, "FIELDAVG", 3).add(Kind::Decimal, 3, "OBPCT", 3);
  l.add(Kind::Decimal, 3, "ERA", 2);
  // All three keys allow duplicates, so no key here identifies a single record.
  l.key("PLASYSIDKEY", kDup, {"PLASYSID"});
  l.key("TEASYSIDKEY", kDup, {"TEASYSID"});
  l.key("GAMSYSIDKEY", kDup, {"GAMSYSID"});
  return l;
}

}  // namespace league
