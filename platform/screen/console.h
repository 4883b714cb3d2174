// SPDX-License-Identifier: MIT
// Console services: the window, writes with their control characters, wrap and scroll,
// and the key wait, all on the cell buffer.
//
// Errors in the screen room: nothing here fails. A position, window or cursor outside
// the screen is ignored, as the BIOS and the run-time library ignored it. The one way out
// is the host's: a pending stop ends the program from CheckBreak (a ProgramEnd).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/keys/keycode.h"
#include "platform/screen/video.h"

namespace platform {

// What the console asks of the machine it runs on: a pending break is acted upon before
// every write and key wait, and a key wait shows the screen first.
class BreakAndKeys {
 public:
  virtual void CheckBreak() = 0;
  virtual Keystroke WaitKey() = 0;

 protected:
  ~BreakAndKeys() = default;
};

class Console {
 public:
  Console(Screen& screen, BreakAndKeys& host) : screen_(screen), host_(host) {}

  uint8_t TextAttr = 0x07;  // attribute of every cell a write, a clear or a scroll fills

  // 1-based screen corners; puts the cursor at the top-left cell. Ignored when the
  // rectangle is empty, has a 0 coordinate or leaves the screen.
  void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
  void ClrScr();
  void ClrEol();
  // 1-based, relative to the window; a position outside the window is ignored.
  void GotoXY(uint8_t x, uint8_t y);
  uint8_t WhereX() const;
  uint8_t WhereY() const;

  void Write(std::string_view bytes);
  void WriteChar(uint8_t c);
  void WriteNum(long n);
  void WriteLn(std::string_view bytes = {});
  // Write as a text file's console sink: standard output on the terminal goes here.
  std::function<void(std::string_view)> AsSink() {
    return [this](std::string_view bytes) { Write(bytes); };
  }

  // Waits for one key press and consumes it whole; gives its key code.
  uint16_t ReadKey();

  // The window, 0-based and inclusive.
  uint8_t winLeft = 0, winTop = 0, winRight = 79, winBottom = 24;

 private:
  // One byte at the cursor: CR, LF, BS and BEL act, any other is drawn; wraps after the
  // window's right column.
  void Put(uint8_t c);
  static bool Acts(uint8_t c);  // CR, LF, BS or BEL: Put does something else than draw it
  // The calls to the host. UBSan checks a call through an interface by reading the
  // object's type table behind a pipe of its own; a run with every descriptor in use
  // (which must still end in order) leaves it none, and it then reports the host as
  // broken. The host is a reference fixed at construction, so the check is left out.
  __attribute__((no_sanitize("vptr"))) void HostCheckBreak() { host_.CheckBreak(); }
  __attribute__((no_sanitize("vptr"))) Keystroke HostWaitKey() { return host_.WaitKey(); }
  // One row down; below the window's bottom row the window scrolls up instead.
  void LineFeed();
  Screen& screen_;
  BreakAndKeys& host_;
};

}  // namespace platform
