// SPDX-License-Identifier: MIT
// borvante-fnt's options: getopt_long, then the rules on which go together.
#include "tools/fnt/cli.h"

#include <getopt.h>

#include <string_view>

namespace fntcli {
namespace {

// Long options without a short form.
enum : int {
  // Starts above every char value, so a long-only option's code cannot collide with a short
  // option's letter, or with the ':' and '?' that getopt_long returns for errors.
  kInstallOpt = 256,
  kNameOpt,
  kListOpt,
  kFlfOpt,
  kTlfOpt,
  kCfgOpt,
  kVersionOpt,
};

// With a null flag pointer getopt_long returns the last field, so --output and -o reach the same
// case in ParseArgs. The all-zero row ends the table and has to stay last.
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"label", required_argument, nullptr, 'l'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"shadow", no_argument, nullptr, 's'},
    {"preview", no_argument, nullptr, 'p'},
    {"help", no_argument, nullptr, 'h'},
    {"install", no_argument, nullptr, kInstallOpt},
    {"name", required_argument, nullptr, kNameOpt},
    {"list", no_argument, nullptr, kListOpt},
    {"flf", required_argument, nullptr, kFlfOpt},
    {"tlf", required_argument, nullptr, kTlfOpt},
    {"cfg", required_argument, nullptr, kCfgOpt},
    {"version", no_argument, nullptr, kVersionOpt},
    {nullptr, 0, nullptr, 0},
};

// Names a mode in error messages. kConvert has no option of its own and falls to the default; help
// and version never get here, as ParseArgs handles them before either caller asks for a name.
const char* ModeOption(Mode mode) {
  switch (mode) {
    case Mode::kInstall: return "--install";
    case Mode::kList: return "--list";
    case Mode::kPreview: return "--preview";
    case Mode::kFiglet: return "--flf";
    case Mode::kToilet: return "--tlf";
    case Mode::kCfg: return "--cfg";
    default: return "conversion";
  }
}

// Checks that the options given belong to the mode, and the number of operands.
std::string CheckCombination(const Options& o) {
  const Mode m = o.mode;
  const char* mode = ModeOption(m);
  // --flf and --tlf write files too, but their own value names the output. They leave outputGiven
  // false, so only a separate -o is refused for them.
  const bool writesFile = m == Mode::kConvert || m == Mode::kCfg;
  if (o.outputGiven && !writesFile) return std::string("-o does not go with ") + mode;
  if (o.labelGiven && m != Mode::kConvert && m != Mode::kInstall) return std::string("-l does not go with ") + mode;
  if (o.nameGiven && m != Mode::kInstall) return "--name goes with --install";
  if (o.shadow && m != Mode::kPreview && m != Mode::kList && m != Mode::kFiglet && m != Mode::kToilet)
    return std::string("-s does not go with ") + mode;
  // The checks run in order and the first broken rule is the one reported: "--list -o x -q -v"
  // complains of -o, not of -q and -v.
  if (o.quiet && o.verbose) return "-q and -v do not go together";
  const size_t n = o.operands.size();
  switch (m) {
    case Mode::kConvert:
    case Mode::kInstall:
      // No upper limit here: further operands are fill fonts for a conversion, or more sources for
      // an install.
      if (n == 0) return std::string(m == Mode::kInstall ? "--install" : "conversion") + " needs a SOURCE font";
      break;
    case Mode::kList:
      // No TEXT is fine. An unquoted "--list Hello World" arrives as two operands and is refused,
      // hence the hint about quoting.
      if (n > 1) return "--list draws one TEXT (quote it if it has spaces)";
      break;
    case Mode::kPreview:
    case Mode::kFiglet:
    case Mode::kToilet:
      if (n > 1) return std::string(mode) + " takes one FONT";
      break;
    case Mode::kCfg:
      // The characters are the option's value, not operands, so "--cfg a b" takes "a" as the value
      // and leaves "b" over, which is refused.
      if (n > 0) return "--cfg takes its three characters and nothing else";
      break;
    default:
      break;
  }
  // Empty means the combination is fine; ParseArgs stores the result directly as its error.
  return {};
}

}  // namespace

