// SPDX-License-Identifier: MIT
// What the program's screen should look like, compared with what a terminal of any
// size shows of it: the top-left part that fits, blanks beyond the 80 x 25 screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"
#include "tests/support/pty/harness.h"

namespace e2e::terminals {

// Where the program's screen puts things, as 1-based rows and columns.
inline constexpr int kBoxRow = 8;
inline constexpr int kBoxCol = 35;  // first cell of the text area
inline const std::string kPrompt = " Pulse una tecla para continuar...";

// How the terminal is expected to show colours.
enum class Shown {
  kColour,      // PC colours, compared by what they look like
  kMonochrome,  // no colour at all; a light-grey background as reverse video
};

struct ModelCell {
  char32_t ch = U' ';
  int attr = 0x07;
};

// The program's 80 x 25 screen as it should be.
class ScreenModel {
 public:
  ScreenModel() {
    for (auto& row : cells_) row.fill(ModelCell{});
  }

  ModelCell& At(int col, int row) { return cells_[row - 1][col - 1]; }
  const ModelCell& At(int col, int row) const { return cells_[row - 1][col - 1]; }

  // UTF-8 text from (col, row), one cell per code point.
  void Put(int col, int row, std::string_view utf8, int attr) {
    for (char32_t c : Decode(utf8)) {
      if (col > 80) break;
      At(col++, row) = {c, attr};
    }
  }
  void Fill(int col, int row, int len, char32_t c, int attr) {
    for (int i = 0; i < len && col + i <= 80; ++i) At(col + i, row) = {c, attr};
  }

  // The screen of an empty pass with `text` typed into the box. `ascii` gives the
  // frame's stand-ins of a terminal without UTF-8.
  static ScreenModel WithBox(std::string_view text, bool ascii = false) {
    const char32_t tl = ascii ? U'+' : U'╔', tr = ascii ? U'+' : U'╗';
    const char32_t bl = ascii ? U'+' : U'╚', br = ascii ? U'+' : U'╝';
    const char32_t h = ascii ? U'=' : U'═', v = ascii ? U'|' : U'║';
    ScreenModel m;
    m.Fill(1, 1, 80, U' ', 0x4E);
    m.Put(1, 1, " BORVANTE 1.1", 0x4E);
    for (int r = 2; r <= 25; ++r) m.Fill(1, r, 80, U' ', 0x1F);
    m.At(34, 7) = {tl, 0x71};
    m.Put(35, 7, "TEXTO", 0x70);
    m.Fill(40, 7, 5, h, 0x71);
    m.At(45, 7) = {tr, 0x71};
    m.At(34, 8) = {v, 0x71};
    m.Fill(35, 8, 10, U' ', 0x70);
    m.Put(35, 8, text, 0x70);
    m.At(45, 8) = {v, 0x71};
    m.At(34, 9) = {bl, 0x71};
    m.Fill(35, 9, 10, h, 0x71);
    m.At(45, 9) = {br, 0x71};
    return m;
  }

  // What an 80 x 25 terminal shows now (its cells' looks, not their exact colours).
  static ScreenModel From(const TermSession& s) {
    ScreenModel m;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const Cell cell = s.CellAt(c, r);
        m.At(c, r) = {cell.ch, cell.Attr()};
      }
    return m;
  }

  // One code point per character; a malformed sequence stands as U+FFFD.
  static std::vector<char32_t> Decode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
      const platform::Utf8 c = platform::DecodeUtf8(s.substr(i), true);
      out.push_back(c.ok ? c.cp : U'\uFFFD');
      i += c.used;
    }
    return out;
  }

 private:
  std::array<std::array<ModelCell, 80>, 25> cells_;
};

// The first cell where the terminal differs from the model, if any.
inline std::optional<std::string> FirstDifference(const TermSession& s, const ScreenModel& m,
                                                  Shown shown = Shown::kColour) {
  const int cols = s.Cols(), rows = s.Rows();
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Cell cell = s.CellAt(c, r);
      std::ostringstream why;
      why << "(" << c << ", " << r << "): ";
      if (c > 80 || r > 25) {
        if (cell.ch != U' ') return why.str() + "not blank beyond the 80 x 25 screen: " + cell.text;
        continue;
      }
      const ModelCell& want = m.At(c, r);
      if (cell.ch != want.ch)
        return why.str() + "shows \"" + cell.text + "\", want \"" + ToUtf8(want.ch) + "\"";
      if (shown == Shown::kColour) {
        if (!cell.LooksLike(want.attr)) {
          why << "looks like 0x" << std::hex << cell.Attr() << (cell.reverse ? " reversed" : "")
              << ", want 0x" << want.attr;
          return why.str();
        }
      } else {
        const bool light = ((want.attr >> 4) & 7) == 7;
        if (!cell.default_fg || !cell.default_bg) return why.str() + "has a colour";
        if (cell.reverse != light)
          return why.str() + (light ? "not in reverse video" : "in reverse video");
      }
    }
  }
  return std::nullopt;
}

inline testing::AssertionResult ShowsModel(const TermSession& s, const ScreenModel& m,
                                           Shown shown = Shown::kColour) {
  if (auto d = FirstDifference(s, m, shown))
    return testing::AssertionFailure() << *d << "\n" << s.Dump() << s.AttrDump();
  return testing::AssertionSuccess();
}

inline testing::AssertionResult WaitForModel(TermSession& s, const ScreenModel& m,
                                             Shown shown = Shown::kColour,
                                             std::string_view what = "the expected screen") {
  auto r = s.WaitFor([&](const TermSession& t) { return !FirstDifference(t, m, shown); },
                     kDefaultTimeout, what);
  if (!r) {
    if (auto d = FirstDifference(s, m, shown)) r << "first difference at " << *d;
  }
  return r;
}

// The lines of a CR LF text file, without their line ends. A line not ended by CR LF
// fails the test.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << Escape(bytes.substr(at));
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Every byte is 7-bit.
inline testing::AssertionResult RawIsAscii(const std::string& raw) {
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (static_cast<unsigned char>(raw[i]) >= 0x80)
      return testing::AssertionFailure()
             << "byte 0x" << std::hex << static_cast<int>(static_cast<unsigned char>(raw[i]))
             << " at offset " << std::dec << i << ": "
             << Escape(raw.substr(i >= 20 ? i - 20 : 0, 40));
  return testing::AssertionSuccess();
}

}  // namespace e2e::terminals
