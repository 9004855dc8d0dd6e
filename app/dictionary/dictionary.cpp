/*
 * Describes the six data files at run time by deriving each field's type, size and offset from the
 * C++ record buffers, so the layout is not written out a second time. The F macro and FieldKind
 * yield field descriptions, and build() joins them with keys given by field name, turning the
 * names into indexes. The result is made once, on the first call of declaration(), and points at
 * the global buffers, which are shared by whoever uses a file. Two constant tables add the
 * parent-child relations and the per-file facts. Declarations and facts are indexed by the numeric
 * value of FileId, so their order must follow that enumeration.
 */
#include "app/dictionary/dictionary.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <type_traits>

namespace app {

// One zero-initialised buffer for each file. The declarations keep their addresses, so these
// objects must exist as long as the declarations do; static storage guarantees that.
SeasonRecord SEA{};
TeamsRecord TEA{};
RosterRecord ROS{};
GamesRecord GAM{};
StatsRecord STS{};
ConfigRecord CFG{};

namespace {

using runtime::FieldDecl;
using runtime::FieldType;
using runtime::FileDeclaration;
using runtime::KeyComponent;
using runtime::KeyDecl;

// Compares lengths first, then folds only the letters a to z, independently of the locale. Other
// bytes must match exactly, so "tea:hits" equals "TEA:HITS", but accented letters in different
// case do not.
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// The declaration's type and places of a buffer member, from its C++ type.
template <class T>
struct FieldKind;
// The general template has no definition, so a buffer member of a type without a specialization
// stops the build instead of getting a wrong description.
template <>
struct FieldKind<int32_t> {
  static constexpr FieldType type = FieldType::Long;
  static constexpr uint8_t places = 0;
};
template <>
struct FieldKind<int16_t> {
  static constexpr FieldType type = FieldType::Short;
  static constexpr uint8_t places = 0;
};
// Covers strings of whatever length; N is not needed here because field() takes the size from the
// member itself.
template <size_t N>
struct FieldKind<runtime::FixedString<N>> {
  static constexpr FieldType type = FieldType::String;
  static constexpr uint8_t places = 0;
};
// The number of decimal places comes from the member's type, so changing it in the record changes
// the declaration with it.
template <int Bytes, int Places>
struct FieldKind<runtime::PackedDecimal<Bytes, Places>> {
  static constexpr FieldType type = FieldType::Decimal;
  static constexpr uint8_t places = Places;
};

// Offset and size are narrowed to 16 bits, so a record buffer has to stay below 65536 bytes for
// its fields to be described correctly.
template <class Member>
FieldDecl field(const char* name, size_t offset) {
  return FieldDecl{name, FieldKind<Member>::type, uint16_t(offset), uint16_t(sizeof(Member)),
                   FieldKind<Member>::places};
}

// A field of a record buffer: F(TEA, TEAMNAME) is the field "TEA:TEAMNAME" of the buffer TEA.
#define F(buffer, member) \
  field<decltype(buffer.member)>(#buffer ":" #member, offsetof(decltype(buffer), member))

// Lets a key definition say which way a component runs where a bare true would tell the reader
// nothing.
constexpr bool kDescending = true;

// One component of a key; with the flag omitted it sorts ascending.
struct Part {
  const char* field;
  bool descending = false;
};

// A key whose components are given by field name; resolved against the fields of its file when
// the declaration is built.
struct KeySpec {
  const char* name;
  std::vector<Part> parts;
  uint8_t flags;
  const char* description;
};

// Copies the parts into a vector, since the array behind an initializer list lasts only until the
// end of the expression that made it.
KeySpec key(const char* name, std::initializer_list<Part> parts, uint8_t flags,
            const char* description) {
  return KeySpec{name, parts, flags, description};
}

// A misspelled field name in the tables below ends the program when the declarations are first
// built. Going on would turn the index -1 into 65535 in the 16-bit component and point far outside
// the field list.
[[noreturn]] void brokenDictionary(const char* key, const char* field) {
  std::fprintf(stderr, "Data dictionary: key %s names the unknown field %s\n", key, field);
  std::abort();
}

// Assembles one declaration. The buffer is passed by reference because its address is stored and
// its type supplies the record length; a copy would leave the declaration pointing at a dead
// object.
template <class Buffer>
FileDeclaration build(const char* label, const char* prefix, Buffer& buffer,
                      std::vector<FieldDecl> fields, std::vector<KeySpec> keys) {
  // The fields must already be in place here, while the key list starts empty: fieldIndex()
  // searches this very object when the keys are resolved in the loop below.
  FileDeclaration file{label,
                       prefix,
                       label,
                       kDataFileAttributes,
                       reinterpret_cast<uint8_t*>(&buffer),
                       uint16_t(sizeof(Buffer)),
                       std::move(fields),
                       {},
                       ""};
  for (const KeySpec& key : keys) {
    KeyDecl decl{key.name, {}, key.flags, key.description};
    for (const Part& part : key.parts) {
      // Components are stored as positions in the field list, in key order rather than record
      // order. ROS:TEAPLAYERKEY names team, last name and first name, which become 0, 3 and 2.
      int index = fieldIndex(file, part.field);
      if (index < 0) brokenDictionary(key.name, part.field);
      decl.components.push_back(KeyComponent{uint16_t(index), part.descending});
    }
    file.keys.push_back(std::move(decl));
  }
  return file;
}

// Each file's fields in record order, then its keys: name, components in key order (a
// descending one marked), flags, and the description the duplicate-key message shows.
// clang-format off
std::array<FileDeclaration, 6> buildAll() {
  // Both orders matter. The files must stand in FileId order because declaration() indexes this
  // array directly, and a key's place in its list, counted from 1, is the number the engine is
  // given, so inserting a key in the middle renumbers those after it.
  return {
      build("SEASON", "SEA", SEA,
          {F(SEA, SEASYSID), F(SEA, YEAR), F(SEA, DESCRIPTION), F(SEA, FULLDESC)},
          {key("SEA:SEASYSIDKEY", {{"SEA:SEASYSID"}}, KeyFlags::Primary, "Season system id key"),
           key("SEA:DESCKEY", {{"SEA:YEAR"}, {"SEA:DESCRIPTION"}},
               KeyFlags::Unique, "Season description key")}),
      build("TEAMS", "TEA", TEA,
          {F(TEA, SEASYSID), F(TEA, TEASYSID), F(TEA, TEAMNAME), F(TEA, ERACALC), F(TEA, GAMESWON),
          F(TEA, GAMESLOST), F(TEA, GAMESPLAYED), F(TEA, WINLOSSPCT), F(TEA, HITS), F(TEA, ATBATS),
          F(TEA, SINGLES), F(TEA, DOUBLES), F(TEA, TRIPLES), F(TEA, HOMERUNS), F(TEA, BBALLS),
          F(TEA, HITBP), F(TEA, FIELDCHOICE), F(TEA, ROE), F(TEA, STRIKEOUTS), F(TEA, SACFLY),
          F(TEA, SACBUNT), F(TEA, SAC), F(TEA, STOLENBASES), F(TEA, CSTEALING), F(TEA, PICKEDOFF),
          F(TEA, RBI), F(TEA, RUNS), F(TEA, PUTOUTS), F(TEA, ASSISTS), F(TEA, ERRORS),
          F(TEA, DOUBLEPLAYS), F(TEA, TRIPLEPLAYS), F(TEA, INTWALKS), F(TEA, HITBATSMEN),
          F(TEA, INNINGSPITCHED), F(TEA, UNEARNED), F(TEA, EARNED), F(TEA, HITSALLOWED),
          F(TEA, HRUNS),
          F(TEA, SO), F(TEA, WILDPITCH), F(TEA, BALKS), F(TEA, BATAVG), F(TEA, SLUGAVG),
          F(TEA, FIELDAVG), F(TEA, OBPCT), F(TEA, ERA), F(TEA, WALKS)},
          {key("TEA:SEASYSIDKEY", {{"TEA:SEASYSID"}}, KeyFlags::Duplicates, ""),
           key("TEA:TEASYSIDKEY", {{"TEA:TEASYSID"}},
               KeyFlags::Primary, "Team system id number key"),
           key("TEA:SEANAMEKEY", {{"TEA:SEASYSID"}, {"TEA:TEAMNAME"}}, KeyFlags::Duplicates, "")}),
      build("ROSTER", "ROS", ROS,
          {F(ROS, TEASYSID), F(ROS, PLASYSID), F(ROS, FIRSTNAME), F(ROS, LASTNAME), F(ROS, MI),
          F(ROS, ADDRESS1), F(ROS, ADDRESS2), F(ROS, CITY), F(ROS, STATE), F(ROS, ZIPCODE),
          F(ROS, PHONE), F(ROS, FULLNAME), F(ROS, HITS), F(ROS, ATBATS), F(ROS, SINGLES),
          F(ROS, DOUBLES), F(ROS, TRIPLES), F(ROS, HOMERUNS), F(ROS, BBALLS), F(ROS, HITBP),
          F(ROS, FIELDCHOICE), F(ROS, ROE), F(ROS, STRIKEOUTS), F(ROS, SACFLY), F(ROS, SACBUNT),
          F(ROS, SAC), F(ROS, STOLENBASES), F(ROS, CSTEALING), F(ROS, PICKEDOFF), F(ROS, RBI),
          F(ROS, RUNS), F(ROS, PUTOUTS), F(ROS, ASSISTS), F(ROS, ERRORS), F(ROS, DOUBLEPLAYS),
          F(ROS, TRIPLEPLAYS), F(ROS, INNINGSPITCHED), F(ROS, UNEARNED), F(ROS, EARNED),
          F(ROS, HITSALLOWED), F(ROS, HRUNS), F(ROS, SO), F(ROS, WILDPITCH), F(ROS, INTWALKS),
          F(ROS, HITBATSMAN), F(ROS, BALKS), F(ROS, BATAVG), F(ROS, SLUGAVG), F(ROS, FIELDAVG),
          F(ROS, OBPCT), F(ROS, ERA), F(ROS, WALKS), F(ROS, WINS), F(ROS, LOSSES), F(ROS, SAVES),
          F(ROS, NODECISION)},
          {key("ROS:TEAPLAYERKEY", {{"ROS:TEASYSID"}, {"ROS:LASTNAME"}, {"ROS:FIRSTNAME"}},
               KeyFlags::Duplicates, ""),
           key("ROS:BATAVGKEY", {{"ROS:TEASYSID"}, {"ROS:BATAVG", kDescending}},
               KeyFlags::Duplicates, ""),
           key("ROS:SLUGAVGKEY", {{"ROS:TEASYSID"}, {"ROS:SLUGAVG", kDescending}},
               KeyFlags::Duplicates, ""),
           key("ROS:HRUNKEY", {{"ROS:TEASYSID"}, {"ROS:HOMERUNS", kDescending}},
               KeyFlags::Duplicates, ""),
           key("ROS:ERAKEY", {{"ROS:TEASYSID"}, {"ROS:ERA"}}, KeyFlags::Duplicates, ""),
           key("ROS:ONBASEKEY", {{"ROS:TEASYSID"}, {"ROS:OBPCT", kDescending}},
               KeyFlags::Duplicates, ""),
           key("ROS:FIELDAVGKEY", {{"ROS:TEASYSID"}, {"ROS:FIELDAVG", kDescending}},
               KeyFlags::Duplicates, ""),
           key("ROS:PLASYSIDKEY", {{"ROS:PLASYSID"}},
               KeyFlags::Primary, "Player system id number key"),
           key("ROS:PLAYERKEY", {{"ROS:LASTNAME"}, {"ROS:FIRSTNAME"}}, KeyFlags::Duplicates, "")}),
      build("GAMES", "GAM", GAM,
          {F(GAM, GAMSYSID), F(GAM, TEASYSID), F(GAM, SEASYSID), F(GAM, OPPONENT), F(GAM, DATE),
          F(GAM, INNINGS), F(GAM, RUNSFOR), F(GAM, RUNSAGAINST), F(GAM, GAMETYPE), F(GAM, OUTCOME)},
          {key("GAM:GAMSYSIDKEY", {{"GAM:GAMSYSID"}}, KeyFlags::Unique, "GAM:GamSysidKey"),
           key("GAM:TEASYSIDKEY", {{"GAM:TEASYSID"}}, KeyFlags::Duplicates, ""),
           key("GAM:SEASYSIDKEY", {{"GAM:SEASYSID"}}, KeyFlags::Duplicates, ""),
           key("GAM:DATEKEY", {{"GAM:TEASYSID"}, {"GAM:DATE", kDescending}, {"GAM:GAMSYSID"}},
               KeyFlags::Duplicates, "")}),
      build("STATS", "STS", STS,
          {F(STS, GAMSYSID), F(STS, TEASYSID), F(STS, PLASYSID), F(STS, HITS), F(STS, ATBATS),
          F(STS, SINGLES), F(STS, DOUBLES), F(STS, TRIPLES), F(STS, HOMERUNS), F(STS, BBALLS),
          F(STS, HITBP), F(STS, FIELDCHOICE), F(STS, ROE), F(STS, STRIKEOUTS), F(STS, SACFLY),
          F(STS, SACBUNT), F(STS, SAC), F(STS, RBI), F(STS, STOLENBASES), F(STS, CSTEALING),
          F(STS, PICKEDOFF), F(STS, RUNS), F(STS, PUTOUTS), F(STS, ASSISTS), F(STS, ERRORS),
          F(STS, DOUBLEPLAYS), F(STS, TRIPLEPLAYS), F(STS, INNINGSPITCHED), F(STS, UNEARNED),
          F(STS, EARNED), F(STS, HITSALLOWED), F(STS, HRUNS), F(STS, SO), F(STS, WALKS),
          F(STS, INTWALKS), F(STS, HITBATSMAN), F(STS, WILDPITCH), F(STS, BALKS), F(STS, DECISION),
          F(STS, BATAVG), F(STS, SLUGAVG), F(STS, FIELDAVG), F(STS, OBPCT), F(STS, ERA)},
          {key("STS:PLASYSIDKEY", {{"STS:PLASYSID"}}, KeyFlags::Duplicates, ""),
           key("STS:TEASYSIDKEY", {{"STS:TEASYSID"}}, KeyFlags::Duplicates, ""),
           key("STS:GAMSYSIDKEY", {{"STS:GAMSYSID"}}, KeyFlags::Duplicates, "")}),
      build("CONFIG", "CFG", CFG,
          {F(CFG, SEASYSID), F(CFG, DESCRIPTION), F(CFG, TEASYSID)},
          {})
  };
}
// clang-format on

#undef F

// Each row gives parent, child, the parent's identifying field, the child's field holding the same
// value, and a child key that begins with that field. Roster has no key on the team alone, so it
// uses ROS:TEAPLAYERKEY, where a team's players stand together. Rows of one parent must stay
// adjacent, since childrenOf() returns a single unbroken range.
constexpr Relation kRelations[] = {
    {FileId::Season, FileId::Games, "SEA:SEASYSID", "GAM:SEASYSID", "GAM:SEASYSIDKEY"},
    {FileId::Season, FileId::Teams, "SEA:SEASYSID", "TEA:SEASYSID", "TEA:SEASYSIDKEY"},
    {FileId::Teams, FileId::Games, "TEA:TEASYSID", "GAM:TEASYSID", "GAM:TEASYSIDKEY"},
    {FileId::Teams, FileId::Roster, "TEA:TEASYSID", "ROS:TEASYSID", "ROS:TEAPLAYERKEY"},
    {FileId::Teams, FileId::Stats, "TEA:TEASYSID", "STS:TEASYSID", "STS:TEASYSIDKEY"},
    {FileId::Games, FileId::Stats, "GAM:GAMSYSID", "STS:GAMSYSID", "STS:GAMSYSIDKEY"},
    {FileId::Roster, FileId::Stats, "ROS:PLASYSID", "STS:PLASYSID", "STS:PLASYSIDKEY"},
};

// Fixed facts about a file that its declaration does not carry. Entries of the transaction array
// past the count are zero-valued FileIds that look like real ones, so the array must be read
// together with its count.
struct FileFacts {
  const char* displayName;
  const char* identifier;
  const char* positionKey;
  std::array<FileId, 5> transaction;  // the first `transactionCount` entries
  size_t transactionCount;
};

const FileFacts& facts(FileId file) {
  using D = FileId;
  // Rows follow FileId order. Each transaction list begins with the file itself and goes on with
  // the files reached from it through kRelations, directly or through another child: Teams leads
  // to Games, Roster and Stats. Nothing derives one table from the other, so a new relation has to
  // be entered in both.
  static const FileFacts table[] = {
      {"Season",
       "SEA:SEASYSID",
       "SEA:SEASYSIDKEY",
       {D::Season, D::Games, D::Roster, D::Stats, D::Teams},
       5},
      {"Teams", "TEA:TEASYSID", "TEA:TEASYSIDKEY", {D::Teams, D::Games, D::Roster, D::Stats}, 4},
      {"Roster", "ROS:PLASYSID", "ROS:PLASYSIDKEY", {D::Roster, D::Stats}, 2},
      {"Games", "GAM:GAMSYSID", "GAM:GAMSYSIDKEY", {D::Games, D::Stats}, 2},
      {"Stats", "", "", {D::Stats}, 1},
      {"Config", "", "", {D::Config}, 1},
  };
  return table[size_t(file)];
}

}  // namespace

// The static local is built on the first call, once even if several threads arrive together.
// Callers receive a modifiable reference to the one shared declaration, so a change made through
// it is seen everywhere.
FileDeclaration& declaration(FileId file) {
  static std::array<FileDeclaration, 6> all = buildAll();
  return all[size_t(file)];
}

// Compares with the label without regard to case, so "teams" finds TEAMS. When nothing matches,
// the output is left as it was and only the return value tells.
bool fileByLabel(std::string_view label, FileId* file) {
  for (FileId f : kAllFiles) {
    if (equalNoCase(declaration(f).label, label)) {
      *file = f;
      return true;
    }
  }
  return false;
}

std::string_view displayName(FileId file) { return facts(file).displayName; }

// Returns the zero-based position, or -1 when no field matches. Names carry their prefix, so
// "SEA:YEAR" is found and "YEAR" is not. build() relies on this before the declaration has its
// keys.
int fieldIndex(const FileDeclaration& file, std::string_view name) {
  for (size_t i = 0; i < file.fields.size(); ++i)
    if (equalNoCase(file.fields[i].name, name)) return int(i);
  return -1;
}

// The position is zero-based as well, with -1 for an unknown name; the engine's key numbers are
// one higher.
int keyIndex(const FileDeclaration& file, std::string_view name) {
  for (size_t i = 0; i < file.keys.size(); ++i)
    if (equalNoCase(file.keys[i].name, name)) return int(i);
  return -1;
}

std::span<const Relation> relations() { return kRelations; }

// Finds the first row of the parent and then the end of its run. For Teams it skips the two Season
// rows and returns the next three. A file that is no one's parent, such as Stats, moves both
// pointers to the end and yields an empty span.
std::span<const Relation> childrenOf(FileId parent) {
  // The table is grouped by parent.
  const Relation* first = std::begin(kRelations);
  while (first != std::end(kRelations) && first->parent != parent) ++first;
  const Relation* last = first;
  while (last != std::end(kRelations) && last->parent == parent) ++last;
  return {first, last};
}

// The span views the static table, so it stays valid after the call, and it is cut to the count so
// that the unused entries stay hidden.
std::span<const FileId> transactionFiles(FileId file) {
  const FileFacts& f = facts(file);
  return {f.transaction.data(), f.transactionCount};
}

std::string_view identifierField(FileId file) { return facts(file).identifier; }

// For Season, Teams, Roster and Games this names a key whose only component is the identifier
// field and which refuses duplicates, so one identifier leads to at most one record.
std::string_view positionKey(FileId file) { return facts(file).positionKey; }

}  // namespace app
