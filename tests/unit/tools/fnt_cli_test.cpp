// SPDX-License-Identifier: MIT
// borvante-fnt's command line (getopt_long: bundled options, attached values, what goes
// together) and its summary of the codes a conversion left empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/fnt/cli.h"
#include "tools/fnt/missing.h"

namespace {

using fnttool::Mode;

// Builds argv in the shape main gets it: the program name first and a null pointer after the last
// argument. The name has to go in before the pointers are taken, since inserting shifts or
// reallocates the strings they point into. argc counts the name but not the null, so Parse({"-V"})
// passes 2 with three pointers. The strings die with this call, while the tests go on reading the
// result.
fnttool::Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "borvante-fnt");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return fnttool::ParseArgs(static_cast<int>(args.size()), argv.data());
}

// In -qoX.FNT the letter o takes the rest of the word as its value. Operands on both sides of an
// option are gathered in their order, and after -- even "-Hola-" is plain text.
TEST(FntOptions, BundledAttachedAndAfterOperands) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string output;
    bool quiet, shadow;
    std::vector<std::string> operands;
  } cases[] = {
      {{"-qoX.FNT", "a.psf"}, Mode::kConvert, "X.FNT", true, false, {"a.psf"}},
      {{"a.psf", "-o", "X.FNT", "fill.psf"}, Mode::kConvert, "X.FNT", false, false, {"a.psf", "fill.psf"}},
      {{"--output=X.FNT", "a.psf"}, Mode::kConvert, "X.FNT", false, false, {"a.psf"}},
      {{"-qsp", "FINO8"}, Mode::kPreview, "", true, true, {"FINO8"}},
      {{"--list", "-s", "--", "-Hola-"}, Mode::kList, "", false, true, {"-Hola-"}},
      {{"--flf", "out.flf", "-s", "NEGRITA"}, Mode::kFiglet, "out.flf", false, true, {"NEGRITA"}},
      {{"--tlf=out.tlf"}, Mode::kToilet, "out.tlf", false, false, {}},
      {{"--cfg", " ░▓", "-oC.CFG"}, Mode::kCfg, "C.CFG", false, false, {}},
      {{"--install", "--name", "MIA", "a.psf", "b.psf"}, Mode::kInstall, "", false, false, {"a.psf", "b.psf"}},
      {{"--version"}, Mode::kVersion, "", false, false, {}},
      {{"-V"}, Mode::kVersion, "", false, false, {}},  // as the other two commands take it
      {{"--list", "-h", "--preview"}, Mode::kHelp, "", false, false, {}},  // help goes with anything
  };
  for (const Case& c : cases) {
    const fnttool::Parsed p = Parse(c.args);
    const std::string what = testing::PrintToString(c.args);
    // A parse that worked leaves the error empty. With an error the options mean nothing, so the
    // test ends here instead of comparing them.
    ASSERT_EQ(p.error, "") << what;
    EXPECT_EQ(p.options.mode, c.mode) << what;
    EXPECT_EQ(p.options.output, c.output) << what;
    EXPECT_EQ(p.options.quiet, c.quiet) << what;
    EXPECT_EQ(p.options.shadow, c.shadow) << what;
    EXPECT_EQ(p.options.operands, c.operands) << what;
  }
  // The value of --cfg goes into a field of its own, which is why its row above expects no
  // operands.
  EXPECT_EQ(Parse({"--cfg", " ░▓"}).options.cfgChars, " ░▓");
  EXPECT_EQ(Parse({"--install", "--name=MIA", "a.psf"}).options.name, "MIA");
}

// Messages are compared whole. They name just the part at fault: -x out of -qx, and --banner
// without the "=X" attached to it.
TEST(FntOptions, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "conversion needs a SOURCE font"},
      {{"--install"}, "--install needs a SOURCE font"},
      {{"-o"}, "-o needs a value"},
      {{"a.psf", "--label"}, "--label needs a value"},
      {{"-qx", "a.psf"}, "unknown option -x"},
      {{"--banner", "X"}, "unknown option --banner"},
      {{"--banner=X"}, "unknown option --banner"},
      {{"--list", "--preview"}, "--list and --preview do not go together"},
      {{"--list", "-o", "X"}, "-o does not go with --list"},
      {{"--list", "a", "b"}, "--list draws one TEXT (quote it if it has spaces)"},
      {{"--preview", "A", "B"}, "--preview takes one FONT"},
      {{"--name", "X", "a.psf"}, "--name goes with --install"},
      {{"-s", "a.psf"}, "-s does not go with conversion"},
      {{"-qv", "a.psf"}, "-q and -v do not go together"},
      {{"--cfg", "abc", "x"}, "--cfg takes its three characters and nothing else"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the printed arguments tell which row
  // it was.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args).error, c.error) << testing::PrintToString(c.args);

  // In Spanish where the locale says so.
  const auto spanish = [](std::vector<std::string> args) {
    // Here the null is already in the vector when argc is worked out, hence the size less 1. The
    // last argument of ParseArgs, true, asks for Spanish.
    std::vector<char*> argv = {const_cast<char*>("borvante-fnt")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return fnttool::ParseArgs(static_cast<int>(argv.size() - 1), argv.data(), true).error;
  };
  EXPECT_EQ(spanish({}), "la conversión necesita un font ORIGEN");
  EXPECT_EQ(spanish({"--list", "--preview"}), "--list y --preview no van juntos");
  EXPECT_EQ(spanish({"-qx", "a.psf"}), "opción desconocida -x");
}

// The codes are passed unsorted and come out in ascending order. Neighbours join into one range,
// even when there are only two of them, as 0xEF and 0xF0 are, while 0x9E stands alone.
TEST(FntMessages, CodesLeftEmptyAreSummarisedInRanges) {
  EXPECT_EQ(fnttool::CodeRanges({0x9E, 0x01, 0x02, 0x03, 0xEF, 0xF0}), "0x01-0x03 ☺-♥, 0x9E ₧, 0xEF-0xF0 ∩-≡");
  EXPECT_EQ(fnttool::CodeRanges({0x7F}), "0x7F ⌂");

  // With no codes there are no lines. Otherwise the third argument chooses between one summary
  // line (false) and one line per code with its Unicode number (true), and the fourth turns the
  // text to Spanish. The summary has a singular wording for 1 code.
  EXPECT_TRUE(fnttool::MissingGlyphLines("A.FNT", {}, false).empty());
  EXPECT_EQ(fnttool::MissingGlyphLines("A.FNT", {0x9E}, false),
            std::vector<std::string>{"A.FNT: 1 CP437 code has no glyph and is left empty: 0x9E ₧ (-v lists them)"});
  EXPECT_EQ(fnttool::MissingGlyphLines("A.FNT", {0x9E, 0xA9}, true),
            (std::vector<std::string>{"A.FNT: no glyph for CP437 0x9E (U+20A7 ₧), left empty",
                                      "A.FNT: no glyph for CP437 0xA9 (U+2310 ⌐), left empty"}));
  EXPECT_EQ(fnttool::MissingGlyphLines("A.FNT", {0x9E, 0xA9}, false, true),
            std::vector<std::string>{"A.FNT: 2 códigos CP437 no tienen carácter y quedan vacíos: 0x9E ₧, 0xA9 ⌐ (-v los "
                                     "enumera)"});
}

}  // namespace
