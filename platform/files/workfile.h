// SPDX-License-Identifier: MIT
// Files of the program's own in directories others may share: plain files opened without
// blocking, work files created exclusively and privately, and a file's new version put in
// its place in one step.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A descriptor closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// A file's identity: the same device and inode is the same file, whatever its name now.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};
FileId IdOf(const struct stat& st);

// A file this run made, held open while the run lasts: an inode in use is not given to
// another file, so a name that shows the same identity still names this file.
struct OwnFile {
  UniqueFd held;
  FileId id;
  bool Known() const { return held.Valid(); }
  // Takes over `fd`, just made; false (nothing held) when it is not valid.
  bool Hold(int fd);
};


// Creates `name` in `dir` as a new file of this run's, open for writing: never an entry
// that is there already (EEXIST), never through a link, mode 0600.
int CreateOwnFile(int dir, const std::string& name);

// The same under a name no entry has yet: `stem`, random capitals and digits, `ext`.
// The name made is put in `name`.
int CreateOwnFileNamed(int dir, std::string_view stem, std::string_view ext, std::string& name);

// Removes `name` from `dir` only while it still is the file `id`.
bool EraseIfSame(int dir, const std::string& name, const FileId& id);

// Where a file's bytes live: an open directory and the entry's name in it.
struct FilePlace {
  UniqueFd dir;
  std::string name;
};

// Follows `path` through its symbolic links to the entry they end at, whether or not
// that entry exists. As the kernel's protected_symlinks would, a link in a sticky
// world-writable directory that is neither this user's nor the directory owner's is not
// followed (EACCES). False with errno set when the place cannot be had.
bool LocateFile(std::string_view path, FilePlace& place);

// How a replacement went: the step that failed, if one did, and the error it met.
struct Replacement {
  enum class Step {
    kNone,    // done: the target holds the new bytes
    kTarget,  // the target exists and is not a plain file
    kCreate,  // the new version could not be made
    kRead,    // its source could not be read
    kWrite,   // nor written
    kFlush,   // nor flushed to disk
    kRename,  // nor put in the target's place
    kStale,   // the target is no longer the file it was made from: left alone
  };
  Step failed = Step::kNone;
  int error = 0;  // errno of that step
  explicit operator bool() const { return failed == Step::kNone; }
};

// A file's new version, written beside it where no one else can reach it until it takes
// the file's place: a file without a name (O_TMPFILE), or else one created exclusively
// under a random name, mode 0600 until it is given the old file's owner, group (where
// permitted) and mode, all before its first byte. Dropped without a trace unless
// committed.
class NewVersion {
 public:
  NewVersion() = default;
  ~NewVersion();
  NewVersion(const NewVersion&) = delete;
  NewVersion& operator=(const NewVersion&) = delete;

  // Starts the new version of the entry `place` names. `old` is that file's status, or
  // null for a file not there yet (then it gets the mode the umask leaves). With
  // `unnamed` false it is made under a random name straight away (for tests).
  Replacement Start(const FilePlace& place, const struct stat* old, bool unnamed = true);
  int Fd() const { return fd_.Get(); }
  // Flushes it to disk and renames it over the entry in one step; the directory flushed.
  // `lastCheck`, when given, is asked right before the rename: an errno value it gives
  // stops there (kStale), the entry left as it is.
  Replacement Commit(const std::function<int()>& lastCheck = {});

 private:
  void Drop();
  UniqueFd fd_;
  int dir_ = -1;         // the place's directory, which outlives this object
  std::string target_;   // the entry it replaces
  std::string temp_;     // its own name in the directory, once it has one
};

}  // namespace platform
