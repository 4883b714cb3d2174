#include "platform/render.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/cp437.h"

namespace platform {

const std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// PC colour order (blue first) to ANSI order (red first).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kSpace = 0x20;
constexpr size_t kRowBytes = kScreenCols * 2;

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5; }

char* PutNum(char* p, int n) {
  char tmp[12];
  int k = 0;
  do {
    tmp[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) *p++ = tmp[--k];
  return p;
}

char* Put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// CSI n X, a parameter of 1 left out.
size_t CsiLen(int n) { return 3 + (n == 1 ? 0 : static_cast<size_t>(Digits(n))); }
char* PutCsi(char* p, int n, char final) {
  *p++ = '\x1b';
  *p++ = '[';
  if (n != 1) p = PutNum(p, n);
  *p++ = final;
  return p;
}

size_t CupLen(int row, int col) {
  size_t n = 3;
  if (row != 0 || col != 0) n += static_cast<size_t>(Digits(row + 1));
  if (col != 0) n += 1 + static_cast<size_t>(Digits(col + 1));
  return n;
}
char* PutCup(char* p, int row, int col) {
  *p++ = '\x1b';
  *p++ = '[';
  if (row != 0 || col != 0) p = PutNum(p, row + 1);
  if (col != 0) {
    *p++ = ';';
    p = PutNum(p, col + 1);
  }
  *p++ = 'H';
  return p;
}

std::string Cup(int row, int col) {
  char buf[32];
  return std::string(buf, static_cast<size_t>(PutCup(buf, row, col) - buf));
}

// A glyph word's length byte, the fourth in memory.
size_t WordLen(uint32_t word) {
  return std::endian::native == std::endian::little ? word >> 24 : word & 0xFF;
}

// Stores the whole word and moves on by the glyph's length.
char* PutWord(char* p, uint32_t word) {
  std::memcpy(p, &word, 4);
  return p + WordLen(word);
}

// Four looks at once (a GCC and Clang vector: one compare or store for the four).
using LookQuad = uint32_t __attribute__((vector_size(16)));

uint32_t PenFg(uint32_t pen) { return (pen >> 8) & 31; }
uint32_t PenBg(uint32_t pen) { return (pen >> 13) & 31; }

}  // namespace

ScreenRenderer::ScreenRenderer(const RenderOptions& options) : opt_(options) {
  opt_.cols = std::max(opt_.cols, 0);
  opt_.rows = std::max(opt_.rows, 0);
  shown_.fill(kUnknown);
  BuildTables();
}

int ScreenRenderer::VisibleCols() const { return std::min(opt_.cols, kScreenCols); }
int ScreenRenderer::VisibleRows() const { return std::min(opt_.rows, kScreenRows); }

// What each byte and attribute turns into is worked out once, so drawing a cell is a
// few table look-ups.
void ScreenRenderer::BuildTables() {
  const bool ascii = opt_.glyphs == GlyphMode::kAscii;
  for (int c = 0; c < 256; ++c) {
    const uint8_t b = static_cast<uint8_t>(c);
    const uint8_t g = ascii ? static_cast<uint8_t>(Cp437Ascii(b))
                            : (b == 0x00 || b == 0xFF) ? kSpace : b;
    // A blank shows only its background: its foreground and blink are invisible, so two
    // blanks that differ only there look the same and need no redraw.
    const bool blank = g == kSpace;
    glyphLook_[b] = g | (blank ? kFgBits : 0);
    showMask_[b] = blank ? kPaperBits : ~Pen{0};
    std::string_view bytes = ascii ? std::string_view(reinterpret_cast<const char*>(&g), 1)
                                   : Cp437Utf8(g);
    char four[4] = {};
    const size_t n = std::min<size_t>(bytes.size(), 3);
    std::memcpy(four, bytes.data(), n);
    four[3] = static_cast<char>(n);
    std::memcpy(&glyphWord_[b], four, 4);

    int fg = -1, bg = -1;
    bool blink = (b & 0x80) != 0, reverse = false;
    if (opt_.colour == ColourMode::kNone) {
      reverse = ((b >> 4) & 7) == 7;  // what a monochrome display did with it
    } else {
      fg = b & 0x0F;
      bg = (b >> 4) & 0x07;
    }
    pen_[b] = static_cast<Pen>(fg + 1) << 8 | static_cast<Pen>(bg + 1) << 13 |
              (blink ? kBlinkBit : 0) | (reverse ? kReverseBit : 0);
  }

  auto set = [](Param& p, const std::string& s) {
    p.len = static_cast<uint8_t>(std::min(s.size(), sizeof p.text));
    std::memcpy(p.text, s.data(), p.len);
  };
  set(fgParam_[0], "39");
  set(bgParam_[0], "49");
  for (int c = 0; c < 16; ++c) {
    if (opt_.colour == ColourMode::kTrueColour) {
      uint32_t rgb = kVgaPalette[c];
      std::string v = std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) +
                      ';' + std::to_string(rgb & 0xFF);
      set(fgParam_[c + 1], "38;2;" + v);
      set(bgParam_[c + 1], "48;2;" + v);
    } else {
      set(fgParam_[c + 1], std::to_string((c < 8 ? 30 : 90) + kPcToAnsi[c & 7]));
      set(bgParam_[c + 1], std::to_string(40 + kPcToAnsi[c & 7]));
    }
  }
}

