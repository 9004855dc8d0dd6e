// lkf: a command-line tool for looking inside a Larkspur file.
//
//   lkf info FILE               the header, the regions, pages per size class, compressed
//                               pages, the entry count and the tree depth
//   lkf tables FILE             the tables of the file: name, number, records
//   lkf definition FILE[\!T]    the stored definition of table T (default "UNNAMED") as JSON,
//                               in the shape `load` reads back: fields (arrays with their
//                               element counts), memos and blobs, keys
//   lkf check FILE              checks the header, the log, the regions, every page, the tree
//                               and every table: recomputes every key's entries from the
//                               records and compares them and the counters; exit 1 on an error,
//                               0 with warnings only (lkf check --help tells which is which)
//   lkf load FILE[\!T] --definition DEF.json RECORDS.jsonl
//                               creates table T from a definition (the shape `definition`
//                               prints) and adds the records, one JSON object a line
//   lkf rebuild FILE[\!T]       rebuilds every key of table T
//   lkf backup SOURCE... DEST   copies the files into folder DEST as one consistent snapshot
//                               while stations work on them (lkf_backup.cpp)
//   lkf dump FILE[\!T] [--format csv|json] [--key LABEL]
//                               every record of table T in record order (or in the order of
//                               key LABEL): JSON, one object a line, or CSV with a heading;
//                               its fields, then its memos (blobs in base64), by label
//
// A FILE is named as the program names it: ".LKF" is added when the name has no extension,
// backslashes are taken as "/", and "\!T" names table T. Anything that is not a regular file is
// refused before it is opened. An encrypted file is read with its owner string: from LKF_OWNER,
// or asked for with --owner (on the terminal without echo, else the first line of the standard
// input); the string is never taken from the command line and never printed.
//
// The file is opened read-only and deny-none: the tool never writes it, and works beside
// programs that have it open. A file with a pending log is shown as the log leaves it (read
// through the log; the log is not applied).
//
// Exit status: 0 success; 1 bad usage, a file that cannot be opened or is not a Larkspur file,
// or a damaged file: one whose header, log, regions, pages or tree the engine could not read is
// refused before the engine opens it, with the place of the damage ("lkf: FILE: damaged:
// PLACE: WHAT"); 3 should the engine still meet a broken invariant (its internal error,
// "Internal error : lkfbt line N", is shown after the file name).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "driver/lkfbt/tree_walk.h"
#include "driver/pagefile/access.h"
#include "driver/pagefile/page_file.h"
#include "driver/table/definition.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"
#include "driver/txn/transaction.h"
#include "platform/os/disk_file.h"
#include "platform/os/fatal.h"
#include "platform/os/packed_decimal.h"
#include "tools/lkf_input.h"

int lkfLoad(const std::vector<std::string>& args);     // lkf_load.cpp
int lkfRebuild(const std::vector<std::string>& args);  // lkf_load.cpp
int lkfCheck(const std::vector<std::string>& args);    // lkf_check.cpp
int lkfBackup(const std::vector<std::string>& args);   // lkf_backup.cpp

