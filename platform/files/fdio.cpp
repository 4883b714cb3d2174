// SPDX-License-Identifier: MIT
#include "platform/files/fdio.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/process/stop.h"

namespace platform {

namespace {

bool g_writeSignalsIgnored = false;  // IgnoreWriteSignals was called

// A call cut short by a signal is tried again, unless the signal asked the program to stop.
bool Again(long result) { return result < 0 && errno == EINTR && !StopPending(); }

bool WriteLoop(int fd, const char* p, size_t n, bool mayBlock) {
  // A descriptor that does not block is written at once and waited on only when it is
  // full: some devices (/dev/random) take every write but never report POLLOUT.
  const int fl = mayBlock ? ::fcntl(fd, F_GETFL) : -1;
  const bool waitFirst = mayBlock && (fl == -1 || !(fl & O_NONBLOCK));
  while (n > 0) {
    // A pipe takes up to PIPE_BUF bytes without waiting once it has room.
    const size_t chunk = mayBlock ? std::min<size_t>(n, PIPE_BUF) : n;
    if (waitFirst && !WaitReady(fd, POLLOUT)) return false;
    ssize_t w = ::write(fd, p, chunk);
    if (w < 0 && errno == EINTR) {
      if (StopPending()) return false;
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {  // a non-blocking descriptor
      if (!WaitReady(fd, POLLOUT)) return false;
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool Usable(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

int OpenRetry(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (Again(fd));
  return fd;
}

int OpenAtRetry(int dir, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(dir, name, flags, mode);
  } while (Again(fd));
  return fd;
}

// O_NONBLOCK keeps the open of a FIFO or a device from waiting; a regular file then
// loses it again, so that its reads are the plain ones.
int OpenPlainFile(int dir, const std::string& name, int flags, struct stat& st) {
  if (!Usable(name)) {
    errno = ENOENT;
    return -1;
  }
  const int fd = OpenAtRetry(dir, name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int OpenRegular(const std::string& path) {
  struct stat st;
  const int fd = OpenPlainFile(AT_FDCWD, path, O_RDONLY, st);
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = ENOENT;  // no file: not found
  return fd;
}

ssize_t ReadSome(int fd, void* dst, size_t n) {
  ssize_t r;
  do {
    r = ::read(fd, dst, n);
  } while (Again(r));
  return r;
}

// The stop signals are let in only inside ppoll: one that comes after the look at the
// pending stop still cuts the wait short instead of being missed until the next signal.
bool WaitReady(int fd, short events) {
  const sigset_t stops = StopSignalSet();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &stops, &old);
  sigset_t inside = old;
  for (int sig : kStopSignals) sigdelset(&inside, sig);
  const struct timespec now {};
  bool ready = false;
  int error = 0;
  for (;;) {
    pollfd p{fd, events, 0};
    // With a stop pending, only a look whether it is ready now.
    const int r = ppoll(&p, 1, StopPending() ? &now : nullptr, &inside);
    if (r > 0) {
      ready = true;  // also for POLLERR or POLLHUP: the write then tells what is wrong
      break;
    }
    if (r == 0) {
      error = EINTR;
      break;
    }
    if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!ready) errno = error;
  return ready;
}

// Unless the process ignores them, SIGPIPE and SIGXFSZ are held back meanwhile; a signal
// this write raised is taken away before the mask is restored.
bool WriteAll(int fd, const char* p, size_t n, bool mayBlock) {
  if (n == 0) return true;
  if (g_writeSignalsIgnored) return WriteLoop(fd, p, n, mayBlock);
  sigset_t held, old, before;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &held, &old);
  sigemptyset(&before);
  sigpending(&before);
  const bool ok = WriteLoop(fd, p, n, mayBlock);
  const int error = errno;  // the write's, whatever the clean-up below leaves
  if (!ok) {
    sigset_t now;
    sigemptyset(&now);
    sigpending(&now);
    const struct timespec zero {};
    for (int sig : {SIGPIPE, SIGXFSZ}) {
      if (sigismember(&now, sig) == 1 && sigismember(&before, sig) != 1 &&
          sigismember(&old, sig) != 1) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        sigtimedwait(&one, nullptr, &zero);
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return ok;
}

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  g_writeSignalsIgnored = true;
}

}  // namespace platform
