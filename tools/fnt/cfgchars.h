// SPDX-License-Identifier: MIT
// BORVANTE.CFG from the three drawing characters typed in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace fnttool {

// The three bytes of BORVANTE.CFG (space, shadow, fill) for three UTF-8 characters, each
// as its CP437 code. Throws FontError naming a character that has none, a control
// character, bad UTF-8 or a count other than three.
std::string CfgBytes(std::string_view utf8);

}  // namespace fnttool
