// SPDX-License-Identifier: MIT
// A model of how the GoldED mail editor reads back the file its external editor leaves,
// built from these rules of its reader (as found by running its own writer and reader on
// real messages):
// - a line that is exactly the hard line marker (and its line end) switches "all lines
//   hard" on or off, and is dropped;
// - the marker right before a line end makes the line hard and is removed;
// - a line that is blank after its leading spaces is a hard empty line;
// - a line is hard too while the switch is on, or when it starts with 0x01 (a kludge), is
//   a quote (a '>' among its first ten characters), starts with three identical
//   characters other than a space, or starts with " * Origin: ", "SEEN-BY: ", "CC:" or
//   "XC:";
// - any other line is soft and joins the next one, with a space put between; when the
//   soft line ends in a space, or the next line starts with one, the next line is lost.
// With the marker off (empty) the editor keeps every line end: each line is its own.
// Lines end at LF; a CR before it belongs to the line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The lines the editor shows for `file`, whose hard lines end in `marker`.
std::vector<std::string> EditorReadBack(std::string_view file, std::string_view marker = "<<");

}  // namespace testing_support
