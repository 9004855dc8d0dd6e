// lkf load and lkf rebuild: the two commands of the tool that write a file.
//
//   lkf load FILE[\!T] --definition DEF.json RECORDS.jsonl
//       creates table T (replacing a table of that name) with the definition in DEF.json (the
//       shape `lkf definition` prints: fields, arrays with their element counts, memos and
//       blobs, keys) and adds the records of RECORDS.jsonl, one JSON object a line (the shape
//       `lkf dump` prints): fields by label (an array as a JSON array), memos by label (a
//       blob in base64), keys maintained.
//   lkf rebuild FILE[\!T]
//       rebuilds every stored key of table T from its records (the keys that lack records
//       appended without their index entries, and the keys maintained only by rebuild).
//
// load reads and checks everything before it touches the file: the definition, every line of
// the records, and the values of the unique keys among the records. Bad input therefore leaves
// the file as it was; only a fault of the engine met while adding can stop a load half way,
// and then the records added before it stay.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/ops/table_handle.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/pagefile/page_file.h"
#include "driver/table/definition.h"
#include "driver/table/descriptors.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"
#include "platform/os/disk_file.h"
#include "platform/os/fatal.h"
#include "platform/os/packed_decimal.h"
#include "tools/json.h"
#include "tools/lkf_input.h"

// Both return the exit status of the tool: 0, or 1 once a message is on the standard error.
int lkfLoad(const std::vector<std::string>& args);
int lkfRebuild(const std::vector<std::string>& args);

namespace {

namespace T = larkspur::FieldType;
using larkspur::Definition;
using larkspur::FieldDesc;
using larkspur::KeyDesc;
using lkfjson::Value;

constexpr const char* kLoadUsage =
    "usage: lkf load FILE[\\!TABLE] --definition DEF.json RECORDS.jsonl\n";
constexpr const char* kRebuildUsage = "usage: lkf rebuild FILE[\\!TABLE]\n";

int usage(const char* text) {
  std::cerr << text;
  return 1;
}

// Flushes the standard output first, so that progress lines already printed stay ahead of the
// error when both go to one terminal. The result is the exit status, which lets a caller write
// `return report(...)`.
int report(const std::string& where, const std::string& what) {
  std::fflush(stdout);
  std::cerr << "lkf: " << where << ": " << what << "\n";
  return 1;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A damaged file ends the process with the engine's internal error, shown after its name.
void showFatalAfter(const std::string& file) {
  // The name is captured by value because the handler outlives this call. It serves damage that
  // the structure check made beforehand did not meet.
  platform::setFatalDisplay([file](int, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "lkf: %s: damaged: %s\n", file.c_str(), message.c_str());
  });
}

// ---- The definition ------------------------------------------------------------------------

struct TypeName {
  const char* name;
  uint8_t code;
  uint16_t size;  // the element size; 0 when the definition gives it
};
constexpr TypeName kTypes[] = {
    {"BYTE", T::Byte, 1},
    {"SHORT", T::Short, 2},
    {"USHORT", T::UShort, 2},
    {"LONG", T::Long, 4},
    {"ULONG", T::ULong, 4},
    {"FLOAT4", T::Float4, 4},
    {"FLOAT8", T::Float8, 8},
    {"DECIMAL", T::Decimal, 0},
    {"STRING", T::String, 0},
    {"ZSTRING", T::ZString, 0},
    {"LSTRING", T::LString, 0},
    {"GROUP", T::Group, 0},
    // The kinds that may only overlay storage declared earlier have no names; `lkf
    // definition` shows them by their codes.
    {nullptr, T::OverlayFour4, 4},
    {nullptr, T::OverlayFour5, 4},
    {nullptr, T::OverlayFour13, 4},
    {nullptr, T::Overlay8, 8},
    {nullptr, T::OverlayDecimal, 0},
};

// Entries without a name are passed over before the comparison, which must not be given a null
// pointer. The result points into kTypes and is null for an unknown name.
const TypeName* typeByName(const std::string& name) {
  for (const auto& t : kTypes)
    if (t.name && name == t.name) return &t;
  return nullptr;
}
// Finds the named types as well as the nameless overlay kinds, so a definition may give either
// form.
const TypeName* typeByCode(uint8_t code) {
  for (const auto& t : kTypes)
    if (t.code == code) return &t;
  return nullptr;
}
bool overlayOnly(uint8_t code) {
  return code == T::OverlayFour4 || code == T::OverlayFour5 || code == T::OverlayFour13 ||
         code == T::Overlay8 || code == T::OverlayDecimal;
}

// Reads the definition JSON; every fault is a message naming where it is.
class DefinitionJson {
 public:
  // The order of the steps matters: field() bounds offsets by the record length, overlays() needs
  // all the fields in place, and key() looks up labels that field() collected. On a false return
  // `def` may be partly filled and must not be used. An instance is meant for one read, since its
  // label tables are not cleared.
  bool read(const Value& root, Definition& def, std::string& error) {
    error_ = &error;
    if (!root.isObject()) return fail("", "the definition must be a JSON object");
    // A member "name" is let through but not read: the table is named by the command line.
    if (!onlyMembers(root, "", {"name", "record_length", "fields", "keys", "memos"})) return false;
    uint64_t length = 0;
    // Read into 64 bits and bounded first, so the cast to 16 bits below loses nothing.
    if (!number(root, "record_length", "", 1, larkspur::kMaxRecordLength, true, length))
      return false;
    def.recordLength = uint16_t(length);
    // A record is stored in one entry behind its nine-byte key, and that entry must fit a page.
    if (def.recordLength > larkspur::kMaxStoredRecordLength)
      return fail("", "record_length " + std::to_string(length) +
                          " is longer than a record can be stored (at most " +
                          std::to_string(larkspur::kMaxStoredRecordLength) + " bytes)");
    const Value* fields = root.find("fields");
    if (!fields || !fields->isArray()) return fail("", "\"fields\" must be an array of fields");
    for (size_t i = 0; i < fields->items.size(); ++i)
      if (!field(fields->items[i], i, def)) return false;
    // Runs once all the fields are known to lie within the record, because the flags depend on how
    // they lie to one another.
    if (!overlays(def)) return false;
    const Value* memos = root.find("memos");
    if (memos && !memos->isArray()) return fail("", "\"memos\" must be an array of memos");
    if (memos)
      for (size_t i = 0; i < memos->items.size(); ++i)
        if (!memo(memos->items[i], i, def)) return false;
    if (def.memos.size() > larkspur::kMaxMemos)
      return fail("", "a table has at most " + std::to_string(larkspur::kMaxMemos) + " memos");
    const Value* keys = root.find("keys");
    if (keys && !keys->isArray()) return fail("", "\"keys\" must be an array of keys");
    if (keys)
      for (size_t i = 0; i < keys->items.size(); ++i)
        if (!key(keys->items[i], i, def)) return false;
    if (def.keys.size() > larkspur::kMaxKeys)
      return fail("", "a table has at most " + std::to_string(larkspur::kMaxKeys) + " keys");
    // The engine's own check comes after the JSON is read, as it judges the definition as a whole.
    // Its reason is passed on, without a place, because it may concern more than one member.
    if (std::string why; larkspur::checkDefinition(def, &why) != 0)
      return fail("", "the definition breaks the limits of a stored definition: " + why);
    for (size_t k = 0; k < def.keys.size(); ++k) {
      if (!larkspur::keyFitsRecord(def.keys[k], def.fields, def.recordLength))
        return fail(keyWhere(k, def.keys[k]), "a component lies outside the record");
      // Thirteen bytes go with the value in an index entry, so a key whose value takes 100 bytes
      // needs 113. Checking here refuses such a key before the table is created.
      size_t entry = 4 + 1 + larkspur::keyValueSize(def.keys[k], def.fields) + 4 + 4;
      if (entry > larkspur::kMaxEntryLength)
        return fail(keyWhere(k, def.keys[k]), "its values are too long for an index entry");
    }
    return true;
  }

