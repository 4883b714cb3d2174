// SPDX-License-Identifier: MIT
// borvante-banner's command line, read with getopt_long's conventions: bundled short
// options, -wN and -w N, --width=N and --width N, -- before a text that begins with -.
// The short options are figlet's where figlet has them; -s stays the shadow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/banner/encode.h"
#include "tools/banner/messages.h"

namespace bannertool {

// Where each banner row goes within the width: -l, -c, -r; -x (or nothing) is the
// direction's own, left for left to right and right for right to left.
enum class Justify { kDirections, kLeft, kCentre, kRight };

struct Options {
  std::vector<std::string> words;  // the text's words; none (or "-"): standard input
  bool fromStdin = false;
  std::string font;                                // as given; empty: NORMAL.FNT
  std::string fontDir;                             // -d: looked in before the search
  bool shadow = false;
  std::optional<std::array<uint8_t, 3>> chars;     // --chars: space, shadow, fill
  std::optional<int> width;                        // -w; unset: the terminal's or 80
  bool terminalWidth = false;                      // -t: the terminal's even when piped
  Justify justify = Justify::kDirections;
  bool rightToLeft = false;                        // -R: the characters in reverse order
  bool crop = false;
  bool half = false;
  Encoding encoding;
  int info = 0;                                    // -I's code, for Action::kInfo
};

enum class Action { kRun, kHelp, kVersion, kInfo, kList, kUsageError };

struct Parsed {
  Action action = Action::kRun;
  Options options;
  std::string error;  // for kUsageError, in the user's language
};

// Reads argv[1..argc-1]. getopt_long's own messages are kept quiet; the error says what
// was wrong in `lang`. figlet's options for smushing, kerning, control files and
// paragraphs are taken and have no effect: the cells are always 8 pixels wide.
Parsed ParseArgs(int argc, char** argv, Lang lang);

}  // namespace bannertool
