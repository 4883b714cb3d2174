// Shared pieces of the unit tests: a machine with a scripted keyboard, and screen reading.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>

#include "platform/machine.h"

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

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testing_support {

// A scratch directory that is the current directory while it lives; PATH is emptied
// and the program's data directory moved into it, so nothing outside is found.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/borvante-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    const char* p = std::getenv("PATH");
    oldPath_ = p ? p : "";
    hadPath_ = p != nullptr;
    setenv("PATH", "", 1);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    if (hadPath_) setenv("PATH", oldPath_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // The program as if installed in <dir>/bin, so its data directory is <dir>/share/borvante.
  std::string ProgramPath() const { return (path_ / "bin" / "borvante").string(); }

  static void Write(const std::filesystem::path& p, std::string_view bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_, old_;
  std::string oldPath_;
  bool hadPath_ = false;
};

// A font file: the header, then 256 glyphs of `rows` bytes; glyph(c, r) gives each byte.
template <typename F>
std::string MakeFont(int rows, F glyph, std::string_view header = "TEST FONT HEADER") {
  std::string f(header.substr(0, 16));
  f.resize(16, ' ');
  for (int c = 0; c < 256; ++c)
    for (int r = 0; r < rows; ++r) f.push_back(static_cast<char>(glyph(c, r)));
  return f;
}

}  // namespace testing_support
