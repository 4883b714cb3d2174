// SPDX-License-Identifier: MIT
// The unit tests' sandbox: a scratch directory that is the current directory while the
// test runs, with the environment pointed into it. The end-to-end tests, which stay where
// they are, use ScratchFiles (tests/support/pty/harness.h) instead.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace testing_support {

// A scratch directory that is the current directory while it lives; PATH is emptied,
// and the XDG directories and the program's data directory moved into it, so nothing
// outside is found.
class Sandbox {
 public:
  Sandbox() {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    Set("PATH", "");
    Set("XDG_DATA_HOME", (path_ / "xdg-data").string());
    Set("XDG_DATA_DIRS", (path_ / "xdg-data-dirs").string());
    Set("XDG_CONFIG_HOME", (path_ / "xdg-config").string());
    Set("XDG_CONFIG_DIRS", (path_ / "xdg-config-dirs").string());  // not the machine's /etc/xdg
  }
  ~Sandbox() {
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
  // Sets a variable for the sandbox's lifetime.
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
