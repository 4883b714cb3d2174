// SPDX-License-Identifier: MIT
// borvante-fnt's options: getopt_long, then the rules on which go together.
#include "tools/fnt/cli.h"

#include <getopt.h>

#include <string_view>

namespace fnttool {
namespace {

// Long options without a short form.
enum : int {
  // 256 lies past every unsigned char value, so these codes cannot clash with the short option
  // letters, which getopt_long returns through the same int.
  kInstallOpt = 256,
  kNameOpt,
  kListOpt,
  kFlfOpt,
  kTlfOpt,
  kCfgOpt,
  kVersionOpt,
};

// Each flag pointer is null, so getopt_long returns the last field: --output arrives as 'o' and
// shares the case of -o. The all-zero entry ends the table, since getopt_long is given no length.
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

// The English text or the Spanish one.
std::string Say(bool spanish, std::string english, std::string castellano) { return spanish ? castellano : english; }

// The default serves kConvert, which no option selects, so it gets a word instead.
// CheckCombination swaps that word for a Spanish one when needed.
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
std::string CheckCombination(const Options& o, bool es) {
  const Mode m = o.mode;
  const std::string mode = m == Mode::kConvert && es ? "la conversión" : ModeOption(m);
  // --flf and --tlf also fill o.output, but with their own value and without setting outputGiven,
  // so only a real -o is refused here.
  const bool writesFile = m == Mode::kConvert || m == Mode::kCfg;
  if (o.outputGiven && !writesFile) return Say(es, "-o does not go with ", "-o no va con ") + mode;
  if (o.labelGiven && m != Mode::kConvert && m != Mode::kInstall) return Say(es, "-l does not go with ", "-l no va con ") + mode;
  if (o.nameGiven && m != Mode::kInstall) return Say(es, "--name goes with --install", "--name va con --install");
  // The shadow matters only to the four modes that draw glyphs.
  if (o.shadow && m != Mode::kPreview && m != Mode::kList && m != Mode::kFiglet && m != Mode::kToilet)
    return Say(es, "-s does not go with ", "-s no va con ") + mode;
  if (o.quiet && o.verbose) return Say(es, "-q and -v do not go together", "-q y -v no van juntos");
  const size_t n = o.operands.size();
  switch (m) {
    case Mode::kConvert:
    case Mode::kInstall:
      // Convert is the default mode, so a command line with no arguments at all ends here with
      // "conversion needs a SOURCE font".
      if (n == 0) return mode + Say(es, " needs a SOURCE font", " necesita un font ORIGEN");
      break;
    case Mode::kList:
      if (n > 1)
        return Say(es, "--list draws one TEXT (quote it if it has spaces)",
                   "--list dibuja un solo TEXTO (entre comillas si tiene espacios)");
      break;
    case Mode::kPreview:
    case Mode::kFiglet:
    case Mode::kToilet:
      // No operand passes too; only a second one is refused.
      if (n > 1) return mode + Say(es, " takes one FONT", " toma un solo FONT");
      break;
    case Mode::kCfg:
      if (n > 0) return Say(es, "--cfg takes its three characters and nothing else", "--cfg toma sus tres caracteres y nada más");
      break;
    default:
      break;
  }
  // An empty string means that the combination holds; ParseArgs stores it as the error unchanged.
  return {};
}

}  // namespace

// Works in two stages: the loop stores each option and stops at the first error, then
// CheckCombination judges the whole set, so the order of the options does not matter to its rules.
// getopt keeps its position in globals, so two threads must not parse at once.
Parsed ParseArgs(int argc, char** argv, bool spanish) {
  Parsed p;
  Options& o = p.options;
  bool modeGiven = false;
  auto setMode = [&](Mode m) {
    // --help and --version go with anything and win over it.
    if (o.mode == Mode::kHelp || o.mode == Mode::kVersion) return;
    if (m == Mode::kHelp || m == Mode::kVersion) {
      o.mode = m;
      return;
    }
    // The default mode is already kConvert, so modeGiven is what tells a chosen mode from the
    // default; without it the first mode option would clash with the default. Repeating one mode,
    // as in "-p --preview", is accepted.
    if (modeGiven && o.mode != m) {
      p.error = std::string(ModeOption(o.mode)) + Say(spanish, " and ", " y ") + ModeOption(m) +
                Say(spanish, " do not go together", " no van juntos");
      return;
    }
    o.mode = m;
    modeGiven = true;
  };

  optind = 0;  // a fresh scan, also when called again
  opterr = 0;  // the messages are ours
  for (;;) {
    int longIndex = -1;
    // The leading ':' makes getopt_long return ':' for a missing value instead of '?', which lets
    // the default case tell the two errors apart.
    const int c = getopt_long(argc, argv, ":o:l:qvsphV", kLongOptions, &longIndex);
    if (c == -1) break;
    switch (c) {
      // The separate flag makes an empty value, as in -o "", still count as given.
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
      case kFlfOpt: setMode(Mode::kFiglet), o.output = optarg; break;
      case kTlfOpt: setMode(Mode::kToilet), o.output = optarg; break;
      case kCfgOpt: setMode(Mode::kCfg), o.cfgChars = optarg; break;
      case 'V':
      case kVersionOpt: setMode(Mode::kVersion); break;
      default: {  // ':' a value missing, '?' an unknown option
        // A long option is named by its word; a short one by its letter, as it may be
        // bundled with others (getopt tells an unknown long one by optopt 0).
        const std::string_view word = argv[optind - 1];
        // For a missing value optopt is set for long options as well, so the word itself decides:
        // a final "--label" is named whole, while a final "-ql" is reported as "-l". For an
        // unknown long option the text from '=' on is dropped, so "--foo=3" is named "--foo".
        const bool isLong = c == '?' ? optopt == 0 : word.rfind("--", 0) == 0;
        const std::string named = isLong ? std::string(word.substr(0, word.find('=')))
                                         : std::string("-") + static_cast<char>(optopt);
        p.error = c == ':' ? named + Say(spanish, " needs a value", " necesita un valor")
                           : Say(spanish, "unknown option ", "opción desconocida ") + named;
        break;
      }
    }
    // Tested after each option because setMode can set the error as well as the default case; the
    // first error is the one reported.
    if (!p.error.empty()) return p;
  }
  // getopt_long has moved the operands behind the options by now, so everything from optind on is
  // an operand, in the order typed.
  for (int i = optind; i < argc; ++i) o.operands.emplace_back(argv[i]);
  // Help and version skip the combination rules, so "--help -q -v" still shows the help.
  if (o.mode == Mode::kHelp || o.mode == Mode::kVersion) return p;
  p.error = CheckCombination(o, spanish);
  return p;
}

}  // namespace fnttool
