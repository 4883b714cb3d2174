// SPDX-License-Identifier: MIT
// borvante-banner's parts: typed text to codes, wrapping, the drawing against the
// program's own Doit, cropping and half blocks, encodings, the command line, and whole
// runs on files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/text/cp437.h"
#include "tests/support/program_support.h"
#include "tools/banner/encode.h"
#include "tools/banner/lettering.h"
#include "tools/banner/longline.h"
#include "tools/banner/messages.h"
#include "tools/banner/options.h"
#include "tools/banner/run.h"
#include "tools/banner/text.h"

namespace {

using namespace bannertool;
using testing_support::MakeFont;
using testing_support::ProgramTest;
using testing_support::Sandbox;

std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

TEST(BannerToolText, TypedCharactersBecomeTheBoxsCodes) {
  const struct {
    std::string utf8, codes;
  } cases[] = {
      {"Hola 1994", "Hola 1994"},
      {"ñÑáéíóúü¿¡", Bytes({0xA4, 0xA5, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x81, 0xA8, 0xAD})},
      {"Árbol Ó", "Arbol O"},                // letters CP437 lacks: their base letter
      {"a€b", "ab"},                         // no code at all: nothing
      {"\xFF" "a\xC3" "b\xE2\x82", "ab"},    // invalid bytes are dropped
      {"\ta\r\x7F" "b\x1B", "ab"},           // control codes are keys, not text
      {"☺⌂▓", Bytes({0xB2})},                // glyphs of control codes are not typed either
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextCodes(c.utf8), c.codes) << c.utf8;
}

TEST(BannerToolText, WrapsAtSpacesAndCutsLongWords) {
  using Pieces = std::vector<std::string>;
  const struct {
    std::string text;
    size_t max;
    Pieces pieces;
  } cases[] = {
      {"HOLA", 4, {"HOLA"}},
      {"AB  ", 4, {"AB  "}},                        // a text that fits stays as it is
      {"", 4, {""}},
      {"HOLA MUNDO", 4, {"HOLA", "MUND", "O"}},
      {"AB CD EF", 5, {"AB CD", "EF"}},
      {"AB   CD", 3, {"AB", "CD"}},                 // the spaces at a cut go
      {"ABCD EFGH", 4, {"ABCD", "EFGH"}},           // a space right after a full piece
      {"AB CDEFGHIJ", 4, {"AB", "CDEF", "GHIJ"}},   // a long word starts a piece of its own
      {"ABCDEFGHIJ", 3, {"ABC", "DEF", "GHI", "J"}},
      {"ABCDE      ", 5, {"ABCDE"}},                // nothing but spaces after a cut
      {"  AB CD", 5, {"  AB", "CD"}},               // indentation stays
      {"A B C", 1, {"A", "B", "C"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.max), c.pieces) << c.text << " / " << c.max;
}

// A text that comes in parts is cut as it would be whole, wherever the parts end: a
// space at a cut, a word or a multibyte character may straddle two parts.
TEST(BannerToolText, TextsInPartsAreCutAsWhole) {
  const std::string text = "ñandú  ABCDEFGHIJ  K L   MNOP      QRSTUVWXYZ €é ";
  for (size_t max : {1, 3, 4, 5, 9, 100}) {
    const std::vector<std::string> whole = WrapText(TextCodes(text), max);
    for (size_t part : {1, 2, 3, 7}) {
      Wrapper wrapper(max);
      std::vector<std::string> pieces;
      std::string piece, input, codes;
      for (size_t at = 0; at < text.size(); at += part) {
        input += text.substr(at, part);
        codes.clear();
        input.erase(0, AppendTextCodes(input, false, codes));
        wrapper.Add(codes);
        while (wrapper.NextPiece(piece)) pieces.push_back(piece);
      }
      EXPECT_EQ(input, "");
      if (wrapper.LastPiece(piece)) pieces.push_back(piece);
      EXPECT_EQ(pieces, whole) << max << " codes a piece, " << part << " bytes a part";
      // The wrapper starts afresh for the next text.
      wrapper.Add("AB");
      ASSERT_TRUE(wrapper.LastPiece(piece));
      EXPECT_EQ(piece, "AB");
    }
  }
  // A character cut short waits for its end; at the text's end it is dropped.
  std::string codes;
  EXPECT_EQ(AppendTextCodes("a\xC3", false, codes), 1u);
  EXPECT_EQ(AppendTextCodes("a\xC3", true, codes), 2u);
  EXPECT_EQ(codes, "aa");
}

TEST(BannerToolText, CharactersPerBanner) {
  EXPECT_EQ(CharsPerBanner(0, false), 0u);  // never wraps
  EXPECT_EQ(CharsPerBanner(80, false), 10u);
  EXPECT_EQ(CharsPerBanner(79, false), 9u);
  EXPECT_EQ(CharsPerBanner(80, true), 8u);
  EXPECT_EQ(CharsPerBanner(81, true), 9u);
  EXPECT_EQ(CharsPerBanner(3, true), 1u);  // narrower than a glyph: still a character a banner
}

TEST(BannerToolText, DrawingCharactersNeedCodesOfTheirOwn) {
  using Chars = std::array<uint8_t, 3>;
  EXPECT_EQ(DrawingChars(" ▓█"), (Chars{0x20, 0xB2, 0xDB}));
  EXPECT_EQ(DrawingChars(".+#"), (Chars{'.', '+', '#'}));
  EXPECT_EQ(DrawingChars("☺·ñ"), (Chars{0x01, 0xFA, 0xA4}));  // any code, control glyphs too
  for (const char* bad : {"", "ab", "abcd", "Áab", "a€b", "a\xFF" "b", "ab\xC3"}) EXPECT_FALSE(DrawingChars(bad)) << bad;
}

// The drawing against the program's own Doit into its output file, for fonts, texts,
// shadow and drawing characters; CP437 with CR LF must be the very bytes.
class BannerToolDrawing : public ProgramTest {
 protected:
  std::string ProgramFile(std::string_view codes) {
    p->T.Assign("OUT.TXT");
    p->T.Rewrite();
    t.m.crt.GotoXY(1, 3);
    p->X = 1;
    p->Doit(codes);
    p->T.Close();
    return Sandbox::Read("OUT.TXT");
  }
  std::string Tool(const borvante::FontFile& font, std::string_view codes, bool shadow, std::array<uint8_t, 3> chars,
                   Encoding encoding = {true, true}) {
    Lettering banner;
    Draw(font, codes, shadow, banner);
    std::string out;
    Encode(banner, DrawnPalette(chars, encoding), out);
    return out;
  }
};

TEST_F(BannerToolDrawing, IsTheProgramsFileByteForByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  const struct {
    int rows;
    std::array<uint8_t, 3> chars;  // space, shadow, fill
  } fonts[] = {{16, {0x20, 0xB2, 0xDB}}, {1, {'.', '+', '#'}}, {7, {0x00, 0x0D, 0x0A}}, {0, {0x20, 0xB2, 0xDB}}};
  for (const auto& f : fonts) {
    // Rows that differ from code to code and from row to row, pixels in columns 0 and 7 too.
    PutFont("F.FNT", f.rows, [](int c, int r) { return static_cast<uint8_t>(c ^ (r * 0x35)); });
    p->LoadFont("F.FNT");
    const borvante::FontFile font = borvante::ReadFnt("F.FNT");
    p->SpaceChar = f.chars[0];
    p->ShadowChar = f.chars[1];
    p->FillChar = f.chars[2];
    for (bool shadow : {false, true}) {
      p->DoShadow = shadow;
      for (const std::string& text : {std::string(), std::string("Hola"), std::string("\x81\xFF\x7E"), all}) {
        SCOPED_TRACE(testing::Message() << f.rows << " rows, shadow " << shadow << ", " << text.size() << " codes");
        EXPECT_EQ(Tool(font, text, shadow, f.chars), ProgramFile(text));
      }
    }
  }
}

TEST_F(BannerToolDrawing, Utf8IsTheSameBannerGlyphByGlyph) {
  PutFont("F.FNT", 5, [](int c, int r) { return static_cast<uint8_t>(c * 7 + r); });
  const borvante::FontFile font = borvante::ReadFnt("F.FNT");
  for (const std::array<uint8_t, 3>& chars : {std::array<uint8_t, 3>{0x20, 0xB2, 0xDB}, {0x00, 0x0D, 0xFF}}) {
    const std::string cp437 = Tool(font, "A\xA4z", true, chars, {true, false});
    std::string expected;
    for (char c : cp437) expected += c == '\n' ? std::string("\n") : std::string(platform::Cp437Utf8(c));
    EXPECT_EQ(Tool(font, "A\xA4z", true, chars, {false, false}), expected);
    EXPECT_EQ(Tool(font, "A\xA4z", true, chars, {false, true}).size(), expected.size() + 5);  // a CR a row
  }
}

// A font of five rows where 'A' is blank above and below, with a blank row inside.
borvante::FontFile CropFont() {
  borvante::FontFile font;
  font.rows = 5;
  font.glyphs.assign(256 * 5, 0);
  const uint8_t a[5] = {0x00, 0xC0, 0x00, 0x90, 0x00};
  std::copy(a, a + 5, font.glyphs.begin() + 'A' * 5);
  return font;
}

// Rows as text: '#' fill, '+' shadow, '.' blank; or for halves ' ', '^', 'v', '#'.
std::vector<std::string> Picture(const Lettering& banner, std::string_view marks) {
  std::vector<std::string> rows;
  for (const std::string& row : banner.rows) {
    std::string line;
    for (char c : row) line += marks[static_cast<uint8_t>(c)];
    rows.push_back(line);
  }
  return rows;
}

TEST(BannerToolLettering, CropAndHalves) {
  using Rows = std::vector<std::string>;
  const borvante::FontFile font = CropFont();
  Lettering b;
  Draw(font, "A", true, b);
  EXPECT_EQ(Picture(b, ".#+"), (Rows{".........", "##+......", ".........", "#+.#+....", "........."}));
  CropRows(b);
  EXPECT_EQ(Picture(b, ".#+"), (Rows{"##+......", ".........", "#+.#+...."}));  // the row inside stays
  TrimRows(b);
  EXPECT_EQ(Picture(b, ".#+"), (Rows{"##+", "", "#+.#+"}));

  Draw(font, "AA", false, b);
  HalveRows(b);  // rows 0 and 1, 2 and 3, then 4 with a blank one
  EXPECT_EQ(Picture(b, " ^v#"), (Rows{"vv      vv      ", "v  v    v  v    ", "                "}));

  Draw(font, "A", false, b);
  CropRows(b);  // the blank rows go before the pairing
  HalveRows(b);
  TrimRows(b);
  EXPECT_EQ(Picture(b, " ^v#"), (Rows{"^^", "^  ^"}));

  Draw(font, "  ", false, b);
  CropRows(b);
  EXPECT_TRUE(b.rows.empty());  // nothing set: nothing left
}

// -w 0 draws a row at a time in parts; the bytes are those of the whole banner drawn,
// cropped, halved and trimmed at once. Texts longer than a part, rows blank at the top
// and bottom, an odd count of rows, and blank glyphs at the end of a text.
TEST(BannerToolLettering, LongLinesAreDrawnAsWholeBanners) {
  Sandbox dir;
  borvante::FontFile font;
  font.rows = 7;
  font.glyphs.assign(256 * 7, 0);
  for (int c = 'A'; c <= 'Z'; ++c)
    for (int r = 1; r < 6; ++r) font.glyphs[c * 7 + r] = static_cast<uint8_t>(c * (r + 3) | 0x01);
  std::string text;
  for (int i = 0; i < 10000; ++i) text += static_cast<char>(i % 7 == 0 ? ' ' : 'A' + i % 26);
  text += "    ";  // blank at the end, for the trim
  const Palette drawn = DrawnPalette({'.', '+', '#'}, {true, false});
  const Palette half = HalfPalette({false, true});
  const struct {
    Shape shape;
    const Palette& palette;
  } cases[] = {
      {{false, false, false}, drawn}, {{true, false, false}, drawn}, {{false, true, false}, drawn},
      {{true, true, false}, drawn},   {{false, false, true}, half},  {{false, true, true}, half},
  };
  for (const auto& c : cases) {
    for (const std::string& t : {text, std::string(), std::string("    "), std::string("Q")}) {
      SCOPED_TRACE(testing::Message() << "shadow " << c.shape.shadow << ", crop " << c.shape.crop << ", half "
                                      << c.shape.half << ", " << t.size() << " codes");
      Lettering banner;
      Draw(font, t, c.shape.shadow, banner);
      if (c.shape.crop) CropRows(banner);
      if (c.shape.half) HalveRows(banner);
      if (c.shape.crop) TrimRows(banner);
      std::string expected;
      Encode(banner, c.palette, expected);

      const int fd = ::open("OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      Sink sink(fd);
      EXPECT_TRUE(DrawLongLine(font, t, c.shape, c.palette, sink));
      EXPECT_TRUE(sink.Flush());
      ::close(fd);
      EXPECT_EQ(Sandbox::Read("OUT"), expected);
    }
  }
}

TEST(BannerToolLettering, HalfBlocksInEachEncoding) {
  Lettering b;
  b.rows = {{kNeither, kUpper, kLower, kBoth}};
  std::string out;
  Encode(b, HalfPalette({true, true}), out);
  EXPECT_EQ(out, Bytes({0x20, 0xDF, 0xDC, 0xDB, 0x0D, 0x0A}));
  out.clear();
  Encode(b, HalfPalette({}), out);
  EXPECT_EQ(out, " ▀▄█\n");
}

std::vector<std::string> Argv(std::vector<std::string> args) {
  args.insert(args.begin(), "borvante-banner");
  return args;
}

Parsed Parse(std::vector<std::string> args, Lang lang = Lang::kEnglish) {
  std::vector<std::string> argv = Argv(std::move(args));
  std::vector<char*> ptrs;
  for (std::string& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  return ParseArgs(static_cast<int>(argv.size()), ptrs.data(), lang);
}

TEST(BannerToolOptions, GetoptConventions) {
  Parsed p = Parse({"-sw40", "-fFINO8", "--crop", "HOLA", "--cp437", "MUNDO", "--crlf"});
  ASSERT_EQ(p.action, Action::kRun) << p.error;
  EXPECT_TRUE(p.options.shadow);
  EXPECT_EQ(p.options.width, 40);
  EXPECT_EQ(p.options.font, "FINO8");
  EXPECT_TRUE(p.options.crop && p.options.encoding.cp437 && p.options.encoding.crlf);
  EXPECT_FALSE(p.options.half || p.options.fromStdin);
  EXPECT_EQ(p.options.words, (std::vector<std::string>{"HOLA", "MUNDO"}));

  for (const auto& args : {std::vector<std::string>{"-w", "0"}, {"--width=0"}, {"--width", "0"}, {"-w0"}})
    EXPECT_EQ(Parse(args).options.width, 0) << args[0];
  EXPECT_EQ(Parse({"--font", "X", "--chars", "abc"}).options.chars, (std::array<uint8_t, 3>{'a', 'b', 'c'}));
  EXPECT_EQ(Parse({"--", "-s", "-"}).options.words, (std::vector<std::string>{"-s", "-"}));
  EXPECT_FALSE(Parse({"--", "-s"}).options.shadow);
  EXPECT_TRUE(Parse({}).options.fromStdin);
  EXPECT_TRUE(Parse({"-s", "-"}).options.fromStdin);
  EXPECT_TRUE(Parse({"-"}).options.words.empty());
  EXPECT_FALSE(Parse({"a", "-", "b"}).options.fromStdin);
  EXPECT_EQ(Parse({"-h", "-q"}).action, Action::kUsageError);  // a bad option is bad whatever else is asked
  EXPECT_EQ(Parse({"x", "--help"}).action, Action::kHelp);
  EXPECT_EQ(Parse({"-V"}).action, Action::kVersion);
}

TEST(BannerToolOptions, UsageErrorsSayWhatWasWrong) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-w"}, "option -w needs a value (see --help)"},
      {{"HOLA", "--width"}, "option --width needs a value (see --help)"},
      {{"-w", "-1"}, "the width is a number of columns, 0 or more, not \"-1\""},
      {{"-wabc"}, "the width is a number of columns, 0 or more, not \"abc\""},
      {{"--width=99999999999"}, "the width is a number of columns, 0 or more, not \"99999999999\""},
      {{"-w", ""}, "the width is a number of columns, 0 or more, not \"\""},
      {{"--chars", "ab"}, "--chars takes three characters with CP437 codes (space, shadow, fill), not \"ab\""},
      {{"-I", "x"}, "-I takes a number (0 to 5 answer), not \"x\""},
      {{"-m"}, "option -m needs a value (see --help)"},
      {{"--half", "-s"}, "--half and -s do not combine"},
      {{"--chars=abc", "--half"}, "--half draws with ▀ ▄ █ and spaces; it does not combine with --chars"},
      {{"--crop=yes"}, "option --crop takes no value (see --help)"},
      {{"--shadow=1"}, "option --shadow takes no value (see --help)"},
      {{"--cro=1"}, "option --cro takes no value (see --help)"},  // abbreviations as getopt_long allows
      {{"--bogus"}, "unknown option --bogus (see --help)"},
      {{"-sq"}, "unknown option -q (see --help)"},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.action, Action::kUsageError) << c.args[0];
    EXPECT_EQ(p.error, c.error);
  }
  EXPECT_EQ(Parse({"-q"}, Lang::kSpanish).error, "opción desconocida -q (véase --help)");
}

TEST(BannerToolMessages, SpanishWhereTheLocaleSaysSo) {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names) saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
  const struct {
    const char *all, *messages, *lang;
    Lang expected;
    const char* language = nullptr;
  } cases[] = {
      {nullptr, nullptr, nullptr, Lang::kEnglish},     {nullptr, nullptr, "es_ES.UTF-8", Lang::kSpanish},
      {"", "", "es_AR", Lang::kSpanish},               {nullptr, "C", "es_ES", Lang::kEnglish},
      {"en_GB.UTF-8", "es_ES", "es_ES", Lang::kEnglish}, {"es", nullptr, "C", Lang::kSpanish},
      {nullptr, nullptr, "eu_ES", Lang::kEnglish},
      {nullptr, nullptr, "en_US.UTF-8", Lang::kSpanish, "es"},  // LANGUAGE first, as gettext
      {"es_ES.UTF-8", nullptr, nullptr, Lang::kEnglish, "en_GB:es"},
  };
  for (const auto& c : cases) {
    const char* values[] = {c.all, c.messages, c.lang, c.language};
    for (int i = 0; i < 4; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(LangFromEnv(), c.expected) << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 4; ++i) saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
}

// Whole runs in a scratch directory: standard input and output are files.
class BannerToolRun : public ::testing::Test {
 protected:
  BannerToolRun() { run.programPath = dir.ProgramPath(); }

