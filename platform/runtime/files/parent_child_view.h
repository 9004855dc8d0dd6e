// A parent file walked once in a key's order, each of its records with its children: the
// records of a child file whose key's first component holds the parent's link value, one after
// another. A row pairs one parent record (in the parent's buffer) with one child (in the
// child's buffer); a parent without children gives no row. Every parent record and every child
// record is read once.
//
//   ParentChildView rows(ROSTER, RosKey::PLASYSIDKEY, "ROS:PLASYSID", STATS, StsKey::PLASYSIDKEY);
//   rows.lookup(TEAMS, "ROS:TEASYSID", TeaKey::TEASYSIDKEY);  // the player's team with him
//   if (rows.open() == 0)
//     while (rows.next() == 0) add(line, into player);
//
// - The children of a parent are those whose child key's first component equals the parent's
//   link field, in the child key's order: ROS:TEAPLAYERKEY gives a team's players by last name.
// - A lookup fetches, after each parent record, one record of a third file through a key whose
//   first component is set to the parent's field (cleared apart from that value when there is
//   none), as View::join does.
// - Reading reports 33 after the last row; any other code is the error of the file that failed,
//   kept in lastError().
//
// The view reads into the files' record buffers; it is used from the application's one thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/files/error_texts.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/files/view.h"

namespace runtime {

class ParentChildView {
 public:
  ParentChildView(DataFile& parent, int parentKey, std::string_view parentLink, DataFile& child,
                  int childKey);

  void lookup(DataFile& other, std::string_view parentField, int otherKey);

  int open();  // from the first parent in key order
  int next();  // the next row: 0, 33 after the last, or another file's error

  // The row just read is its parent's first.
  bool firstOfParent() const { return first_; }
  const ErrorInfo& lastError() const { return error_; }

 private:
  int nextParent();
  int fail(const ErrorInfo& e);

  View parents_;
  View children_;
  DataFile& parent_;
  DataFile& child_;
  const FieldDecl* parentLink_ = nullptr;
  const FieldDecl* childLink_ = nullptr;
  bool inParent_ = false;  // the children of the parent in the buffer are being read
  bool first_ = false;
  ErrorInfo error_;
};

}  // namespace runtime
