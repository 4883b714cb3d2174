// SPDX-License-Identifier: MIT
#include "platform/files/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/process/stop.h"

namespace platform {

namespace {

constexpr long kNfsMagic = 0x6969;
constexpr long kPollNanos = 20'000'000;  // between two tries of a held lock

bool OnNfs(int fd) {
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == kNfsMagic;
}

// One try at both locks; true when held (or when the file system keeps none).
bool TryBoth(int fd, bool useFlock, bool& flockHeld) {
  if (useFlock && !flockHeld) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      flockHeld = true;
    else if (errno != ENOLCK)
      return false;
  }
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode == -1 || (mode & O_ACCMODE) == O_RDONLY) return true;  // a write lock needs a writable file
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // from 0, length 0: the whole file, however it grows
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  if (errno == EINVAL) {  // a kernel without OFD locks: the process's own kind
    if (::fcntl(fd, F_SETLK, &lock) == 0) return true;
  }
  return errno == ENOLCK;
}

}  // namespace

bool TryLockFile(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR && !StopPending());
  return r == 0;
}

bool LockMessage(int fd, std::chrono::milliseconds patience) {
  const bool useFlock = !OnNfs(fd);
  bool flockHeld = false;
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (TryBoth(fd, useFlock, flockHeld)) return true;
    if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (StopPending()) {
      errno = EINTR;
      return false;
    }
    if (std::chrono::steady_clock::now() >= until) {
      errno = EWOULDBLOCK;
      return false;
    }
    const struct timespec pause {0, kPollNanos};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace platform
