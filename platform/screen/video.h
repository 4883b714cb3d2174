// SPDX-License-Identifier: MIT
// The text screen as the PC had it: the video buffer of display page 0, the BIOS cursor,
// and the video BIOS services the program calls (int 10h, int 11h).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoBytes = kScreenCols * kScreenRows * 2;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;

// Cursor shapes as int 10h function 01h takes them (start and end scan line).
constexpr uint16_t kCursorColour = 0x0607;
constexpr uint16_t kCursorMono = 0x0B0C;

// One cell buffer is the truth: everything drawn lands here, the terminal only shows it.
struct Screen {
  std::array<uint8_t, kVideoBytes> vram{};  // character, attribute, cell after cell
  uint8_t cursorCol = 0;                    // 0-based, the BIOS cursor of page 0
  uint8_t cursorRow = 0;
  uint16_t cursorShape = 0;  // valid when cursorShapeSet
  bool cursorShapeSet = false;
  uint8_t videoMode = 3;
  bool monochrome = false;
  unsigned bells = 0;  // BEL characters written since the display last looked

  Screen();
  uint8_t Char(int col, int row) const { return vram[(row * kScreenCols + col) * 2]; }
  uint8_t Attr(int col, int row) const { return vram[(row * kScreenCols + col) * 2 + 1]; }
  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    vram[(row * kScreenCols + col) * 2] = ch;
    vram[(row * kScreenCols + col) * 2 + 1] = attr;
  }
  // Blanks the whole page with spaces in `attr` (what a mode switch does).
  void Fill(uint8_t attr);
};

// A byte stored through a real-mode address. Only the active video segment maps to the
// buffer; any address outside its 4000 bytes takes no write.
void PokeVideo(Screen& s, uint16_t segment, uint16_t offset, uint8_t value);

// Video BIOS, int 10h.
void BiosSetVideoMode(Screen& s, uint8_t mode);  // 00h: clears to 0x07, cursor to 0, 0
void BiosSetCursorShape(Screen& s, uint16_t shape);  // 01h
void BiosSetCursorPos(Screen& s, uint8_t row, uint8_t col);  // 02h, absolute, 0-based
uint8_t BiosGetVideoMode(const Screen& s);  // 0Fh: 7 on a monochrome display, else 3
// int 11h: the equipment word; bits 4 and 5 give the initial video mode (0x30 monochrome).
uint16_t BiosEquipment(const Screen& s);

}  // namespace platform
