// SPDX-License-Identifier: MIT
#include "tools/banner/input.h"

#include <cerrno>

#include "platform/fdio.h"

namespace bannertool {

std::optional<std::string_view> LineReader::Next() {
  size_t end = buffer_.find('\n', pos_);
  size_t next = end + 1;
  if (end == std::string::npos) {
    if (!ended_ || pos_ >= buffer_.size()) return std::nullopt;
    end = next = buffer_.size();  // the last line, without its LF
  }
  const std::string_view line(buffer_.data() + pos_, end - pos_);
  pos_ = next;
  return line;
}

void LineReader::Fill() {
  // The lines handed out are done with: keep only the one begun.
  buffer_.erase(0, pos_);
  pos_ = 0;
  constexpr size_t kChunk = 16 * 1024;
  const size_t had = buffer_.size();
  buffer_.resize(had + kChunk);
  const ssize_t n = platform::ReadSome(fd_, buffer_.data() + had, kChunk);
  buffer_.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
  if (n <= 0) ended_ = true;
  if (n < 0) {
    failed_ = true;
    error_ = errno;
  }
}

}  // namespace bannertool
