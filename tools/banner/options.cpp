// SPDX-License-Identifier: MIT
#include "tools/banner/options.h"

#include <getopt.h>

#include <charconv>
#include <utility>

#include "tools/banner/text.h"

namespace bannertool {

namespace {

enum LongOnly { kCrop = 256, kHalf, kCp437, kCrlf, kChars, kList };

constexpr option kLongOptions[] = {
    {"font", required_argument, nullptr, 'f'}, {"shadow", no_argument, nullptr, 's'},
    {"chars", required_argument, nullptr, kChars}, {"width", required_argument, nullptr, 'w'},
    {"crop", no_argument, nullptr, kCrop},      {"half", no_argument, nullptr, kHalf},
    {"cp437", no_argument, nullptr, kCp437},    {"crlf", no_argument, nullptr, kCrlf},
    {"help", no_argument, nullptr, 'h'},        {"version", no_argument, nullptr, 'V'},
    {"list", no_argument, nullptr, kList},
    {nullptr, 0, nullptr, 0},
};

// figlet's short options, borvante-banner's -s (the shadow) and -h, -V. The ones after
// -X change nothing here; -m and -C take a value.
constexpr const char* kShortOptions = ":f:d:sw:tclrxLRXI:hVvkWSom:pnDEC:N";

// Digits only, up to INT_MAX.
std::optional<int> Width(std::string_view s) {
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || s[0] == '-' || s[0] == '+' || ec != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return value;
}

// -I's code: a whole number, as figlet takes it; a code figlet has no answer for gives
// none either.
std::optional<int> InfoCode(std::string_view s) {
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The argument getopt_long took last, up to any "=value"; empty when there is none.
std::string LastLong(int argc, char** argv) {
  const int at = optind - 1;
  const std::string_view arg = at >= 1 && at < argc ? argv[at] : "";
  return arg.starts_with("--") ? std::string(arg.substr(0, arg.find('='))) : std::string();
}

// What getopt_long stopped at, as the user wrote it, and what was wrong with it.
std::pair<Msg, std::string> Trouble(int c, int argc, char** argv) {
  const std::string name = LastLong(argc, argv);
  if (c == ':') return {Msg::kNeedsValue, name.empty() ? std::string("-") + static_cast<char>(optopt) : name};
  if (optopt == 0) return {Msg::kUnknownOption, name};
  // A long option (or an abbreviation of one) given a value it does not take, or a short
  // option getopt_long does not know.
  for (const option& o : kLongOptions)
    if (o.name && o.val == optopt && name.size() > 2 && (std::string("--") + o.name).starts_with(name))
      return {Msg::kTakesNoValue, name};
  return {Msg::kUnknownOption, std::string("-") + static_cast<char>(optopt)};
}

}  // namespace

Parsed ParseArgs(int argc, char** argv, Lang lang) {
  Parsed parsed;
  Options& o = parsed.options;
  auto fail = [&](Msg msg, std::string_view arg) {
    parsed.action = Action::kUsageError;
    parsed.error = Say(lang, msg, {arg});
    return parsed;
  };
  optind = 0;  // a fresh scan, also when called again
  opterr = 0;
  bool help = false, version = false, list = false;
  std::optional<int> info;
  for (;;) {
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'f': o.font = optarg; break;
      case 'd': o.fontDir = optarg; break;
      case 's': o.shadow = true; break;
      case kChars:
        o.chars = DrawingChars(optarg);
        if (!o.chars) return fail(Msg::kBadChars, optarg);
        break;
      case 'w':  // the last of -w and -t counts, as in figlet
        o.width = Width(optarg);
        if (!o.width) return fail(Msg::kBadWidth, optarg);
        o.terminalWidth = false;
        break;
      case 't':
        o.width.reset();
        o.terminalWidth = true;
        break;
      case 'c': o.justify = Justify::kCentre; break;
      case 'l': o.justify = Justify::kLeft; break;
      case 'r': o.justify = Justify::kRight; break;
      case 'x': o.justify = Justify::kDirections; break;
      case 'L':
      case 'X': o.rightToLeft = false; break;
      case 'R': o.rightToLeft = true; break;
      case 'I':
        info = InfoCode(optarg);
        if (!info) return fail(Msg::kBadInfo, optarg);
        break;
      case kList: list = true; break;
      case 'v': version = true; break;
      case 'k': case 'W': case 'S': case 'o': case 'm': case 'p':
      case 'n': case 'D': case 'E': case 'C': case 'N':
        break;  // smushing, kerning, paragraphs, control files: not for 8-pixel cells
      case kCrop: o.crop = true; break;
      case kHalf: o.half = true; break;
      case kCp437: o.encoding.cp437 = true; break;
      case kCrlf: o.encoding.crlf = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      default: {
        const auto [msg, arg] = Trouble(c, argc, argv);
        return fail(msg, arg);
      }
    }
  }
  if (help) {
    parsed.action = Action::kHelp;
    return parsed;
  }
  if (version) {
    parsed.action = Action::kVersion;
    return parsed;
  }
  if (list) {
    parsed.action = Action::kList;
    return parsed;
  }
  if (o.half && o.shadow) return fail(Msg::kHalfWithShadow, {});
  if (o.half && o.chars) return fail(Msg::kHalfWithChars, {});
  if (info) {  // figlet answers -I and draws nothing
    parsed.action = Action::kInfo;
    o.info = *info;
    return parsed;
  }
  o.words.assign(argv + optind, argv + argc);
  o.fromStdin = o.words.empty() || (o.words.size() == 1 && o.words[0] == "-");
  if (o.fromStdin) o.words.clear();
  return parsed;
}

}  // namespace bannertool
