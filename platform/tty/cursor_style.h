// SPDX-License-Identifier: MIT
// The BIOS cursor shapes as terminal cursor styles.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

enum class CursorDialect {
  kDecscusr,  // CSI n SP q, terminal emulators
  kLinux,     // CSI ? n c, the Linux console
};

// A shape the BIOS shows no cursor for: the hide bit, or a start line below the end line.
bool ShapeHidden(uint16_t shape);
// The sequence that gives `shape`'s style: a block or an underline, blinking as the PC's
// cursor was; empty for a hidden shape.
std::string_view CursorStyle(CursorDialect dialect, uint16_t shape);
// The sequence that gives the terminal its own style back.
std::string_view DefaultCursorStyle(CursorDialect dialect);

}  // namespace platform