// Scans in one pass, letting setMode settle the mode as options turn up, then gathers the operands
// and has CheckCombination judge the whole. Each step reports through p.error, where empty means
// success.
Parsed ParseArgs(int argc, char** argv) {
  Parsed p;
  Options& o = p.options;
  // o.mode starts as kConvert, so the mode alone cannot show whether an option chose it. Without
  // this flag the first --list would be reported as clashing with conversion.
  bool modeGiven = false;
  auto setMode = [&](Mode m) {
    // --help and --version go with anything and win over it.
    if (o.mode == Mode::kHelp || o.mode == Mode::kVersion) return;
    // Replaces a mode chosen earlier, so "--list --help" gives the help. Between --help and
    // --version the first one wins, because of the return above.
    if (m == Mode::kHelp || m == Mode::kVersion) {
      o.mode = m;
      return;
    }
    // Repeating a mode is allowed: "-p --preview" passes, while "-p --list" is an error.
    if (modeGiven && o.mode != m) {
      p.error = std::string(ModeOption(o.mode)) + " and " + ModeOption(m) + " do not go together";
      return;
    }
    o.mode = m;
    modeGiven = true;
  };

  // Zero makes GNU getopt reset its internal state as well, including a position inside a bundle
  // such as -qv; setting 1 would not.
  optind = 0;  // a fresh scan, also when called again
  opterr = 0;  // the messages are ours
  for (;;) {
    int longIndex = -1;
    // The leading ':' makes a missing value come back as ':' instead of '?', which is how the
    // default case tells the two errors apart.
    const int c = getopt_long(argc, argv, ":o:l:qvsph", kLongOptions, &longIndex);
    if (c == -1) break;
    switch (c) {
      case 'o': o.output = optarg, o.outputGiven = true; break;
      case 'l': o.label = optarg, o.labelGiven = true; break;
      case 'q': o.quiet = true; break;
      case 'v': o.verbose = true; break;
      case 's': o.shadow = true; break;
      case 'p': setMode(Mode::kPreview); break;
      case 'h': setMode(Mode::kHelp); break;
      case kInstallOpt: setMode(Mode::kInstall); break;
      case kNameOpt: o.name = optarg, o.nameGiven = true; break;
      case kListOpt: setMode(Mode::kList); break;
      // The value goes into o.output without setting outputGiven, which CheckCombination reads as
      // "-o was used".
      case kFlfOpt: setMode(Mode::kFiglet), o.output = optarg; break;
      case kTlfOpt: setMode(Mode::kToilet), o.output = optarg; break;
      case kCfgOpt: setMode(Mode::kCfg), o.cfgChars = optarg; break;
      case kVersionOpt: setMode(Mode::kVersion); break;
      default: {  // ':' a value missing, '?' an unknown option
        // A long option is named by its word; a short one by its letter, as it may be
        // bundled with others (getopt tells an unknown long one by optopt 0).
        const std::string_view word = argv[optind - 1];
        // For a missing value optopt holds the option's code, long or short, so the word itself
        // decides. A last argument "-qo" is reported as "-o needs a value", a last "--label" as
        // "--label needs a value".
        const bool isLong = c == '?' ? optopt == 0 : word.rfind("--", 0) == 0;
        // Cutting at '=' keeps the value out of the message: "--foo=3" is reported as "--foo".
        const std::string named = isLong ? std::string(word.substr(0, word.find('=')))
                                         : std::string("-") + static_cast<char>(optopt);
        p.error = c == ':' ? named + " needs a value" : "unknown option " + named;
        break;
      }
    }
    // The break statements above leave only the switch, so the scan is stopped here, for a mode
    // clash from setMode as well as for a getopt_long error.
    if (!p.error.empty()) return p;
  }
  // By default GNU getopt_long moves operands behind the options, keeping their order, so "a.psf
  // -q b.psf" yields a.psf, then b.psf.
  for (int i = optind; i < argc; ++i) o.operands.emplace_back(argv[i]);
  // Returning before the check lets "--help -q -v" still show the help.
  if (o.mode == Mode::kHelp || o.mode == Mode::kVersion) return p;
  // Has to wait for the end of the scan: in "-l X --install" the label comes before the mode that
  // permits it.
  p.error = CheckCombination(o);
  return p;
}

