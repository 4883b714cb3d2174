// SPDX-License-Identifier: MIT
// Shared pieces of the unit tests: a machine with a scripted keyboard, and screen reading.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>

#include "platform/process/machine.h"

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

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/font_maker.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {

// A scratch directory that is the current directory while it lives; PATH is emptied,
// and the XDG directories and the program's data directory moved into it, so nothing
// outside is found.
class ScratchDir {
 public:
  ScratchDir() {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    Set("PATH", "");
    Set("XDG_DATA_HOME", (path_ / "xdg-data").string());
    Set("XDG_DATA_DIRS", (path_ / "xdg-data-dirs").string());
    Set("XDG_CONFIG_HOME", (path_ / "xdg-config").string());
    Set("XDG_CONFIG_DIRS", (path_ / "xdg-config-dirs").string());  // not the machine's /etc/xdg
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }
  const std::filesystem::path& path() const { return path_; }
  // The program as if installed in <dir>/bin, so its data directory is <dir>/share/borvante.
  std::string ProgramPath() const { return (path_ / "bin" / "borvante").string(); }

  static void Write(const std::filesystem::path& p, std::string_view bytes) { WriteFile(p, bytes); }
  static std::string Read(const std::filesystem::path& p) { return ReadFile(p).value_or(""); }

 private:
  // Sets a variable for the scratch directory's lifetime.
  void Set(const char* name, const std::string& value) {
    const char* v = std::getenv(name);
    saved_.push_back({name, v ? v : "", v != nullptr});
    setenv(name, value.c_str(), 1);
  }
  struct Saved {
    std::string name, value;
    bool had;
  };

  TempDir dir_{"borvante-test"};  // removed last, once the test has left it
  std::filesystem::path path_{dir_.path()}, old_;
  std::vector<Saved> saved_;
};

}  // namespace testing_support