char* ScreenRenderer::Grow(size_t size) {
  buf_.resize(std::max(buf_.size() * 2, size));
  return buf_.data();
}

// ---- colours ------------------------------------------------------------------------

size_t ScreenRenderer::DeltaLen(Pen from, Pen to) const {
  size_t n = 0, parts = 0;
  if (PenFg(from) != PenFg(to)) n += fgParam_[PenFg(to)].len, ++parts;
  if (PenBg(from) != PenBg(to)) n += bgParam_[PenBg(to)].len, ++parts;
  if ((from ^ to) & kReverseBit) n += (to & kReverseBit) ? 1 : 2, ++parts;
  if ((from ^ to) & kBlinkBit) n += (to & kBlinkBit) ? 1 : 2, ++parts;
  return parts == 0 ? 0 : n + parts - 1;
}

char* ScreenRenderer::PutDelta(char* p, Pen from, Pen to) const {
  char* start = p;
  auto sep = [&] {
    if (p != start) *p++ = ';';
  };
  if (PenFg(from) != PenFg(to)) {
    const Param& f = fgParam_[PenFg(to)];
    p = Put(p, {f.text, f.len});
  }
  if (PenBg(from) != PenBg(to)) {
    sep();
    const Param& b = bgParam_[PenBg(to)];
    p = Put(p, {b.text, b.len});
  }
  if ((from ^ to) & kReverseBit) {
    sep();
    p = Put(p, (to & kReverseBit) ? "7" : "27");
  }
  if ((from ^ to) & kBlinkBit) {
    sep();
    p = Put(p, (to & kBlinkBit) ? "5" : "25");
  }
  return p;
}

// Either changes what differs, or resets and sets what is needed, whichever is shorter.
// Called only when the current pen does not draw the cell right.
char* ScreenRenderer::PutSgr(char* p, bool blank, Pen need) {
  Pen delta = need, fresh = need;
  if (blank) {  // only the background matters; keep the rest as it is
    delta = (sgr_ & ~kPaperBits) | (need & kPaperBits);
    fresh = need & kPaperBits;
  }
  const size_t changeLen = 3 + DeltaLen(sgr_, delta);
  const size_t restLen = DeltaLen(0, fresh);
  const size_t resetLen = restLen == 0 ? 4 : 5 + restLen;
  *p++ = '\x1b';
  *p++ = '[';
  if (resetLen < changeLen) {
    *p++ = '0';
    if (restLen != 0) {
      *p++ = ';';
      p = PutDelta(p, 0, fresh);
    }
    sgr_ = fresh;
  } else {
    p = PutDelta(p, sgr_, delta);
    sgr_ = delta;
  }
  *p++ = 'm';
  return p;
}

// ---- cursor movement ----------------------------------------------------------------

// The bytes that rewrite the unchanged cells [fromCol, toCol) of `row`, or -1 unless the
// current colours draw them exactly as they are shown.
int ScreenRenderer::BridgeLen(int row, int fromCol, int toCol, const Screen& screen) const {
  if (row >= kScreenRows || toCol > kScreenCols) return -1;  // beyond the buffer
  int n = 0;
  for (int c = fromCol; c < toCol; ++c) {
    const uint8_t ch = screen.Char(c, row);
    const Look shown = shown_[row * kScreenCols + c];
    if (shown == kUnknown || shown != (glyphLook_[ch] | (sgr_ & showMask_[ch]))) return -1;
    n += static_cast<int>(WordLen(glyphWord_[ch]));
  }
  return n;
}