const char* Usage() {
  // One literal joined from adjacent strings, so the caller has nothing to free. It restates the
  // rules of CheckCombination and the option table in prose; a change there needs one here too.
  return "Usage: borvante-fnt [-o OUTPUT.FNT] [-l LABEL] [-q|-v] SOURCE [FILL...]\n"
         "       borvante-fnt --install [--name NAME] [-l LABEL] [-q|-v] SOURCE...\n"
         "       borvante-fnt --list [-s] [TEXT]\n"
         "       borvante-fnt --preview [-s] [-q] [FONT]\n"
         "       borvante-fnt --flf OUT.flf [-s] [FONT]\n"
         "       borvante-fnt --tlf OUT.tlf [-s] [FONT]\n"
         "       borvante-fnt --cfg CHARS [-o BORVANTE.CFG]\n"
         "\n"
         "Converts a bitmap font 8 pixels wide (or narrower) into a BORVANTE .FNT font:\n"
         "a 16-byte header naming the source, then the 256 glyphs of code page 437.\n"
         "\n"
         "SOURCE  a PSF1 or PSF2 console font (*.psf, *.psfu), or an X11 bitmap font,\n"
         "        BDF or PCF (*.bdf, *.pcf); each gzip-compressed or not. The height is\n"
         "        the font's own; narrower glyphs are padded on the right.\n"
         "        Each CP437 code gets the glyph of its Unicode character: through a PSF\n"
         "        font's Unicode table (one without a table is taken as already being in\n"
         "        CP437 order), through a BDF or PCF font's charset (ISO10646, ISO8859-1\n"
         "        or ASCII are Unicode; IBM-CP437 codes are CP437's).\n"
         "FILL    further fonts of the same height: a code SOURCE has no glyph for is\n"
         "        taken from the first of them that has one.\n"
         "\n"
         "  -o, --output FILE  the .FNT to write (default: SOURCE's base name in capitals\n"
         "                     with .FNT, in the current directory)\n"
         "  -l, --label TEXT   the name in the header (default: SOURCE's base name); the\n"
         "                     height follows it; ASCII, cut to fit 16 bytes\n"
         "  -q, --quiet        no notes, warnings or summary of codes left empty\n"
         "  -v, --verbose      every code left empty on a line of its own\n"
         "  -h, --help         this text\n"
         "      --version      the version\n"
         "\n"
         "Codes without a glyph are left empty and summarised on standard error. Nothing\n"
         "is written when a source cannot be read; a file is replaced only when complete.\n"
         "\n"
         "--install  converts each SOURCE (or copies a .FNT) into the user's font\n"
         "           directory, $XDG_DATA_HOME/borvante (~/.local/share/borvante), where\n"
         "           borvante and borvante-banner find it from any directory. Each font\n"
         "           is named after its SOURCE unless --name NAME is given; then the\n"
         "           SOURCEs make one font NAME, the later ones filling what the first lacks.\n"
         "--list     every .FNT that borvante can load, in the order it looks for them:\n"
         "           its name, height and directory, and TEXT (default: its name) drawn\n"
         "           in it; a font that an earlier one of the same name hides is marked.\n"
         "-p, --preview  a .FNT's 256 glyphs as a 16 x 16 table with their codes.\n"
         "--flf, --tlf  a .FNT as a FIGlet font for figlet (.flf) or toilet (.tlf): the\n"
         "           ASCII and German letters, every other CP437 character under its\n"
         "           Unicode code (figlet -C utf8), full width. Try: figlet -f ./OUT.flf Hi\n"
         "           or toilet -f ./OUT.tlf Hi (toilet takes no absolute path).\n"
         "--cfg      writes BORVANTE.CFG (in the current directory, or -o FILE) from three\n"
         "           characters in UTF-8, the space, shadow and fill: e.g. --cfg ' ░▓'.\n"
         "  -s, --shadow       with the shadow (U+2593) right of every pixel\n"
         "FONT is found as BORVANTE finds it: as given, in the current directory, in\n"
         "PATH, in $XDG_DATA_HOME/borvante and each $XDG_DATA_DIRS/borvante, then in\n"
         "share/borvante beside this program's bin. Default NORMAL.FNT; a name without a\n"
         "dot gets .FNT. Drawings are in UTF-8 on standard output.\n"
         "\n"
         "Messages are in English.\n"
         "Exit status: 0 done, 1 error (nothing written or shown), 2 bad usage.\n";
}

}  // namespace fntcli
