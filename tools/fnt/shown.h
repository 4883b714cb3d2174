// SPDX-License-Identifier: MIT
// Names as they are shown: a file name may hold any byte but / and NUL, and one that holds
// terminal controls (ESC, BEL, CSI) would act on the terminal of whoever lists it.
#pragma once

#include <string>
#include <string_view>

namespace fnttool {

// `text` with each control character (C0, DEL, C1), each byte of an invalid UTF-8
// sequence and each backslash written out: \xHH, \\. The rest is unchanged.
std::string Shown(std::string_view text);

// A line for standard error: "borvante-fnt: " and `line` as shown, with its line end.
std::string ErrLine(std::string_view line);

}  // namespace fnttool
