// SPDX-License-Identifier: MIT
#include "tools/banner/run.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lettering/cfgfile.h"
#include "lettering/findfont.h"
#include "lettering/search.h"
#include "platform/lang/reasons.h"
#include "tools/banner/input.h"
#include "tools/banner/lettering.h"
#include "tools/banner/longline.h"
#include "tools/banner/sink.h"
#include "tools/banner/text.h"

namespace bannertool {

namespace {

constexpr std::array<uint8_t, 3> kStandardChars = {0x20, 0xB2, 0xDB};  // space, ▓, █

std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& p : parts) {
    if (&p != &parts.front()) out += between;
    out += p;
  }
  return out;
}

// The font as the program finds and reads it; nothing, with the reason in `err`, when
// it cannot be drawn with.
std::optional<borvante::FontFile> DrawingFont(const Options& o, Lang lang, const platform::RunEnv& run,
                                              std::string& err) {
  borvante::FoundFont found =
      borvante::FindFont(borvante::SettledFontName(o.font), run, borvante::ForeignFonts::kStop, o.fontDir);
  const std::string& path = found.path;
  if (!found.Found()) {
    err += ErrLine(Say(lang, Msg::kFontNotFound, {found.name, Joined(found.searched, ", ")}));
    return std::nullopt;
  }
  if (found.kind != borvante::FontKind::kFnt) {
    err += ErrLine(Say(lang, Msg::kNotAFont, {path, borvante::ForeignFontText(found.kind, lang == Lang::kSpanish)}));
    return std::nullopt;
  }
  borvante::FontFile& font = found.font;
  if (!font.opened) {
    err += ErrLine(Say(lang, Msg::kFontUnreadable, {path}));
    return std::nullopt;
  }
  if (font.rows == 0) {  // the program would draw nothing with it, and say nothing
    err += ErrLine(Say(lang, Msg::kFontTooShort, {path, std::to_string(font.size)}));
    return std::nullopt;
  }
  return std::move(font);
}

// Space, shadow and fill: -c, else BORVANTE.CFG where the program would find it.
std::array<uint8_t, 3> DrawingCharsFor(const Options& o, const platform::RunEnv& run) {
  if (o.chars) return *o.chars;
  const std::string cfg = borvante::SearchFor("BORVANTE.CFG", borvante::SearchKind::kConfig, run);
  if (cfg.empty()) return kStandardChars;
  return borvante::ReadCfg(cfg).value_or(kStandardChars);
}

// Draws texts into a sink as they come: each one cut to the width, then drawn, cropped,
// halved and placed as asked, a banner at a time. A text that is never cut is kept as its
// codes only, and drawn a row at a time.
class Drawer {
 public:
  Drawer(const Options& o, borvante::FontFile font, Palette palette, int width, Sink& sink)
      : o_(o), font_(std::move(font)), palette_(std::move(palette)), width_(width),
        perBanner_(CharsPerBanner(width, o.shadow)), wrapper_(perBanner_), sink_(sink) {}

  // The next part of the current text, in UTF-8; `ends` when the text ends with it.
  // False when writing failed.
  bool Add(std::string_view utf8, bool ends) {
    if (!carry_.empty()) {  // a character cut short by the last part
      carry_.append(utf8);
      const std::string joined = std::move(carry_);
      carry_.clear();
      return Decoded(joined, ends);
    }
    return Decoded(utf8, ends);
  }

 private:
  bool Decoded(std::string_view utf8, bool ends) {
    codes_.clear();
    const size_t used = AppendTextCodes(utf8, ends, codes_);
    carry_.assign(utf8.substr(used));
    if (perBanner_ == 0) return Whole(ends);
    wrapper_.Add(codes_);
    while (wrapper_.NextPiece(piece_))
      if (!Banner(piece_)) return false;
    return !ends || !wrapper_.LastPiece(piece_) || Banner(piece_);
  }

  // -w 0: the text's codes are kept until it ends; there is no width to place it in.
  bool Whole(bool ends) {
    line_ += codes_;
    if (!ends) return true;
    if (o_.rightToLeft) std::reverse(line_.begin(), line_.end());
    const bool ok = DrawLongLine(font_, line_, Shape{o_.shadow, o_.crop, o_.half}, palette_, sink_);
    line_.clear();
    line_.shrink_to_fit();
    return ok;
  }

