// borvante-fnt: converts a console (PSF) or X11 (BDF) bitmap font into a BORVANTE .FNT,
// and shows a .FNT as BORVANTE draws it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "tools/fnt/fontconv.h"
#include "tools/fnt/preview.h"

namespace {

constexpr const char* kUsage =
    "Usage: borvante-fnt [-o OUTPUT.FNT] [-l LABEL] [-q] SOURCE [FILL...]\n"
    "       borvante-fnt --preview [-s] [-q] [FONT]\n"
    "       borvante-fnt --banner TEXT [-s] [-q] [FONT]\n"
    "\n"
    "Converts a bitmap font 8 pixels wide (or narrower) into a BORVANTE .FNT font:\n"
    "a 16-byte header naming the source, then the 256 glyphs of code page 437.\n"
    "\n"
    "SOURCE  a PSF1 or PSF2 console font, gzip-compressed or not (*.psf, *.psf.gz,\n"
    "        *.psfu), or a BDF font. The height is the font's own; narrower glyphs\n"
    "        are padded on the right.\n"
    "        Each CP437 code gets the glyph of its Unicode character through the\n"
    "        font's Unicode table. A PSF font without a Unicode table is taken as\n"
    "        already being in CP437 order (glyph N is code N). BDF ENCODING values\n"
    "        are Unicode code points (CHARSET_REGISTRY ISO10646 or ISO8859-1, or\n"
    "        none), or CP437 codes with CHARSET_REGISTRY IBM and ENCODING CP437.\n"
    "FILL    further fonts of the same height: a code SOURCE has no glyph for is\n"
    "        taken from the first of them that has one.\n"
    "\n"
    "  -o, --output FILE  the .FNT to write (default: SOURCE's base name in capitals\n"
    "                     with .FNT, in the current directory)\n"
    "  -l, --label TEXT   the name in the header (default: SOURCE's base name); the\n"
    "                     height follows it; ASCII, cut to fit 16 bytes\n"
    "  -q, --quiet        do not list the CP437 codes left without a glyph\n"
    "  -h, --help         this text\n"
    "\n"
    "Codes without a glyph are left empty and listed on standard error. Nothing is\n"
    "written when a source cannot be read; the output replaces its target only\n"
    "when it is complete.\n"
    "\n"
    "Preview: a .FNT as BORVANTE loads and draws it, in UTF-8 on standard output.\n"
    "  -p, --preview      the font's 256 glyphs, a 16 x 16 table with their codes\n"
    "  -b, --banner TEXT  TEXT as a banner, as BORVANTE draws it (implies --preview);\n"
    "                     characters without a CP437 code are left out\n"
    "  -s, --shadow       with the shadow (U+2593) right of every pixel\n"
    "  -q, --quiet        no notes or warnings\n"
    "FONT is found as BORVANTE finds it: as given, in the current directory, in\n"
    "PATH, then in the data directory share/borvante beside this program's bin.\n"
    "Default NORMAL.FNT; a name without a dot gets .FNT.\n"
    "\n"
    "Messages are in English.\n"
    "Exit status: 0 written or shown, 1 error (nothing written or shown), 2 bad usage.\n";

// SOURCE's base name in capitals, with .FNT.
std::string DefaultOutput(const std::string& source) {
  return platform::UpCase(fontconv::SourceLabel(source)) + ".FNT";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> sources;
  std::string output, label;
  bool quiet = false, options_done = false;
  bool preview = false, shadow = false, output_given = false, label_given = false;
  fontpreview::Request request;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "borvante-fnt: %s needs a value (see --help)\n", a.c_str());
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      sources.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a == "-o" || a == "--output") {
      if (!value(output)) return 2;
      output_given = true;
    } else if (a == "-l" || a == "--label") {
      if (!value(label)) return 2;
      label_given = true;
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
      output_given = true;
    } else if (a.rfind("--label=", 0) == 0) {
      label = a.substr(8);
      label_given = true;
    } else if (a == "-p" || a == "--preview") {
      preview = true;
    } else if (a == "-s" || a == "--shadow") {
      shadow = true;
    } else if (a == "-b" || a == "--banner") {
      if (!value(request.text)) return 2;
      preview = request.banner = true;
    } else if (a.rfind("--banner=", 0) == 0) {
      request.text = a.substr(9);
      preview = request.banner = true;
    } else {
      std::fprintf(stderr, "borvante-fnt: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
  }
  if (preview) {
    if (output_given || label_given) {
      std::fputs("borvante-fnt: --output and --label do not go with --preview or --banner (see --help)\n", stderr);
      return 2;
    }
    if (sources.size() > 1) {
      std::fputs("borvante-fnt: a preview shows one font (see --help)\n", stderr);
      return 2;
    }
    if (!sources.empty()) request.font = sources.front();
    request.shadow = shadow;
    request.quiet = quiet;
    std::string out, err;
    const int status = fontpreview::RunPreview(request, out, err);
    std::fputs(err.c_str(), stderr);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "borvante-fnt: standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return status;
  }
  if (shadow) {
    std::fputs("borvante-fnt: --shadow goes with --preview or --banner (see --help)\n", stderr);
    return 2;
  }
  if (sources.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (output.empty()) output = DefaultOutput(sources.front());

  try {
    std::vector<uint8_t> unmapped = fontconv::ConvertFiles(sources, output, label);
    if (!quiet)
      for (uint8_t code : unmapped) {
        std::string glyph(platform::Cp437Utf8(code));
        std::fprintf(stderr, "borvante-fnt: %s: no glyph for CP437 0x%02X (U+%04X %s), left empty\n",
                     output.c_str(), code, static_cast<unsigned>(platform::Cp437Character(code)),
                     glyph.c_str());
      }
  } catch (const fontconv::FontError& e) {
    std::fprintf(stderr, "borvante-fnt: %s; nothing written\n", e.what());
    return 1;
  }
  return 0;
}
