// SPDX-License-Identifier: MIT
#include "platform/tty/cursor_style.h"

namespace platform {

bool ShapeHidden(uint16_t shape) {
  int start = shape >> 8, end = shape & 0xFF;
  // Equal lines still show: 0x0707 is a cursor one line high, while 0x2000 is hidden by its bit.
  return (start & 0x20) != 0 || (start & 0x1F) > (end & 0x1F);
}

std::string_view CursorStyle(CursorDialect dialect, uint16_t shape) {
  if (ShapeHidden(shape)) return {};
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  bool block = start <= 1 && end >= 6;
  if (dialect == CursorDialect::kLinux) return block ? "\x1b[?6c" : "\x1b[?2c";
  return block ? "\x1b[1 q" : "\x1b[3 q";
}

std::string_view DefaultCursorStyle(CursorDialect dialect) {
  return dialect == CursorDialect::kLinux ? "\x1b[?0c" : "\x1b[0 q";
}

}  // namespace platform
