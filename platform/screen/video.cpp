// SPDX-License-Identifier: MIT
// The cell buffer and the video BIOS services on it.
#include "platform/screen/video.h"

namespace platform {

Screen::Screen() { Fill(0x07); }

void Screen::Fill(uint8_t attr) {
  for (int i = 0; i < kVideoBytes; i += 2) {
    vram[i] = ' ';
    vram[i + 1] = attr;
  }
}

static bool MapsToBuffer(const Screen& s, uint16_t segment, uint16_t offset) {
  uint16_t active = s.monochrome ? kMonoSegment : kColourSegment;
  return segment == active && offset < kVideoBytes;
}

void PokeVideo(Screen& s, uint16_t segment, uint16_t offset, uint8_t value) {
  if (MapsToBuffer(s, segment, offset)) s.vram[offset] = value;
}

void BiosSetVideoMode(Screen& s, uint8_t mode) {
  s.videoMode = mode;
  s.Fill(0x07);
  s.cursorCol = 0;
  s.cursorRow = 0;
}

void BiosSetCursorShape(Screen& s, uint16_t shape) {
  s.cursorShape = shape;
  s.cursorShapeSet = true;
}

void BiosSetCursorPos(Screen& s, uint8_t row, uint8_t col) {
  // Off-screen positions would leave nothing to show; the PC kept them, the buffer can't.
  if (row >= kScreenRows || col >= kScreenCols) return;
  s.cursorRow = row;
  s.cursorCol = col;
}

uint8_t BiosGetVideoMode(const Screen& s) { return s.monochrome ? 7 : s.videoMode; }

uint16_t BiosEquipment(const Screen& s) { return s.monochrome ? 0x0030 : 0x0020; }

}  // namespace platform