  struct Result {
    int status;
    std::string out, err;
  };
  Result Run(std::vector<std::string> args, std::string_view input = {}, const char* output = "OUT") {
    Sandbox::Write("IN", input);
    const Parsed parsed = Parse(std::move(args), lang);
    EXPECT_EQ(parsed.action, Action::kRun) << parsed.error;
    const int in = ::open("IN", O_RDONLY);
    const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Result r;
    r.status = bannertool::Run(parsed.options, lang, run, in, out, r.err);
    ::close(in);
    ::close(out);
    if (std::string_view(output) == "OUT") r.out = Sandbox::Read(output);
    return r;
  }
  // A font whose every glyph row is the code itself, so a banner spells its codes.
  static void PutCodeFont(const std::filesystem::path& path, int rows = 1) {
    Sandbox::Write(path, MakeFont(rows, [](int c, int) { return c; }));
  }

  Sandbox dir;
  platform::RunEnv run;
  Lang lang = Lang::kEnglish;
};

TEST_F(BannerToolRun, ArgumentsAreOneTextAndEachInputLineIsOne) {
  PutCodeFont("NORMAL.FNT");
  // 'A' 0x41 .#.....#, 'B' 0x42 .#....#., ' ' 0x20 ..#.....
  const std::string a = " █     █", b = " █    █ ", space = "  █     ";
  EXPECT_EQ(Run({"-w0", "A", "B"}).out, a + space + b + "\n");
  const Result r = Run({"-w0"}, "A B\n\nB\xC3\r\nA");  // an empty line; CR LF; no LF at the end
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, a + space + b + "\n" + "\n" + b + "\n" + a + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Run({}, "").out, "");  // no line, no banner
}

