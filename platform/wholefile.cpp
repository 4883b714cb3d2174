#include "platform/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fdio.h"
#include "platform/names.h"

namespace platform {

namespace {

// Creates a temporary file beside `target` under a name no other file has; -1 if none.
int CreateBeside(const std::string& target, std::string& tmp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = OpenRetry(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The rename is on disk only when the directory is.
void FlushDirectoryOf(const std::string& path) {
  std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
  if (dir.empty()) dir = "/";
  const int dfd = OpenRetry(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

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

Replacement ReplaceFile(std::string_view target, std::string_view temp, std::string_view bytes) {
  using Step = Replacement::Step;
  if (!Usable(target) || (!temp.empty() && !Usable(temp))) return {Step::kCreate, ENOENT};
  const std::string dst(target);
  struct stat old;
  const bool hadOld = ::stat(dst.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode))  // only a plain file is replaced
    return {Step::kTarget, S_ISDIR(old.st_mode) ? EISDIR : EINVAL};

  std::string tmp(temp);
  const int fd = tmp.empty()
                     ? CreateBeside(dst, tmp)
                     : OpenRetry(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {Step::kCreate, errno};
  Replacement result;
  auto fail = [&](Step step) {  // the first failure is the one to tell
    if (result) result = {step, errno};
  };
  struct stat made;
  // A name given for the temporary may be a device or a pipe: only a plain file will do.
  if (::fstat(fd, &made) != 0) {
    fail(Step::kCreate);
  } else if (!S_ISREG(made.st_mode)) {
    errno = EINVAL;
    fail(Step::kCreate);
  }
  if (result && !WriteAll(fd, bytes.data(), bytes.size())) fail(Step::kWrite);
  if (result && hadOld) ::fchmod(fd, old.st_mode & 07777);  // the old file's permissions stay
  if (result && ::fsync(fd) != 0) fail(Step::kFlush);
  if (::close(fd) != 0) fail(Step::kWrite);
  if (result && ::rename(tmp.c_str(), dst.c_str()) != 0) fail(Step::kRename);
  if (!result) {
    ::unlink(tmp.c_str());
    return result;
  }
  FlushDirectoryOf(dst);
  return result;
}

bool Erase(std::string_view name) {
  if (!Usable(name)) return false;
  return ::unlink(ResolveName(name).c_str()) == 0;  // a directory fails with EISDIR
}

}  // namespace platform
