// SPDX-License-Identifier: MIT
#include "platform/files/bytefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/files/fdio.h"
#include "platform/files/names.h"

namespace platform {

ByteFile::~ByteFile() { Close(); }

bool ByteFile::Reset(std::string_view name) {
  Close();
  if (!Usable(name)) return false;
  // A font must be a regular file: a FIFO or a terminal would keep the reads waiting.
  fd_ = OpenRegular(ResolveName(name));
  return fd_ >= 0;
}

int32_t ByteFile::FileSize() {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  // The size is a signed 32-bit value; a larger file shows the largest one.
  if (st.st_size > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(st.st_size);
}

// Reads until `n` bytes came or the file ends: a pipe may hand them out in pieces.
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

bool ByteFile::Skip(size_t n) {
  return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) >= 0;
}

bool ByteFile::Close() {
  if (fd_ < 0) return false;
  bool ok = ::close(fd_) == 0 || errno == EINTR;
  fd_ = -1;
  return ok;
}

}  // namespace platform