char* ScreenRenderer::PutBridge(char* p, int row, int fromCol, int toCol,
                                const Screen& screen) const {
  for (int c = fromCol; c < toCol; ++c) {
    p = PutWord(p, glyphWord_[screen.Char(c, row)]);
  }
  return p;
}

// The cheapest way there: an absolute CUP, or a vertical and a horizontal step (LF, CUD,
// CUU, RI, VPA; CHA, CUF, BS, CUB, CR with CUF, or the unchanged cells written again),
// or, just after the last column, the terminal's own wrap. Ties go to the first found.
char* ScreenRenderer::PutMove(char* p, int row, int col, const Screen& screen,
                              bool glyphFollows) {
  if (posKnown_ && curRow_ == row && curCol_ == col) return p;
  enum class V { kNone, kLf, kCud, kCuu, kRi, kVpa };
  enum class H { kNone, kCha, kCuf, kBridge, kBs, kCub, kCr, kCrCuf, kCrBridge };
  enum class Plan { kCup, kStep, kWrap };
  Plan plan = Plan::kCup;
  size_t best = CupLen(row, col);
  V v = V::kNone;
  H h = H::kNone;

  // A glyph written now lands at the start of the next row; the unchanged cells before
  // the target may be written again to get there.
  if (wrapPending_ && row == curRow_ + 1 && row < opt_.rows && (col > 0 || glyphFollows) &&
      static_cast<size_t>(col) < best) {
    int bridge = BridgeLen(row, 0, col, screen);
    if (bridge >= 0 && static_cast<size_t>(bridge) < best) {
      plan = Plan::kWrap;
      best = static_cast<size_t>(bridge);
    }
  }

  if (posKnown_) {
    size_t vLen = 0;
    const int dr = row - curRow_;
    if (dr > 0) {
      v = V::kLf;  // output is not post-processed: LF keeps the column
      vLen = static_cast<size_t>(dr);
      if (CsiLen(dr) < vLen) v = V::kCud, vLen = CsiLen(dr);
    } else if (dr < 0) {
      v = V::kCuu;
      vLen = CsiLen(-dr);
      if (dr == -1 && 2 < vLen) v = V::kRi, vLen = 2;
    }
    if (dr != 0 && CsiLen(row + 1) < vLen) v = V::kVpa, vLen = CsiLen(row + 1);

    size_t hLen = 0;
    const int dc = col - curCol_;
    if (dc != 0) {
      h = H::kCha;
      hLen = CsiLen(col + 1);
      if (dc > 0) {
        if (CsiLen(dc) < hLen) h = H::kCuf, hLen = CsiLen(dc);
        if (static_cast<size_t>(dc) < hLen) {
          int bridge = BridgeLen(row, curCol_, col, screen);
          if (bridge >= 0 && static_cast<size_t>(bridge) < hLen)
            h = H::kBridge, hLen = static_cast<size_t>(bridge);
        }
      } else {
        if (static_cast<size_t>(-dc) < hLen) h = H::kBs, hLen = static_cast<size_t>(-dc);
        if (CsiLen(-dc) < hLen) h = H::kCub, hLen = CsiLen(-dc);
      }
      H cr = H::kCr;
      size_t crLen = 1;
      if (col > 0) {
        cr = H::kCrCuf;
        size_t fromLeft = CsiLen(col);
        if (static_cast<size_t>(col) < fromLeft) {
          int bridge = BridgeLen(row, 0, col, screen);
          if (bridge >= 0 && static_cast<size_t>(bridge) < fromLeft)
            cr = H::kCrBridge, fromLeft = static_cast<size_t>(bridge);
        }
        crLen += fromLeft;
      }
      if (crLen < hLen) h = cr, hLen = crLen;
    }
    if (vLen + hLen < best) {
      plan = Plan::kStep;
      best = vLen + hLen;
    }
  }

  switch (plan) {
    case Plan::kCup:
      p = PutCup(p, row, col);
      break;
    case Plan::kWrap:
      p = PutBridge(p, row, 0, col, screen);
      break;
    case Plan::kStep: {
      const int dr = row - curRow_, dc = col - curCol_;
      switch (v) {
        case V::kNone: break;
        case V::kLf: std::memset(p, '\n', static_cast<size_t>(dr)); p += dr; break;
        case V::kCud: p = PutCsi(p, dr, 'B'); break;
        case V::kCuu: p = PutCsi(p, -dr, 'A'); break;
        case V::kRi: p = Put(p, "\x1bM"); break;
        case V::kVpa: p = PutCsi(p, row + 1, 'd'); break;
      }
      switch (h) {
        case H::kNone: break;
        case H::kCha: p = PutCsi(p, col + 1, 'G'); break;
        case H::kCuf: p = PutCsi(p, dc, 'C'); break;
        case H::kBridge: p = PutBridge(p, row, curCol_, col, screen); break;
        case H::kBs: std::memset(p, '\b', static_cast<size_t>(-dc)); p += -dc; break;
        case H::kCub: p = PutCsi(p, -dc, 'D'); break;
        case H::kCr: *p++ = '\r'; break;
        case H::kCrCuf: *p++ = '\r'; p = PutCsi(p, col, 'C'); break;
        case H::kCrBridge: *p++ = '\r'; p = PutBridge(p, row, 0, col, screen); break;
      }
      break;
    }
  }
  posKnown_ = true;
  wrapPending_ = false;
  curRow_ = row;
  curCol_ = col;
  return p;
}

