// SPDX-License-Identifier: MIT
// The run-time environment: the program's arguments, its own file and the directories
// that follow from them, and the environment variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the machine was started with; owned by the machine, filled in by main.
struct RunEnv {
  std::vector<std::string> args;  // the program's arguments, without its name
  std::string programPath;        // the running program's file, for its data directory
  std::string invokedAs;          // argv[0]: the program's file when /proc cannot tell it

  // The number of arguments, and argument n (1-based; empty past the number), cut to
  // 255 characters.
  int ParamCount() const;
  std::string ParamStr(int n) const;
  // share/borvante beside the program's bin directory; empty when it cannot be told.
  std::string DataDir() const;

 private:
  // DataDir's answer and the program path it was found for: a run asks more than once.
  mutable std::string dataDirFor_;
  mutable std::optional<std::string> dataDir_;
};

// A variable's value cut to 255 characters, empty when unset; the name is cut to 31
// characters and upper-cased before the exact match.
std::string GetEnv(std::string_view name);

// A variable's whole value as the system has it (no DOS rules), empty when unset.
std::string EnvValue(const char* name);

// $XDG_CONFIG_HOME/borvante, or ~/.config/borvante; empty without a home.
std::string ConfigDir();

// Each of $XDG_CONFIG_DIRS (default /etc/xdg) with borvante behind it: the system's
// BORVANTE.CFG, after the user's. Relative entries are invalid and left out.
std::vector<std::string> XdgConfigDirs();

// $XDG_DATA_HOME/borvante, or ~/.local/share/borvante: the user's own fonts.
std::string UserDataDir();

// Where fonts are looked for after PATH and before the program's data directory: the
// user's data directory, then each of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share) with borvante behind it. Relative entries are invalid and left out.
std::vector<std::string> XdgFontDirs();

}  // namespace platform
