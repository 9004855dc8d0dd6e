// Transactions over several files: one per process, shared by every open table.
//
// A table's file joins with join(); from then on the accesses of every operation on it keep
// their changes in the cache as dirty pages and keep the file's writer lock, until commit() or
// rollBack() ends the transaction for every file in it.
//
// Committing one changed file is its ordinary two-pass commit. Committing two or more:
//   1. the transaction control file (an ordinary Larkspur file used as a set of 4-byte keys)
//      is opened, shared, created when missing;
//   2. a transaction id is chosen (the first one drawn from the system's random source, then
//      the next number not in the control file) and stored there, committed;
//   3. each changed file receives the marker entry (key 0xFF: the id, u32 little-endian, the
//      control file's name as set, zero-terminated, and the full path of the file that name
//      led to, zero-terminated) and runs its first pass (its log is durable and its header
//      points at it);
//   4. the id is removed from the control file, committed: the transaction is now durable;
//   5. each file runs its second pass.
// A file found at open with a pending log and a marker is rolled back while the control file
// still holds the marker's id, and rolled forward otherwise (also when the control file cannot
// be read); without a marker it is always rolled forward. The control file is looked for at the
// full path the writing station used, so that a recovery started from another directory finds
// it, and at the name as the recovering station resolves it, so that a station that sees the
// folder at another path (its drive set elsewhere) finds it too.
//
// When a first pass fails, every file whose first pass ran (the failing one too) gets back the
// header it had before, so its log is abandoned, and the commit returns the error. The id is
// then removed only when every header was put back; otherwise it stays in the control file so
// that whatever log is left is rolled back at the next open.
//
// Random first ids matter: an id removed from the control file could otherwise be drawn again
// by another station while some file still holds a pending log with the old id, and that file
// would be rolled back although its transaction had committed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/pagefile/page_file.h"

namespace larkspur {

// The places a commit over several files passes, for tests that stop a process there.
enum class TxnPoint {
  IdStored,       // the id is in the control file
  FirstPassDone,  // the first pass of file `files` (counted from 1) is done
  IdRemoved,      // the id is gone from the control file: the transaction is durable
  SecondPassesDone,
};

class Transaction {
 public:
  static constexpr const char* kDefaultControlFile = "c:\\larkspur.tcf";

  // The control file's name as the option "TCF=" sets it, and as markers record it.
  const std::string& controlFile() const { return controlFile_; }
  void setControlFile(std::string name) { controlFile_ = std::move(name); }
  // The control file's name for the disk (file-name completion, default extension "TCF").
  static std::string controlFilePath(const std::string& name);

  // Adds `pf` to the transaction (once), switches it to write mode and takes its access lock
  // for the rest of the transaction. 0, or 36 when the file's header is not a Larkspur one.
  int join(PageFile& pf);
  bool includes(const PageFile* pf) const;
  bool active() const { return !files_.empty(); }
  size_t files() const { return files_.size(); }

  // Makes the changes of every file durable together; 0 or the error. In every case the
  // transaction ends: each file drops what is left uncommitted, leaves and releases its lock.
  int commit();
  // Drops the uncommitted changes of every file; the transaction ends.
  void rollBack();
  // `pf` is closing: it drops its uncommitted changes and leaves the transaction.
  void forget(PageFile* pf);

  // Called at each point of a commit over several files (tests only; null by default).
  using Seam = void (*)(TxnPoint point, size_t files);
  static void setTestSeam(Seam seam);

 private:
  int commitSeveral(const std::vector<PageFile*>& changed);
  void end();

  std::string controlFile_ = kDefaultControlFile;
  std::vector<PageFile*> files_;
  bool haveId_ = false;
  uint32_t nextId_ = 0;
};

// The process's transaction.
Transaction& transaction();

// Ends an access of `pf` (commit and release of its lock) unless `pf` is in the transaction,
// whose commit ends it. The commit's error.
int endAccessOutsideTransaction(PageFile& pf);

// The marker of a file: key 0xFF, data the id (u32 little-endian), the control file's name and
// its full path, each zero-terminated (markers of earlier versions end with the name). Read
// inside an access of `pf`.
struct TxnMarker {
  uint32_t id = 0;
  std::string controlFile;  // as set ("c:\larkspur.tcf")
  std::string controlPath;  // the file it led to for the writing station; empty when not kept
};
bool readMarker(PageFile& pf, TxnMarker& out);
// Where recovery looks for the control file a marker names, in turn: the file it led to for
// the writing station, and where the name leads from here when that is another file (the
// folder mounted at another path).
std::vector<std::string> controlFilePlaces(const TxnMarker& marker);

// The recovery decision for a file with a pending log (see above); every page file created
// after installRecovery() uses it. installRecovery() may be called any number of times.
bool shouldRollBack(PageFile& pf);
void installRecovery();

}  // namespace larkspur