void ScreenRenderer::AppendMove(std::string& out, int row, int col, const Screen& screen) {
  char* base = Room(0, kCellRoom);
  out.append(base, static_cast<size_t>(PutMove(base, row, col, screen, false) - base));
}

// ---- cursor style -------------------------------------------------------------------

bool ScreenRenderer::ShapeHidden(uint16_t shape) {
  int start = shape >> 8, end = shape & 0xFF;
  return (start & 0x20) != 0 || (start & 0x1F) > (end & 0x1F);
}

std::string_view ScreenRenderer::CursorStyle(uint16_t shape) const {
  if (ShapeHidden(shape)) return {};
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  bool block = start <= 1 && end >= 6;
  if (opt_.cursor == CursorDialect::kLinux) return block ? "\x1b[?6c" : "\x1b[?2c";
  return block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as the PC's cursor was
}

std::string_view ScreenRenderer::DefaultCursorStyle() const {
  return opt_.cursor == CursorDialect::kLinux ? "\x1b[?0c" : "\x1b[0 q";
}

// ---- the public steps ---------------------------------------------------------------

std::string ScreenRenderer::Start() {
  std::string out = "\x1b[0m";
  if (opt_.rows > 0) {
    out += Cup(opt_.rows - 1, 0);
    out.append(static_cast<size_t>(opt_.rows), '\n');
  }
  out += "\x1b[H";
  sgr_ = 0;
  posKnown_ = true;
  wrapPending_ = false;
  curRow_ = curCol_ = 0;
  shown_.fill(kUnknown);
  drawnValid_ = false;
  clear_ = false;
  return out;
}

void ScreenRenderer::Resize(int cols, int rows, bool reported) {
  opt_.cols = std::max(cols, 0);
  opt_.rows = std::max(rows, 0);
  opt_.sizeReported = reported;
  shown_.fill(kUnknown);
  drawnValid_ = false;
  clear_ = true;
  posKnown_ = false;  // a terminal may move its cursor when it reflows
  wrapPending_ = false;
}

void ScreenRenderer::Forget() {
  Resize(opt_.cols, opt_.rows, opt_.sizeReported);
  sgr_ = 0;
  styleSent_ = {};
  cursorVisible_ = true;
}

