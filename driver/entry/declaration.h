// The declaration of a table as the engine keeps it, made from the runtime's control block when
// the first call for a file creates its TableHandle.
//
// The record description becomes one field descriptor per entry, groups included, numbered by
// position. A field is an overlay when it starts at or before the start of any field declared
// before it, leaving out the groups that contain it (a group's first member shares the group's
// start without overlaying anything); every member of an overlaying group, at any depth, is an
// overlay too. A group's element size is the sum of the sizes of its direct members, counting
// only members that do not start at or before the start of an earlier member of the same group,
// so that a member laid over another is not counted twice.
#pragma once

#include "driver/table/descriptors.h"
#include "larkspur/contract.h"

namespace larkspur {

// Fills `out` from the declaration in `cb` and returns 0, or returns the error and leaves `out`
// empty:
//   47  record length 64001 or more, or above 15067 (a record a page cannot hold; checked
//       after everything else); more than 64000 fields; more than four dimensions, a zero
//       dimension, or an element count or size that does not fit 16 bits; a text field of length
//       0, or longer than 64000 unless it is an overlay; a decimal of 0 bytes; more than 240
//       keys or a key list missing; more than 255 memos, a memo list missing, or a memo larger
//       than 64000; anything the stored definition cannot hold (a field beyond the record, a key
//       without components);
//   75  an entry that is neither a field nor a group, a field entry with the group type code,
//       a description missing or a group whose members run past its end; a key component that
//       is 0 or beyond the last field, or names an array, or a key whose components do not fit
//       the record;
//   79  an unknown type code, or a type accepted only as an overlay (4, 5, 11, 13, 14) on a
//       field that is not one.
int makeDefinition(const ControlBlock& cb, Definition& out);

}  // namespace larkspur
