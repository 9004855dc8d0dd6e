// The contract between the runtime and the Larkspur engine: everything that crosses the
// driver's two exports.
//
//   LKF_DRVREG   the registration record, a byte image the runtime's driver manager reads
//   LARKSPUR     int32_t LARKSPUR(uint16_t operation, ControlBlock* file, const ArgList* arguments)
//
// The runtime owns the control block of each declared file (its texts, its field, key and memo
// lists and its record buffer) and the argument list of each call; the engine only reads them,
// except for the one slot where it keeps its TableHandle. They are plain structs of pointers and
// lengths: nothing here allocates, and a text is never assumed to be zero-terminated.
//
// The entry checks the operation against the table's state, carries it out (creating the
// TableHandle from the control block on the first call), applies the state rules, and posts any
// error to the runtime with the control block: errors are never the result. The runtime installs
// its services with Op::Send and the text "REGISTER" followed by a pointer to RuntimeServices.
#pragma once
#include <cstddef>
#include <cstdint>

namespace larkspur {

// ---- Operation codes -------------------------------------------------------------------

namespace Op {
enum Code : uint16_t {
  Add = 1,          // a new record from the buffer, its keys maintained
  AtStart = 2,      // whether a step backwards would find nothing
  RebuildKeys = 3,  // every key
  Append = 4,       // a new record; keys only marked as lacking it
  BuildIndex = 5,   // a dynamic index over given components
  RebuildKey = 6,   // one key
  Close = 7,
  Commit = 8,           // the process's transaction
  Copy = 9,             // the table or disk file, to a new name
  Create = 10,          // the table empty, when missing (see CreateHow)
  Delete = 11,          // the current record
  WouldDuplicate = 12,  // whether the buffer would duplicate any unique key
  Empty = 13,           // every record of the table
  AtEnd = 14,           // whether a step forwards would find nothing
  FetchByKey = 15,      // the record whose key value the buffer holds
  FetchRecord = 16,     // by record number
  FetchKeyRecord = 17,  // by key and record number (the key is not used)
  Hold = 18,            // the next fetch holds its record, waiting for ever
  HoldFor = 19,         // the same, waiting up to s seconds
  Lock = 20,            // the table lock, waiting for ever
  LockFor = 21,         // the table lock, waiting up to s seconds
  BeginTransaction = 22,
  Name = 23,             // the full path when open, else the declared name
  Next = 24,             // step forwards
  Open = 25,             // with an access and sharing mode
  Pack = 26,             // rebuild every key and cut the file to its used end
  RecordNumber = 27,     // of the current record
  KeyRecordNumber = 28,  // the same, named by a key
  EndStream = 29,
  Change = 30,              // the current record becomes the buffer
  Previous = 31,            // step backwards
  Records = 32,             // how many records the table holds
  KeyEntries = 33,          // how many entries a key holds
  BuildFilteredIndex = 34,  // a dynamic index with a filter
  Release = 36,             // the held record
  Remove = 37,              // the table; the disk file goes with its last table
  Rename = 38,              // the table or disk file
  RollBack = 40,
  SetRecordOrder = 41,                 // sequences: record order from the start
  SetRecordOrderFromKey = 42,          // record order from the buffer's key value
  SetRecordOrderFrom = 43,             // record order from a record number
  SetKeyOrder = 44,                    // key order from the start
  SetKeyOrderFromValue = 45,           // key order from the buffer's key value
  SetKeyOrderFromRecord = 46,          // key order from a record
  SetKeyOrderFromValueAndRecord = 47,  // key order from the key value and a record number
  Share = 48,                          // open, as Open
  Skip = 49,                           // n records forwards or backwards
  Unlock = 50,                         // the table lock
  Bytes = 52,                          // bytes of the disk file
  ChangeRecord = 54,                   // record r becomes current, then change
  BeginStream = 56,
  WouldDuplicateKey = 57,  // whether the buffer would duplicate one key
  Watch = 58,              // the next fetch watches its record for changes
  Send = 60,               // a text: sub-functions, else driver options
  Position = 61,           // the current record's position text
  KeyPosition = 62,        // the same in a key's order
  SetRecordOrderFromPosition = 63,
  SetKeyOrderFromPosition = 64,
  SkipMemos = 65,         // the next fetch leaves the memos unread
  FetchPosition = 66,     // by a record-order position
  FetchKeyPosition = 67,  // by a key position
  SequenceKey = 73,       // the key of the last key-based set
  Nothing = 74,           // returns 0 at once
  BlobRead = 75,
  BlobWrite = 76,
  BlobSize = 77,
  BlobSetProperty = 78,
  BlobGetProperty = 79,
};
}  // namespace Op

// The optional argument of Op::Create (a U16). WhenMissing, also without the argument: the table
// (and its disk file) is created when missing and one that exists is left as it is, so that of
// several stations creating one missing file exactly one makes it and the others open it.
// Replacing, asked for by a caller that wants an empty table in a file it knows: a table that
// exists is replaced by a new empty one.
namespace CreateHow {
enum Code : uint16_t { WhenMissing = 0, Replacing = 1 };
}  // namespace CreateHow

// The sub-functions of Op::Send; any other text is a driver option ("TCF=", "PNM=").
namespace SendText {
constexpr const char* Register = "REGISTER";
constexpr const char* ImportFile = "IMPORTFILE";
constexpr const char* FreeFile = "FREEFILE";
constexpr const char* ValidateFile = "VALIDATEFILE";
}  // namespace SendText

// ---- Result codes ----------------------------------------------------------------------

// The codes the engine posts (0 is success and is never posted). Platform file errors pass in
// their operating-system numbering (platform/os OsError), of which the first four stand here.
namespace Result {
enum Code : int {
  Ok = 0,
  NotFound = 2,  // no disk file, or no table of that name in it
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,  // also: a change of a record held elsewhere; a copy onto a table
  OutOfMemory = 8,
  LockTimedOut = 32,  // the table lock not obtained in time; a file another station
                      // holds, not waited for any longer (RuntimeServices::keepWaiting)
  NoRecord = 33,      // no current record, no sequence set, no more records
  RecordNotFound = 35,
  InvalidFile = 36,  // not a Larkspur file
  NotOpen = 37,
  DuplicateKey = 40,
  RecordHeld = 43,      // held by another process
  InvalidName = 45,     // an empty file name
  KeysIncomplete = 46,  // a key misses records and must be rebuilt (after an open)
  BadDeclaration = 47,  // invalid, or not matching the stored definition
  AlreadyOpen = 52,
  CreateNotAllowed = 54,  // the declaration lacks Attribute::Create
  TransactionActive = 56,
  ExclusiveRequired = 63,
  BadDescriptor = 75,     // an entry that is not a field, a bad key component
  BadComponentText = 76,  // a dynamic index's component text
  UnsupportedType = 79,
  NotSupported = 80,  // an operation code or argument the engine does not take
  Changed = 89,       // the record was changed by another station since it was watched
};
}  // namespace Result

// ---- The control block -----------------------------------------------------------------

// A text as the runtime passes it: its bytes and their number. A null pointer is an absent text
// (a key or memo without an external name, a field without a picture); a non-null pointer with
// length 0 is an empty text.
struct CbText {
  const char* text = nullptr;
  uint16_t length = 0;
};

// The attribute byte of a declared file.
namespace Attribute {
enum Code : uint8_t {
  KeptOnly02 = 0x02,  // kept in the TableHandle; no operation reads it
  Create = 0x04,      // the create operation may create this file
  KeptOnly08 = 0x08,  // kept in the TableHandle; no operation reads it
  Oem = 0x20,         // text is stored in the OEM character set
};
}  // namespace Attribute

// The field type codes of the record description.
namespace FieldType {
enum Code : uint8_t {
  Byte = 1,
  Short = 2,
  UShort = 3,
  Long = 6,
  ULong = 7,
  Float4 = 8,
  Float8 = 9,
  Decimal = 10,
  String = 18,
  ZString = 19,
  LString = 20,
  Group = 22,
  // Kinds accepted only as overlays of storage declared earlier, named by their size and code.
  OverlayFour4 = 4,
  OverlayFour5 = 5,
  OverlayDecimal = 11,
  OverlayFour13 = 13,
  Overlay8 = 14,
  // Listed as accepted in the registration record, yet a declaration of one is refused with
  // Result::UnsupportedType; named by their code.
  Refused21 = 21,
  Refused23 = 23,
  Refused26 = 26,
};
inline bool isText(uint8_t t) { return t == String || t == ZString || t == LString; }
inline bool isDecimal(uint8_t t) { return t == Decimal || t == OverlayDecimal; }
}  // namespace FieldType

// The flags of a declared key.
namespace KeyFlag {
enum Code : uint8_t {
  Duplicates = 0x01,  // several records may have one value
  Optional = 0x02,    // records whose key components are all empty are left out
  NoCase = 0x04,      // letter case is ignored
  Primary = 0x10,
  RebuildOnly = 0x20,  // maintained only by a rebuild
  Dynamic = 0x40,      // a dynamic index, built on request
};
}  // namespace KeyFlag

// The flags of a declared memo.
namespace MemoFlag {
enum Code : uint8_t { Binary = 0x02, Blob = 0x04 };
}  // namespace MemoFlag

// What an entry of the record description is.
enum class EntryKind : uint8_t {
  Field = 1,  // a field of the record
  Group = 2,  // a group: the next `members` entries (at this level) are its members
};
// Any other value of EntryKind is an entry the engine cannot take as a field (error 75).

// One entry of the record description. The list is flat and in declaration order; a group
// entry is followed by its members, and a member that is itself a group is followed by its own
// members before the next member of the outer group.
struct FieldEntry {
  EntryKind kind = EntryKind::Field;
  CbText label;         // for example "ROS:LASTNAME"
  uint16_t offset = 0;  // start of the field in the record buffer
  uint8_t type = 0;     // FieldType code; ignored for a group entry
  // Array dimensions: `dimensionCount` values at `dimensions`; none for a single field. The
  // element count is their product. At most four dimensions are accepted.
  const uint16_t* dimensions = nullptr;
  uint8_t dimensionCount = 0;
  // Text types (18, 19, 20): the declared length of one element and the display picture.
  uint32_t length = 0;
  CbText picture;
  // Decimal types (10, 11): the size of one element in bytes and the number of places.
  uint8_t decimalSize = 0;
  uint8_t places = 0;
  // Groups only: the number of entries that are its direct members (a nested group counts as
  // one member; its own members follow it).
  uint16_t members = 0;
};

// One declared key. Components are field numbers counted from 1 in the record description
// (groups included); a negative number orders that component descending.
struct KeyEntry {
  CbText label;         // for example "ROS:PLASYSIDKEY"
  CbText externalName;  // the name the key has outside the program; may be absent
  uint8_t flags = 0;    // KeyFlag bits
  const int16_t* components = nullptr;
  uint16_t componentCount = 0;
};

// One declared memo or blob field.
struct MemoEntry {
  CbText label;
  CbText externalName;
  uint32_t size = 0;  // buffer size of a memo; at most 64000
  uint8_t flags = 0;  // MemoFlag bits (0x02 binary, 0x04 blob)
};

// The runtime's description of one declared file.
struct ControlBlock {
  CbText name;             // the declared file name, possibly with "\!" and a table name
  CbText owner;            // the owner string: the cipher password; empty for no cipher
  CbText options;          // the declaration's options text (what an import's options entry
                           // holds): copied into the TableHandle, never interpreted by the engine
  uint8_t attributes = 0;  // Attribute bits