 private:
  bool fail(const std::string& where, const std::string& what) {
    *error_ = where.empty() ? what : where + ": " + what;
    return false;
  }

  // Messages count from 1, while the stored field numbers count from 0: index 0 is shown as "field
  // 1".
  static std::string fieldWhere(size_t i, const std::string& label) {
    return "field " + std::to_string(i + 1) + (label.empty() ? "" : " (" + label + ")");
  }
  static std::string keyWhere(size_t k, const KeyDesc& key) {
    std::string label = key.label.value_or("");
    return "key " + std::to_string(k + 1) + (label.empty() ? "" : " (" + label + ")");
  }

  // Refuses members it does not know, so that a misspelt optional one such as "elemnts" is an
  // error and not silently replaced by its default.
  bool onlyMembers(const Value& v, const std::string& where,
                   std::initializer_list<const char*> known) {
    for (const auto& [name, value] : v.members) {
      bool ok = false;
      for (const char* k : known) ok = ok || name == k;
      if (!ok) return fail(where, "unknown member " + quoted(name));
    }
    return true;
  }

  // An unsigned whole number member in [least, most]; `required` or absent (out untouched).
  bool number(const Value& v, const char* name, const std::string& where, uint64_t least,
              uint64_t most, bool required, uint64_t& out) {
    const Value* m = v.find(name);
    if (!m) return required ? fail(where, quoted(name) + " is missing") : true;
    // Works on the number as it was written: "-1", "1.0" and "1e3" fail for holding something
    // other than digits. The bound of ten digits keeps strtoull far from overflow.
    bool whole = m->isNumber() && m->text.find_first_not_of("0123456789") == std::string::npos &&
                 m->text.size() <= 10;
    uint64_t n = whole ? std::strtoull(m->text.c_str(), nullptr, 10) : 0;
    if (!whole || n < least || n > most)
      return fail(where, quoted(name) + " must be a whole number from " + std::to_string(least) +
                             " to " + std::to_string(most));
    out = n;
    return true;
  }

  bool text(const Value& v, const char* name, const std::string& where, larkspur::Text& out) {
    const Value* m = v.find(name);
    if (!m) return true;
    if (!m->isString()) return fail(where, quoted(name) + " must be a string");
    if (m->text.find('\0') != std::string::npos)
      return fail(where, quoted(name) + " may not hold a zero byte");
    out = m->text;
    return true;
  }

