// Files taken whole: read in one piece, replaced in one piece, erased.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The whole content of an existing plain file, its name matched ignoring case; false on
// any failure to open or read it.
bool ReadWholeFile(std::string_view name, std::string& bytes);

// How a replacement went: the step that failed, if one did, and the error it met.
struct Replacement {
  enum class Step {
    kNone,    // done: the target holds the new bytes
    kTarget,  // the target exists and is not a plain file
    kCreate,  // the temporary file could not be made
    kWrite,   // nor written
    kFlush,   // nor flushed to disk
    kRename,  // nor renamed over the target
  };
  Step failed = Step::kNone;
  int error = 0;  // errno of that step
  explicit operator bool() const { return failed == Step::kNone; }
};

// Writes `bytes` to a temporary file, flushes it to disk and renames it over `target` in
// one step, so `target` is either left as it was or holds all of `bytes`, with the old
// file's permissions. The temporary is `temp`, or when that is empty a new name beside
// `target`. On a failure the temporary is removed and `target` is untouched. Both names
// are taken as written.
Replacement ReplaceFile(std::string_view target, std::string_view temp, std::string_view bytes);

bool Erase(std::string_view name);  // matched ignoring case; a missing file is a failure

}  // namespace platform
