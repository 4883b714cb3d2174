// SPDX-License-Identifier: MIT
// The path is walked one entry at a time from an open directory, so what was checked is
// what gets opened: each step opens with O_NOFOLLOW, and a link put in place after the
// look makes that open fail rather than be followed.
#include "platform/files/safeopen.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/files/fdio.h"
#include "platform/files/names.h"

namespace platform {

namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows

// Puts the entries of `path` in front of those still to walk; the next one is last.
void PushEntries(std::vector<std::string>& todo, std::string_view path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    pos = slash + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) todo.push_back(std::move(*it));
}

// The kernel's protected_symlinks test: in a sticky directory that others may write to,
// only a link of the user's own or of the directory's owner is followed.
bool MayFollow(int dir, const struct stat& link) {
  struct stat d;
  if (::fstat(dir, &d) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((d.st_mode & kShared) != kShared) return true;
  return link.st_uid == ::geteuid() || link.st_uid == d.st_uid;
}

bool ReadLinkAt(int dir, const std::string& name, std::string& target) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlinkat(dir, name.c_str(), buf, sizeof buf);
  if (n < 0) return false;
  if (static_cast<size_t>(n) >= sizeof buf) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(buf, static_cast<size_t>(n));
  return true;
}

bool OnProc(int dir) {
  struct statfs fs;
  return ::fstatfs(dir, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

int OpenDir(const char* path) { return OpenRetry(path, O_PATH | O_DIRECTORY | O_CLOEXEC); }

// Follows the link `entry` in `dir`: its target's entries are the next to walk, from
// the root when it is absolute. False with errno set when it may not or cannot be.
bool FollowLink(UniqueFd& dir, const std::string& entry, const struct stat& st, int& links,
                std::vector<std::string>& todo) {
  std::string target;
  if (++links > kMaxLinks) {
    errno = ELOOP;
    return false;
  }
  if (!MayFollow(dir.Get(), st)) {
    errno = EPERM;
    return false;
  }
  if (!ReadLinkAt(dir.Get(), entry, target)) return false;
  PushEntries(todo, target);
  if (target[0] == '/') dir.Reset(OpenDir("/"));
  return dir.Valid();
}

}  // namespace

bool LocateForWriting(const std::string& path, FilePlace& place, bool makeDirs) {
  std::vector<std::string> todo;
  PushEntries(todo, path);
  if (todo.empty() || path.back() == '/') {  // a directory
    errno = path.empty() ? ENOENT : EISDIR;
    return false;
  }
  UniqueFd dir(OpenDir(path[0] == '/' ? "/" : "."));
  if (!dir.Valid()) return false;
  int links = 0;
  for (;;) {
    std::string entry = std::move(todo.back());
    todo.pop_back();
    const bool last = todo.empty();
    struct stat st;
    if (::fstatat(dir.Get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return false;
      if (last) {  // the file is not there yet: it is made here
        place.dir = std::move(dir);
        place.name = std::move(entry);
        return true;
      }
      if (!makeDirs) return false;
      if (::mkdirat(dir.Get(), entry.c_str(), 0777) != 0 && errno != EEXIST) return false;
      todo.push_back(std::move(entry));  // walked as any other entry, now that it is there
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!FollowLink(dir, entry, st, links, todo)) return false;
      if (todo.empty()) {  // it leads to a directory
        errno = EISDIR;
        return false;
      }
      continue;
    }
    if (last) {  // what it is, the replacement tells
      place.dir = std::move(dir);
      place.name = std::move(entry);
      return true;
    }
    // O_NOFOLLOW with O_PATH opens a link as itself, and O_DIRECTORY then refuses it.
    dir.Reset(OpenAtRetry(dir.Get(), entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.Valid()) return false;
  }
}

int OpenForWriting(const std::string& path, int flags, mode_t perms) {
  const bool create = (flags & O_CREAT) != 0;
  flags = (flags & ~O_CREAT) | O_NOFOLLOW;
  std::vector<std::string> todo;
  PushEntries(todo, path);
  if (todo.empty()) {  // "/", "." and the like: a directory
    errno = path.empty() ? ENOENT : EISDIR;
    return -1;
  }
  const bool wantsDir = path.back() == '/';  // "name/" must name a directory
  int dir = OpenDir(path[0] == '/' ? "/" : ".");
  if (dir < 0) return -1;
  auto done = [&dir](int fd, int error) {
    ::close(dir);
    errno = error;
    return fd;
  };
  bool throughLink = false;  // the last entry is a link's target
  int links = 0;
  for (;;) {
    const std::string entry = std::move(todo.back());
    todo.pop_back();
    const bool last = todo.empty();
    struct stat st;
    if (::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last || !create) return done(-1, errno);
      if (wantsDir) return done(-1, EISDIR);
      if (throughLink) return done(-1, EEXIST);  // a link that leads nowhere
      struct stat before, after;
      const bool known = ::fstat(dir, &before) == 0;
      const int fd = OpenAtRetry(dir, entry.c_str(), flags | O_CREAT | O_EXCL, perms);
      const int error = errno;
      if (fd >= 0 && known && ::fstat(dir, &after) == 0) NoteCreated(before, after, entry);
      return done(fd, error);
    }
    if (S_ISLNK(st.st_mode)) {
      std::string target;
      if (++links > kMaxLinks) return done(-1, ELOOP);
      if (!MayFollow(dir, st)) return done(-1, EPERM);
      // /proc's links to open files (/dev/stdout leads there) name no path to walk: a
      // pipe's reads "pipe:[1234]". The kernel follows those; nobody plants them.
      if (last && OnProc(dir)) return done(OpenAtRetry(dir, entry.c_str(), flags & ~O_NOFOLLOW, perms), errno);
      if (!ReadLinkAt(dir, entry, target)) return done(-1, errno);
      if (last) throughLink = true;
      PushEntries(todo, target);
      if (target[0] == '/') {
        const int root = OpenDir("/");
        if (root < 0) return done(-1, errno);
        ::close(dir);
        dir = root;
      }
      if (todo.empty()) return done(-1, EISDIR);  // it leads to a directory
      continue;
    }
    if (!last) {
      // O_NOFOLLOW with O_PATH opens a link as itself, and O_DIRECTORY then refuses it.
      const int next = OpenAtRetry(dir, entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) return done(-1, errno);
      ::close(dir);
      dir = next;
      continue;
    }
    if (S_ISDIR(st.st_mode)) return done(-1, EISDIR);
    if (wantsDir) return done(-1, ENOTDIR);
    const int fd = OpenAtRetry(dir, entry.c_str(), flags, perms);
    return done(fd, errno);
  }
}

}  // namespace platform