  // Reads one field and appends it to `def.fields`, so its index there equals `i`; keys refer to
  // fields by that index. Nothing is appended when a check fails.
  bool field(const Value& v, size_t i, Definition& def) {
    std::string where = fieldWhere(i, "");
    if (!v.isObject()) return fail(where, "must be an object");
    FieldDesc f;
    f.number = uint16_t(i);
    if (!text(v, "label", where, f.label)) return false;
    where = fieldWhere(i, f.label.value_or(""));
    if (!onlyMembers(
            v, where,
            {"label", "type", "offset", "size", "elements", "places", "length", "picture"}))
      return false;
    // An absent or empty label is allowed and may occur often, but such a field cannot be named by
    // a key or by a record.
    if (f.label && !f.label->empty()) {
      if (labels_.count(*f.label)) return fail(where, "the label is given to two fields");
      labels_[*f.label] = i;
    }
    const Value* type = v.find("type");
    const TypeName* t = nullptr;
    if (!type) return fail(where, "\"type\" is missing");
    if (type->isString())
      t = typeByName(type->text);
    else if (type->isNumber() && type->text.size() <= 3 &&
             type->text.find_first_not_of("0123456789") == std::string::npos)
      t = typeByCode(uint8_t(std::atoi(type->text.c_str())));
    if (!t)
      return fail(where, "unknown type " + (type->isString() ? quoted(type->text) : type->text) +
                             " (BYTE, SHORT, USHORT, LONG, ULONG, FLOAT4, FLOAT8, DECIMAL, "
                             "STRING, ZSTRING, LSTRING or GROUP)");
    f.type = t->code;
    uint64_t offset = 0, size = t->size, places = 0, length = 0, elements = 1;
    // The offset is held to the last byte of the record at most; whether the whole field fits is
    // tested once its size is known.
    if (!number(v, "offset", where, 0, def.recordLength ? def.recordLength - 1u : 0, true, offset))
      return false;
    f.offset = uint16_t(offset);
    // An array: "size" is the whole array's, "elements" the count (the product of its
    // dimensions), each element of size / elements bytes.
    if (!number(v, "elements", where, 1, 65535, false, elements)) return false;
    f.elements = uint16_t(elements);
    // Reads `size` by reference, so it must be called after number() has set it; the `||` in the
    // conditions below keeps that order. `elements` is at least 1 here, so the remainder is
    // defined.
    auto wholeElements = [&] {
      if (size % elements == 0) return true;
      return fail(where, "size " + std::to_string(size) + " is not " + std::to_string(elements) +
                             " elements of a whole number of bytes");
    };
    if (t->size) {
      // For a type of fixed size the total follows from the count: LONG with 3 elements takes 12
      // bytes. A "size" may be left out, but if given it has to be exactly 12.
      size = uint64_t(t->size) * elements;
      if (!number(v, "size", where, size, size, false, size)) return false;
    } else if (T::isDecimal(f.type)) {
      // A packed decimal of b bytes holds 2b-1 digits, the last `places` of them the fraction.
      if (!number(v, "size", where, elements, 255 * elements, true, size) || !wholeElements())
        return false;
      const uint64_t bytes = size / elements;
      if (!number(v, "places", where, 0, 2 * bytes - 1, false, places)) return false;
      f.places = uint8_t(places);
      f.bytes = uint8_t(bytes);
    } else if (T::isText(f.type)) {
      if (!number(v, "size", where, elements, larkspur::kMaxRecordLength, true, size) ||
          !wholeElements())
        return false;
      // The length defaults to the bytes of one element: size 30 with 3 elements gives 10. A
      // "length" in the definition replaces it and need not agree with the size.
      length = size / elements;
      if (!number(v, "length", where, 1, 65535, false, length)) return false;
      f.length = uint16_t(length);
      if (!text(v, "picture", where, f.picture)) return false;
    } else {  // a group
      if (!number(v, "size", where, elements, larkspur::kMaxRecordLength, true, size) ||
          !wholeElements())
        return false;
    }
    // Tested after the branches above because it depends on the resolved type. The member is
    // refused rather than ignored, even when its value would have been the default.
    if (!T::isDecimal(f.type) && v.find("places"))
      return fail(where, "\"places\" belongs to DECIMAL fields only");
    if (!T::isText(f.type) && (v.find("length") || v.find("picture")))
      return fail(where, "\"length\" and \"picture\" belong to text fields only");
    f.size = uint16_t(size);
    // The sum is made in 64 bits and cannot wrap. It also catches a size that the cast above cut
    // short, before the field is stored.
    if (offset + size > def.recordLength)
      return fail(where, "offset " + std::to_string(offset) + " and size " + std::to_string(size) +
                             " run past the record length " + std::to_string(def.recordLength));
    def.fields.push_back(std::move(f));
    return true;
  }

  // The overlay flags: a field overlays when it starts at or before the start of a field
  // declared earlier (the groups that contain it left out), and every member of a group that
  // overlays does too.
  bool overlays(Definition& def) {
    // Works as a stack: a group goes on after its own flag is settled and comes off at the first
    // field that does not lie wholly inside it.
    std::vector<size_t> open;  // the groups that contain the current field, outermost first
    for (size_t i = 0; i < def.fields.size(); ++i) {
      FieldDesc& f = def.fields[i];
      auto contains = [&](size_t g) {
        const FieldDesc& group = def.fields[g];
        return f.offset >= group.offset && f.offset + f.size <= group.offset + group.size;
      };
      while (!open.empty() && !contains(open.back())) open.pop_back();
      // Looking at the innermost group is enough, since a flag was already handed down from each
      // outer group to the ones within it.
      bool inherited = !open.empty() && def.fields[open.back()].overlay;
      bool before = false;
      // Take a group at 0 of 8 bytes with a LONG at 0 and one at 4. The first LONG shares its
      // start with the group only, which contains it, so it does not overlay. A later STRING at 0
      // meets the first LONG with 0 <= 0 and does.
      for (size_t j = 0; j < i && !before; ++j) {
        bool containing = std::find(open.begin(), open.end(), j) != open.end();
        before = !containing && f.offset <= def.fields[j].offset;
      }
      f.overlay = (before || inherited) ? 1 : 0;
      if (overlayOnly(f.type) && !f.overlay)
        return fail(
            fieldWhere(i, f.label.value_or("")),
            "type " + std::to_string(f.type) + " may only overlay storage declared earlier");
      // A longer "length" is tolerated on an overlay, so this test has to wait until the flag is
      // known.
      if (T::isText(f.type) && f.length > larkspur::kMaxRecordLength && !f.overlay)
        return fail(fieldWhere(i, f.label.value_or("")), "a text may be at most 64000 long");
      // Pushed last, so that a group is not counted among its own containers.
      if (f.type == T::Group) open.push_back(i);
    }
    return true;
  }

  // A memo or blob field: its label, external name, size and flags (0x02 binary, 0x04 blob).
  bool memo(const Value& v, size_t m, Definition& def) {
    larkspur::MemoDesc memo;
    std::string where = "memo " + std::to_string(m + 1);
    if (!v.isObject()) return fail(where, "must be an object");
    if (!text(v, "label", where, memo.label)) return false;
    if (memo.label && !memo.label->empty()) where += " (" + *memo.label + ")";
    if (!onlyMembers(v, where, {"label", "name", "size", "flags"})) return false;
    if (!text(v, "name", where, memo.externalName)) return false;
    // Fields and memos share one set of names, because a record line gives both as members of the
    // same object and the label alone decides which is meant.
    if (memo.label && !memo.label->empty()) {
      if (labels_.count(*memo.label) || memoLabels_.count(*memo.label))
        return fail(where, "the label is given to a field or memo already");
      memoLabels_.insert(*memo.label);
    }
    uint64_t size = 0, flags = 0;
    if (!number(v, "flags", where, 0, 255, false, flags)) return false;
    // Any other bit is refused: 6 passes as binary and blob together, 8 does not.
    if (flags & ~uint64_t(larkspur::MemoFlag::Binary | larkspur::MemoFlag::Blob))
      return fail(where, "\"flags\" may hold only 2 (binary) and 4 (blob)");
    memo.flags = uint16_t(flags);
    // The flags are read before the size because they set its rule: a blob may leave it out or
    // give 0, a memo must give at least 1.
    const bool blob = flags & larkspur::MemoFlag::Blob;
    if (!number(v, "size", where, blob ? 0 : 1, larkspur::kMaxRecordLength, !blob, size))
      return false;
    memo.size = uint16_t(size);
    def.memos.push_back(std::move(memo));
    return true;
  }

