// The six data files and the file-use protocol.
//
// OpenDataFile is the only place where the program opens a data file: it opens the file for
// shared reading and writing, creates it when it is missing, offers to rebuild its keys when
// the engine finds one incomplete, and ends the application with a message and a final text
// for every failure it cannot repair.
//
// Every procedure takes the files it uses through a FileUse: the first user opens a file, each
// user counts, and the last one to leave closes it, on whatever path it leaves. The counts are
// shared by every window without locks, since nothing runs in parallel.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "platform/runtime/files/file_manager.h"

namespace app {

// The file manager's object for each of the six files, over the dictionary's declarations and
// the global record buffers. Made on first use and kept for the life of the program.
runtime::DataFile& dataFile(FileId f);

// Returns only when the file is open; otherwise shows its message and ends the application.
// A file opened here directly (rather than through a FileUse) stays open when its last user
// leaves: the main frame keeps CONFIG open this way for the whole run.
void OpenDataFile(FileId f);

class FileUse {
 public:
  FileUse(std::initializer_list<FileId> files);
  explicit FileUse(std::span<const FileId> files);
  ~FileUse();
  FileUse(const FileUse&) = delete;
  FileUse& operator=(const FileUse&) = delete;

 private:
  void take();
  std::vector<FileId> files_;
};

// How many procedures use the file now.
int32_t useCount(FileId f);
// Whether the file is open (through a FileUse or OpenDataFile).
bool isFileOpen(FileId f);

// Closes every open data file, sets every use count to 0 and clears every record buffer (part
// of initialiseGlobals).
void resetDataFiles();

// Start-up: every global (globals.h) to its initial value (zero numbers, blank text), every
// record buffer cleared and every file's use count 0 (a data file still open is closed first).
void initialiseGlobals();

}  // namespace app