TEST_F(BannerToolRun, WidthDefaultsToEightyOffATerminal) {
  PutCodeFont("NORMAL.FNT");
  // '~' 0x7E draws .######.
  const std::string row = " ██████ ", shadowed = " ██████▓ ";
  auto times = [](const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
  };
  EXPECT_EQ(Run({"~~~~~~~~~~~"}).out, times(row, 10) + "\n" + row + "\n");  // no space: cut after ten
  EXPECT_EQ(Run({"-s", "~~~~~~~~~"}).out, times(shadowed, 8) + "\n" + shadowed + "\n");  // 9 columns each
  EXPECT_EQ(Run({"-w", "16", "~ ~~~"}).out, row + "\n" + row + row + "\n" + row + "\n");
  EXPECT_EQ(Run({"-w", "0", "~~~~~~~~~~~"}).out, times(row, 11) + "\n");
}

TEST_F(BannerToolRun, CropHalfAndEncodings) {
  Sandbox::Write("NORMAL.FNT", MakeFont(4, [](int c, int r) { return c == 'I' && (r == 1 || r == 2) ? 0x18 : 0; }));
  EXPECT_EQ(Run({"I"}).out, "        \n   ██   \n   ██   \n        \n");
  EXPECT_EQ(Run({"--crop", "I"}).out, "   ██\n   ██\n");
  EXPECT_EQ(Run({"--half", "I"}).out, "   ▄▄   \n   ▀▀   \n");
  EXPECT_EQ(Run({"--half", "--crop", "I"}).out, "   ██\n");
  EXPECT_EQ(Run({"--crop", "--cp437", "--crlf", "I"}).out, "   \xDB\xDB\r\n   \xDB\xDB\r\n");
  EXPECT_EQ(Run({"--crop", "--crlf", "I"}).out, "   ██\r\n   ██\r\n");
  EXPECT_EQ(Run({"--crop", " "}).out, "");
}