namespace {

using larkspur::Header;
using larkspur::PageFile;

constexpr const char* kUsage =
    "usage: lkf info FILE\n"
    "       lkf tables FILE\n"
    "       lkf definition FILE[\\!TABLE]\n"
    "       lkf dump FILE[\\!TABLE] [--format csv|json] [--key LABEL]\n"
    "       lkf check FILE          (lkf check --help: errors and warnings)\n"
    "       lkf load FILE[\\!TABLE] --definition DEF.json RECORDS.jsonl\n"
    "       lkf rebuild FILE[\\!TABLE]\n"
    "       lkf backup SOURCE... DEST\n"
    "FILE gets .LKF when it has no extension. An encrypted file: LKF_OWNER=... lkf ..., or\n"
    "--owner with any command to type the owner string.\n";

int usage() {
  std::cerr << kUsage;
  return 1;
}

int fail(const std::string& file, const std::string& what) {
  std::cerr << "lkf: " << file << ": " << what << "\n";
  return 1;
}

std::string hex32(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

void row(const char* label, const std::string& value) {
  std::printf("%-18s%s\n", label, value.c_str());
}

int openForReading(const std::string& given, PageFile& pf, std::string& file) {
  return lkftool::openForReading(given, pf, file);
}

int info(const std::string& given) {
  PageFile pf;
  std::string file;
  if (int rc = openForReading(given, pf, file)) return rc;
  larkspur::Access access(pf, false);

  // The header as it lies on disk: only it tells whether a log is pending. Everything else is
  // shown from the header the engine works with, which a pending log replaces.
  Header disk;
  size_t got = pf.disk().read(0, disk.bytes, larkspur::kHeaderSize);
  if (got != larkspur::kHeaderSize || !disk.magicOk()) return fail(file, "not a Larkspur file");
  bool pending = disk.committedEnd() != disk.logEnd();
  const Header& h = pf.header();

  std::printf("%s\n", file.c_str());
  row("file size", std::to_string(pf.disk().length()) + " bytes");
  row("header size", std::to_string(disk.bytes[4] | disk.bytes[5] << 8) + " bytes");
  row("committed end", std::to_string(disk.committedEnd()));
  if (pending)
    row("log end", std::to_string(disk.logEnd()) + " (a log is pending: " +
                       std::to_string(int64_t(disk.logEnd()) - int64_t(disk.committedEnd())) +
                       " bytes; shown below as the log leaves the file)");
  else
    row("log end", std::to_string(disk.logEnd()) + " (no log pending)");
  char magic[5] = {char(disk.bytes[14]), char(disk.bytes[15]), char(disk.bytes[16]),
                   char(disk.bytes[17]), 0};
  row("magic", magic);
  row("last number", std::to_string(h.lastNumber()) + " (" + hex32(h.lastNumber()) + ")");
  row("change count", std::to_string(h.changeCount()) +
                          (h.changeCount() == 0 ? " (never committed: no root page yet)" : ""));
  row("root page", h.changeCount() == 0 ? std::string("none") : std::to_string(h.root()));
  row("header check", pf.headerCheck());
  std::fflush(stdout);

  auto stats = larkspur::lkfbt::walkTree(pf);

  std::printf("regions           class     start       end     pages   in tree\n");
  for (int k = 1; k <= larkspur::kMaxClass; ++k) {
    int64_t s = h.start(k), e = h.end(k);
    if (s == e && stats.pagesPerClass[k] == 0) continue;
    std::printf("                  %5d %9lld %9lld %9lld %9llu\n", k, (long long)s, (long long)e,
                (long long)((e - s) / k), (unsigned long long)stats.pagesPerClass[k]);
  }
  uint64_t onDisk = 0;
  for (int k = 1; k <= larkspur::kMaxClass; ++k) onDisk += stats.pagesPerClass[k];
  row("pages", std::to_string(onDisk));
  row("compressed pages", std::to_string(stats.compressedPages));
  row("entries", std::to_string(stats.entries) + " (leaf entries, the minimum entry included)");
  row("tree depth", std::to_string(stats.depth));
  std::fflush(stdout);
  access.end();
  pf.close();
  if (!stats.fault.empty()) return fail(file, "damaged: " + stats.fault);
  return 0;
}

int tables(const std::string& given) {
  PageFile pf;
  std::string file;
  if (int rc = openForReading(given, pf, file)) return rc;
  larkspur::Access access(pf, false);
  auto list = larkspur::listTables(pf);
  std::printf("%-32s %10s %10s\n", "table", "number", "records");
  for (auto& [name, number] : list) {
    auto records = larkspur::getCounter(pf, number, larkspur::Stream::Data);
    std::printf("%-32s %10u %10s\n", name.c_str(), number,
                records ? std::to_string(records->count).c_str() : "?");
  }
  return 0;
}

// A JSON string: quotes, backslashes and control characters escaped; bytes above 0x7F (the
// file's own 8-bit text) as the code points of the same value.
std::string json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

const char* typeName(uint8_t type) {
  namespace T = larkspur::FieldType;
  switch (type) {
    case T::Byte: return "BYTE";
    case T::Short: return "SHORT";
    case T::UShort: return "USHORT";
    case T::Long: return "LONG";
    case T::ULong: return "ULONG";
    case T::Float4: return "FLOAT4";
    case T::Float8: return "FLOAT8";
    case T::Decimal: return "DECIMAL";
    case T::String: return "STRING";
    case T::ZString: return "ZSTRING";
    case T::LString: return "LSTRING";
    case T::Group: return "GROUP";
    default: return nullptr;
  }
}

// Opens table `name` of its file for reading: its number and its stored definition.
int openTable(const std::string& given, const larkspur::TableName& name, PageFile& pf,
              uint32_t& number, larkspur::Definition& def) {
  std::string file;
  if (int rc = openForReading(given, pf, file)) return rc;
  pf.endAccess();
  larkspur::Access access(pf, false);
  auto t = larkspur::findTable(pf, name.table);
  if (!t) return fail(name.file, "no table \"" + name.table + "\"");
  number = *t;
  int error = 0;
  std::string why;
  if (!larkspur::decodeDefinition(larkspur::definitionBlocks(pf, number), def, error, &why))
    return fail(name.file, "the definition of table \"" + name.table + "\" is damaged: " + why);
  return 0;
}

// The definition of a table as JSON, in the shape `lkf load --definition` reads: every field
// (with its element count when it is an array), every memo and blob, every key, and each label
// and external name when the definition holds one (an absent text is left out, an empty one
// printed as "").
int definition(const std::string& argument) {
  larkspur::TableName name = larkspur::splitTableName(argument);
  PageFile pf;
  uint32_t number = 0;
  larkspur::Definition def;
  if (int rc = openTable(argument, name, pf, number, def)) return rc;
  auto text = [](const char* member, const larkspur::Text& t) {
    return t ? std::string("\"") + member + "\": " + json(*t) + ", " : std::string();
  };
  std::string out = "{\"name\": " + json(name.table) +
                    ", \"record_length\": " + std::to_string(def.recordLength) + ", \"fields\": [";
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const auto& f = def.fields[i];
    const char* type = typeName(f.type);
    out += i ? ", " : "";
    out += "{" + text("label", f.label) +
           "\"type\": " + (type ? json(type) : std::to_string(f.type)) +
           ", \"offset\": " + std::to_string(f.offset) + ", \"size\": " + std::to_string(f.size);
    if (f.elements != 1) out += ", \"elements\": " + std::to_string(f.elements);
    if (larkspur::FieldType::isDecimal(f.type)) out += ", \"places\": " + std::to_string(f.places);
    if (larkspur::FieldType::isText(f.type)) {
      out += ", \"length\": " + std::to_string(f.length);
      if (f.picture) out += ", \"picture\": " + json(*f.picture);
    }
    out += "}";
  }
  out += "]";
  if (!def.memos.empty()) {
    out += ", \"memos\": [";
    for (size_t i = 0; i < def.memos.size(); ++i) {
      const auto& m = def.memos[i];
      out += i ? ", " : "";
      out += "{" + text("label", m.label) + text("name", m.externalName) +
             "\"size\": " + std::to_string(m.size) + ", \"flags\": " + std::to_string(m.flags) +
             "}";
    }
    out += "]";
  }
  out += ", \"keys\": [";
  for (size_t i = 0; i < def.keys.size(); ++i) {
    const auto& k = def.keys[i];
    out += i ? ", " : "";
    out += "{" + text("label", k.label) + text("name", k.externalName) +
           "\"flags\": " + std::to_string(k.flags) + ", \"components\": [";
    for (size_t c = 0; c < k.components.size(); ++c) {
      const auto& comp = k.components[c];
      std::string field =
          comp.field < def.fields.size() ? def.fields[comp.field].label.value_or("") : "";
      out += c ? ", " : "";
      out += "{\"field\": " + json(field) +
             ", \"descending\": " + (comp.descending() ? "true" : "false") + "}";
    }
    out += "]}";
  }
  out += "]}";
  std::printf("%s\n", out.c_str());
  return 0;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// One field of a record image as JSON (numbers as numbers, decimals as strings with exactly
// their places, texts without their trailing blanks) or as CSV text.
std::string fieldValue(const larkspur::FieldDesc& f, const uint8_t* p, bool forJson) {
  namespace T = larkspur::FieldType;
  auto quoted = [&](const std::string& text) { return forJson ? json(text) : csv(text); };
  auto le = [&](int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
  };
  switch (f.type) {
    case T::Byte: return std::to_string(p[0]);
    case T::Short: return std::to_string(int16_t(le(2)));
    case T::UShort: return std::to_string(uint16_t(le(2)));
    case T::Long: return std::to_string(int32_t(le(4)));
    case T::ULong: return std::to_string(uint32_t(le(4)));
    case T::Float4:
    case T::Float8: {
      double d;
      if (f.type == T::Float4) {
        float x;
        std::memcpy(&x, p, 4);
        d = x;
      } else {
        std::memcpy(&d, p, 8);
      }
      char b[40];
      std::snprintf(b, sizeof b, "%.17g", d);
      return (std::isfinite(d) || !forJson) ? std::string(b) : json(b);
    }
    case T::Decimal:
    case T::OverlayDecimal: {
      // Every digit the field holds, whatever its width; the last `places` are the fraction.
      std::string digits;
      for (int i = 0; i < platform::packed::digits(int(f.size)); ++i)
        digits += char('0' + platform::packed::digit(p, i));
      size_t places = std::min<size_t>(f.places, digits.size());
      std::string whole = digits.substr(0, digits.size() - places);
      whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
      if (whole.empty()) whole = "0";
      std::string text = whole + (places ? "." + digits.substr(digits.size() - places) : "");
      if (platform::packed::negative(p)) text = "-" + text;
      return quoted(text);
    }
    case T::String: {
      std::string text(reinterpret_cast<const char*>(p), f.size);
      text.erase(text.find_last_not_of(' ') + 1);
      return quoted(text);
    }
    case T::ZString: {
      size_t n = 0;
      while (n < f.size && p[n]) ++n;
      return quoted(std::string(reinterpret_cast<const char*>(p), n));
    }
    case T::LString:
      return quoted(std::string(reinterpret_cast<const char*>(p) + 1,
                                std::min<size_t>(p[0], f.size ? f.size - 1u : 0u)));
    default: {
      std::string hex;
      char b[4];
      for (size_t i = 0; i < f.size; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        hex += b;
      }
      return quoted(hex);
    }
  }
}

int dump(const std::vector<std::string>& args) {
  std::string format = "json", keyLabel;
  std::string target;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format" && i + 1 < args.size())
      format = args[++i];
    else if (args[i] == "--key" && i + 1 < args.size())
      keyLabel = args[++i];
    else if (target.empty() && args[i].rfind("--", 0) != 0)
      target = args[i];
    else
      return usage();
  }
  if (target.empty() || (format != "json" && format != "csv")) return usage();
  larkspur::TableName name = larkspur::splitTableName(target);
  PageFile pf;
  uint32_t number = 0;
  larkspur::Definition def;
  if (int rc = openTable(target, name, pf, number, def)) return rc;
  larkspur::Access access(pf, false);

  // Groups are shown through their members; every other field by its label.
  std::vector<const larkspur::FieldDesc*> shown;
  for (const auto& f : def.fields)
    if (f.type != larkspur::FieldType::Group) shown.push_back(&f);

  // The record numbers in the order asked for.
  std::vector<uint32_t> order;
  std::string prefix(4, '\0');
  larkspur::putBE32(reinterpret_cast<uint8_t*>(prefix.data()), number);
  if (keyLabel.empty()) {
    for (auto& [key, data] : larkspur::entriesWithPrefix(pf, prefix + char(larkspur::Stream::Data)))
      if (key.size() == 9)
        order.push_back(larkspur::getBE32(reinterpret_cast<const uint8_t*>(key.data()) + 5));
  } else {
    size_t k = 0;
    while (k < def.keys.size() && def.keys[k].label.value_or("") != keyLabel) ++k;
    if (k == def.keys.size())
      return fail(name.file, "no key \"" + keyLabel + "\" in table \"" + name.table + "\"");
    bool unique = !(def.keys[k].flags & larkspur::KeyFlag::Duplicates);
    for (auto& [key, data] : larkspur::entriesWithPrefix(pf, prefix + char(k))) {
      const std::string& number4 = unique ? data : key;
      if (number4.size() >= 4)
        order.push_back(larkspur::getBE32(reinterpret_cast<const uint8_t*>(number4.data()) +
                                          number4.size() - 4));
    }
  }

  if (format == "csv") {
    std::string heading;
    for (size_t i = 0; i < shown.size(); ++i)
      heading += (i ? "," : "") + csv(shown[i]->label.value_or(""));
    for (size_t m = 0; m < def.memos.size(); ++m)
      heading += (shown.empty() && m == 0 ? "" : ",") + csv(def.memos[m].label.value_or(""));
    std::printf("%s\n", heading.c_str());
  }
  for (uint32_t r : order) {
    auto image = larkspur::getRecord(pf, number, r);
    if (!image) continue;  // an index entry without its record: `lkf check` reports those
    image->resize(std::max<size_t>(image->size(), def.recordLength), '\0');
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(image->data());
    std::string line = format == "json" ? "{" : "";
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto& f = *shown[i];
      size_t elementSize = f.elements ? f.size / f.elements : f.size;
      larkspur::FieldDesc element = f;
      element.size = uint16_t(elementSize);
      std::string value;
      if (f.elements > 1) {
        value = format == "json" ? "[" : "";
        for (size_t e = 0; e < f.elements; ++e)
          value += (e ? (format == "json" ? ", " : " ") : "") +
                   fieldValue(element, rec + f.offset + e * elementSize, format == "json");
        if (format == "json") value += "]";
      } else {
        value = fieldValue(f, rec + f.offset, format == "json");
      }
      if (format == "json")
        line += (i ? ", " : "") + json(f.label.value_or("")) + ": " + value;
      else
        line += (i ? "," : "") + value;
    }
    // The memos by their labels, after the fields: a memo's text without its trailing blanks,
    // a blob's bytes in base64.
    for (size_t m = 0; m < def.memos.size(); ++m) {
      const auto& desc = def.memos[m];
      std::string contents = larkspur::readMemo(pf, number, r, uint8_t(m), desc);
      if (desc.flags & larkspur::MemoFlag::Blob)
        contents = lkftool::base64Encode(contents);
      else
        contents.erase(contents.find_last_not_of(' ') + 1);
      const std::string value = format == "json" ? json(contents) : csv(contents);
      if (format == "json")
        line +=
            (shown.empty() && m == 0 ? "" : ", ") + json(desc.label.value_or("")) + ": " + value;
      else
        line += (shown.empty() && m == 0 ? "" : ",") + value;
    }
    if (format == "json") line += "}";
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 2) return usage();
  // A file left with the pending log of an unfinished transaction is read as its control
  // file says: rolled back while the transaction's id is still there.
  larkspur::installRecovery();
  std::string command = argv[1];
  std::vector<std::string> rest(argv + 2, argv + argc);
  std::string ownerError;
  if (!lkftool::takeOwner(rest, lkftool::runOwner(), ownerError)) {
    std::cerr << "lkf: " << ownerError << "\n";
    return 1;
  }
  if (command == "dump") return dump(rest);
  if (command == "load") return lkfLoad(rest);
  if (command == "rebuild") return lkfRebuild(rest);
  if (command == "backup") return lkfBackup(rest);
  if (command == "check") return lkfCheck(rest);
  if (rest.size() != 1) return usage();
  if (command == "info") return info(rest[0]);
  if (command == "tables") return tables(rest[0]);
  if (command == "definition") return definition(rest[0]);
  std::cerr << "lkf: unknown command \"" << command << "\"\n";
  return usage();
}
