// SPDX-License-Identifier: MIT
// What borvante-banner answers instead of drawing: figlet's -I information and the
// list of fonts it can draw with.
#pragma once

#include <string>

#include "platform/process/runenv.h"
#include "tools/banner/messages.h"
#include "tools/banner/options.h"

namespace bannertool {

// figlet -I's answer for `options.info`, lines ended: 0 the version and the usage line,
// 1 the version as a number, 2 the font directory, 3 the font, 4 the width, 5 the font
// formats; nothing for any other code, as figlet.
std::string InfoText(const Options& options, Lang lang, const platform::RunEnv& run, int outFd);

// --list: a line per font that -f can name, in the order fonts are looked for: its name,
// 8 × its height, its directory. The exit status, with the reason in `err` when there is
// no font at all.
int ListFonts(Lang lang, const platform::RunEnv& run, std::string& out, std::string& err);

}  // namespace bannertool
