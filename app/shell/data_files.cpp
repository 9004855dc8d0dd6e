#include "app/shell/data_files.h"

#include <array>
#include <memory>
#include <string>

#include "app/shell/globals.h"
#include "app/shell/message_catalogue.h"
#include "app/shell/show_warning.h"
#include "platform/runtime/files/driver_services.h"
#include "platform/ui/procedure.h"

namespace app {

namespace {

using runtime::ErrorCode::AlreadyOpen;
using runtime::ErrorCode::FileNotFound;
using runtime::ErrorCode::InvalidFile;
using runtime::ErrorCode::KeyInvalid;

// One file's state. Kept for the life of the program and never destroyed: the engine needs no
// close at exit (every operation ends committed), and no file operation may run while the
// process tears down its static objects.
struct FileState {
  std::unique_ptr<runtime::DataFile> file;
  int32_t uses = 0;
  bool open = false;
  bool pinned = false;      // opened outside the count: stays open when the count reaches 0
  bool namesBound = false;  // its fields are known to the filters
};

FileState& state(FileId f) {
  static auto* states = new std::array<FileState, std::size(kAllFiles)>;
  return (*states)[size_t(f)];
}

// The file as messages name it: the full path the engine opens.
std::string messageName(FileId f) { return runtime::completeFileName(declaration(f).name, "LKF"); }

// Shows a message that ends the application. The catalogue's message ends it; the final text is
// given here as well so that no path can come back.
[[noreturn]] void endWith(Msg message, const std::string& name) {
  ShowWarning(message, name);
  auto m = shell::composeMessage(message, name, {}, {}, {}, {}, 0);
  runtime::EndApplication(m ? m->endText : "Disk Error");
}

bool opened(int rc) { return rc == 0 || rc == AlreadyOpen; }

}  // namespace

runtime::DataFile& dataFile(FileId f) {
  FileState& s = state(f);
  if (!s.file) s.file = std::make_unique<runtime::DataFile>(declaration(f));
  return *s.file;
}

void OpenDataFile(FileId f) {
  FileState& s = state(f);
  runtime::DataFile& file = dataFile(f);
  const std::string name = messageName(f);
  s.pinned = true;  // a FileUse that opens the file through here takes this back
  if (s.open) return;

  int rc = file.open(runtime::OpenMode::Shared);
  if (rc == FileNotFound) {
    if (file.create()) endWith(Msg::FileCreationError, name);
    if (!opened(file.open(runtime::OpenMode::Shared))) endWith(Msg::CreatedFileOpenError, name);
    rc = 0;
  } else if (rc == KeyInvalid) {
    // The engine opened the table but one of its keys misses records.
    ShowWarning(Msg::InvalidKey, name);  // "No" ends the application
    file.close();
    if (file.rebuildKeys()) endWith(Msg::KeyRebuildError, name);
    rc = file.open(runtime::OpenMode::Shared);
  } else if (rc == InvalidFile) {
    endWith(Msg::InvalidFile, name);
  }
  if (!opened(rc)) {
    ShowWarning(Msg::FileAccessError, name);
    runtime::EndApplication("Disk Error");
  }
  s.open = true;
}

FileUse::FileUse(std::initializer_list<FileId> files) : files_(files) { take(); }
FileUse::FileUse(std::span<const FileId> files) : files_(files.begin(), files.end()) { take(); }

void FileUse::take() {
  for (FileId f : files_) {
    FileState& s = state(f);
    if (s.uses == 0 && !s.open) {
      bool pinned = s.pinned;
      OpenDataFile(f);
      s.pinned = pinned;  // opened for this use: the last user closes it
    }
    if (!s.namesBound) {
      dataFile(f).bindFields(globalNames());
      s.namesBound = true;
    }
    ++s.uses;
  }
}

FileUse::~FileUse() {
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    FileState& s = state(*it);
    if (s.uses > 0 && --s.uses == 0 && s.open && !s.pinned) {
      dataFile(*it).close();
      s.open = false;
    }
  }
}

int32_t useCount(FileId f) { return state(f).uses; }
bool isFileOpen(FileId f) { return state(f).open; }

void resetDataFiles() {
  for (FileId f : kAllFiles) {
    FileState& s = state(f);
    if (s.open) dataFile(f).close();
    s.open = s.pinned = false;
    s.uses = 0;
    dataFile(f).clear();
  }
}

void initialiseGlobals() {
  Glo = Globals{};
  Glo.SeaDesc.clear();
  resetDataFiles();
  globalNames();
}

}  // namespace app
