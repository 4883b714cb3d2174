// SPDX-License-Identifier: MIT
// The banner of a text that is never cut (-w 0), written a row at a time and each row in
// parts: of a line of millions of characters only its codes are held, never its lettering.
#pragma once

#include <string_view>

#include "lettering/fontfile.h"
#include "tools/banner/encode.h"
#include "tools/banner/sink.h"

namespace bannertool {

struct Shape {
  bool shadow = false;
  bool crop = false;
  bool half = false;
};

// Writes to `sink` the bytes that Draw, then CropRows, HalveRows and TrimRows as `shape`
// asks, then Encode give for `codes`. False when a write failed.
bool DrawLongLine(const borvante::FontFile& font, std::string_view codes, const Shape& shape, const Palette& palette,
                  Sink& sink);

}  // namespace bannertool