  // Reads one key and turns each component's field label into the index of that field. The flags
  // are taken as they stand here; checkDefinition judges the finished key later.
  bool key(const Value& v, size_t k, Definition& def) {
    KeyDesc key;
    std::string where = "key " + std::to_string(k + 1);
    if (!v.isObject()) return fail(where, "must be an object");
    if (!text(v, "label", where, key.label)) return false;
    where = keyWhere(k, key);
    if (!onlyMembers(v, where, {"label", "name", "flags", "components"})) return false;
    if (!text(v, "name", where, key.externalName)) return false;
    uint64_t flags = 0;
    if (!number(v, "flags", where, 0, 255, false, flags)) return false;
    key.flags = uint8_t(flags);
    const Value* components = v.find("components");
    if (!components || !components->isArray() || components->items.empty())
      return fail(where, "\"components\" must be an array of at least one component");
    for (size_t c = 0; c < components->items.size(); ++c) {
      const Value& comp = components->items[c];
      std::string at = where + ", component " + std::to_string(c + 1);
      if (!comp.isObject()) return fail(at, "must be an object");
      if (!onlyMembers(comp, at, {"field", "descending"})) return false;
      const Value* field = comp.find("field");
      if (!field || !field->isString()) return fail(at, "\"field\" must be a field's label");
      // Holds fields only, so a key naming a memo is refused like one naming an unknown label.
      auto it = labels_.find(field->text);
      if (it == labels_.end()) return fail(at, "no field labelled " + quoted(field->text));
      const Value* descending = comp.find("descending");
      if (descending && !descending->isBoolean())
        return fail(at, "\"descending\" must be true or false");
      // The second number holds the direction: bit 0x0001 set for descending, 0 when the member is
      // absent or false.
      key.components.push_back(
          {uint16_t(it->second), uint16_t(descending && descending->boolean ? 0x0001 : 0)});
    }
    def.keys.push_back(std::move(key));
    return true;
  }

  // Points at the caller's string for the duration of read(); fail() writes through it, so read()
  // must set it first.
  std::string* error_ = nullptr;
  // Label to index in `def.fields`, for refusing duplicates and resolving key components.
  std::map<std::string, size_t> labels_;
  std::set<std::string> memoLabels_;
};

// ---- Record values -------------------------------------------------------------------------

void putLE(uint8_t* p, uint64_t v, int bytes) {
  // Takes the low bytes of the two's complement form, so signed values need no case of their own:
  // -2 in two bytes is stored as FE FF.
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A whole number within [least, most].
bool wholeNumber(const Value& v, int64_t least, int64_t most, int64_t& out, std::string& error) {
  const std::string& s = v.text;
  // A point or an exponent is refused even when the value is whole, so 1.0 and 1e3 are errors;
  // nothing is rounded silently.
  bool whole = v.isNumber() && s.find_first_of(".eE") == std::string::npos;
  if (!whole) {
    error = v.isNumber() ? "expects a whole number, not " + s
                         : std::string("expects a number, not ") + lkfjson::kindName(v.kind);
    return false;
  }
  // strtoll reports overflow through errno alone and does not clear an older value, hence the
  // reset. The range is compared in 64 bits, which also holds the largest ULONG.
  errno = 0;
  long long n = std::strtoll(s.c_str(), nullptr, 10);
  if (errno == ERANGE || n < least || n > most) {
    error = s + " is out of range (" + std::to_string(least) + " to " + std::to_string(most) + ")";
    return false;
  }
  out = n;
  return true;
}

// Packs the decimal `text` (sign, digits, an optional point and fraction, an optional exponent)
// into `bytes` bytes with `places` places (platform/os/packed_decimal.h). Digits beyond the
// places are rounded half away from zero; a value with more whole digits than fit is refused.
bool packDecimal(const std::string& text, uint8_t bytes, uint8_t places, uint8_t* out,
                 std::string& error) {
  size_t i = 0;
  bool negative = false;
  // From here `i` walks through the text once; whatever is left over after the optional parts
  // makes the text invalid.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string whole, fraction;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) whole += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      fraction += text[i++];
  }
  long exponent = 0;
  // Either side of the point may be empty, as in ".5" or "5.", but not both. An exponent is read
  // only after a digit.
  bool digits = !whole.empty() || !fraction.empty();
  if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t first = i;
    // Six exponent digits are the most allowed. That keeps strtol in range and bounds the zeros
    // added when the point is moved to fewer than a million.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - first < 6)
      ++i;
    if (i == first || (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))) {
      error = quoted(text) + " has an exponent out of range";
      if (i == first) error = quoted(text) + " is not a decimal number";
      return false;
    }
    exponent = std::strtol(text.substr(start, i - start).c_str(), nullptr, 10);
  }
  if (!digits || i != text.size()) {
    error = quoted(text) + " is not a decimal number";
    return false;
  }
  // Move the point by the exponent.
  if (exponent > 0) {
    // "1.5e3" takes the 5 over to give "15", then adds the two places still missing: "1500".
    size_t move = std::min<size_t>(size_t(exponent), fraction.size());
    whole += fraction.substr(0, move);
    fraction.erase(0, move);
    whole.append(size_t(exponent) - move, '0');
  } else if (exponent < 0) {
    // The mirror case: "25e-3" moves both digits into the fraction and puts one zero before them,
    // giving "025", that is 0.025.
    size_t move = std::min<size_t>(size_t(-exponent), whole.size());
    fraction = whole.substr(whole.size() - move) + fraction;
    whole.erase(whole.size() - move);
    fraction.insert(0, size_t(-exponent) - move, '0');
  }
  // Round to the places, half away from zero (the sign is kept aside, so up in magnitude).
  std::string kept = fraction.substr(0, std::min<size_t>(places, fraction.size()));
  kept.append(places - kept.size(), '0');
  // The digits are now one whole number in units of the last place, with no point in it: 12.345
  // with 2 places gives "1234", and the 5 that follows is left to the rounding.
  std::string number = whole + kept;
  // The first dropped digit decides alone, so "1234" becomes "1235". Nines turn to zero as the
  // carry passes: 9.995 gives "999", then "000", and a 1 is put in front for 10.00.
  if (fraction.size() > places && fraction[places] >= '5') {
    size_t d = number.size();
    while (d > 0 && number[d - 1] == '9') number[--d] = '0';
    if (d == 0)
      number.insert(0, "1");
    else
      ++number[d - 1];
  }
  // Leading zeros do not count towards the capacity. A number of zeros only becomes empty and is
  // filled up again below.
  number.erase(0, std::min(number.find_first_not_of('0'), number.size()));
  // Checked after rounding, since a carry can add a digit: 99999.995 with 2 places needs eight
  // digits, one more than a field of 4 bytes holds.
  const size_t capacity = size_t(platform::packed::digits(bytes));
  if (number.size() > capacity) {
    error = quoted(text) + " has too many digits: " + std::to_string(capacity - places) +
            " may stand before the point";
    return false;
  }
  // packDigits is given exactly as many digits as the field holds, so the number is filled with
  // zeros on the left.
  number.insert(0, capacity - number.size(), '0');
  platform::packed::packDigits(out, bytes, negative, number.c_str());
  return true;
}

