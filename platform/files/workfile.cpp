// SPDX-License-Identifier: MIT
#include "platform/files/workfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/files/fdio.h"

namespace platform {

namespace {

constexpr int kMaxLinks = 40;     // as the kernel's own limit on a path's links
constexpr int kNameAttempts = 100;
constexpr size_t kRandomLetters = 10;  // 36^10 names: none can be planted beforehand

// Every descriptor here is the program's alone: none goes to a child.
int OpenAt(int dir, const char* name, int flags, mode_t mode = 0) {
  return OpenAtRetry(dir, name, flags | O_CLOEXEC, mode);
}

// Random capitals and digits, so the name cannot be guessed and planted beforehand.
std::string RandomLetters() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomLetters];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t r = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  // Without a random source the name is only hard to guess; its exclusive creation still
  // keeps it safe.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32) ^ 0x9E3779B97F4A7C15ULL;
  for (size_t i = got; i < sizeof bytes; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    bytes[i] = static_cast<unsigned char>(x);
  }
  std::string s;
  for (unsigned char b : bytes) s += kAlphabet[b % (sizeof kAlphabet - 1)];
  return s;
}

// A directory where anyone may create entries but only their owners remove them, as /tmp.
bool SharedSticky(const struct stat& dir) {
  return (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
}

void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// The bits the umask leaves of 0666, for a file that is new.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) Reset(o.Release());
  return *this;
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

FileId IdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

bool OwnFile::Hold(int fd) {
  held.Reset(fd);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    held.Reset();
    return false;
  }
  id = IdOf(st);
  return true;
}

int CreateOwnFile(int dir, const std::string& name) {
  if (!Usable(name)) {
    errno = ENOENT;
    return -1;
  }
  return OpenAt(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
}

int CreateOwnFileNamed(int dir, std::string_view stem, std::string_view ext, std::string& name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name.assign(stem);
    name += RandomLetters();
    name.append(ext);
    const int fd = CreateOwnFile(dir, name);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool EraseIfSame(int dir, const std::string& name, const FileId& id) {
  struct stat st;
  if (!Usable(name) || ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (IdOf(st) != id) return false;
  return ::unlinkat(dir, name.c_str(), 0) == 0;
}

bool LocateFile(std::string_view path, FilePlace& place) {
  if (!Usable(path)) {
    errno = ENOENT;
    return false;
  }
  std::string current(path);
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::string dirName, name;
    SplitPath(current, dirName, name);
    if (name.empty() || name == "." || name == "..") {
      errno = EISDIR;
      return false;
    }
    // A directory one may enter and write but not list will do.
    UniqueFd dir(OpenAt(AT_FDCWD, dirName.c_str(), O_PATH | O_DIRECTORY));
    if (!dir.Valid()) return false;
    struct stat st;
    if (::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
      place.dir = std::move(dir);  // a plain entry, or none yet: this is the place
      place.name = name;
      return true;
    }
    struct stat dst;
    if (::fstat(dir.Get(), &dst) != 0) return false;
    if (SharedSticky(dst) && st.st_uid != ::geteuid() && st.st_uid != dst.st_uid) {
      errno = EACCES;  // someone else's link in a shared directory
      return false;
    }
    char target[4096];
    const ssize_t len = ::readlinkat(dir.Get(), name.c_str(), target, sizeof target);
    if (len < 0) return false;
    if (static_cast<size_t>(len) == sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string to(target, static_cast<size_t>(len));
    current = to.front() == '/' ? to : (dirName == "/" ? "" : dirName) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

NewVersion::~NewVersion() { Drop(); }

void NewVersion::Drop() {
  fd_.Reset();
  if (!temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
}

Replacement NewVersion::Start(const FilePlace& place, const struct stat* old, bool unnamed) {
  using Step = Replacement::Step;
  Drop();
  dir_ = place.dir.Get();
  target_ = place.name;
  if (unnamed) fd_.Reset(OpenAt(dir_, ".", O_TMPFILE | O_WRONLY, 0600));
  // No unnamed files here (an old kernel or a file system without them): a random name.
  if (!fd_.Valid() && (!unnamed || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    fd_.Reset(CreateOwnFileNamed(dir_, "." + target_ + ".", "", temp_));
  if (!fd_.Valid()) {
    temp_.clear();
    return {Step::kCreate, errno};
  }
  struct stat made;
  if (::fstat(fd_.Get(), &made) != 0) {
    const int error = errno;
    Drop();
    return {Step::kCreate, error};
  }
  if (old) {
    // Owner first: a change of owner clears the set-user and set-group bits.
    mode_t mode = old->st_mode & 07777;
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        ::fchown(fd_.Get(), old->st_uid, old->st_gid) != 0 &&
        ::fchown(fd_.Get(), static_cast<uid_t>(-1), old->st_gid) != 0)  // the group, where we may
      mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);  // not the old group's rights for our group
    (void)::fchmod(fd_.Get(), mode);  // else it stays private, which is safe
  } else {
    (void)::fchmod(fd_.Get(), NewFileMode());
  }
  return {};
}

Replacement NewVersion::Commit(const std::function<int()>& lastCheck) {
  using Step = Replacement::Step;
  Replacement result;
  auto fail = [&](Step step) {
    result = {step, errno};
    Drop();
    return result;
  };
  if (!fd_.Valid()) {
    errno = EBADF;
    return fail(Step::kCreate);
  }
  if (::fsync(fd_.Get()) != 0) return fail(Step::kFlush);
  if (temp_.empty()) {
    // The unnamed file gets a random name of its own first: a link cannot replace.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_.Get());
    int attempt = 0;
    for (; attempt < kNameAttempts; ++attempt) {
      std::string name = "." + target_ + "." + RandomLetters();
      int r = ::linkat(AT_FDCWD, self, dir_, name.c_str(), AT_SYMLINK_FOLLOW);
      if (r != 0 && errno == ENOENT)  // no /proc: the way that needs privileges
        r = ::linkat(fd_.Get(), "", dir_, name.c_str(), AT_EMPTY_PATH);
      if (r == 0) {
        temp_ = name;
        break;
      }
      if (errno != EEXIST) return fail(Step::kRename);
    }
    if (attempt == kNameAttempts) return fail(Step::kRename);
  }
  if (::close(fd_.Release()) != 0 && errno != EINTR) return fail(Step::kWrite);
  if (lastCheck) {
    if (const int error = lastCheck(); error != 0) {
      errno = error;
      return fail(Step::kStale);
    }
  }
  if (::renameat(dir_, temp_.c_str(), dir_, target_.c_str()) != 0) return fail(Step::kRename);
  temp_.clear();
  // The rename is on disk only when the directory is (where it can be read to be flushed).
  const UniqueFd dir(OpenAt(dir_, ".", O_RDONLY | O_DIRECTORY));
  if (dir.Valid()) ::fsync(dir.Get());
  return result;
}

}  // namespace platform
