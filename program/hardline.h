// SPDX-License-Identifier: MIT
// The mail editor's hard line marker on the inserted rows. The editor joins every line
// that does not end in its marker to the next one when it reads the file back, and a line
// that is the marker alone switches all later lines to hard: so a row with something on
// it ends in the marker, and a blank row never carries it, as the editor writes its own.
#pragma once

#include <string>
#include <string_view>

namespace borvante {

// The editor's own marker, on unless it is told otherwise.
inline constexpr std::string_view kHardLineMark = "<<";

// The variable that tells the marker: its text is the marker, set and empty means none.
inline constexpr const char* kHardLineVariable = "BORVANTE_HARDLINE";

// The marker for the rows: the variable's, else the editor's own. (A message whose lines
// end in "<<" shows the same marker as the editor's default, so it needs no reading.)
std::string HardLineMarker();

// A row with nothing but spaces (or nothing at all) on it.
bool IsBlankRow(std::string_view row);

// `row` as the editor would have written it: with `marker` at its end unless it is blank.
std::string MarkRow(std::string row, std::string_view marker);

}  // namespace borvante
