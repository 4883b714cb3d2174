// SPDX-License-Identifier: MIT
#include "platform/files/textfile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files/fdio.h"
#include "platform/files/names.h"
#include "platform/files/safeopen.h"
#include "platform/process/stop.h"

namespace platform {

namespace {

constexpr size_t kBufferSize = 4096;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kCtrlZWindow = 128;  // Append looks for a ^Z in this many final bytes

enum class OpenKind { kRead, kAppend, kRewrite, kAppendCreating };

bool FdValid(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// The kind, size and identity of an open file (a device's too), without its times: where the file system
// keeps fine-grained times, a look at them makes the next write stamp the file anew (one
// more inode update a pass). Only those fields of `st` are filled.
bool FileFacts(int fd, struct stat& st) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE, &sx) != 0)
    return ::fstat(fd, &st) == 0;  // a kernel or a sandbox without statx
  st = {};
  st.st_mode = sx.stx_mode;
  st.st_ino = sx.stx_ino;
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  return true;
}

bool IsDevice(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// How every named output file is opened: it neither becomes the controlling terminal
// nor waits for a FIFO's reader (no reader: the open fails with ENXIO).
constexpr int kOutputFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// For an open that failed after the descriptor came: closes it, gives null with `error`.
std::nullptr_t CloseFailing(int fd, int error) {
  ::close(fd);
  errno = error;
  return nullptr;
}

// The controlling terminal's device, as /proc/self/stat gives it; 0 when there is none.
dev_t ControllingTerminal() {
  char buf[512];
  const int fd = OpenRetry("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ReadSome(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = '\0';
  // After the command's name in parentheses: state, ppid, pgrp, session, tty_nr.
  const char* p = std::strrchr(buf, ')');
  unsigned long long tty = 0;
  if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %llu", &tty) != 1 || tty == 0) return 0;
  const unsigned major = (tty >> 8) & 0xFFF, minor = (tty & 0xFF) | ((tty >> 12) & 0xFFF00);
  return makedev(major, minor);
}

// A terminal, or the same device as the controlling terminal: what is written there must
// go through the console, never to the terminal raw.
bool IsTerminal(int fd, const struct stat& st) {
  if (::isatty(fd) == 1) return true;
  if (!S_ISCHR(st.st_mode)) return false;
  const dev_t controlling = ControllingTerminal();
  return st.st_rdev == makedev(5, 0) || (controlling != 0 && st.st_rdev == controlling);
}

// Opens a named file: for reading only a regular file (anything else counts as not
// found); for writing through OpenForWriting, so no link planted by someone else is
// followed. The name as written is the usual case; only when it names nothing is another
// spelling looked for, or (rewriting) the file created. `path` gets the name opened.
int OpenNamed(const std::string& name, OpenKind kind, std::string& path) {
  int flags = kOutputFlags;
  switch (kind) {
    case OpenKind::kRead: break;
    // It reads its last bytes too, for itself: the file's access time stays as it was
    // (that read would otherwise stamp the file after every write).
    case OpenKind::kAppend:
    case OpenKind::kAppendCreating: flags |= O_RDWR | O_APPEND | O_NOATIME; break;
    case OpenKind::kRewrite: flags |= O_WRONLY | O_TRUNC; break;
  }
  const bool appending = kind == OpenKind::kAppend || kind == OpenKind::kAppendCreating;
  const bool creating = kind == OpenKind::kRewrite || kind == OpenKind::kAppendCreating;
  auto open = [&](int create) {
    if (kind == OpenKind::kRead) return OpenRegular(path);
    int r = OpenForWriting(path, flags | create);
    if (r < 0 && errno == EPERM && (flags & O_NOATIME)) {  // only its owner may ask that
      flags &= ~O_NOATIME;
      r = OpenForWriting(path, flags | create);
    }
    if (r < 0 && appending && errno == EACCES) {  // a file we may only write
      flags = (flags & ~O_RDWR) | O_WRONLY;
      r = OpenForWriting(path, flags | create);
    }
    return r;
  };
  path = name;
  int fd = open(0);
  if (fd < 0 && errno == ENOENT) {
    path = ResolveName(name);
    if (path != name || creating) fd = open(creating ? O_CREAT : 0);
    // Appending, a file that another process made meanwhile is appended to, not emptied.
    if (fd < 0 && errno == EEXIST && kind == OpenKind::kAppendCreating) fd = open(0);
  }
  return fd;
}

// Reads the bytes of `fd` from `start` on into `dst`, up to `want`; how many came.
size_t ReadAt(int fd, char* dst, size_t want, off_t start) {
  size_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd, dst + got, want - got, start + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR && !StopPending()) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Cuts the ^Z that marks the end of a DOS text file (with the ^Z padding after it) when
// it stands among the last 128 bytes, as the run-time library did before appending. A
// file that cannot be read or cut is appended to as is.
void CutFinalCtrlZ(int wfd, const std::string& path, const struct stat& st) {
  if (st.st_size <= 0) return;
  const off_t window = static_cast<off_t>(kCtrlZWindow);
  const off_t start = st.st_size > window ? st.st_size - window : 0;
  const size_t want = static_cast<size_t>(st.st_size - start);
  char tail[kCtrlZWindow];
  size_t got = ReadAt(wfd, tail, want, start);
  if (got < want && (errno == EBADF || errno == EINVAL)) {
    // A write-only descriptor: read the same file through /proc, else by name.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", wfd);
    int rfd = OpenRetry(self, O_RDONLY | O_CLOEXEC);
    if (rfd < 0) rfd = OpenRegular(path);
    if (rfd < 0) return;
    struct stat rst;
    if (FileFacts(rfd, rst) && rst.st_dev == st.st_dev && rst.st_ino == st.st_ino)
      got = ReadAt(rfd, tail, want, start);
    ::close(rfd);
  }
  // Only the end-of-file mark and its padding: a ^Z with other text behind it is data
  // (a banner drawn with ^Z characters), and cutting there would lose that text.
  if (got < want) return;
  size_t first = got;
  while (first > 0 && static_cast<uint8_t>(tail[first - 1]) == kCtrlZ) --first;
  if (first == got) return;
  const off_t cut = start + static_cast<off_t>(first);
  while (::ftruncate(wfd, cut) != 0 && errno == EINTR && !StopPending()) {
  }
}

}  // namespace

struct TextFile::Impl {
  enum class Mode { kInput, kOutput };
  Mode mode = Mode::kInput;
  int fd = -1;
  bool owned = true;         // false for the standard streams, which stay open
  bool device = false;       // every write goes out at once
  ConsoleSink console;       // set for standard output on the terminal: written through it
  bool writeFailed = false;  // a write of this opening failed; Close reports it
  int writeError = 0;        // errno of the first failed write
  bool readFailed = false;   // the file cannot be read any further
  size_t pos = 0;            // input: next byte in buf; output: bytes waiting in buf
  size_t len = 0;            // input: bytes in buf
  bool hold = false;         // output kept in `held` until a flush, then written at once
  std::string held;
  char buf[kBufferSize];

  static Impl* Open(const std::string& name, OpenKind kind, const ConsoleSink& sink);

  void Failed() {
    if (!writeFailed) writeError = errno;
    writeFailed = true;
  }

  bool Flush() {
    if (mode != Mode::kOutput) return true;
    if (hold && !held.empty()) {
      const bool ok = WriteAll(fd, held.data(), held.size(), device);
      held.clear();
      if (!ok) Failed();
      return ok;
    }
    if (pos == 0) return true;
    bool ok = WriteAll(fd, buf, pos, device);
    pos = 0;  // what could not be written is dropped, not retried on every later write
    if (!ok) Failed();
    return ok;
  }

  // Makes a byte available; false at the end of the file or when it cannot be read.
  bool Fill() {
    if (pos < len) return true;
    if (readFailed) return false;
    // A pipe or a terminal on standard input: the wait for its bytes ends at a break.
    if (device && !WaitReady(fd, POLLIN)) {
      readFailed = true;
      return false;
    }
    ssize_t r = ReadSome(fd, buf, kBufferSize);
    if (r <= 0) {
      if (r < 0) readFailed = true;
      pos = len = 0;
      return false;
    }
    pos = 0;
    len = static_cast<size_t>(r);
    return true;
  }

  bool Put(const char* p, size_t n) {
    if (console) {
      console(std::string_view(p, n));
      return true;
    }
    if (hold) {
      held.append(p, n);
      return true;
    }
    if (pos + n > kBufferSize && !Flush()) return false;
    if (n >= kBufferSize) {
      bool ok = WriteAll(fd, p, n, device);
      if (!ok) Failed();
      return ok;
    }
    std::memcpy(buf + pos, p, n);
    pos += n;
    return device ? Flush() : true;
  }
};

TextFile::~TextFile() { Close(); }

void TextFile::Assign(std::string_view name, ConsoleSink console) {
  Close();  // rebinding an open file would lose what it buffered and leak its descriptor
  name_.assign(name);
  console_ = std::move(console);
}

bool TextFile::IsOpen() const { return impl_ != nullptr; }

bool TextFile::ToConsole() const { return impl_ && impl_->console; }

// Opens the bound name in one of the three ways. Shared by Reset, Append and Rewrite.
TextFile::Impl* TextFile::Impl::Open(const std::string& name, OpenKind kind,
                                     const ConsoleSink& sink) {
  const bool reading = kind == OpenKind::kRead;
  int fd = -1;
  bool owned = true;
  struct stat st;
  if (name.empty()) {
    fd = reading ? STDIN_FILENO : STDOUT_FILENO;
    owned = false;
    if (!FdValid(fd) || ::fstat(fd, &st) != 0) return nullptr;
  } else {
    if (!Usable(name)) return nullptr;
    std::string path;
    fd = OpenNamed(name, kind, path);
    if (fd < 0) return nullptr;
    if (!FileFacts(fd, st)) return CloseFailing(fd, EIO);
    // Opened for reading and writing, a FIFO would have us for its reader: the writes
    // would fill it and never fail. Write-only, it opens only while a reader is there.
    if ((kind == OpenKind::kAppend || kind == OpenKind::kAppendCreating) && S_ISFIFO(st.st_mode)) {
      ::close(fd);
      fd = OpenForWriting(path, kOutputFlags | O_WRONLY | O_APPEND);
      if (fd < 0) return nullptr;
      if (!FileFacts(fd, st)) return CloseFailing(fd, EIO);
    }
    if (S_ISDIR(st.st_mode)) return CloseFailing(fd, EISDIR);
    if (S_ISREG(st.st_mode)) {
      // A regular file never keeps a write waiting: its descriptor blocks as usual.
      const int fl = ::fcntl(fd, F_GETFL);
      if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
      if (kind == OpenKind::kAppend || kind == OpenKind::kAppendCreating) CutFinalCtrlZ(fd, path, st);
    }
  }
  const bool toConsole = !reading && sink && IsTerminal(fd, st);
  auto* f = new (std::nothrow) Impl;
  if (!f) {
    if (owned) ::close(fd);
    return nullptr;
  }
  f->mode = reading ? Mode::kInput : Mode::kOutput;
  f->fd = fd;
  f->owned = owned;
  if (toConsole) f->console = sink;
  f->device = IsDevice(st);
  return f;
}

bool TextFile::OpenAs(int kind) {
  Close();
  errno = 0;
  impl_ = Impl::Open(name_, static_cast<OpenKind>(kind), console_);
  error_ = impl_ ? 0 : (errno != 0 ? errno : EINVAL);
  return impl_ != nullptr;
}

bool TextFile::Reset() { return OpenAs(static_cast<int>(OpenKind::kRead)); }

bool TextFile::Append() { return OpenAs(static_cast<int>(OpenKind::kAppend)); }

bool TextFile::Rewrite() { return OpenAs(static_cast<int>(OpenKind::kRewrite)); }

bool TextFile::AppendOrCreate() { return OpenAs(static_cast<int>(OpenKind::kAppendCreating)); }

bool TextFile::Flush() { return impl_ && impl_->Flush() && !impl_->writeFailed; }

void TextFile::HoldUntilFlush() {
  if (impl_ && !impl_->console && !impl_->device) impl_->hold = true;
}

bool TextFile::AppendOpened(int fd) {
  Close();
  struct stat st;
  auto* f = fd >= 0 && FileFacts(fd, st) && S_ISREG(st.st_mode) ? new (std::nothrow) Impl : nullptr;
  if (!f) {
    error_ = fd >= 0 ? EINVAL : EBADF;
    if (fd >= 0) ::close(fd);
    return false;
  }
  CutFinalCtrlZ(fd, name_, st);
  f->mode = Impl::Mode::kOutput;
  f->fd = fd;
  impl_ = f;
  error_ = 0;
  return true;
}

bool TextFile::Close() {
  if (!impl_) return false;
  bool ok = impl_->Flush() && !impl_->writeFailed;
  error_ = impl_->writeError;
  if (impl_->owned && ::close(impl_->fd) != 0 && errno != EINTR) {
    if (ok) error_ = errno;
    ok = false;
  }
  delete impl_;
  impl_ = nullptr;
  return ok;
}

int TextFile::LastError() const { return impl_ ? impl_->writeError : error_; }

uint8_t TextFile::ReadChar() {
  if (!impl_ || impl_->mode != Impl::Mode::kInput || !impl_->Fill()) return kCtrlZ;
  return static_cast<uint8_t>(impl_->buf[impl_->pos++]);
}

bool TextFile::Write(std::string_view s) {
  if (!impl_ || impl_->mode != Impl::Mode::kOutput) return false;
  return impl_->Put(s.data(), s.size());
}

}  // namespace platform