template <bool kDiff>
ScreenRenderer::Run ScreenRenderer::DrawRun(char* p, int from, int at, int cols, Pen pen,
                                            const uint8_t* cells, const uint8_t* old,
                                            Look* shown) const {
  std::ptrdiff_t c = from, cursor = at;
  const std::ptrdiff_t n = cols;
  // The last cell drawn here: the same character and attribute again (a run of blanks
  // or blocks) look the same and fit the pen, with nothing to work out.
  uint32_t last = 0xFFFFFFFFu;
  Look lastLook = kUnknown;
  // Four of them: their bytes as they stand in the buffer, and their glyphs as sent.
  uint64_t last4 = ~uint64_t{0};
  char quad[16] = {};
  std::ptrdiff_t quadLen = 0;
  // One cell; false when it needs a move or a colour change.
  auto cell = [&](std::ptrdiff_t i) {
    uint16_t both;
    std::memcpy(&both, cells + 2 * i, 2);
    if (both == last) {
      if (shown[i] == lastLook) return true;
      if (i != cursor) return false;
      p = PutWord(p, glyphWord_[cells[2 * i]]);
      shown[i] = lastLook;
      cursor = i + 1;
      return true;
    }
    const uint8_t ch = cells[2 * i];
    const Pen need = pen_[cells[2 * i + 1]], mask = showMask_[ch];
    const Look look = glyphLook_[ch] | (need & mask);
    if (shown[i] == look) return true;
    if (i != cursor || ((pen ^ need) & mask) != 0) return false;
    p = PutWord(p, glyphWord_[ch]);
    shown[i] = look;
    cursor = i + 1;
    last = both;
    lastLook = look;
    last4 = both * 0x0001000100010001ull;
    quadLen = 0;  // made when first needed
    return true;
  };
  // Whether none of four cells shows as the latest kind yet.
  auto noneShown = [&](std::ptrdiff_t i) {
    LookQuad v;
    std::memcpy(&v, shown + i, sizeof v);
    const auto same = v == (LookQuad{} + lastLook);
    uint64_t half[2];
    std::memcpy(half, &same, sizeof half);
    return (half[0] | half[1]) == 0;
  };
  auto stop = [&](std::ptrdiff_t i) {
    return Run{p, static_cast<int>(i), static_cast<int>(cursor)};
  };
  for (; c < n && (c & 3) != 0; ++c)
    if (!cell(c)) return stop(c);
  // Then four cells at a time, the four skipped at once when their bytes are unchanged.
  while (c + 4 <= n) {
    uint64_t four;
    std::memcpy(&four, cells + 2 * c, 8);
    if (kDiff) {
      uint64_t was;
      std::memcpy(&was, old + 2 * c, 8);
      if (four == was) {
        c += 4;
        continue;
      }
    }
    // Fours of the latest kind where the cursor stands, none shown so yet: each at once,
    // while they last (a four whose bytes are unchanged shows so already and ends it).
    if (four == last4 && c == cursor && noneShown(c)) {
      if (quadLen == 0) {
        const uint32_t word = glyphWord_[cells[2 * c]];
        const std::ptrdiff_t len = static_cast<std::ptrdiff_t>(WordLen(word));
        for (int k = 0; k < 4; ++k) std::memcpy(quad + k * len, &word, 4);
        quadLen = 4 * len;
      }
      const LookQuad looks = LookQuad{} + lastLook;
      do {
        std::memcpy(p, quad, 16);
        p += quadLen;
        std::memcpy(shown + c, &looks, sizeof looks);
        c += 4;
        if (c + 4 > n) break;
        std::memcpy(&four, cells + 2 * c, 8);
      } while (four == last4 && noneShown(c));
      cursor = c;
      continue;
    }
    if (!cell(c)) return stop(c);
    if (!cell(c + 1)) return stop(c + 1);
    if (!cell(c + 2)) return stop(c + 2);
    if (!cell(c + 3)) return stop(c + 3);
    c += 4;
  }
  for (; c < n; ++c)
    if (!cell(c)) return stop(c);
  return stop(c);
}

// The changed cells of one row, left to right; the common cell in DrawRun, a move or a
// colour change here.
char* ScreenRenderer::DrawRow(char* p, int row, const uint8_t* cells, const uint8_t* old,
                              const Screen& screen) {
  const int cols = VisibleCols();
  Look* shown = shown_.data() + row * kScreenCols;
  // The column the cursor stands at in this row, -1 when elsewhere or unknown. Past the
  // last visible column it never matches a cell; at the terminal's last column it means
  // a pending wrap. A pending wrap from the row above puts the next glyph at column 0:
  // until a glyph is drawn here, that state stays as it is.
  const bool viaWrap = wrapPending_ && curRow_ + 1 == row && row < opt_.rows;
  int at = posKnown_ && curRow_ == row ? curCol_ : viaWrap ? 0 : -1;
  auto leave = [&] {
    if (at < 0 || (viaWrap && at == 0)) return;
    posKnown_ = at < opt_.cols;
    wrapPending_ = !posKnown_ && opt_.sizeReported;
    curRow_ = row;
    curCol_ = at;
  };
  int c = 0;
  for (;;) {
    const Run run = old ? DrawRun<true>(p, c, at, cols, sgr_, cells, old, shown)
                        : DrawRun<false>(p, c, at, cols, sgr_, cells, old, shown);
    p = run.p;
    c = run.c;
    at = run.at;
    if (c >= cols) break;
    const uint8_t ch = cells[2 * c];
    const Pen need = pen_[cells[2 * c + 1]], mask = showMask_[ch];
    if (c != at) {
      leave();
      p = PutMove(p, row, c, screen, true);
    }
    if ((sgr_ ^ need) & mask) p = PutSgr(p, mask != ~Pen{0}, need);
    p = PutWord(p, glyphWord_[ch]);
    shown[c] = glyphLook_[ch] | (need & mask);
    at = ++c;
  }
  leave();
  return p;
}