  bool Banner(std::string& piece) {
    if (o_.rightToLeft) std::reverse(piece.begin(), piece.end());
    Draw(font_, piece, o_.shadow, banner_);
    if (o_.crop) CropRows(banner_);
    if (o_.half) HalveRows(banner_);
    size_t drawn = 0;  // the banner's width before its row ends are trimmed
    for (const std::string& row : banner_.rows) drawn = std::max(drawn, row.size());
    if (o_.crop) TrimRows(banner_);
    PlaceRows(banner_, LeftMargin(JustifyFor(o_), width_, drawn));
    Encode(banner_, palette_, sink_.buffer());
    return sink_.FlushIfFull();
  }

  const Options& o_;
  borvante::FontFile font_;
  Palette palette_;
  int width_;
  size_t perBanner_;  // 0: never cut
  Wrapper wrapper_;
  Sink& sink_;
  std::string carry_;  // the start of a character cut short
  std::string codes_;  // the codes of the part being added
  std::string piece_;
  std::string line_;   // -w 0: the codes of the text so far
  Lettering banner_;
};

}  // namespace

namespace {

// The columns of the terminal on `fd`; 0 when it is none or does not say.
int Columns(int fd) {
  winsize ws{};
  if (::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 0;
}

}  // namespace

int DefaultWidth(int fd) {
  const int columns = Columns(fd);
  return columns > 0 ? columns : 80;
}

int TerminalWidth(int outFd) {
  for (int fd : {outFd, STDERR_FILENO, STDIN_FILENO})
    if (const int columns = Columns(fd); columns > 0) return columns;
  const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  const int columns = tty >= 0 ? Columns(tty) : 0;
  if (tty >= 0) ::close(tty);
  return columns > 0 ? columns : 80;
}

int OutputWidth(const Options& o, int outFd) {
  if (o.width) return *o.width;
  return o.terminalWidth ? TerminalWidth(outFd) : DefaultWidth(outFd);
}

Justify JustifyFor(const Options& o) {
  if (o.justify != Justify::kDirections) return o.justify;
  return o.rightToLeft ? Justify::kRight : Justify::kLeft;
}

size_t LeftMargin(Justify justify, int width, size_t drawn) {
  // figlet's arithmetic: centred in the width, or ending a column short of it (the
  // last column would make some terminals wrap).
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  if (w == 0 || drawn >= w) return 0;
  if (justify == Justify::kCentre) return (w - drawn) / 2;
  if (justify == Justify::kRight) return w - drawn - 1;
  return 0;
}

int Run(const Options& o, Lang lang, const platform::RunEnv& run, int inFd, int outFd, std::string& err) {
  std::optional<borvante::FontFile> font = DrawingFont(o, lang, run, err);
  if (!font) return 1;
  Palette palette = o.half ? HalfPalette(o.encoding) : DrawnPalette(DrawingCharsFor(o, run), o.encoding);

  Sink sink(outFd);
  Drawer drawer(o, std::move(*font), std::move(palette), OutputWidth(o, outFd), sink);
  const auto writeFailed = [&] {
    if (sink.Error() == EPIPE) return 0;  // the reader has all it wanted
    err += ErrLine(Say(lang, Msg::kWriteFailed, {borvante::Reason(sink.Error(), lang == Lang::kSpanish)}));
    return 1;
  };

  if (!o.fromStdin) return drawer.Add(Joined(o.words, " "), true) && sink.Flush() ? 0 : writeFailed();
  LineReader lines(inFd);
  for (;;) {
    while (const auto part = lines.Next())
      if (!drawer.Add(part->bytes, part->ends)) return writeFailed();
    if (lines.Ended()) break;
    if (!sink.Flush()) return writeFailed();  // what is drawn goes out before a wait for input
    lines.Fill();
  }
  if (!sink.Flush()) return writeFailed();
  if (lines.Failed()) {
    err += ErrLine(Say(lang, Msg::kReadFailed, {borvante::Reason(lines.Error(), lang == Lang::kSpanish)}));
    return 1;
  }
  return 0;
}

}  // namespace bannertool
