// SPDX-License-Identifier: MIT
// A terminal for the bench's own checks: libvterm set up as the end-to-end harness sets it
// up (UTF-8, bold is no colour), fed bytes, and read back as the bench's frame.
#pragma once

#include <string_view>

#include "bench/encoder.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace bench {

class VtScreen {
 public:
  VtScreen(int cols, int rows);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // The cells, the cursor and whether it shows, and the pen.
  Frame Snap() const;

  bool cursorVisible = true;

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int cols_, rows_;
};

// The first difference a viewer would see between two frames - a glyph, a background, a
// foreground or blink behind a glyph (reverse video applied), the cursor's visibility or,
// where it shows, its position - or nothing.
std::optional<std::string> FirstSeenDifference(const Frame& got, const Frame& want);

}  // namespace bench
