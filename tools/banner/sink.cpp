// SPDX-License-Identifier: MIT
#include "tools/banner/sink.h"

#include <cerrno>

#include "platform/files/fdio.h"

namespace bannertool {

bool Sink::Flush() {
  if (buffer_.empty()) return true;
  const bool ok = platform::WriteAll(fd_, buffer_.data(), buffer_.size());
  if (!ok) error_ = errno;
  // Emptied even after a failed write: the next Flush would return true, so callers stop at the
  // first false.
  buffer_.clear();
  return ok;
}

}  // namespace bannertool