TEST_F(BannerToolRun, DrawingCharactersFromTheCommandLineOrBorvanteCfg) {
  PutCodeFont("NORMAL.FNT");
  EXPECT_EQ(Run({"-s", "Ç"}).out, "█▓       \n");  // Ç 0x80 draws #.......
  std::filesystem::create_directories("xdg-config/borvante");
  Sandbox::Write("xdg-config/borvante/BORVANTE.CFG", ".+#");
  EXPECT_EQ(Run({"-s", "Ç"}).out, "#+.......\n");
  Sandbox::Write("BORVANTE.CFG", "-");  // the current directory's wins; the missing two read 0x1A
  EXPECT_EQ(Run({"-s", "Ç"}).out, "→→-------\n");
  EXPECT_EQ(Run({"-s", "--chars", "_=@", "Ç"}).out, "@=_______\n");
  EXPECT_EQ(Run({"--half", "Ç"}).out, "▀       \n");  // half blocks keep their own characters
}

TEST_F(BannerToolRun, FontsAreFoundAsTheProgramFindsThem) {
  PutCodeFont(dir.path() / "share/borvante/NORMAL.FNT");  // the data directory beside bin
  PutCodeFont(dir.path() / "xdg-data/borvante/big.fnt", 2);
  EXPECT_EQ(Run({"-w0", "A"}).out, " █     █\n");
  EXPECT_EQ(Run({"-f", "BIG", "A"}).out, " █     █\n █     █\n");  // .FNT added, any letter case

  Result r = Run({"-f", "NONE", "A"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string p = dir.path().string();
  EXPECT_EQ(r.err, "borvante-banner: font NONE.FNT not found; looked in ., " + p + "/xdg-data/borvante, " + p +
                       "/xdg-data-dirs/borvante, " + p + "/share/borvante\n");
  lang = Lang::kSpanish;
  EXPECT_EQ(Run({"-f", "NONE", "A"}).err.rfind("borvante-banner: no se encuentra el font NONE.FNT; buscado en .", 0), 0u);
  lang = Lang::kEnglish;

  // The search directories themselves are taken as written: no other spelling of them.
  PutCodeFont(dir.path() / "xdg-data-dirs/BORVANTE/other.fnt");
  EXPECT_EQ(Run({"-f", "other", "A"}).status, 1);

  Sandbox::Write("SHORT.FNT", std::string(271, 'x'));
  r = Run({"-f", "SHORT.FNT", "A"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "borvante-banner: SHORT.FNT: 271 bytes, too short for a font (272 at least)\n");
}

// Standard input is read in parts: a line longer than a part, its multibyte characters
// straddling the parts' ends, gives the banners the same text as arguments gives.
TEST_F(BannerToolRun, LongInputLinesAreTheirArgumentsBanners) {
  PutCodeFont("NORMAL.FNT");
  std::string line = "x";
  while (line.size() < 100 * 1024) line += "ñandú ABCD EFGHIJKLMNOP ";
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-w", "0"}, {"--crop", "-w", "33"}}) {
    std::vector<std::string> withText = args;
    withText.push_back(line);
    const Result fromArgs = Run(withText);
    EXPECT_EQ(Run(args, line + "\n" + line).out, fromArgs.out + fromArgs.out) << testing::PrintToString(args);
  }
}

TEST_F(BannerToolRun, FailedReadsAndWritesAreTold) {
  PutCodeFont("NORMAL.FNT");
  Result r = Run({"A"}, {}, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("borvante-banner: standard output: ") + std::strerror(ENOSPC) + "\n");

  // Standard input that cannot be read: a directory.
  const Parsed parsed = Parse({});
  const int in = ::open(".", O_RDONLY | O_DIRECTORY);
  const int out = ::open("OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string err;
  EXPECT_EQ(bannertool::Run(parsed.options, lang, run, in, out, err), 1);
  ::close(in);
  ::close(out);
  EXPECT_EQ(err, std::string("borvante-banner: standard input: ") + std::strerror(EISDIR) + "\n");
}

}  // namespace