  uint16_t keyCount = 0;      // entries at `keys`; at most 240
  uint16_t memoCount = 0;     // entries at `memos`; at most 255
  uint32_t recordLength = 0;  // bytes of the record buffer; at most 64000

  const FieldEntry* fields = nullptr;  // the record description
  uint16_t fieldCount = 0;
  const KeyEntry* keys = nullptr;
  const MemoEntry* memos = nullptr;

  uint8_t* record = nullptr;  // the record buffer, recordLength bytes, owned by the runtime

  // The engine's TableHandle for this file: null until the first call creates it, null again
  // once the handle is discarded. Only the engine writes it.
  void* tableHandle = nullptr;
};

// The kinds of value in an argument list.
enum class ArgKind : uint8_t { U16 = 1, U32 = 2, Pointer = 3, Text = 4 };

// One argument. U16 and U32 use `value` (a U16 never above 0xFFFF); Pointer uses `pointer`; Text
// uses `pointer` (its bytes) and `length`.
struct Arg {
  ArgKind kind = ArgKind::U32;
  uint32_t value = 0;
  const void* pointer = nullptr;
  uint32_t length = 0;
};

// The further arguments of one call, consumed in order.
struct ArgList {
  const Arg* items = nullptr;
  uint16_t count = 0;
};

// ---- Open modes ------------------------------------------------------------------------

// The mode word of Op::Open and Op::Share: access in the low four bits, sharing above them.
namespace OpenMode {
enum Code : uint16_t {
  Read = 0x00,
  Write = 0x01,
  ReadWrite = 0x02,
  AccessMask = 0x0F,
  Compat = 0x00,
  DenyAll = 0x10,
  DenyWrite = 0x20,
  DenyRead = 0x30,
  DenyNone = 0x40,
  ShareMask = 0xF0,
  Shared = ReadWrite | DenyNone,  // shared reading and writing: how the program opens its files
};
}  // namespace OpenMode

// ---- The runtime services --------------------------------------------------------------

// The platform's open-file dialog, as the import service asks for it.
struct OpenFileRequest {
  const char* title;             // "Open Larkspur File"
  const char* filter;            // pairs of description and pattern separated by "|"
  const char* defaultExtension;  // "LKF"
  const char* initialDirectory;  // from the name already entered, up to its last "\\"
};

// The import windows and the open-file dialog, supplied by the runtime's UI (a scripted
// implementation stands in for it in tests). Texts are zero-terminated 8-bit strings.
struct ImportUi {
  // "Import File": the file name (80), owner (80) and options (255) entries, shown with the
  // texts passed in (blank-filled); its "..." button runs `browse` and puts the chosen path in
  // the name; the dialog's initial directory is the name entered at that moment up to its last
  // "\" (`browse->initialDirectory` is that of the name passed in). The owner entry is a
  // password (the cipher key of the file): it must hide what is typed (a masked entry) and its
  // text is never shown, logged or kept by the UI. On OK the entries are copied back
  // (zero-terminated, within their capacities; trailing blanks may stay, the driver removes
  // them) and the result is 1; Cancel gives 0; an error of the open-file dialog gives its
  // negative error code.
  int (*pickFile)(char* name, size_t nameCapacity, char* owner, size_t ownerCapacity, char* options,
                  size_t optionsCapacity, const OpenFileRequest* browse);
  // "Select" with caption "Select Larkspur Table" and prompt "Table &Name": the index of the
  // chosen item, or -1 for Cancel.
  int (*pickItem)(const char* caption, const char* prompt, const char* const* items, size_t count);
};

// What the driver needs of the runtime. Every member may be null.
struct RuntimeServices {
  // An error of an operation on `file` (the runtime keeps it for its error functions).
  void (*postError)(ControlBlock* file, int code);
  // The state of `file` changed (opened, closed, a record fetched or written).
  void (*notify)(ControlBlock* file, uint16_t operation);
  // The text result of operations 23, 60, 61, 62 and 79 (bytes and their number; the bytes
  // are followed by a zero byte that the length does not count).
  void (*textResult)(const char* text, size_t length);
  // Whether `record` of `file` passes the filter expression `filter` (dynamic indexes).
  bool (*filter)(ControlBlock* file, const char* filter, const uint8_t* record);
  // Completes a DOS-style file name for the disk: backslashes become "/", a drive letter
  // maps to its directory, `defaultExtension` (without the dot) is added when the name has
  // none. Returns the length written to `out` (zero-terminated), or 0 when it does not fit.
  size_t (*completeFileName)(const char* name, const char* defaultExtension, char* out,
                             size_t capacity);
  // Lets the application's message queue run between attempts of a lock another station
  // holds: a table lock (20, 21), and the access locks every operation takes. Pending events
  // are handled, nothing waits. It must not call the driver for the file that is waiting.
  void (*pump)();
  // The import windows; null when the runtime has no UI (the import then ends as cancelled).
  const ImportUi* importUi;
  // Shows a fatal error (an internal check, a disk read failure) before the engine ends the
  // process; the engine writes the text to standard error when this is null.
  void (*showFatal)(int code, const char* message);
  // Fills the collating maps of text key components: the sequence of ANSI tables, that of OEM
  // tables, and the upper-casing of keys that ignore case (each 256 bytes, filled with the
  // standard maps before the call). Taken once at registration; every process that shares a
  // file must supply the same maps, or their keys differ. Null: the standard maps.
  void (*collatingMaps)(uint8_t* ansi, uint8_t* oem, uint8_t* upper);
  // Asked when an operation has waited a few seconds for the access locks of `file` (its
  // full path) because another station holds them, and again after as long again while the
  // wait goes on; `secondsWaited` counts from the start of the wait. True keeps waiting;
  // false gives the operation up, and it fails with Result::LockTimedOut. Null: the engine
  // waits as long as needed.
  bool (*keepWaiting)(const char* file, uint32_t secondsWaited);
};

// ---- The registration record -----------------------------------------------------------

// The registration record is the one data export by which the runtime's driver manager learns the
// driver's name, what it accepts and where its entry is. A byte image, little-endian:
//
//   offset  width   contents
//        0     21   driver name "LARKSPUR", zero-padded
//       21     13   library file name "LKFDRV16.DLL", zero-padded
//       34     41   maker's notice, zero-padded
//       75     31   description "Larkspur (LKF) Driver 1.00", zero-padded
//      106      4   the entry function: here its export ordinal, 2 (on this platform the runtime
//                   binds the entry by its exported name, so no address is stored in the image)
//      110     36   capability values: BF EF BD 00 00 00; u16 0xFFFA, 0x00F9, 0x04FA, 0xFFF0,
//                   0xFA00 (64000, the largest record and text length), 25, 33, 34, 106 (sizes
//                   of a field, key and memo descriptor and of the per-table object); 12 zeros
//      146      4   where the operation list starts: its offset from the start of the record,
//                   150 (an offset rather than an address keeps the image position-independent)
//      150   1+66   the byte 65, then the 66 accepted operation codes
//      217   1+16   the byte 15, then the 16 accepted field type codes
//      234    ...   the sub-function names of operation 60, each zero-terminated:
//                   "REGISTER", "IMPORTFILE", "FREEFILE", "VALIDATEFILE"
constexpr size_t kRegistrationSize = 276;

namespace RegistrationOffset {
constexpr size_t DriverName = 0, FileName = 21, Notice = 34, Description = 75, Entry = 106,
                 Capabilities = 110, OperationListAt = 146, Operations = 150, Types = 217,
                 SubFunctions = 234;
}

// The value stored at offset 106: the export ordinal of the entry function.
constexpr uint32_t kEntryOrdinal = 2;

}  // namespace larkspur

extern "C" {
// The registration record, kRegistrationSize bytes.
extern const unsigned char LKF_DRVREG[];
int32_t LARKSPUR(uint16_t operation, larkspur::ControlBlock* file,
                 const larkspur::ArgList* arguments);
}
