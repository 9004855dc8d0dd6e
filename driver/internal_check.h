// Internal checks of the engine. A broken invariant ends the process with
// "Internal error : lkfbt line " and the number of the check; there is no recovery.
// Every check has its own number, listed here and nowhere else.
#pragma once

namespace larkspur {

enum class Check : int {
  // Entry tree inside a page
  EqualKeysInPage = 101,         // an insert met an entry with the same key
  SplitTooFewEntries = 102,      // a page to split holds fewer than two entries
  EntryTooLong = 103,            // an entry longer than 15093 bytes
  NoEntryOnDescent = 104,        // a page of level > 0 has no entry not above the key sought
  LevelMismatch = 105,           // a child page is not one level below its parent
  ParentEntryMissing = 106,      // removal found no parent entry for a page
  CursorInsertOutOfOrder = 107,  // an insert through a cursor does not belong after its entry
  EmptyPageInTree = 108,         // a page reached through the tree holds no entries
  TooManyEntriesInPage = 109,    // a page holds more entries than its size allows
  ChildOutOfRange = 110,         // a child page's keys lie outside its parent entry's range

  // Page file
  PageInNoRegion = 201,           // a page number lies in no size-class region
  StoredSizeMismatch = 202,       // a stored size does not round up to the page's region class
  EntriesPastExpandedSize = 203,  // the packed entries do not end at the expanded size
  ExpandedAboveFullSize = 204,    // a packed image is larger than the page's full size
  ImageTooLarge = 205,            // a page image rounds up to more than 15104 bytes
  BadCompressedImage = 206,       // a compressed entry area does not expand
  BadPackedEntries = 207,         // a packed entry area is malformed
  RenumberEmptyPage = 208,        // a page to renumber holds no entries
  RenumberNoParent = 209,         // no parent entry points at a page being renumbered
  PushTooFar = 210,               // regions pushed up by more units than the class below
  CounterExhausted = 211,         // the number counter's top byte would reach 0xFE
  PlacementDiverges = 212,        // placement of dirty pages does not settle
  BadImageHeader = 213,           // a page image's header fields are inconsistent
  BadLogImage = 214,              // a logged image names no valid home or size
  BadHeaderRegions = 215,         // the header's region tables are not ascending runs of pages
  ChangeWithoutLock = 216,        // a page was changed in an access that holds no writer lock

  // Raised by the file layer (platform/os/disk_file.h), which prints the same message:
  //   901  a ciphered read or write is not a multiple of 64 bytes
  //   902  a byte-range lock failed for a reason other than "taken" or "not supported"
};

[[noreturn]] void internalError(Check check);

inline void require(bool ok, Check check) {
  if (!ok) internalError(check);
}

}  // namespace larkspur
