#include "driver/txn/transaction.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "driver/pagefile/access.h"
#include "driver/table/table.h"
#include "platform/os/disk.h"
#include "platform/os/disk_file.h"
#include "platform/os/file_ops.h"

namespace larkspur {

namespace {

Transaction::Seam gSeam = nullptr;

void seam(TxnPoint point, size_t files) {
  if (gSeam) gSeam(point, files);
}

Bytes markerKey() { return Bytes(1, char(Stream::Marker)); }

Bytes idKey(uint32_t id) {
  Bytes k(4, '\0');
  for (int i = 0; i < 4; ++i) k[size_t(i)] = char(id >> (8 * i));
  return k;
}

uint32_t randomNumber() {
  uint32_t v = 0;
  if (::getrandom(&v, sizeof v, 0) == ssize_t(sizeof v)) return v;
  // Without the random source the clock and the process id still keep two stations apart.
  return platform::tickCount() * 2654435761u ^ uint32_t(::getpid());
}

}  // namespace

Transaction& transaction() {
  static Transaction t;
  return t;
}

void Transaction::setTestSeam(Seam s) { gSeam = s; }

std::string Transaction::controlFilePath(const std::string& name) {
  return completeFileName(name, "TCF");
}

int Transaction::join(PageFile& pf) {
  if (includes(&pf)) return 0;
  pf.beginWrite();
  if (int r = pf.refresh()) {
    pf.endAccess();
    return PageFile::accessFailure(r);
  }
  files_.push_back(&pf);
  return 0;
}

bool Transaction::includes(const PageFile* pf) const {
  return std::find(files_.begin(), files_.end(), pf) != files_.end();
}

int Transaction::commit() {
  std::vector<PageFile*> changed;
  for (PageFile* pf : files_)
    if (pf->dirty()) changed.push_back(pf);
  int rc = 0;
  if (changed.size() == 1)
    rc = changed.front()->commit();
  else if (changed.size() > 1)
    rc = commitSeveral(changed);
  end();
  return rc;
}

int Transaction::commitSeveral(const std::vector<PageFile*>& changed) {
  const std::string controlPath = controlFilePath(controlFile_);
  PageFile control(platform::Disk::current().file(controlPath));
  if (int rc = control.open(controlPath, "",
                            platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone |
                                platform::OpenMode::Create))
    return rc;
  uint32_t id = 0;
  {
    Access a(control, true);
    if (!a.valid()) return Result::InvalidFile;
    if (!haveId_) {
      nextId_ = randomNumber();
      haveId_ = true;
    }
    id = nextId_;
    while (getEntry(control, idKey(id))) ++id;
    putEntry(control, idKey(id), Bytes());
    if (int rc = a.end()) return rc;
  }
  nextId_ = id + 1;
  seam(TxnPoint::IdStored, 0);

  // The name as set, for stations that reach the folder by another path (a drive setting of
  // their own), and the file this station used, for one whose current directory differs.
  Bytes marker = idKey(id) + controlFile_ + '\0' +
                 platform::absolutePath(controlFilePath(controlFile_)) + '\0';
  int rc = 0;
  size_t ran = 0;
  for (PageFile* pf : changed) {
    putEntry(*pf, markerKey(), marker);
    ++ran;
    rc = pf->commitFirstPass();
    if (rc) break;
    seam(TxnPoint::FirstPassDone, ran);
  }
  // Put back the headers of the files whose first pass ran, the failing one too: its header
  // may already point at its log. While a header could not be put back, the id stays in the
  // control file, so that log is rolled back wherever it is found.
  bool allAbandoned = true;
  auto abandon = [&] {
    for (size_t i = 0; i < ran; ++i)
      if (changed[i]->abandonFirstPass() != 0) allAbandoned = false;
  };
  if (rc) abandon();
  if (allAbandoned) {
    Access a(control, true);
    int removed = a.valid() ? 0 : Result::InvalidFile;
    if (!removed) {
      deleteEntry(control, idKey(id));
      removed = a.end();
    }
    if (removed && !rc) {
      // The transaction did not become durable: none of its logs may ever be replayed.
      rc = removed;
      abandon();
    }
  }
  if (!rc) seam(TxnPoint::IdRemoved, changed.size());
  control.close();
  if (rc) return rc;
  // The transaction is durable; a file changed under it by something that ignores the locks
  // makes the commit answer 36 all the same, so that nothing is acknowledged into it.
  for (PageFile* pf : changed)
    if (int second = pf->commitSecondPass(); second && !rc) rc = second;
  seam(TxnPoint::SecondPassesDone, changed.size());
  return rc;
}

void Transaction::end() {
  std::vector<PageFile*> files;
  files.swap(files_);
  for (PageFile* pf : files) {
    if (pf->dirty()) pf->discard();
    pf->endAccess();
  }
}

void Transaction::rollBack() {
  for (PageFile* pf : files_) pf->discard();
  end();
}

void Transaction::forget(PageFile* pf) {
  auto it = std::find(files_.begin(), files_.end(), pf);
  if (it == files_.end()) return;
  files_.erase(it);
  pf->discard();
  pf->endAccess();
}

int endAccessOutsideTransaction(PageFile& pf) {
  return transaction().includes(&pf) ? 0 : pf.endAccess();
}

bool readMarker(PageFile& pf, TxnMarker& out) {
  auto data = getEntry(pf, markerKey());
  if (!data || data->size() < 5) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(data->data());
  out.id = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  const char* text = data->data() + 4;
  size_t left = data->size() - 4;
  out.controlFile.assign(text, strnlen(text, left));
  // Markers written before the path was kept end with the name.
  size_t past = std::min(left, out.controlFile.size() + 1);
  out.controlPath.assign(text + past, strnlen(text + past, left - past));
  return true;
}

namespace {
// Whether the control file at `path` holds `id`; false when it cannot be read.
bool holdsId(const std::string& path, uint32_t id) {
  PageFile control(platform::Disk::current().file(path));
  if (control.open(path, "", platform::OpenMode::Read | platform::OpenMode::DenyNone) != 0)
    return false;
  Access a(control, false);
  return a.valid() && getEntry(control, idKey(id)).has_value();
}
}  // namespace

std::vector<std::string> controlFilePlaces(const TxnMarker& marker) {
  std::vector<std::string> places;
  if (!marker.controlPath.empty()) places.push_back(marker.controlPath);
  std::string here = platform::absolutePath(Transaction::controlFilePath(marker.controlFile));
  if (here != marker.controlPath) places.push_back(std::move(here));
  return places;
}

bool shouldRollBack(PageFile& pf) {
  TxnMarker marker;
  if (!readMarker(pf, marker)) return false;
  // The control file is looked for where the writing station found it, whatever this
  // station's current directory, and where the name leads from here. Ids are drawn at random,
  // so a control file that is not the writer's holds the id only by a chance of one in four
  // thousand million.
  for (const std::string& place : controlFilePlaces(marker))
    if (holdsId(place, marker.id)) return true;
  return false;
}

namespace {
// A file's marker names the last multi-file commit that changed it. A commit of the file on
// its own drops it: otherwise a log that commit leaves pending would be judged by the old id,
// and rolled back, with its pages perhaps already half home, were that id in a control file
// again (ids are reused once removed, and a station that died mid-commit leaves its id).
void dropMarker(PageFile& pf) { deleteEntry(pf, markerKey()); }
}  // namespace

void installRecovery() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  PageFile::setDefaultRollBackDecider(shouldRollBack);
  PageFile::setBeforeLoneCommit(dropMarker);
}

}  // namespace larkspur