// Declared ahead because encodeField, which splits arrays into elements, comes before it.
bool encodeElement(const FieldDesc& f, const Value& v, uint8_t* record, std::string& error);

// Writes `v` into field `f` of `record`; false with `error` set when it does not fit. An
// array field takes a JSON array of at most its element count (the rest stays blank).
bool encodeField(const FieldDesc& f, const Value& v, uint8_t* record, std::string& error) {
  // A null stands for the whole field, an array included, and leaves it blank. A field of one
  // element takes a plain value; encodeElement refuses a JSON array for it.
  if (f.elements <= 1 || v.isNull()) return encodeElement(f, v, record, error);
  if (!v.isArray()) {
    error = "is an array of " + std::to_string(f.elements) + " elements: give a JSON array";
    return false;
  }
  if (v.items.size() > f.elements) {
    error =
        "holds " + std::to_string(f.elements) + " elements, not " + std::to_string(v.items.size());
    return false;
  }
  // A copy of the field narrowed to one element lets encodeElement serve arrays unchanged. A LONG
  // array at offset 8 with size 12 and 3 elements is written at 8, 12 and 16.
  FieldDesc element = f;
  element.elements = 1;
  element.size = uint16_t(f.size / f.elements);
  for (size_t e = 0; e < v.items.size(); ++e) {
    element.offset = uint16_t(f.offset + e * element.size);
    std::string why;
    if (!encodeElement(element, v.items[e], record, why)) {
      error = "element " + std::to_string(e + 1) + ": " + why;
      return false;
    }
  }
  return true;
}

// Writes `v` into the single element `f` of `record`.
bool encodeElement(const FieldDesc& f, const Value& v, uint8_t* record, std::string& error) {
  // The caller must have a record of the full length at `record`; that the field lies inside it
  // was checked when the definition was read.
  uint8_t* p = record + f.offset;
  if (v.isNull()) return true;  // stays as the blank record has it
  if (v.isArray() || v.isObject() || v.isBoolean()) {
    error = std::string("cannot take ") + lkfjson::kindName(v.kind);
    return false;
  }
  // Numbers are not turned into text: 007 and 7 could not be told apart by then, so the line has
  // to give a string.
  if (T::isText(f.type) && !v.isString()) {
    error = std::string("expects a string, not ") + lkfjson::kindName(v.kind);
    return false;
  }
  if (T::isDecimal(f.type) && !v.isString() && !v.isNumber()) {
    error = std::string("expects a number or a string, not ") + lkfjson::kindName(v.kind);
    return false;
  }
  int64_t n = 0;
  switch (f.type) {
    case T::Byte:
      if (!wholeNumber(v, 0, 255, n, error)) return false;
      putLE(p, uint64_t(n), 1);
      return true;
    case T::Short:
      if (!wholeNumber(v, INT16_MIN, INT16_MAX, n, error)) return false;
      putLE(p, uint64_t(n), 2);
      return true;
    case T::UShort:
      if (!wholeNumber(v, 0, UINT16_MAX, n, error)) return false;
      putLE(p, uint64_t(n), 2);
      return true;
    case T::Long:
      if (!wholeNumber(v, INT32_MIN, INT32_MAX, n, error)) return false;
      putLE(p, uint64_t(n), 4);
      return true;
    case T::ULong:
      if (!wholeNumber(v, 0, UINT32_MAX, n, error)) return false;
      putLE(p, uint64_t(n), 4);
      return true;
    case T::Float4:
    case T::Float8: {
      double d = 0;
      // JSON has no literal for infinities or NaN, so those four values are taken as strings.
      if (v.isNumber()) {
        d = std::strtod(v.text.c_str(), nullptr);
      } else if (v.text == "nan" || v.text == "-nan") {
        d = v.text[0] == '-' ? -NAN : NAN;
      } else if (v.text == "inf" || v.text == "-inf") {
        d = v.text[0] == '-' ? -INFINITY : INFINITY;
      } else {
        error = "expects a number, not " + quoted(v.text);
        return false;
      }
      // A number too large for a double comes back from strtod as infinity. For FLOAT4 the range
      // is tested before the cast, because a double such as 1e39 does not fit a float.
      if (v.isNumber() && (std::isinf(d) || (f.type == T::Float4 && std::fabs(d) > FLT_MAX))) {
        error = v.text + " is out of range";
        return false;
      }
      if (f.type == T::Float4) {
        float x = float(d);
        std::memcpy(p, &x, 4);
      } else {
        std::memcpy(p, &d, 8);
      }
      return true;
    }
    // Packs from the text and not through a double, which could not hold the longer decimals
    // exactly.
    case T::Decimal: return packDecimal(v.text, uint8_t(f.size), f.places, p, error);
    case T::String:
      // Text that is too long is refused, not cut. Shorter text is followed by spaces up to the
      // full size, which also clears anything written there before.
      if (v.text.size() > f.size) {
        error = "text of " + std::to_string(v.text.size()) + " bytes is longer than the field (" +
                std::to_string(f.size) + ")";
        return false;
      }
      std::memset(p, ' ', f.size);
      std::memcpy(p, v.text.data(), v.text.size());
      return true;
    case T::ZString:
      if (v.text.find('\0') != std::string::npos) {
        error = "a ZSTRING cannot hold a zero byte";
        return false;
      }
      // One byte is kept for the terminator, so a field of 10 bytes takes 9. The zero fill below
      // supplies it.
      if (v.text.size() + 1 > f.size) {
        error = "text of " + std::to_string(v.text.size()) + " bytes does not fit the field (" +
                std::to_string(f.size) + " bytes, its terminator included)";
        return false;
      }
      std::memset(p, 0, f.size);
      std::memcpy(p, v.text.data(), v.text.size());
      return true;
    case T::LString: {
      // The length stands in the first byte, which sets two bounds: a field of 10 bytes takes 9 of
      // text, and one of 300 takes 255.
      size_t most = std::min<size_t>(f.size - 1u, 255);
      if (v.text.size() > most) {
        error = "text of " + std::to_string(v.text.size()) + " bytes is longer than the field (" +
                std::to_string(most) + ")";
        return false;
      }
      std::memset(p, 0, f.size);
      p[0] = uint8_t(v.text.size());
      std::memcpy(p + 1, v.text.data(), v.text.size());
      return true;
    }
    // Reached by the overlay kinds, whose bytes are filled through the earlier fields they lie
    // over; groups were refused in encodeRecord.
    default:
      error = "a field of type " + std::to_string(f.type) + " cannot be loaded";
      return false;
  }
}

