// Referential integrity between the data files. The engine knows nothing of the relations
// (app/dictionary: childrenOf), so the program keeps them itself: deleting a record deletes its
// descendants, and a change of a parent's identifier is carried into its children's link
// fields. Each operation works inside one transaction over the record's file set
// (transactionFiles), waiting at most 2 seconds for the locks of other stations, and reports
// failures with the standard messages; after a failure every data file holds exactly what it
// held before (the record buffers may hold records read during the attempt).
//
// The child files are taken through the file-use protocol and released before returning, so
// the use counts are the same before and after each call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dictionary/dictionary.h"
#include "app/shell/show_warning.h"

namespace app {

// Remembers the current record's identifier (SEA:SEASYSID, TEA:TEASYSID, ROS:PLASYSID,
// GAM:GAMSYSID) as the value its children link to; nothing for STATS and CONFIG. The update
// forms call it when they begin changing a record.
void RememberLinkValue(FileId f);
// The value remembered for the file (0 when none).
int32_t RememberedLinkValue(FileId f);
// Puts a value back as the file's remembered one (a form that remembered its own record's
// identifier at its start, before its save); ForgetLinkValue clears it (a form's end), so that
// no later form carries another record's old identifier.
void SetRememberedLinkValue(FileId f, int32_t value);
inline void ForgetLinkValue(FileId f) { SetRememberedLinkValue(f, 0); }

// Writes on records of other files that go with a record's write or delete (the game's step on
// its team's won/lost record), done in the record's own transaction so that no other station,
// and no crash, ever sees one without the other. `write` runs once the transaction holds every
// file (after a delete has read its record again, before the record's own write); false: it
// failed, with the message to show in `failure`, and everything is rolled back.
struct CompanionWrite {
  std::vector<FileId> files;  // beside the record's own file set
  std::function<bool(PendingWarning& failure)> write;
};

// The records the cascading delete of the file's current record would remove with it, by file
// (no entry for a file with none); read through handles of their own, holding no lock once it
// returns, so a form counts them before it asks whether to delete.
using DescendantCounts = std::map<FileId, int32_t>;
DescendantCounts CountDescendants(FileId f);

// Every failure below is shown once its transaction is rolled back, never while the files are
// held.

// Deletes the file's current record (the one last read) with all its descendants: 0 success,
// 1 failure (message shown, every file as before).
int DeleteRecordCascading(FileId f, const CompanionWrite* with = nullptr);

// Rewrites the file's current record from its record buffer and, when its identifier differs
// from the remembered one, carries the new identifier into its children: 0 success, 1 failure
// (message shown, every file as before). A record changed by another station since it was read
// under watch is refused with "This record was changed by another station.".
int UpdateRecordCascading(FileId f, const CompanionWrite* with = nullptr);

// The write of a new record: the rewrite of the record numbered when its form started, or an
// add; with `with`, both in one transaction over the file and the companion's files. 0 success,
// 1 failure: message 24 naming the unique key the record duplicates, 14 another error of the
// write (or the companion's own message), every file as before.
int InsertRecord(FileId f, bool numbered, const CompanionWrite* with = nullptr);

// The description text of the unique key the record buffer duplicates ("Season description
// key"), or empty when it duplicates none that has one.
std::string DuplicatedKey(FileId file);

}  // namespace app
