// SPDX-License-Identifier: MIT
#include "program/msgrewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/files/fdio.h"
#include "program/msgfile.h"
#include "program/msgtime.h"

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

// Copies the message's bytes to the new version without bringing them here: in the
// kernel (which may even share the blocks), by hand where it cannot.
constexpr size_t kWriteBack = size_t{8} << 20;  // bytes copied between two starts of write-back

class Copier {
 public:
  Copier(int in, int out) : in_(in), out_(out) {}

  // `length` bytes from `offset` (MessageRewrite::kToEnd: to the end).
  bool Copy(uint64_t offset, uint64_t length) {
    auto pos = static_cast<off_t>(offset);
    const bool toEnd = length == MessageRewrite::kToEnd;
    while (toEnd || length > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(length, kChunk * 1024));
      const size_t piece = std::min<size_t>(want, kWriteBack);
      ssize_t r = kernel_ ? ::copy_file_range(in_, &pos, out_, nullptr, piece, 0) : -1;
      // The copy goes to the disk while the rest is copied: the flush before the rename
      // then waits for little.
      if (r > 0) ::sync_file_range(out_, 0, 0, SYNC_FILE_RANGE_WRITE);
      if (r < 0 && kernel_ && errno == EINTR) continue;
      if (r < 0 && kernel_ && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return Failed(Step::kWrite);
      if (r < 0) {  // not between these files (other file systems, an old kernel): by hand
        kernel_ = false;
        if (!buf_) buf_.reset(new char[kChunk]);  // not the reader's: it may be in use
        r = ReadAt(in_, buf_.get(), std::min(want, kChunk), pos);
        if (r < 0) return Failed(Step::kRead);
        if (r > 0 && !platform::WriteAll(out_, buf_.get(), static_cast<size_t>(r))) return Failed(Step::kWrite);
        pos += r;
      }
      if (r == 0) {
        if (toEnd) return true;
        errno = EIO;  // the message was cut short meanwhile
        return Failed(Step::kRead);
      }
      if (!toEnd) length -= static_cast<uint64_t>(r);
    }
    return true;
  }

  bool Write(std::string_view bytes) {
    return platform::WriteAll(out_, bytes.data(), bytes.size()) || Failed(Step::kWrite);
  }

  Replacement failure;  // the first step that failed

 private:
  bool Failed(Step step) {
    if (failure) failure = {step, errno};
    return false;
  }
  int in_, out_;
  std::unique_ptr<char[]> buf_;
  bool kernel_ = true;
};

}  // namespace

Replacement RewriteMessage(const platform::FilePlace& place, int in, const struct stat& st,
                           std::vector<std::string> banners, const RewriteOptions& options, bool* inserted) {
  if (inserted) *inserted = false;
  platform::NewVersion next;
  if (Replacement r = next.Start(place, &st, options.unnamed); !r) return r;
  const std::unique_ptr<char[]> buf(new char[kChunk]);

  // The line end the banners take is known from the message's first line.
  LineEndScan scan;
  for (off_t pos = 0;;) {
    const ssize_t r = ReadAt(in, buf.get(), kChunk, pos);
    if (r < 0) return {Step::kRead, errno};
    if (r == 0 || scan.Feed({buf.get(), static_cast<size_t>(r)})) break;
    pos += r;
  }

  // The message is read only as far as its text goes; what it keeps is copied, not written.
  Copier copier(in, next.Fd());
  MessageRewrite rewrite(std::move(banners), std::string(scan.Result()),
                         {[&](uint64_t offset, uint64_t length) { return copier.Copy(offset, length); },
                          [&](std::string_view bytes) { return copier.Write(bytes); }});
  for (off_t pos = 0; !rewrite.PastText();) {
    const ssize_t r = ReadAt(in, buf.get(), kChunk, pos);
    if (r < 0) return {Step::kRead, errno};
    if (r == 0) break;
    pos += r;
    if (!rewrite.Feed({buf.get(), static_cast<size_t>(r)})) return copier.failure;
  }
  if (!rewrite.Finish()) return copier.failure;
  if (!rewrite.Inserted()) return {};  // nothing to put in: the new version is dropped
  if (inserted) *inserted = true;
  // The editor takes a message whose time has not changed for an edit given up.
  if (!MakeDosTimeDiffer(next.Fd(), st.st_mtim)) return {Step::kWrite, errno};
  return next.Commit(options.lastCheck);
}

}  // namespace borvante
