// SPDX-License-Identifier: MIT
// The plain environment the pty harness gives a program, for the tests that start one
// without a terminal, so that both find the same files.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/pty/harness.h"

namespace borvante_e2e {

// PATH, HOME and XDG_DATA_DIRS inside `dir`, LANG C.UTF-8, and the sanitizers' options
// where the run has them.
inline std::map<std::string, std::string> PlainEnv(const e2e::ScratchFiles& dir) {
  std::map<std::string, std::string> env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                            {"HOME", dir / "home"},
                                            {"LANG", "C.UTF-8"},
                                            {"XDG_DATA_DIRS", dir / "xdg-data-dirs"}};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env[name] = v;
  return env;
}

}  // namespace borvante_e2e
