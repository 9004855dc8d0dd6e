// Access: one access to a page file's pages, from the header check to the commit.
//   { Access a(pf, /*write=*/true); ...insert, remove...; int rc = a.end(); }
// A read access takes the reader lock, a write access the writer lock (for files shared
// with writers). Ending the access commits and releases the lock; so does the destructor.
#pragma once
#include "driver/pagefile/page_file.h"

namespace larkspur {

class Access {
 public:
  Access(PageFile& pf, bool write) : pf_(pf) {
    if (write) pf_.beginWrite();
    valid_ = pf_.refresh() == 0;
  }
  ~Access() {
    if (!ended_) pf_.endAccess();
  }
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;

  // False when the header on disk is not a Larkspur header.
  bool valid() const { return valid_; }
  // Commits and releases the lock; returns the commit's error code.
  int end() {
    ended_ = true;
    return pf_.endAccess();
  }

 private:
  PageFile& pf_;
  bool valid_ = false;
  bool ended_ = false;
};

}  // namespace larkspur