// A record with every field zero, and every STRING blank.
std::string blankRecord(const Definition& def) {
  // Overlaid strings are left out, as their spaces would land in the storage of another field: a
  // LONG beneath would start as 0x20202020 instead of 0.
  std::string rec(def.recordLength, '\0');
  for (const auto& f : def.fields)
    if (f.type == T::String && !f.overlay) std::memset(rec.data() + f.offset, ' ', f.size);
  return rec;
}

// The memo buffers of a record as the table takes them: a memo's text blank-filled to its
// size, a blob's bytes.
std::vector<std::string> blankMemos(const Definition& def) {
  std::vector<std::string> memos;
  for (const auto& m : def.memos)
    memos.push_back((m.flags & larkspur::MemoFlag::Blob) ? std::string()
                                                         : std::string(m.size, ' '));
  return memos;
}

// A memo's value (a string; base64 for a blob) into its buffer.
bool encodeMemo(const larkspur::MemoDesc& m, const Value& v, std::string& buffer,
                std::string& error) {
  if (v.isNull()) return true;
  if (!v.isString()) {
    error = std::string("expects a string, not ") + lkfjson::kindName(v.kind);
    return false;
  }
  if (m.flags & larkspur::MemoFlag::Blob) {
    // Decoding replaces the whole buffer, so a blob has the length of its contents; the size in
    // the definition does not bound it here.
    if (!lkftool::base64Decode(v.text, buffer)) {
      error = "a blob's contents are given in base64, and this is not base64";
      return false;
    }
    return true;
  }
  if (v.text.size() > m.size) {
    error = "text of " + std::to_string(v.text.size()) + " bytes is longer than the memo (" +
            std::to_string(m.size) + ")";
    return false;
  }
  // Overwrites the front of the blank buffer and keeps its length: "abc" in a memo of 10 is
  // followed by seven spaces.
  buffer.replace(0, v.text.size(), v.text);
  return true;
}

// Builds one record image and its memo buffers from a parsed line. It starts from blanks, so a
// label the line leaves out keeps its blank value, while a label the definition lacks is an error.
// When a field and its overlay are both given, the one met later among the members wins.
bool encodeRecord(const Definition& def, const std::map<std::string, size_t>& labels,
                  const std::map<std::string, size_t>& memoLabels, const Value& line,
                  std::string& rec, std::vector<std::string>& memos, std::string& error) {
  if (!line.isObject()) {
    error = std::string("expected an object, found ") + lkfjson::kindName(line.kind);
    return false;
  }
  rec = blankRecord(def);
  memos = blankMemos(def);
  for (const auto& [label, value] : line.members) {
    // The definition reader refused labels shared by a field and a memo, so trying the memos first
    // cannot hide a field.
    if (auto m = memoLabels.find(label); m != memoLabels.end()) {
      std::string why;
      if (!encodeMemo(def.memos[m->second], value, memos[m->second], why)) {
        error = quoted(label) + ": " + why;
        return false;
      }
      continue;
    }
    auto it = labels.find(label);
    if (it == labels.end()) {
      error = "unknown field " + quoted(label);
      return false;
    }
    const FieldDesc& f = def.fields[it->second];
    if (f.type == T::Group) {
      error = quoted(label) + " is a group: give its members";
      return false;
    }
    std::string why;
    if (!encodeField(f, value, reinterpret_cast<uint8_t*>(rec.data()), why)) {
      error = quoted(label) + ": " + why;
      return false;
    }
  }
  return true;
}

std::string keyName(size_t k, const KeyDesc& key) {
  std::string label = key.label.value_or("");
  return "key " + std::to_string(k + 1) + (label.empty() ? "" : " (" + label + ")");
}

}  // namespace

