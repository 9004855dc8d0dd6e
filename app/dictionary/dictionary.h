// The data dictionary: the declarations of the six data files that the program hands to the
// file manager (label, prefix, engine name, attributes, record buffer, fields, keys), and the
// relations between the files that the program keeps itself, since the engine knows none.
//
// Field and key names are written as prefix, colon and name in upper case ("TEA:TEAMNAME");
// lookups by name ignore letter case, as filter expressions do ("TEA:SeaSysid").
//
// Every key ignores letter case and leaves out records whose components are all empty; a key
// that allows duplicates carries the flags 0x07, a unique key 0x06 and the primary key 0x16.
// Key components are indexes into the declaration's field list, in key order.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/dictionary/record_buffers.h"
#include "platform/runtime/file_declaration.h"

namespace app {

enum class FileId : uint8_t { Season, Teams, Roster, Games, Stats, Config };

// In declaration order.
inline constexpr FileId kAllFiles[] = {FileId::Season, FileId::Teams, FileId::Roster,
                                       FileId::Games,  FileId::Stats, FileId::Config};

namespace KeyFlags {
constexpr uint8_t AllowsDuplicates = larkspur::KeyFlag::Duplicates;
constexpr uint8_t EmptyLeftOut = larkspur::KeyFlag::Optional;
constexpr uint8_t IgnoresCase = larkspur::KeyFlag::NoCase;
constexpr uint8_t PrimaryBit = larkspur::KeyFlag::Primary;

constexpr uint8_t Duplicates = EmptyLeftOut | IgnoresCase | AllowsDuplicates;  // 0x07
constexpr uint8_t Unique = EmptyLeftOut | IgnoresCase;                         // 0x06
constexpr uint8_t Primary = Unique | PrimaryBit;                               // 0x16
}  // namespace KeyFlags

// Created when missing, text in the ANSI character set (Oem clear), and 0x08 and 0x10, which
// the engine keeps without acting on them.
constexpr uint8_t kDataFileAttributes =
    larkspur::Attribute::Create | larkspur::Attribute::KeptOnly08 | 0x10;

// The key numbers of each file as the file manager counts them (runtime::DataFile::setKey and
// fetch): 1 for the first key of the declaration, 0 being record order.
namespace SeaKey {
constexpr int SEASYSIDKEY = 1, DESCKEY = 2;
}
namespace TeaKey {
constexpr int SEASYSIDKEY = 1, TEASYSIDKEY = 2, SEANAMEKEY = 3;
}
namespace RosKey {
constexpr int TEAPLAYERKEY = 1, BATAVGKEY = 2, SLUGAVGKEY = 3, HRUNKEY = 4, ERAKEY = 5,
              ONBASEKEY = 6, FIELDAVGKEY = 7, PLASYSIDKEY = 8, PLAYERKEY = 9;
}
namespace GamKey {
constexpr int GAMSYSIDKEY = 1, TEASYSIDKEY = 2, SEASYSIDKEY = 3, DATEKEY = 4;
}
namespace StsKey {
constexpr int PLASYSIDKEY = 1, TEASYSIDKEY = 2, GAMSYSIDKEY = 3;
}

// The declaration of a file. Its `record` points at the file's global buffer (SEA, TEA, ...).
// Built on first use; the same object is returned for the life of the program.
runtime::FileDeclaration& declaration(FileId file);

// The file whose label is `label` ("TEAMS"), without regard to case; false when there is none.
bool fileByLabel(std::string_view label, FileId* file);

// The name of the file in messages: "Season", "Teams", "Roster", "Games", "Stats", "Config".
std::string_view displayName(FileId file);

// Index of the field or key with this name in the declaration's `fields` or `keys` (counted from
// 0), without regard to case; -1 when the declaration has none.
int fieldIndex(const runtime::FileDeclaration& file, std::string_view name);
int keyIndex(const runtime::FileDeclaration& file, std::string_view name);

// --- Relations -------------------------------------------------------------------------------
// Every relation cascades both ways: deleting a parent deletes its children, and a change of a
// parent's identifier is carried into its children's link field. The children of a record are
// found through `childKey`, starting at the first entry whose leading component equals the
// parent's identifier (the remaining components of ROS:TEAPLAYERKEY at their lowest values) and
// stopping at the first entry that no longer matches.
struct Relation {
  FileId parent;
  FileId child;
  std::string_view parentField;  // the parent's identifier, "TEA:TEASYSID"
  std::string_view childLink;    // the child's field that holds it, "ROS:TEASYSID"
  std::string_view childKey;     // the child key whose first component is childLink
};

// The children of `parent`, in the order a cascade processes them; empty for STATS and CONFIG.
std::span<const Relation> childrenOf(FileId parent);
// Every relation, parent by parent.
std::span<const Relation> relations();

// The data files locked and framed together by a cascading delete or update of a record of
// `file`, the file itself first.
std::span<const FileId> transactionFiles(FileId file);

// The identifier whose value the cascading update remembers when editing of a record begins:
// "SEA:SEASYSID", "TEA:TEASYSID", "ROS:PLASYSID", "GAM:GAMSYSID"; empty for STATS and CONFIG,
// which have no children.
std::string_view identifierField(FileId file);

// The key in which a cascading delete takes the record's position: the identifier key of the four
// parent files, which every numbered record is in; empty for STATS and CONFIG, whose physical
// position is taken (a per-game line without a player has every component of STS:PLASYSIDKEY
// empty and so no entry in it).
std::string_view positionKey(FileId file);

}  // namespace app
