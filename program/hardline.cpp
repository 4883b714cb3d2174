// SPDX-License-Identifier: MIT
#include "program/hardline.h"

#include <cstdlib>

namespace borvante {

std::string HardLineMarker() {
  const char* set = std::getenv(kHardLineVariable);
  return set ? std::string(set) : std::string(kHardLineMark);
}

// Only the space byte is blank; a row holding just a tab gets the marker.
bool IsBlankRow(std::string_view row) { return row.find_first_not_of(' ') == std::string_view::npos; }

std::string MarkRow(std::string row, std::string_view marker) {
  // Trailing spaces stay: "ab " with "<<" becomes "ab <<".
  if (!IsBlankRow(row)) row += marker;
  return row;
}

}  // namespace borvante