// Checks from the cheapest to the costliest: arguments, target path, definition, records, unique
// values. The file is opened for writing only after they all pass, and the messages up to that
// point may therefore say that nothing was loaded.
int lkfLoad(const std::vector<std::string>& args) {
  std::string target, definitionPath, recordsPath;
  for (size_t i = 0; i < args.size(); ++i) {
    // A second --definition, or one without a value after it, falls through to the next test and
    // ends in the usage text.
    if (args[i] == "--definition" && i + 1 < args.size() && definitionPath.empty())
      definitionPath = args[++i];
    else if (args[i].rfind("--", 0) == 0)
      return usage(kLoadUsage);
    else if (target.empty())
      target = args[i];
    else if (recordsPath.empty())
      recordsPath = args[i];
    else
      return usage(kLoadUsage);
  }
  if (target.empty() || definitionPath.empty() || recordsPath.empty()) return usage(kLoadUsage);
  larkspur::TableName name = lkftool::larkspurName(target);
  std::string shownAs;
  // `true` lets the file be missing, since load creates it.
  if (std::string why = lkftool::refuseLarkspurFile(target, name.file, true, shownAs); !why.empty())
    return report(shownAs, why);

  // The definition.
  std::string text, error;
  if (!lkftool::readInputFile(definitionPath, lkftool::kMaxDefinitionBytes, text, error))
    return report(definitionPath, error);
  Value root;
  lkfjson::ParseError parseError;
  if (!lkfjson::parse(text, root, parseError)) return report(definitionPath, parseError.message());
  Definition def;
  if (!DefinitionJson().read(root, def, error)) return report(definitionPath, error);
  // Labels were found to be unique above, so no entry overwrites another. Fields and memos without
  // a label are left out and stay blank in each record.
  std::map<std::string, size_t> labels, memoLabels;
  for (size_t i = 0; i < def.fields.size(); ++i)
    if (def.fields[i].label && !def.fields[i].label->empty()) labels[*def.fields[i].label] = i;
  for (size_t m = 0; m < def.memos.size(); ++m)
    if (def.memos[m].label && !def.memos[m].label->empty()) memoLabels[*def.memos[m].label] = m;

  // Every record, checked before the file is touched.
  if (!lkftool::readInputFile(recordsPath, lkftool::kMaxRecordsBytes, text, error))
    return report(recordsPath, error);
  // A record ready to add; the line number is kept for messages given long after the text was
  // parsed.
  struct Line {
    int number;
    std::string image;
    std::vector<std::string> memos;
  };
  std::vector<Line> records;
  size_t held = 0;  // bytes of the record images and memos held
  size_t at = 0;
  // Blank lines are skipped but still counted, so the numbers agree with what an editor shows.
  for (int lineNumber = 1; at < text.size(); ++lineNumber) {
    size_t nl = text.find('\n', at);
    size_t length = (nl == std::string::npos ? text.size() : nl) - at;
    std::string where = recordsPath + ":" + std::to_string(lineNumber);
    // A line is parsed whole, into values several times its size: each is bounded.
    if (length > lkftool::kMaxRecordLineBytes)
      return report(where, "the line is longer than lkf reads (at most " +
                               lkftool::sizeText(lkftool::kMaxRecordLineBytes) + ")");
    std::string line = text.substr(at, length);
    // Moved on before the blank test, because `continue` would otherwise meet the same line again.
    // A last line without a newline is taken too.
    at = nl == std::string::npos ? text.size() : nl + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Tested before parsing, with the length of the line standing in for memo contents not yet
    // decoded. A record counts for at least 64 bytes, so a file of many tiny ones is bounded too:
    // 512 MiB allows about 8.4 million.
    if (held + std::max<size_t>(def.recordLength, 64) + length > lkftool::kMaxHeldRecordBytes)
      return report(where, "more records than lkf load checks at once (" +
                               lkftool::sizeText(lkftool::kMaxHeldRecordBytes) +
                               " of records); load the file in parts; nothing was loaded");
    Value v;
    if (!lkfjson::parse(line, v, parseError))
      return report(where, "column " + std::to_string(parseError.column) + ": " + parseError.what);
    Line l{lineNumber, {}, {}};
    if (!encodeRecord(def, labels, memoLabels, v, l.image, l.memos, error))
      return report(where, error);
    held += std::max<size_t>(def.recordLength, 64);
    // The real sizes of the buffers replace the estimate; a memo counts in full, blanks included,
    // however short its text.
    for (const auto& m : l.memos) held += m.size();
    records.push_back(std::move(l));
  }

  // The unique keys that an add maintains must not meet a value twice.
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDesc& key = def.keys[k];
    using larkspur::KeyFlag::Duplicates, larkspur::KeyFlag::RebuildOnly, larkspur::KeyFlag::Dynamic;
    // Left out are keys that permit duplicates, keys that only a rebuild maintains and dynamic
    // keys, which are not stored in the file.
    if (key.flags & (Duplicates | RebuildOnly | Dynamic)) continue;
    // Maps a key value to the line that first held it. Comparing the new records among themselves
    // is enough, because the table they go into replaces any of the same name.
    std::map<std::string, int> seen;
    for (const auto& [lineNumber, rec, memos] : records) {
      const uint8_t* image = reinterpret_cast<const uint8_t*>(rec.data());
      // A record that the key leaves out has no entry in it and cannot clash.
      if (larkspur::leftOutOfKey(key, def.fields, image)) continue;
      std::string value;
      larkspur::appendKeyValue(key, def.fields, image, false, value);
      // Values are compared as the key encodes them from the record image, not as the line spells
      // them: "A" and "A " fill a STRING of 4 with the same bytes and count as duplicates.
      auto [it, fresh] = seen.emplace(value, lineNumber);
      if (!fresh)
        return report(recordsPath + ":" + std::to_string(lineNumber),
                      "duplicate value in unique " + keyName(k, key) + " (the same as line " +
                          std::to_string(it->second) + "); nothing was loaded");
    }
  }

  // Now the table: never in a file whose structure the engine could not read.
  if (lkftool::refuseDamaged(target)) return 1;
  // Installed before the engine opens the file, so that damage met from here on is shown under the
  // file's name.
  showFatalAfter(name.file);
  // The table keeps a pointer into this buffer, so it must not be resized, and it is declared
  // first to outlive the table.
  std::vector<uint8_t> buffer(def.recordLength);
  larkspur::TableHandle table(target, lkftool::runOwner(), larkspur::TableHandle::kCreateAllowed,
                              buffer.data(), def);
  using namespace platform::OpenMode;
  // Creates the file if it is missing and replaces a table of the same name. From this point a
  // failure can leave the file changed.
  if (int rc = table.open(ReadWrite | DenyNone | Create | larkspur::TableHandle::kReplace))
    return report(name.file, lkftool::openError(rc, name.file));
  // Has to be matched by endBatch, so the loop below leaves by `break` and does not return.
  table.beginBatch();
  size_t loaded = 0;
  int result = 0;
  for (const auto& [lineNumber, rec, memos] : records) {
    // add() takes its record from the shared buffer and the memo slots, so both are filled anew
    // each time. The image has exactly the record length, which is the size of the buffer.
    std::memcpy(buffer.data(), rec.data(), rec.size());
    for (size_t m = 0; m < memos.size(); ++m) table.memo(m) = memos[m];
    int rc = table.add();
    // Values repeated among the records were refused above; this still reports the engine's own
    // finding, and stops at the first.
    if (rc == larkspur::Result::DuplicateKey) {
      result = report(recordsPath + ":" + std::to_string(lineNumber),
                      "duplicate value in a unique key; " + std::to_string(loaded) +
                          " records were loaded before it");
      break;
    }
    if (rc) {
      result = report(recordsPath + ":" + std::to_string(lineNumber),
                      "the record could not be added (error " + std::to_string(rc) + "); " +
                          std::to_string(loaded) + " records were loaded before it");
      break;
    }
    ++loaded;
  }
  // Called after a failed add too, since the records before it are to stay. Its own error is shown
  // only if none was reported yet, which leaves the first cause as the message.
  if (int rc = table.endBatch(); rc && !result)
    result = report(name.file,
                    "the last records could not be written (error " + std::to_string(rc) + ")");
  // Closed before the success line is printed, and on the failing paths as well.
  table.close();
  if (result) return result;
  std::printf("loaded %zu record%s into %s\n", loaded, loaded == 1 ? "" : "s", name.table.c_str());
  return 0;
}