std::string ScreenRenderer::Update(Screen& screen) {
  static constexpr std::string_view kHide = "\x1b[?25l";
  static constexpr std::string_view kShow = "\x1b[?25h";
  // The body goes after room for kHide, which goes in front only if a cell is drawn.
  char* base = Room(0, kHide.size() + 16);
  char* p = base + kHide.size();
  if (clear_) {
    p = Put(p, "\x1b[0m\x1b[H\x1b[2J");
    sgr_ = 0;
    posKnown_ = true;
    wrapPending_ = false;
    curRow_ = curCol_ = 0;
    clear_ = false;
  }
  const int rows = VisibleRows(), cols = VisibleCols();
  const bool diff = drawnValid_;
  // Most updates change a cell or two: whole blocks of rows are compared first, as a
  // long compare costs little more than a short one.
  constexpr int kBlockRows = 5;
  for (int r0 = 0; r0 < rows; r0 += kBlockRows) {
    const int r1 = std::min(r0 + kBlockRows, rows);
    if (diff && std::memcmp(screen.vram.data() + r0 * kRowBytes, drawn_.data() + r0 * kRowBytes,
                            static_cast<size_t>(r1 - r0) * kRowBytes) == 0)
      continue;
    for (int r = r0; r < r1; ++r) {
      const uint8_t* cells = screen.vram.data() + r * kRowBytes;
      uint8_t* old = drawn_.data() + r * kRowBytes;
      if (diff && std::memcmp(cells, old, kRowBytes) == 0) continue;
      const size_t used = static_cast<size_t>(p - base);
      base = Room(used, static_cast<size_t>(cols) * kCellRoom);
      p = DrawRow(base + used, r, cells, diff ? old : nullptr, screen);
      if (diff) std::memcpy(old, cells, kRowBytes);
    }
  }
  if (!diff) drawn_ = screen.vram;
  drawnValid_ = true;

  const size_t bodyEnd = static_cast<size_t>(p - base);
  const bool hide = bodyEnd > kHide.size() && cursorVisible_;
  if (hide) cursorVisible_ = false;

  base = Room(bodyEnd, 64 + screen.bells);
  p = base + bodyEnd;
  bool hiddenShape = screen.cursorShapeSet && ShapeHidden(screen.cursorShape);
  if (screen.cursorShapeSet && !hiddenShape) {
    std::string_view style = CursorStyle(screen.cursorShape);
    if (style != styleSent_) {
      p = Put(p, style);
      styleSent_ = style;
    }
  }

  std::memset(p, '\a', screen.bells);
  p += screen.bells;
  screen.bells = 0;

  // A cursor outside a smaller terminal is hidden rather than shown somewhere false.
  bool show = !hiddenShape && screen.cursorRow < rows && screen.cursorCol < cols;
  if (show) {
    p = PutMove(p, screen.cursorRow, screen.cursorCol, screen, false);
    if (!cursorVisible_) {
      p = Put(p, kShow);
      cursorVisible_ = true;
    }
  } else if (cursorVisible_) {
    p = Put(p, kHide);
    cursorVisible_ = false;
  }

  size_t from = kHide.size();
  if (hide) {
    from = 0;
    std::memcpy(base, kHide.data(), kHide.size());
  }
  return std::string(base + from, static_cast<size_t>(p - base) - from);
}

std::string ScreenRenderer::Finish(const Screen& screen) {
  std::string out = "\x1b[0m";
  sgr_ = 0;
  if (!styleSent_.empty()) {
    out += DefaultCursorStyle();
    styleSent_ = {};
  }
  if (opt_.rows > 0 && opt_.cols > 0) {
    int row = std::min<int>(screen.cursorRow, opt_.rows - 1);
    int col = std::min<int>(screen.cursorCol, opt_.cols - 1);
    AppendMove(out, row, col, screen);
  }
  out += "\x1b[?25h";
  cursorVisible_ = true;
  return out;
}

std::string ScreenRenderer::ResetSequence() const {
  return "\x1b[0m" + std::string(DefaultCursorStyle()) + "\x1b[?25h";
}

}  // namespace platform
