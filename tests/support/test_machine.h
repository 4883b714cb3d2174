// SPDX-License-Identifier: MIT
// Shared pieces of the unit tests: a machine with a scripted keyboard, and screen reading;
// the sandbox they run in comes with it.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>

#include "platform/process/machine.h"
#include "tests/support/font_maker.h"
#include "tests/support/sandbox.h"

namespace testing_support {

// Keystrokes handed out in order; when they run out the program is asked to end (255),
// so a test that waits for more keys than it scripted stops instead of hanging.
class ScriptedKeys : public platform::KeyInput {
 public:
  std::deque<platform::Keystroke> keys;
  int waits = 0;
  std::optional<platform::Keystroke> WaitKey() override {
    ++waits;
    if (keys.empty()) {
      platform::g_pendingStop = platform::kTerminate;
      return std::nullopt;
    }
    platform::Keystroke k = keys.front();
    keys.pop_front();
    return k;
  }
  void Type(std::string_view text) {
    for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  }
  void Press(std::initializer_list<platform::Keystroke> ks) { keys.insert(keys.end(), ks); }
};

// A fresh current machine with a scripted keyboard and no display.
struct TestMachine {
  platform::Machine m;
  ScriptedKeys input;
  TestMachine() {
    platform::g_pendingStop = platform::kNoStop;
    m.keys = &input;
  }
  ~TestMachine() { platform::g_pendingStop = platform::kNoStop; }

  // Columns and rows 1-based, as the program's texts count them.
  std::string Row(int row) const {
    std::string s;
    for (int col = 0; col < platform::kScreenCols; ++col) s.push_back(static_cast<char>(m.screen.Char(col, row - 1)));
    return s;
  }
  std::string Text(int col, int row, int len) const { return Row(row).substr(col - 1, len); }
  uint8_t Attr(int col, int row) const { return m.screen.Attr(col - 1, row - 1); }
  int CursorX() const { return m.screen.cursorCol + 1; }
  int CursorY() const { return m.screen.cursorRow + 1; }
};

}  // namespace testing_support
