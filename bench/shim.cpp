// SPDX-License-Identifier: MIT
// LD_PRELOAD shim: counts, from the program's side, every write(2)/writev(2) that reaches
// a terminal, and every wait for input (a poll for it). The bench reads the counters
// through a shared mapping to know when the program is idle again and what one update
// cost.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdint>
#include <cstdlib>

#include "bench/shim.h"

namespace {

bench::ShimCounters* g_counters = nullptr;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using WritevFn = ssize_t (*)(int, const iovec*, int);
using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using CloseFn = int (*)(int);
using Dup2Fn = int (*)(int, int);
using Dup3Fn = int (*)(int, int, int);
using PollFn = int (*)(pollfd*, nfds_t, int);
using PpollFn = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);

WriteFn g_write = nullptr;
WritevFn g_writev = nullptr;
OpenFn g_open = nullptr;
OpenatFn g_openat = nullptr;
CloseFn g_close = nullptr;
Dup2Fn g_dup2 = nullptr;
Dup3Fn g_dup3 = nullptr;
PollFn g_poll = nullptr;
PpollFn g_ppoll = nullptr;

// Whether a descriptor is a terminal, asked once per descriptor: the shim should cost the
// program next to nothing. A stale answer (a descriptor closed behind our back) shows in
// the bench as bytes that do not match what the terminal received.
constexpr int kFds = 1024;
int8_t g_isTty[kFds] = {};  // 0 not asked yet, 1 a terminal, -1 not

void Forget(int fd) {
  if (fd >= 0 && fd < kFds) g_isTty[fd] = 0;
}

// A file opened outside /dev is no terminal: no question needs asking (the program opens
// its output file once a pass).
int Opened(int fd, const char* path) {
  if (fd >= 0 && fd < kFds) g_isTty[fd] = std::strncmp(path, "/dev/", 5) == 0 ? 0 : -1;
  return fd;
}

// open's third argument, there only when the flags create a file.
mode_t ModeArg(int flags, va_list* ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(*ap, int)) : 0;
}

bool IsTty(int fd) {
  if (fd < 0 || fd >= kFds) return false;
  if (g_isTty[fd] == 0) {
    int saved = errno;  // isatty sets it on every other file
    g_isTty[fd] = ::isatty(fd) ? 1 : -1;
    errno = saved;
  }
  return g_isTty[fd] > 0;
}

__attribute__((constructor)) void Attach() {
  g_write = Next<WriteFn>("write");
  g_writev = Next<WritevFn>("writev");
  g_open = Next<OpenFn>("open");
  g_openat = Next<OpenatFn>("openat");
  g_close = Next<CloseFn>("close");
  g_dup2 = Next<Dup2Fn>("dup2");
  g_dup3 = Next<Dup3Fn>("dup3");
  g_poll = Next<PollFn>("poll");
  g_ppoll = Next<PpollFn>("ppoll");
  const char* path = std::getenv(bench::kShimFileVar);
  if (!path || !*path) return;
  int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  void* p = ::mmap(nullptr, sizeof(bench::ShimCounters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  g_close(fd);
  if (p == MAP_FAILED) return;
  g_counters = static_cast<bench::ShimCounters*>(p);
  g_counters->pid.store(static_cast<uint64_t>(::getpid()));
}

void CountWrite(int fd, ssize_t n) {
  if (!g_counters || n < 0 || !IsTty(fd)) return;
  g_counters->ttyBytes.fetch_add(static_cast<uint64_t>(n));
  g_counters->ttyWrites.fetch_add(1);
}

void MarkWait() {
  if (g_counters->noClock.load()) {
    g_counters->inputWaits.fetch_add(1);
    return;
  }
  int saved = errno;
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  errno = saved;
  // The time first: once the count moves the bench may read it.
  g_counters->cpuNs.store(static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec));
  g_counters->inputWaits.fetch_add(1);
}

void CountWait(const pollfd* fds, nfds_t n) {
  if (!g_counters) return;
  for (nfds_t i = 0; i < n; ++i)
    if (fds[i].events & POLLIN) {
      MarkWait();
      return;
    }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  if (!g_write) g_write = Next<WriteFn>("write");
  ssize_t n = g_write(fd, buf, count);
  CountWrite(fd, n);
  return n;
}

ssize_t writev(int fd, const iovec* iov, int iovcnt) {
  if (!g_writev) g_writev = Next<WritevFn>("writev");
  ssize_t n = g_writev(fd, iov, iovcnt);
  CountWrite(fd, n);
  return n;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, &ap);
  va_end(ap);
  if (!g_open) g_open = Next<OpenFn>("open");
  return Opened(g_open(path, flags, mode), path);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, &ap);
  va_end(ap);
  if (!g_openat) g_openat = Next<OpenatFn>("openat");
  return Opened(g_openat(dirfd, path, flags, mode), path);
}

int close(int fd) {
  if (!g_close) g_close = Next<CloseFn>("close");
  Forget(fd);
  return g_close(fd);
}

int dup2(int oldfd, int newfd) {
  if (!g_dup2) g_dup2 = Next<Dup2Fn>("dup2");
  Forget(newfd);
  return g_dup2(oldfd, newfd);
}

int dup3(int oldfd, int newfd, int flags) {
  if (!g_dup3) g_dup3 = Next<Dup3Fn>("dup3");
  Forget(newfd);
  return g_dup3(oldfd, newfd, flags);
}

int poll(pollfd* fds, nfds_t nfds, int timeout) {
  if (!g_poll) g_poll = Next<PollFn>("poll");
  CountWait(fds, nfds);
  return g_poll(fds, nfds, timeout);
}

int ppoll(pollfd* fds, nfds_t nfds, const timespec* timeout, const sigset_t* mask) {
  if (!g_ppoll) g_ppoll = Next<PpollFn>("ppoll");
  CountWait(fds, nfds);
  return g_ppoll(fds, nfds, timeout, mask);
}

}  // extern "C"
