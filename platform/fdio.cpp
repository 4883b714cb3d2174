/*
 * Retries opens, reads and writes that a signal interrupts, and turns a broken pipe or size limit
 * into a failed write. A process-wide flag picks the write path: directly into the loop once both
 * signals are ignored, otherwise with them blocked in the calling thread. That second path ends by
 * restoring the caller's mask and the write's errno.
 */
#include "platform/fdio.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace platform {

namespace {

bool g_writeSignalsIgnored = false;  // IgnoreWriteSignals was called

bool WriteLoop(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    // A write may be partial: if 4096 of 10000 bytes go out, the next pass sends the other 5904.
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
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t ReadSome(int fd, void* dst, size_t n) {
  ssize_t r;
  do {
    r = ::read(fd, dst, n);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Unless the process ignores them, SIGPIPE and SIGXFSZ are held back meanwhile; a signal
// this write raised is taken away before the mask is restored.
bool WriteAll(int fd, const char* p, size_t n) {
  if (n == 0) return true;
  if (g_writeSignalsIgnored) return WriteLoop(fd, p, n);
  sigset_t held, old, before;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &held, &old);
  sigemptyset(&before);
  // Records what was already pending, so the clean-up leaves those signals to their owner.
  sigpending(&before);
  const bool ok = WriteLoop(fd, p, n);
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
        // The zero timeout keeps this from blocking if the signal is already gone.
        sigtimedwait(&one, nullptr, &zero);
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return ok;
}

void IgnoreWriteSignals() {
  // Programs started through exec inherit an ignored signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  g_writeSignalsIgnored = true;
}

}  // namespace platform
