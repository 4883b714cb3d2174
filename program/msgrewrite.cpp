#include "program/msgrewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/fdio.h"
#include "program/msgfile.h"

namespace borvante {

namespace {

using platform::Replacement;
using Step = Replacement::Step;

constexpr size_t kChunk = 256 * 1024;

ssize_t ReadAt(int fd, char* dst, size_t n, off_t at) {
  ssize_t r;
  do {
    r = ::pread(fd, dst, n, at);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Copies `in` from `pos` to its end onto `out`, in the kernel where it can.
Replacement CopyRest(int in, off_t pos, int out, char* buf) {
  bool kernel = true;
  for (;;) {
    if (kernel) {
      const ssize_t r = ::copy_file_range(in, &pos, out, nullptr, size_t{1} << 30, 0);
      if (r > 0) continue;
      if (r == 0) return {};
      if (errno == EINTR) continue;
      // Not between these files (other file systems, an old kernel): by hand.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return {Step::kWrite, errno};
      kernel = false;
    }
    const ssize_t r = ReadAt(in, buf, kChunk, pos);
    if (r < 0) return {Step::kRead, errno};
    if (r == 0) return {};
    if (!platform::WriteAll(out, buf, static_cast<size_t>(r))) return {Step::kWrite, errno};
    pos += r;
  }
}

}  // namespace

Replacement RewriteMessage(const platform::FilePlace& place, int in, const struct stat& st,
                           std::vector<std::string> banners, bool unnamed) {
  platform::NewVersion next;
  if (Replacement r = next.Start(place, &st, unnamed); !r) return r;
  const int out = next.Fd();
  const std::unique_ptr<char[]> buf(new char[kChunk]);

  // The line end the banners take is known from the message's first line.
  LineEndScan scan;
  for (off_t pos = 0;;) {
    const ssize_t r = ReadAt(in, buf.get(), kChunk, pos);
    if (r < 0) return {Step::kRead, errno};
    if (r == 0 || scan.Feed({buf.get(), static_cast<size_t>(r)})) break;
    pos += r;
  }

  int writeError = 0;
  MessageRewrite rewrite(std::move(banners), std::string(scan.Result()), [&](std::string_view b) {
    if (platform::WriteAll(out, b.data(), b.size())) return true;
    writeError = errno;
    return false;
  });
  for (off_t pos = 0;;) {
    if (rewrite.PastText()) {
      if (!rewrite.Flush()) return {Step::kWrite, writeError};
      if (Replacement r = CopyRest(in, pos, out, buf.get()); !r) return r;
      break;
    }
    const ssize_t r = ReadAt(in, buf.get(), kChunk, pos);
    if (r < 0) return {Step::kRead, errno};
    if (r == 0) break;
    pos += r;
    if (!rewrite.Feed({buf.get(), static_cast<size_t>(r)})) return {Step::kWrite, writeError};
  }
  if (!rewrite.Finish()) return {Step::kWrite, writeError};
  return next.Commit();
}

}  // namespace borvante
