// SPDX-License-Identifier: MIT
// What the program answers from its command line alone, before it looks for a terminal:
// --help, --version and an option it does not know. The DOS options are the program's.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lang/codeset.h"
#include "platform/lang/language.h"

namespace borvante {

enum class Request { kRun, kHelp, kVersion, kBadOption };

struct CommandLineRequest {
  Request request = Request::kRun;
  std::string option;  // the option not known, for kBadOption
};

// The first argument that is --help or -h, --version or -V, or any other starting with
// "--" decides; without one the program runs. "/h" is the program's own help screen.
CommandLineRequest ReadRequest(const std::vector<std::string>& args);


// The arguments the program takes no notice of: all but /s, /u, /c..., /f... in any
// case and a first /h.
std::vector<std::string> IgnoredArguments(const std::vector<std::string>& args);
// The line that tells them, after the run.
std::string IgnoredArgumentsText(const std::vector<std::string>& ignored, bool spanish);
// The line for a run without a terminal.
std::string NoTerminalText(bool spanish);

// The usage: options, files, where fonts and BORVANTE.CFG are looked for (`dataDir`
// last), exit status. UTF-8, lines of at most 80 columns.
std::string UsageText(bool spanish, std::string_view dataDir);
// "borvante 2.0.0" and a line end.
std::string VersionText();
// The line that names an option not known.
std::string BadOptionText(std::string_view option, bool spanish);

// Answers a request other than kRun: the usage or the version on `out` with 0, an option
// not known on `err` with 2. 1 when `out` cannot be written (told on `err`, except for a
// closed pipe).
int Answer(const CommandLineRequest& request, bool spanish, std::string_view dataDir, std::FILE* out,
           std::FILE* err);

}  // namespace borvante
