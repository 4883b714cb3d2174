// SPDX-License-Identifier: MIT
// borvante-banner's command line, read with getopt_long's conventions: bundled short
// options, -wN and -w N, --width=N and --width N, -- before a text that begins with -.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/banner/encode.h"
#include "tools/banner/messages.h"

namespace bannertool {

struct Options {
  std::vector<std::string> words;  // the text's words; none (or "-"): standard input
  bool fromStdin = false;
  std::string font;                                // as given; empty: NORMAL.FNT
  bool shadow = false;
  std::optional<std::array<uint8_t, 3>> chars;     // -c: space, shadow, fill
  std::optional<int> width;                        // -w; unset: the terminal's or 80
  bool crop = false;
  bool half = false;
  Encoding encoding;
};

enum class Action { kRun, kHelp, kVersion, kUsageError };

struct Parsed {
  Action action = Action::kRun;
  Options options;
  std::string error;  // for kUsageError, in the user's language
};

// Reads argv[1..argc-1]. getopt_long's own messages are kept quiet; the error says what
// was wrong in `lang`.
Parsed ParseArgs(int argc, char** argv, Lang lang);

}  // namespace bannertool
