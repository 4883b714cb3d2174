// SPDX-License-Identifier: MIT
#include "tools/banner/input.h"

#include <cerrno>
#include <cstring>

#include "platform/files/fdio.h"

namespace bannertool {

// With "ab\ncd" read, the calls give "ab" ended, "cd" not ended, then nothing. If the input then
// ends, one more call gives the empty part that closes "cd".
std::optional<LinePart> LineReader::Next() {
  if (pos_ < buffer_.size()) {
    const char* begin = buffer_.data() + pos_;
    const size_t left = buffer_.size() - pos_;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', left));
    const size_t n = lf ? static_cast<size_t>(lf - begin) : left;
    pos_ += lf ? n + 1 : n;
    open_ = lf == nullptr;
    return LinePart{std::string_view(begin, n), lf != nullptr};
  }
  if (ended_ && open_) {  // the last line, without its LF
    open_ = false;
    return LinePart{{}, true};
  }
  return std::nullopt;
}

// Call it only once Next has returned nothing: the buffer is overwritten from its start, so unread
// bytes would be lost and earlier views would change.
void LineReader::Fill() {
  // Every part handed out is done with.
  constexpr size_t kChunk = 16 * 1024;
  buffer_.resize(kChunk);
  pos_ = 0;
  const ssize_t n = platform::ReadSome(fd_, buffer_.data(), kChunk);
  buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (n <= 0) ended_ = true;
  if (n < 0) {
    failed_ = true;
    error_ = errno;
  }
}

}  // namespace bannertool
