// SPDX-License-Identifier: MIT
// The renderer's drawing of changed rows: runs of cells, the erases, the last cell.
#include <algorithm>

#include "platform/tty/cell_runs.h"
#include "platform/tty/render.h"

namespace platform {

void ScreenRenderer::PenFor(std::string& out, uint8_t ch, Pen need) {
  if (Shows(term_.sgr, ch) == need) return;
  PenChange pen = ChangePen(need, IsBlank(ch));
  out += pen.bytes;
  term_.sgr = pen.pen;
}

// A glyph in the terminal's bottom-right cell would scroll it (am without xenl): the
// glyph goes into the cell before, an inserted blank pushes it into place, and the cell
// before is written again. Without ICH the cell is left as it is: nothing else writes
// it without a scroll.
void ScreenRenderer::DrawCorner(std::string& out, int row, const RowLooks& wanted, const Screen& screen) {
  const int last = opt_.cols - 1;
  if (!opt_.caps.ich || last < 1) return;
  out += MoveTo(row, last - 1, screen, true);
  const uint8_t corner = CharAt(screen, row, last), before = CharAt(screen, row, last - 1);
  PenFor(out, corner, wanted[last].pen);
  out += glyphBytes_[corner];
  out += "\b\x1b[@";
  PenFor(out, before, wanted[last - 1].pen);
  out += glyphBytes_[before];
  Shown(row, last) = wanted[last];
  Shown(row, last - 1) = wanted[last - 1];
  term_.cursor = CursorAt{.known = true, .row = row, .col = last};
}

int ScreenRenderer::DrawRun(std::string& out, int row, const RowLooks& wanted, int from, int changedEnd,
                            int last, int end, const Screen& screen, bool mayErase) {
  const uint8_t ch = CharAt(screen, row, from);
  const Look want = wanted[from];
  const bool blank = IsBlank(ch);
  const Run run{.glyph = glyphBytes_[ch],
                .from = from,
                .changedEnd = changedEnd,
                .last = last,
                .end = end,
                .termCols = opt_.cols,
                .nextFollows = last == end && end < VisibleCols() && Shown(row, end) != wanted[end]};
  // An erase paints the current background, never in reverse video (terminals differ on it).
  const bool erases = mayErase && blank && !want.pen.reverse && opt_.caps.bce;
  // Only an ASCII glyph is repeated: tmux, screen and most terminals repeat nothing else.
  const bool ascii = run.glyph.size() == 1 && static_cast<unsigned char>(run.glyph[0]) < 0x80;
  const RunDrawing way = CheapestRun(run, RunMeans{.repeat = opt_.caps.rep && ascii,
                                                   .eraseChars = erases && opt_.caps.ech,
                                                   .eraseLine = erases && end == VisibleCols() && ErasesToEdge()});
  PenFor(out, ch, want.pen);
  out += way.bytes;
  for (int c = from; c < way.drawn; ++c) Shown(row, c) = want;
  return way.cursor;
}

// The cells of one row that do not show as they should, left to right: each run of them
// gets a move unless the cursor stands there, a colour change unless the pen draws it,
// and its glyphs, a repeat or an erase.
void ScreenRenderer::DrawRow(std::string& out, int row, const Screen& screen) {
  // The column the cursor stands at in this row, -1 when elsewhere or unknown. Past the
  // last visible column it never matches a cell; at the terminal's last column it means
  // a pending wrap. A pending wrap from the row above puts the next glyph at column 0:
  // until something is drawn here, that state stays as it is.
  const bool viaWrap = term_.cursor.wrapPending && term_.cursor.row + 1 == row && row < opt_.rows;
  int at = term_.cursor.known && term_.cursor.row == row ? term_.cursor.col : viaWrap ? 0 : -1;
  bool wrapIn = viaWrap;
  auto leave = [&] {
    if (at < 0 || wrapIn) return;
    term_.cursor.known = at < opt_.cols;
    // Without am the cursor stays in the last column, where a terminal that wraps anyway
    // would hold a pending wrap: neither is relied upon.
    term_.cursor.wrapPending = !term_.cursor.known && opt_.sizeReported && opt_.caps.am;
    term_.cursor.row = row;
    term_.cursor.col = at;
  };
  // The terminal's bottom-right cell, where a glyph would scroll, is drawn apart.
  const bool corner = CornerScrolls() && row == opt_.rows - 1 && VisibleCols() == opt_.cols && opt_.cols > 0;
  const int cols = corner ? VisibleCols() - 1 : VisibleCols();
  const RowLooks wanted = WantedRow(screen, row);
  for (int c = 0; c < cols;) {
    const Look& want = wanted[c];
    if (Shown(row, c) == want) {
      ++c;
      continue;
    }
    if (c != at) {
      leave();
      out += MoveTo(row, c, screen, true);
      at = c;
      wrapIn = false;
    }
    // The run of cells that want this look: those that need drawing one after the other,
    // the last of them that needs it, and the unchanged ones that look so already.
    int changedEnd = c + 1;
    while (changedEnd < cols && wanted[changedEnd] == want && Shown(row, changedEnd) != want) ++changedEnd;
    int end = changedEnd;
    while (end < cols && wanted[end] == want) ++end;
    int last = end;
    while (Shown(row, last - 1) == want) --last;
    at = DrawRun(out, row, wanted, c, changedEnd, last, end, screen, !wrapIn);
    wrapIn = false;
    c = std::max(at, c + 1);
  }
  leave();
  if (corner && Shown(row, cols) != wanted[cols]) DrawCorner(out, row, wanted, screen);
}

std::optional<ScreenRenderer::EraseFrom> ScreenRenderer::BestErase(const Screen& screen) const {
  // From the bottom up, what the erase from each row's start saves in each background: a
  // cell that needs drawing now and is right after the erase saves its bytes, one that is
  // right now and needs drawing after it costs them. Ties go to the higher row; a saving
  // no larger than the erase's own bytes is none.
  constexpr long kEraseBytes = 3;
  constexpr int kPapers = 17;  // a pen's background: a colour + 1, or the default
  std::array<long, kPapers> gain{};
  std::optional<EraseFrom> best;
  long bestGain = kEraseBytes + 1;
  for (int r = VisibleRows() - 1; r >= 0; --r) {
    long changed = 0, all = 0;
    std::array<long, kPapers> blank{};
    for (int c = 0; c < VisibleCols(); ++c) {
      const Look want = WantAt(screen, r, c);
      const long w = static_cast<long>(glyphBytes_[CharAt(screen, r, c)].size());
      all += w;
      if (term_.shown[r * kScreenCols + c] != want) changed += w;
      if (want.glyph == ' ' && !want.pen.reverse) blank[want.pen.bg] += w;
    }
    for (int paper = 0; paper < kPapers; ++paper) {
      gain[paper] += changed - (all - blank[paper]);
      if (gain[paper] >= bestGain) {
        bestGain = gain[paper];
        const Pen pen{.bg = static_cast<uint8_t>(paper)};
        best = EraseFrom{.row = r, .blank = Look{.glyph = ' ', .pen = pen}};
      }
    }
  }
  return best;
}

std::optional<std::string> ScreenRenderer::DrawRows(const Screen& screen,
                                                    const std::array<bool, kScreenRows>& changed,
                                                    const std::optional<EraseFrom>& erase, size_t limit) {
  std::string out;
  const int rows = VisibleRows(), cols = VisibleCols();
  const int eraseRow = erase ? erase->row : rows;
  for (int r = 0; r < rows; ++r) {
    if (r == eraseRow) {
      out += MoveTo(r, 0, screen, false);
      PenFor(out, ' ', erase->blank.pen);
      out += "\x1b[J";
      for (int e = r; e < rows; ++e)
        for (int c = 0; c < cols; ++c) Shown(e, c) = erase->blank;
    }
    if (changed[r] || r >= eraseRow) DrawRow(out, r, screen);
    if (out.size() > limit) return std::nullopt;
  }
  return out;
}

}  // namespace platform
