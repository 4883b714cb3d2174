// SPDX-License-Identifier: MIT
// Where the cell buffer is shown: the terminal backend, or nothing in tests.
#pragma once

#include "platform/screen/video.h"

namespace platform {

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the buffer (and consumes its bells).
  virtual void Update(Screen& screen) = 0;
};

}  // namespace platform
