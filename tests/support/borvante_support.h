// SPDX-License-Identifier: MIT
// Shared pieces of the program's end-to-end tests: starting BORVANTE on the pty in a
// scratch directory, a tiny font whose banners are easy to predict, and waits on the
// screens the program shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/font_maker.h"
#include "tests/support/pty/harness.h"

namespace borvante_e2e {

using namespace e2e;

inline constexpr std::string_view kPrompt = " Pulse una tecla para continuar...";
inline constexpr std::string_view kBoxTop = "╔TEXTO═════╗";

// Two rows per glyph: the code's own bits, then their complement. A banner row of this
// font spells the text's CP437 codes in binary, so every character is told apart.
inline std::string BinaryFont() {
  return testing_support::MakeFont(
      2, [](int c, int r) { return r == 0 ? c : ~c; }, std::string(16, 'h'));
}

// Pixel patterns: '#' a set pixel, '.' background, '+' shadow.
inline std::string Bits(std::uint8_t b) {
  std::string p;
  for (int bit = 7; bit >= 0; --bit) p += (b >> bit) & 1 ? '#' : '.';
  return p;
}

// The two rows of the binary font's banner of `text` (CP437 bytes), without shadow.
inline std::vector<std::string> BinaryBanner(std::string_view text) {
  std::string top, bottom;
  for (char ch : text) {
    const auto c = static_cast<std::uint8_t>(ch);
    top += Bits(c);
    bottom += Bits(static_cast<std::uint8_t>(~c));
  }
  return {top, bottom};
}

struct Drawing {
  char fill = '\xDB', shadow = '\xB2', space = ' ';
};

// A pattern as the output file holds it.
inline std::string FileRow(std::string_view pattern, Drawing d = {}) {
  std::string out;
  for (char p : pattern) out += p == '#' ? d.fill : p == '+' ? d.shadow : d.space;
  return out;
}

// Banner rows as the output file holds them, each ended by CR LF.
inline std::string FileRows(const std::vector<std::string>& patterns, Drawing d = {}) {
  std::string out;
  for (const auto& p : patterns) out += FileRow(p, d) + "\r\n";
  return out;
}

// A pattern as the screen shows it with the standard drawing characters.
inline std::string ScreenRow(std::string_view pattern) {
  std::string out;
  for (char p : pattern) out += p == '#' ? "█" : p == '+' ? "▓" : " ";
  return out;
}

// For comparing with ScratchFiles::List(), which is sorted.
inline std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The program in `dir`, with nothing of the test's own environment.
inline TermSession::Options ProgramIn(const ScratchFiles& dir, std::vector<std::string> args = {}) {
  TermSession::Options o;
  o.program = BorvanteBin();
  o.args = std::move(args);
  o.cwd = dir.path();
  return o;
}

// A scratch directory whose NORMAL.FNT is the binary font, so it wins over the bundled one.
struct BinaryFontDir : ScratchFiles {
  BinaryFontDir() { Write("NORMAL.FNT", BinaryFont()); }
};

inline std::string BoxText(const TermSession& s) { return Trim(s.Text(35, 8, 10)); }

// The empty box of a new pass, ready for keys (the screen is only sent before a key wait).
inline testing::AssertionResult WaitForBox(TermSession& s) {
  return s.WaitFor(
      [](const TermSession& t) {
        return t.Text(34, 7, 12) == kBoxTop && t.Row(25).empty() && BoxText(t).empty() &&
               t.Cursor() == Pos{35, 8};
      },
      kDefaultTimeout, "the empty text box");
}

// The box holding `text` (as the screen shows it) with the cursor in column `col`.
inline testing::AssertionResult WaitForBoxText(TermSession& s, const std::string& text, int col) {
  return s.WaitFor(
      [&](const TermSession& t) { return BoxText(t) == text && t.Cursor() == Pos{col, 8}; },
      kDefaultTimeout, "\"" + text + "\" in the box, cursor in column " + std::to_string(col));
}

inline testing::AssertionResult WaitForPrompt(TermSession& s) {
  return s.WaitForText(25, kPrompt);
}

// One pass: the text typed into a fresh box and ended with Enter; returns at the prompt.
inline testing::AssertionResult EnterText(TermSession& s, std::string_view text) {
  if (auto box = WaitForBox(s); !box) return box;
  s.Send(text);
  s.Send(key::Enter);
  return WaitForPrompt(s);
}

// No byte below 0x20 (nor DEL) reaches the terminal outside an escape sequence except
// the backend's own CR, LF, BS and BEL; data bytes must have become glyphs.
inline testing::AssertionResult NoStrayControlBytes(std::string_view raw) {
  auto fail = [&](std::size_t at, const char* where) {
    const std::size_t from = at < 16 ? 0 : at - 16;
    return testing::AssertionFailure()
           << "byte 0x" << std::hex << (static_cast<unsigned>(raw[at]) & 0xFF) << std::dec
           << " at offset " << at << " " << where << ": ..." << Escape(raw.substr(from, 32))
           << "...";
  };
  auto is_control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c != 0x1B) {
      if (is_control(c) && c != '\r' && c != '\n' && c != '\b' && c != '\a')
        return fail(i, "in the text");
      continue;
    }
    if (++i >= raw.size()) break;
    const char kind = raw[i];
    if (kind == '[') {  // CSI: parameters and intermediates, then one final byte
      while (++i < raw.size()) {
        const auto b = static_cast<unsigned char>(raw[i]);
        if (is_control(b)) return fail(i, "inside a control sequence");
        if (b >= 0x40) break;
      }
    } else if (kind == ']' || kind == 'P') {  // OSC, DCS: up to BEL or ESC backslash
      while (++i < raw.size() && raw[i] != '\a' && !(raw[i] == '\\' && raw[i - 1] == '\x1b')) {
      }
    } else {  // ESC, intermediates, final
      while (i < raw.size() && static_cast<unsigned char>(raw[i]) >= 0x20 &&
             static_cast<unsigned char>(raw[i]) < 0x30)
        ++i;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace borvante_e2e
