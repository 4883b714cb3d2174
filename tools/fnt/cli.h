// SPDX-License-Identifier: MIT
// borvante-fnt's command line: what is asked for, read with getopt_long.
#pragma once

#include <string>
#include <vector>

namespace fnttool {

enum class Mode {
  kConvert,  // SOURCE [FILL...] into a .FNT
  kInstall,  // SOURCE... into the user's font directory
  kList,     // every .FNT along the search path
  kPreview,  // one .FNT's 256 glyphs
  kFiglet,   // one .FNT as a FIGlet font (.flf)
  kToilet,   // one .FNT as a toilet font (.tlf)
  kCfg,      // BORVANTE.CFG from three characters
  kHelp,
  kVersion,
};

struct Options {
  Mode mode = Mode::kConvert;
  std::string output;    // -o: the .FNT, the .flf/.tlf or the BORVANTE.CFG written
  std::string label;     // -l: the header's name
  std::string name;      // --name: the installed font's name
  std::string cfgChars;  // --cfg: UTF-8
  bool outputGiven = false, labelGiven = false, nameGiven = false;
  bool quiet = false;    // no notes, warnings or summary of missing glyphs
  bool verbose = false;  // every missing glyph on a line of its own
  bool shadow = false;   // drawings with the shadow
  std::vector<std::string> operands;
};

// The options, or a usage error: `error` says what is wrong (without the program's name).
struct Parsed {
  Options options;
  std::string error;
};

// Reads argv as getopt_long does (options bundle and take attached values; operands may
// come between them; "--" ends the options), then checks that the options go together.
// The errors in Spanish with `spanish`.
Parsed ParseArgs(int argc, char** argv, bool spanish = false);

// The --help text (UTF-8), in English or Spanish.
const char* Usage(bool spanish = false);

}  // namespace fnttool
