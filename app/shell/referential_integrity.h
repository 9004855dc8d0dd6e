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

#include "app/dictionary/dictionary.h"

namespace app {

// Remembers the current record's identifier (SEA:SEASYSID, TEA:TEASYSID, ROS:PLASYSID,
// GAM:GAMSYSID) as the value its children link to; nothing for STATS and CONFIG. The update
// forms call it when they begin changing a record.
void RememberLinkValue(FileId f);
// The value remembered for the file (0 when none).
int32_t rememberedLinkValue(FileId f);
// Puts a value back as the file's remembered one (a form that remembered its own record's
// identifier at its start, before its save); ForgetLinkValue clears it (a form's end), so that
// no later form carries another record's old identifier.
void setRememberedLinkValue(FileId f, int32_t value);
inline void ForgetLinkValue(FileId f) { setRememberedLinkValue(f, 0); }

// Deletes the file's current record (the one last read) with all its descendants: 0 success,
// 1 failure (message shown, every file as before).
int DeleteRecordCascading(FileId f);

// Rewrites the file's current record from its record buffer and, when its identifier differs
// from the remembered one, carries the new identifier into its children: 0 success, 1 failure
// (message shown, every file as before). A record changed by another station since it was read
// under watch is refused with "This record was changed by another station.".
int UpdateRecordCascading(FileId f);

}  // namespace app
