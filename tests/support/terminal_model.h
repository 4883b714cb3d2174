// SPDX-License-Identifier: MIT
// A strict model of a terminal with deferred wrap (xterm, VTE, the Linux console): it
// applies the renderer's bytes and records anything a real terminal would get wrong - a
// scroll, a relative move or an erase while the position is undefined after the last
// column, a glyph at an unknown position, a raw control byte, a move off the screen, an
// erase in reverse video (terminals differ on it), a repeat that does not follow a glyph
// or runs past the row's end (libvterm stops there, xterm wraps). A glyph after the last
// column wraps to the next row, as every such terminal does. Erases (ED, EL, ECH) paint
// the current background with `bce`, the default background without it. A repeat takes
// only an ASCII glyph, as tmux and screen do. An entry's last column is modelled too: with
// am alone a glyph in the bottom-right cell scrolls, without am nothing wraps and a glyph
// after the last column is an error; keypad transmit mode (DECCKM, DECKPAM) is accepted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/tty/render.h"
#include "platform/screen/video.h"

namespace testing_support {

class TermModel {
 public:
  struct Cell {
    std::string glyph = " ";
    int fg = -1, bg = -1;  // PC colour numbers, -1 = the terminal's default
    bool blink = false, reverse = false;
  };

  TermModel(int cols, int rows, bool bce = false) : bce_(bce) { Resize(cols, rows); }
  // How the entry says the last column behaves (the default: am and xenl).
  void SetMargin(bool am, bool xenl) {
    am_ = am;
    xenl_ = xenl;
  }

  // Keeps the cells that still fit; the position is unknown afterwards.
  void Resize(int cols, int rows);
  const Cell& At(int c, int r) const { return grid_[r * cols_ + c]; }

  // The start is the one place where scrolling is meant: old lines go up.
  void Start(const std::string& bytes);
  void Feed(const std::string& bytes);

  std::vector<std::string> errors;
  int row = 0, col = 0;
  bool known_ = true, visible = true;
  int bells = 0;
  std::string cursorStyle;  // the last style sequence received

 private:
  void Error(const std::string& what) { errors.push_back(what); }
  bool NeedKnown(const char* what);
  void Print(const std::string& glyph);
  void Control(unsigned char b);
  void Move(int r, int c);
  // Applies the escape sequence at `i`; returns where the next byte is.
  size_t Escape(const std::string& s, size_t i);
  void Csi(const std::string& p, const std::string& inter, char f);
  void Sgr(const std::vector<int>& n);
  // Blanks the cells [from, to) of row `r` as an erase does.
  void Erase(int r, int from, int to);
  void Repeat(int n);
  void Insert(int n);

  int cols_ = 0, rows_ = 0;
  bool scrollOk_ = false;
  bool wrapPending_ = false;  // just after a glyph in the last column
  bool bce_ = false;
  bool am_ = true, xenl_ = true;
  std::string lastGlyph_;  // the glyph just printed; empty once anything else came
  std::string previous_;   // the glyph printed right before the sequence at hand
  std::vector<Cell> grid_;
  Cell pen_;
};

// The model's first error, else the first cell of the visible part of `s` that does not
// look as the options say it should, or a cell beyond the 80 x 25 screen that is not
// blank in the default colours; nothing when all is well. A terminal smaller than the
// screen shows the part that ends at the console's cursor when that is beyond its last
// row or column, else the top-left part.
std::optional<std::string> FirstMismatch(const TermModel& t, const platform::Screen& s,
                                         const platform::RenderOptions& o);

}  // namespace testing_support
