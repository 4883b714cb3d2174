// SPDX-License-Identifier: MIT
// Standard input as it comes, in parts of lines: a reader on a terminal or a slow pipe gets
// each banner as soon as its line is complete, and a line of any length is never held
// whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bannertool {

// What was read of a line: its bytes (never its LF), and whether they end it.
struct LinePart {
  std::string_view bytes;
  bool ends = false;
};

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next part of a line from what has been read; valid until Fill. At the end of
  // the input a last line without its LF is ended by an empty part. Nothing when more
  // must be read first, or nothing is left.
  std::optional<LinePart> Next();
  // Reads more input: waits for it.
  void Fill();
  // Nothing more will come: the input ended, or a read failed.
  bool Ended() const { return ended_ && pos_ >= buffer_.size() && !open_; }
  bool Failed() const { return failed_; }
  int Error() const { return error_; }  // errno of the failed read

 private:
  int fd_;
  std::string buffer_;
  size_t pos_ = 0;     // where the next part begins
  bool open_ = false;  // a line is begun and not ended
  bool ended_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace bannertool
