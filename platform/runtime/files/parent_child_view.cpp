/*
 * Nests two views: the outer one steps through the parents, and for each parent the inner one is
 * reopened over the children sharing its link value. open() starts the walk, and calling it again
 * restarts it from the first parent.
 */
#include "platform/runtime/files/parent_child_view.h"

namespace runtime {

ParentChildView::ParentChildView(DataFile& parent, int parentKey, std::string_view parentLink,
                                 DataFile& child, int childKey)
    : parents_(parent, parentKey), children_(child, childKey), parent_(parent), child_(child) {
  parentLink_ = parent.field(parentLink);
  const auto& keys = child.declaration().keys;
  // Key numbers start at 1, so key 1 is keys[0]. A number out of range or a key without components
  // leaves childLink_ null, which open() reports as InvalidFilter.
  if (childKey >= 1 && size_t(childKey) <= keys.size() && !keys[childKey - 1].components.empty())
    childLink_ = &child.declaration().fields[keys[childKey - 1].components.front().field];
  // The children of one parent: the child key's first component held to the link value.
  children_.setRange(1);
  parents_.skipPositions();
  children_.skipPositions();
}

void ParentChildView::lookup(DataFile& other, std::string_view parentField, int otherKey) {
  parents_.join(other, parentField, otherKey);
}

int ParentChildView::fail(const ErrorInfo& e) {
  error_ = e;
  return error_.code;
}

int ParentChildView::open() {
  inParent_ = false;
  first_ = false;
  if (!parentLink_ || !childLink_)
    return fail(runtimeError(ErrorCode::InvalidFilter, "The view names no such field or key"));
  if (parents_.open()) return fail(parents_.lastError());
  error_ = {};
  return 0;
}

int ParentChildView::nextParent() {
  if (parents_.next()) return fail(parents_.lastError());
  // The link value must be in the child's buffer before children_.open(), since the range is held
  // to it.
  writeField(*childLink_, child_.record(), readField(*parentLink_, parent_.record()));
  if (children_.open()) return fail(children_.lastError());
  return 0;
}

int ParentChildView::next() {
  for (;;) {
    if (!inParent_) {
      // Running out of parents returns NoRecord here and ends the walk; a childless parent only
      // loops round to the next.
      if (int rc = nextParent()) return rc;
      inParent_ = true;
      first_ = true;
    } else {
      first_ = false;
    }
    int rc = children_.next();
    if (rc == 0) {
      error_ = {};
      return 0;
    }
    if (rc != ErrorCode::NoRecord) return fail(children_.lastError());
    inParent_ = false;  // this parent's children are done
  }
}

}  // namespace runtime