// Rebuilds the keys one after another and goes on past a key that fails, so one bad key does not
// keep the others from being completed. The exit status is then 1 all the same.
int lkfRebuild(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) return usage(kRebuildUsage);
  larkspur::TableName name = lkftool::larkspurName(args[0]);
  std::string shownAs;
  // `false` here: a rebuild needs an existing file that is not empty.
  if (std::string why = lkftool::refuseLarkspurFile(args[0], name.file, false, shownAs);
      !why.empty())
    return report(shownAs, why);
  if (lkftool::refuseDamaged(args[0])) return 1;
  showFatalAfter(name.file);
  const std::string& owner = lkftool::runOwner();

  // The stored definition, read as `lkf definition` reads it.
  Definition def;
  {
    // Opened read-only just to fetch the definition, which the table handle needs before it can
    // open the table. The access ends with the inner block and the file is closed before it is
    // opened again for writing.
    larkspur::PageFile pf;
    if (int rc = pf.open(name.file, owner, platform::OpenMode::Read | platform::OpenMode::DenyNone))
      return report(name.file, lkftool::openError(rc, name.file));
    {
      larkspur::Access access(pf, false);
      if (!access.valid()) return report(name.file, lkftool::openError(36, name.file));
      auto t = larkspur::findTable(pf, name.table);
      if (!t) return report(name.file, "no table " + quoted(name.table));
      int error = 0;
      std::string why;
      if (!larkspur::decodeDefinition(larkspur::definitionBlocks(pf, *t), def, error, &why))
        return report(name.file,
                      "the definition of table " + quoted(name.table) + " is damaged: " + why);
    }
    pf.close();
  }

  std::vector<uint8_t> buffer(def.recordLength);
  // Without the flag that allows creation, a missing table gives NotFound and is not made anew.
  larkspur::TableHandle table(args[0], owner, 0, buffer.data(), def);
  using namespace platform::OpenMode;
  // Other programs may read meanwhile but not write, as a record added during the rebuild could be
  // missed. One that already has the file open for writing shows up as a sharing violation.
  if (int rc = table.open(ReadWrite | DenyWrite)) {
    if (rc == larkspur::Result::NotFound)
      return report(name.file, "no table " + quoted(name.table));
    if (rc == platform::OsError::SharingViolation)
      return report(name.file, "opened for writing by another program");
    return report(name.file, lkftool::openError(rc, name.file));
  }
  // The first record that key `k` does not cover, or 0 when it covers them all or has no counter.
  // The read access ends on return, before rebuildKey starts.
  auto oldestUnindexed = [&](size_t k) {
    larkspur::Access access(*table.pageFile(), false);
    auto c = larkspur::getCounter(*table.pageFile(), table.tableNumber(), uint8_t(k));
    return c ? c->oldestUnindexed : 0u;
  };
  int result = 0;
  size_t rebuilt = 0;
  std::printf("%s: %u records\n", name.table.c_str(), table.records());
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDesc& key = def.keys[k];
    std::string what = keyName(k, key);
    if (key.flags & larkspur::KeyFlag::Dynamic) {
      std::printf("%s: dynamic, not stored in the file: skipped\n", what.c_str());
      continue;
    }
    // Must be read before the rebuild, since it tells what state the key was in and where the work
    // began.
    uint32_t from = oldestUnindexed(k);
    int rc = table.rebuildKey(int(k));
    // The duplicate lies among the stored records, so trying again will not help until one of them
    // changes; the loop turns to the next key.
    if (rc == larkspur::Result::DuplicateKey) {
      result = report(name.file, what +
                                     ": two records hold the same value of this unique key; "
                                     "the key stays incomplete (error 40)");
      continue;
    }
    if (rc) {
      result = report(name.file, what + ": cannot be rebuilt (error " + std::to_string(rc) + ")");
      continue;
    }
    uint32_t entries = table.keyEntries(int(k));
    // rebuildKey ran in this case too, but the key lacked nothing, so it is not counted as
    // rebuilt.
    if (from == 0) {
      std::printf("%s: complete, %u entries\n", what.c_str(), entries);
    } else {
      ++rebuilt;
      std::printf("%s: rebuilt from record %u, %u entries\n", what.c_str(), from, entries);
    }
  }
  table.close();
  // The closing summary appears only if no key failed; the lines for the single keys have been
  // printed already.
  if (result) return result;
  std::printf("rebuilt %zu key%s of %s\n", rebuilt, rebuilt == 1 ? "" : "s", name.table.c_str());
  return 0;
}
