// SPDX-License-Identifier: MIT
#include "platform/files/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/files/fdio.h"
#include "platform/files/names.h"

namespace platform {

// Reads, replaces and erases files by name. Reading and erasing pass the name through ResolveName
// first, while replacing takes it as written. A replacement goes from LocateFile to ReplaceFileAt,
// which starts a NewVersion beside the target, fills it and commits it by rename.
bool ReadWholeFile(std::string_view name, std::string& bytes) { return ReadWholeFile(name, bytes, SIZE_MAX); }

bool ReadWholeFile(std::string_view name, std::string& bytes, size_t limit) {
  bytes.clear();
  if (!Usable(name)) return false;
  struct stat st;
  const UniqueFd fd(OpenPlainFile(AT_FDCWD, ResolveName(name), O_RDONLY, st));
  if (!fd.Valid()) return false;
  char chunk[65536];
  for (;;) {
    const ssize_t r = ReadSome(fd.Get(), chunk, sizeof chunk);
    if (r < 0) {
      bytes.clear();
      return false;
    }
    if (r == 0) return true;
    // bytes never exceeds limit, so the subtraction cannot wrap. With limit 10 and 8 bytes held, a
    // read of 3 fails (3 > 2), while a read of 2 fits.
    if (static_cast<size_t>(r) > limit - bytes.size()) {
      bytes.clear();
      errno = EFBIG;
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(r));
  }
}

Replacement ReplaceFile(std::string_view target, std::string_view bytes) {
  using Step = Replacement::Step;
  FilePlace place;
  if (!LocateFile(target, place)) return {Step::kCreate, errno};
  return ReplaceFileAt(place, bytes);
}

Replacement ReplaceFileAt(const FilePlace& place, std::string_view bytes) {
  using Step = Replacement::Step;
  struct stat old;
  // A link standing here is seen as itself and refused with EINVAL, since following links is the
  // locating step's work.
  const bool hadOld = ::fstatat(place.dir.Get(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (hadOld && !S_ISREG(old.st_mode))  // only a plain file is replaced
    return {Step::kTarget, S_ISDIR(old.st_mode) ? EISDIR : EINVAL};

  NewVersion next;
  if (Replacement r = next.Start(place, hadOld ? &old : nullptr); !r) return r;
  // Returning early leaves the target untouched: the destructor of next drops the unfinished file,
  // after errno has been copied.
  if (!WriteAll(next.Fd(), bytes.data(), bytes.size())) return {Step::kWrite, errno};
  return next.Commit();
}

bool Erase(std::string_view name) {
  if (!Usable(name)) return false;
  return ::unlink(ResolveName(name).c_str()) == 0;  // a directory fails with EISDIR
}

}  // namespace platform
