// SPDX-License-Identifier: MIT
// Standard output in large writes: banners are collected and written a buffer at a time.
#pragma once

#include <string>

namespace bannertool {

class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}

  // Where the banners are added.
  std::string& buffer() { return buffer_; }
  // Writes the buffer once it has grown large.
  bool FlushIfFull() { return buffer_.size() < kFlushAt || Flush(); }
  // Writes what is collected; false when that fails.
  bool Flush();
  int Error() const { return error_; }  // errno of the failed write

 private:
  // Large enough that writes cost little, small enough to keep the resident set small.
  static constexpr size_t kFlushAt = 16 * 1024;
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace bannertool
