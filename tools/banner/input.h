// SPDX-License-Identifier: MIT
// Standard input, line by line, as it comes: a reader on a terminal or a slow pipe gets
// each banner as soon as its line is complete.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bannertool {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line read in full, without its LF; at the end of the input, the last one
  // without an LF. Nothing when more must be read first, or nothing is left.
  std::optional<std::string_view> Next();
  // Reads more input: waits for it.
  void Fill();
  // Nothing more will come: the input ended, or a read failed.
  bool Ended() const { return ended_ && pos_ >= buffer_.size(); }
  bool Failed() const { return failed_; }
  int Error() const { return error_; }  // errno of the failed read

 private:
  int fd_;
  std::string buffer_;
  size_t pos_ = 0;  // where the next line begins
  bool ended_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace bannertool
