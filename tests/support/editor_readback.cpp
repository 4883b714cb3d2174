// SPDX-License-Identifier: MIT
#include "tests/support/editor_readback.h"

namespace testing_support {

namespace {

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// The size test comes first because a tail longer than `s` would make the subtraction wrap round
// and substr throw.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The editor's own reasons to keep a line's end, marker or not.
bool HardByItself(std::string_view l) {
  return (!l.empty() && l[0] == '\x01') || l.substr(0, 10).find('>') != std::string_view::npos ||
         (l.size() >= 3 && l[0] != ' ' && l[0] == l[1] && l[1] == l[2]) || StartsWith(l, " * Origin: ") ||
         StartsWith(l, "SEEN-BY: ") || StartsWith(l, "CC:") || StartsWith(l, "XC:");
}

std::vector<std::string> Lines(std::string_view file) {
  std::vector<std::string> lines;
  // A line end at the end of the file opens no further line: "a\n\nb\n" gives "a", "" and "b", and
  // an empty file gives none.
  for (size_t pos = 0; pos < file.size();) {
    const size_t lf = file.find('\n', pos);
    std::string_view line = file.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    if (EndsWith(line, "\r")) line.remove_suffix(1);
    lines.emplace_back(line);
    pos = lf == std::string_view::npos ? file.size() : lf + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> EditorReadBack(std::string_view file, std::string_view marker) {
  std::vector<std::string> lines = Lines(file);
  if (marker.empty()) return lines;
  std::vector<std::string> read;
  bool allHard = false;
  bool joining = false;  // a soft line waits for the next one
  std::string pending;
  for (std::string& line : lines) {
    // A switch line leaves `pending` and `joining` alone, so a soft line before it still joins the
    // line after it.
    if (line == marker) {
      allHard = !allHard;
      continue;
    }
    bool hard = allHard || HardByItself(line);
    if (EndsWith(line, marker)) {
      line.resize(line.size() - marker.size());
      hard = true;
    }
    if (line.find_first_not_of(' ') == std::string::npos) {
      line.clear();
      hard = true;
    }
    // "a" then "b<<" gives "a b"; "a " then "b<<" gives "a ". A lost line still decides by its own
    // hardness whether the joined text ends here.
    if (joining) {
      const bool lost = EndsWith(pending, " ") || StartsWith(line, " ");
      line = lost ? pending : pending + (pending.empty() || line.empty() ? "" : " ") + line;
    }
    joining = !hard;
    if (hard) {
      read.push_back(line);
    } else {
      pending = line;
    }
  }
  // A soft line at the end of the file has nothing to join, yet its text must not vanish.
  if (joining) read.push_back(pending);
  return read;
}

}  // namespace testing_support
