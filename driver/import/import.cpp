/*
 * Turns a file name into the table definition stored on disk, asking the user for whatever is
 * needed when the request has no name. A named request goes straight to readStoredDefinition; an
 * empty one first passes through the file window and, if the file holds several tables, the table
 * window. Both routes end in one name string, which readStoredDefinition splits into file and
 * table. Errors and cancellation are reported separately, so a cancelled import leaves error at 0.
 */
#include "driver/import/import.h"

#include <new>
#include <vector>

#include "driver/ops/table_handle.h"
#include "driver/table/definition.h"
#include "driver/table/table.h"
#include "driver/txn/transaction.h"

namespace larkspur {

namespace {

constexpr size_t kNameEntry = 80, kOwnerEntry = 80, kOptionsEntry = 255;
constexpr const char* kUnnamed = "UNNAMED";

std::string clipped(const char* text) {
  // Copying stops at the first zero byte, then trailing blanks go: "AB  " gives "AB", and an entry
  // left all blank gives an empty string.
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Reads the stored definition of the table `declared` names.
int readStoredDefinition(const std::string& declared, const std::string& owner, Definition& def,
                         std::string& fullName) {
  TableName name = splitTableName(declared);
  std::string path = fullDiskPath(name.file);
  PageFile* pf = nullptr;
  if (int rc = pageFiles().acquire(path, owner,
                                   platform::OpenMode::Read | platform::OpenMode::DenyNone, pf))
    return rc;
  int rc = 0;
  try {
    if (pf->refresh() != 0) {
      rc = Result::InvalidFile;
    } else if (auto t = findTable(*pf, name.table)) {
      int error = 0;
      if (!decodeDefinition(definitionBlocks(*pf, *t), def, error)) rc = error;
    } else {
      rc = Result::NotFound;
    }
  } catch (const std::bad_alloc&) {
    def = Definition();
    rc = Result::OutOfMemory;
  }
  // Reached after success, an error code or exhausted memory alike, so the access ends and the
  // file is released before returning.
  endAccessOutsideTransaction(*pf);
  pageFiles().release(pf);
  fullName = path + (name.table == kUnnamed ? std::string() : "\\!" + name.table);
  return rc;
}

}  // namespace

ImportOutcome importFile(const ImportRequest& request, const ImportUi* ui) {
  ImportOutcome out;
  out.owner = request.owner;
  out.options = request.options;
  std::string name = request.name;
  if (name.empty()) {
    if (!ui || !ui->pickFile) {
      out.cancelled = true;
      return out;
    }
    // One byte beyond each entry's width holds the terminator, so an 80-character name fits whole.
    std::vector<char> file(kNameEntry + 1, ' '), owner(kOwnerEntry + 1, ' '),
        options(kOptionsEntry + 1, ' ');
    file.back() = owner.back() = options.back() = '\0';
    const OpenFileRequest browse{"Open Larkspur File",
                                 "Larkspur Files (*.lkf)|*.LKF|All Files (*.*)|*.*", "LKF", ""};
    int picked = ui->pickFile(file.data(), file.size(), owner.data(), owner.size(), options.data(),
                              options.size(), &browse);
    if (picked < 0) {
      out.error = -picked;
      return out;
    }
    if (picked == 0) {
      out.cancelled = true;
      return out;
    }
    name = clipped(file.data());
    out.owner = clipped(owner.data());
    out.options = clipped(options.data());
    if (name.empty()) {
      out.cancelled = true;
      return out;
    }
    if (name.find("\\!") == std::string::npos) {
      std::vector<std::string> tables;
      if (int rc = TableHandle::listTableNames(name, out.owner, tables)) {
        out.error = rc;
        return out;
      }
      std::string table = tables.empty() ? kUnnamed : tables.front();
      if (tables.size() > 1) {
        if (!ui->pickItem) {
          out.cancelled = true;
          return out;
        }
        // These pointers refer into the strings of `tables`, which must stay unchanged until
        // pickItem returns.
        std::vector<const char*> items;
        for (const std::string& t : tables) items.push_back(t.c_str());
        int chosen =
            ui->pickItem("Select Larkspur Table", "Table &Name", items.data(), items.size());
        if (chosen < 0 || size_t(chosen) >= tables.size()) {
          out.cancelled = true;
          return out;
        }
        table = tables[size_t(chosen)];
      }
      // Table "ORDERS" in "a.lkf" becomes "a.lkf\!ORDERS"; an unnamed table keeps the bare file
      // name.
      if (table != kUnnamed) name += "\\!" + table;
    }
  }
  out.error = readStoredDefinition(name, out.owner, out.definition, out.fullName);
  // A failed read may leave a partly decoded definition, so callers get an empty one with the
  // error.
  if (out.error) out.definition = Definition();
  return out;
}

}  // namespace larkspur
