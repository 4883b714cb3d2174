#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

namespace {

constexpr size_t kMaxString = 255;  // the length of a string of the run-time library
constexpr size_t kBufferSize = 4096;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kCtrlZWindow = 128;  // Append looks for a ^Z in this many final bytes

enum class OpenKind { kRead, kAppend, kRewrite };

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A name the kernel would read differently (cut at a NUL byte) names no file.
bool Usable(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

int OpenRetry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool FdValid(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// The kind, size and identity of an open file, without its times: where the file system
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
  return true;
}

bool IsDevice(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool g_writeSignalsIgnored = false;  // IgnoreWriteSignals was called

bool WriteLoop(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Writes all of `n` bytes. Unless the process ignores them, SIGPIPE and SIGXFSZ are held
// back meanwhile, so a closed pipe or a file size limit makes the write fail instead of
// ending the program; a signal this write raised is taken away before the mask is restored.
bool WriteAll(int fd, const char* p, size_t n) {
  if (n == 0) return true;
  if (g_writeSignalsIgnored) return WriteLoop(fd, p, n);
  sigset_t held, old, before;
  sigemptyset(&held);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &held, &old);
  sigemptyset(&before);
  sigpending(&before);
  const bool ok = WriteLoop(fd, p, n);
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
  return ok;
}

// Reads up to `n` bytes; -1 on a failure before any byte came.
ssize_t ReadSome(int fd, void* dst, size_t n) {
  ssize_t r;
  do {
    r = ::read(fd, dst, n);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Reads the bytes of `fd` from `start` on into `dst`, up to `want`; how many came.
size_t ReadAt(int fd, char* dst, size_t want, off_t start) {
  size_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd, dst + got, want - got, start + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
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
    if (rfd < 0) rfd = OpenRetry(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  while (::ftruncate(wfd, cut) != 0 && errno == EINTR) {
  }
}

// Directory listings for lookups that ignore case. The searches along PATH read the same
// big directories again and again; a listing is kept while the directory is unchanged. One
// whose last change is too recent is not kept: a change within the file system's clock
// step could leave its time as it was.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  std::vector<std::string> names;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entry of `dir` whose name equals `comp` ignoring the case of a to z; null if none.
const std::string* FindIgnoringCase(const std::string& dir, std::string_view comp) {
  static std::vector<Listing> kept;  // the program is single-threaded
  if (kept.capacity() == 0) kept.reserve(32);  // what was handed out stays where it is
  static std::string scratch;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  const Listing* listing = nullptr;
  for (const Listing& l : kept)
    if (l.dev == st.st_dev && l.ino == st.st_ino && SameTime(l.mtime, st.st_mtim) &&
        SameTime(l.ctime, st.st_ctim))
      listing = &l;
  if (!listing) {
    Listing fresh;
    fresh.dev = st.st_dev;
    fresh.ino = st.st_ino;
    fresh.mtime = st.st_mtim;
    fresh.ctime = st.st_ctim;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return nullptr;
    while (struct dirent* e = ::readdir(d)) {
      std::string_view entry(e->d_name);
      if (entry != "." && entry != "..") fresh.names.emplace_back(entry);
    }
    ::closedir(d);
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = now.tv_sec - st.st_mtim.tv_sec >= 2 && now.tv_sec - st.st_ctim.tv_sec >= 2;
    if (!settled || kept.size() >= 32) {
      for (const std::string& n : fresh.names)
        if (SameIgnoringCase(n, comp)) return &(scratch = n);
      return nullptr;
    }
    kept.push_back(std::move(fresh));
    listing = &kept.back();
  }
  for (const std::string& n : listing->names)
    if (SameIgnoringCase(n, comp)) return &n;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Names

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  g_writeSignalsIgnored = true;
}

std::string ResolveName(std::string_view name) {
  std::string whole(name);
  if (!Usable(name) || Exists(whole)) return whole;  // the usual case: written exactly so

  // The next most usual: the directory is written exactly, only the last name differs.
  const size_t lastSlash = whole.rfind('/');
  const std::string leaf = lastSlash == std::string::npos ? whole : whole.substr(lastSlash + 1);
  if (!leaf.empty() && leaf != "." && leaf != "..") {
    const std::string parent = lastSlash == std::string::npos ? "." : lastSlash == 0 ? "/" : whole.substr(0, lastSlash);
    struct stat pst;
    if (::stat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode)) {
      const std::string* match = FindIgnoringCase(parent, leaf);
      if (lastSlash == std::string::npos) return match ? *match : whole;
      return whole.substr(0, lastSlash + 1) + (match ? *match : leaf);
    }
  }

  std::string out;
  out.reserve(name.size());
  size_t pos = 0;
  bool first = true;
  bool matching = true;
  while (true) {
    size_t slash = name.find('/', pos);
    std::string_view comp =
        name.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!first) out += '/';
    if (!matching || comp.empty() || comp == "." || comp == "..") {
      out += comp;
    } else {
      std::string exact = out + std::string(comp);
      if (Exists(exact)) {
        out = std::move(exact);
      } else {
        const std::string dir = first ? std::string(".") : out;
        const std::string* match = FindIgnoringCase(dir, comp);
        if (match) {
          out += *match;
        } else {
          // From here on the name is new: it is created as written.
          matching = false;
          out += comp;
        }
      }
    }
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
    first = false;
  }
  return out;
}

bool IsFileEntry(std::string_view name) {
  if (!Usable(name)) return false;
  struct stat st;
  return ::stat(ResolveName(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// The spellings a name is looked for under in a PATH directory: as written, in capitals,
// in small letters, and capitalised ("Grande.fnt").
std::vector<std::string> CommonSpellings(std::string_view name) {
  std::string upper = UpCase(name), lower = LowCase(name), title = lower;
  if (!title.empty()) title[0] = static_cast<char>(UpCase(static_cast<uint8_t>(title[0])));
  std::vector<std::string> out{std::string(name)};
  for (std::string* v : {&upper, &lower, &title})
    if (std::find(out.begin(), out.end(), *v) == out.end()) out.push_back(*v);
  return out;
}

bool IsPlainEntry(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::string FSearch(std::string_view name, std::string_view list, SearchCase pathCase) {
  auto tryName = [](const std::string& candidate) {
    return candidate.size() <= kMaxString && IsFileEntry(candidate);
  };
  std::string candidate(name);
  if (tryName(candidate)) return candidate;
  // A bare name was just tried in the current directory: "." and empty elements would
  // only try the same file again.
  const bool triedHere = name.find('/') == std::string_view::npos;
  size_t pos = 0;
  bool firstElement = true;
  while (pos <= list.size()) {
    size_t end = list.find_first_of(";:", pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view element = list.substr(pos, end - pos);
    if (element.empty() || ((element == "." || element == "./") && triedHere)) {
      if (!triedHere) {
        candidate = std::string(name);
        if (tryName(candidate)) return candidate;
      }
    } else {
      std::string dir(element);
      if (dir.back() != '/') dir += '/';
      // The list's first element is the current directory's "."; the rest are PATH's.
      if (pathCase == SearchCase::kCommonSpellingsAlongPath && !firstElement && element != ".") {
        for (const std::string& v : CommonSpellings(name)) {
          candidate = dir + v;
          if (candidate.size() <= kMaxString && Usable(candidate) && IsPlainEntry(candidate)) return candidate;
        }
      } else {
        candidate = dir + std::string(name);
        if (tryName(candidate)) return candidate;
      }
    }
    if (end == list.size()) break;
    pos = end + 1;
    firstElement = false;
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// Text files

struct TextFile::Impl {
  enum class Mode { kInput, kOutput };
  Mode mode = Mode::kInput;
  int fd = -1;
  bool owned = true;         // false for the standard streams, which stay open
  bool device = false;       // every write goes out at once
  bool console = false;      // standard output on the terminal: through the console
  bool writeFailed = false;  // a write of this opening failed; Close reports it
  bool readFailed = false;   // the file cannot be read any further
  size_t pos = 0;            // input: next byte in buf; output: bytes waiting in buf
  size_t len = 0;            // input: bytes in buf
  char buf[kBufferSize];

  static Impl* Open(const std::string& name, OpenKind kind);

  bool Flush() {
    if (mode != Mode::kOutput || pos == 0) return true;
    bool ok = WriteAll(fd, buf, pos);
    pos = 0;  // what could not be written is dropped, not retried on every later write
    if (!ok) writeFailed = true;
    return ok;
  }

  // Makes a byte available; false at the end of the file or when it cannot be read.
  bool Fill() {
    if (pos < len) return true;
    if (readFailed) return false;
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
      M().crt.Write(std::string_view(p, n));
      return true;
    }
    if (pos + n > kBufferSize && !Flush()) return false;
    if (n >= kBufferSize) {
      bool ok = WriteAll(fd, p, n);
      if (!ok) writeFailed = true;
      return ok;
    }
    std::memcpy(buf + pos, p, n);
    pos += n;
    return device ? Flush() : true;
  }
};

TextFile::~TextFile() { Close(); }

void TextFile::Assign(std::string_view name) {
  Close();  // rebinding an open file would lose what it buffered and leak its descriptor
  name_.assign(name);
}

bool TextFile::IsOpen() const { return impl_ != nullptr; }

bool TextFile::ToConsole() const { return impl_ && impl_->console; }

// Opens the bound name in one of the three ways. Shared by Reset, Append and Rewrite.
TextFile::Impl* TextFile::Impl::Open(const std::string& name, OpenKind kind) {
  const bool reading = kind == OpenKind::kRead;
  int fd = -1;
  bool owned = true;
  bool console = false;
  struct stat st;
  if (name.empty()) {
    fd = reading ? STDIN_FILENO : STDOUT_FILENO;
    owned = false;
    if (!FdValid(fd) || ::fstat(fd, &st) != 0) return nullptr;
    console = !reading && ::isatty(fd) == 1;
  } else {
    if (!Usable(name)) return nullptr;
    int flags = O_CLOEXEC;
    switch (kind) {
      case OpenKind::kRead: flags |= O_RDONLY; break;
      // It reads its last bytes too, for itself: the file's access time stays as it was
      // (that read would otherwise stamp the file after every write).
      case OpenKind::kAppend: flags |= O_RDWR | O_APPEND | O_NOATIME; break;
      case OpenKind::kRewrite: flags |= O_WRONLY | O_TRUNC; break;
    }
    // The name as written is the usual case; only when it names nothing is another
    // spelling looked for, or (rewriting) the file created.
    std::string path = name;
    auto open = [&](mode_t mode) {
      int r = OpenRetry(path.c_str(), flags, mode);
      if (r < 0 && errno == EPERM && (flags & O_NOATIME)) {  // only its owner may ask that
        flags &= ~O_NOATIME;
        r = OpenRetry(path.c_str(), flags, mode);
      }
      return r;
    };
    fd = open(0);
    if (fd < 0 && errno == ENOENT) {
      path = ResolveName(name);
      if (kind == OpenKind::kRewrite) flags |= O_CREAT;
      if (path != name || kind == OpenKind::kRewrite) fd = open(0666);
    }
    if (fd < 0 && kind == OpenKind::kAppend && errno == EACCES)  // a file we may only write
      fd = OpenRetry(path.c_str(), O_CLOEXEC | O_WRONLY | O_APPEND);
    if (fd < 0) return nullptr;
    if (!FileFacts(fd, st) || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    if (kind == OpenKind::kAppend && S_ISREG(st.st_mode)) CutFinalCtrlZ(fd, path, st);
  }
  auto* f = new (std::nothrow) Impl;
  if (!f) {
    if (owned) ::close(fd);
    return nullptr;
  }
  f->mode = reading ? Mode::kInput : Mode::kOutput;
  f->fd = fd;
  f->owned = owned;
  f->console = console;
  f->device = IsDevice(st);
  return f;
}

bool TextFile::Reset() {
  Close();
  impl_ = Impl::Open(name_, OpenKind::kRead);
  return impl_ != nullptr;
}

bool TextFile::Append() {
  Close();
  impl_ = Impl::Open(name_, OpenKind::kAppend);
  return impl_ != nullptr;
}

bool TextFile::Rewrite() {
  Close();
  impl_ = Impl::Open(name_, OpenKind::kRewrite);
  return impl_ != nullptr;
}

bool TextFile::Close() {
  if (!impl_) return false;
  bool ok = impl_->Flush() && !impl_->writeFailed;
  if (impl_->owned && ::close(impl_->fd) != 0 && errno != EINTR) ok = false;
  delete impl_;
  impl_ = nullptr;
  return ok;
}

uint8_t TextFile::ReadChar() {
  if (!impl_ || impl_->mode != Impl::Mode::kInput || !impl_->Fill()) return kCtrlZ;
  return static_cast<uint8_t>(impl_->buf[impl_->pos++]);
}

bool TextFile::ReadLn(std::string& line) {
  line.clear();
  if (!impl_ || impl_->mode != Impl::Mode::kInput) return false;
  Impl& f = *impl_;
  while (f.Fill()) {
    const uint8_t c = static_cast<uint8_t>(f.buf[f.pos]);
    if (c == '\r' || c == kCtrlZ) break;
    if (line.size() < kMaxString) line += static_cast<char>(c);
    ++f.pos;
  }
  if (f.Fill() && f.buf[f.pos] == '\r') {
    ++f.pos;
    if (f.Fill() && f.buf[f.pos] == '\n') ++f.pos;
  }
  return !f.readFailed;
}

bool TextFile::Eof() {
  if (!impl_ || impl_->mode != Impl::Mode::kInput || !impl_->Fill()) return true;
  return static_cast<uint8_t>(impl_->buf[impl_->pos]) == kCtrlZ;
}

bool TextFile::Write(uint8_t c) {
  const char b = static_cast<char>(c);
  return Write(std::string_view(&b, 1));
}

bool TextFile::Write(std::string_view s) {
  if (!impl_ || impl_->mode != Impl::Mode::kOutput) return false;
  return impl_->Put(s.data(), s.size());
}

bool TextFile::WriteLn() { return Write(std::string_view("\r\n", 2)); }

// ---------------------------------------------------------------------------------------
// Byte files

ByteFile::~ByteFile() { Close(); }

bool ByteFile::Reset(std::string_view name) {
  Close();
  if (!Usable(name)) return false;
  int fd = OpenRetry(ResolveName(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

int32_t ByteFile::FileSize() {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  // The size is a signed 32-bit value; a larger file shows the largest one.
  if (st.st_size > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(st.st_size);
}

size_t ByteFile::BlockRead(void* dst, size_t n) {
  if (fd_ < 0) return 0;
  auto* p = static_cast<char*>(dst);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ReadSome(fd_, p + got, n - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool ByteFile::Close() {
  if (fd_ < 0) return false;
  bool ok = ::close(fd_) == 0 || errno == EINTR;
  fd_ = -1;
  return ok;
}

// ---------------------------------------------------------------------------------------
// Erase and rename

bool Erase(std::string_view name) {
  if (!Usable(name)) return false;
  return ::unlink(ResolveName(name).c_str()) == 0;  // a directory fails with EISDIR
}

bool Rename(std::string_view from, std::string_view to) {
  if (!Usable(from) || !Usable(to)) return false;
  const std::string src = ResolveName(from);
  const std::string dst = ResolveName(to);  // a differently-cased entry counts as existing
  if (!Exists(src) || Exists(dst)) return false;
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing: a new link cannot replace either.
  if (::link(src.c_str(), dst.c_str()) == 0) {
    if (::unlink(src.c_str()) == 0) return true;
    ::unlink(dst.c_str());
    return false;
  }
  if (errno == EEXIST) return false;
  if (Exists(dst)) return false;
  return ::rename(src.c_str(), dst.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------
// Whole files: read in one piece, replaced in one piece

bool ReadWholeFile(std::string_view name, std::string& bytes) {
  bytes.clear();
  if (!Usable(name)) return false;
  const int fd = OpenRetry(ResolveName(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Only a plain file: a device such as /dev/zero would be read without end.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char chunk[65536];
  while (ok) {
    const ssize_t r = ReadSome(fd, chunk, sizeof chunk);
    if (r < 0) ok = false;
    if (r <= 0) break;
    bytes.append(chunk, static_cast<size_t>(r));
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool ReplaceFile(std::string_view target, std::string_view temp, std::string_view bytes) {
  if (!Usable(target) || !Usable(temp)) return false;
  const std::string dst = ResolveName(target);
  const std::string tmp = ResolveName(temp);
  struct stat old;
  const bool hadOld = ::stat(dst.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) return false;  // only a plain file is replaced

  const int fd = OpenRetry(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat made;
  bool ok = ::fstat(fd, &made) == 0 && S_ISREG(made.st_mode);
  ok = ok && WriteAll(fd, bytes.data(), bytes.size());
  if (ok && hadOld) ::fchmod(fd, old.st_mode & 07777);  // the message keeps its permissions
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), dst.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename is on disk only when the directory is.
  std::string dir = dst.find('/') == std::string::npos ? "." : dst.substr(0, dst.rfind('/'));
  if (dir.empty()) dir = "/";
  const int dfd = OpenRetry(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace platform
