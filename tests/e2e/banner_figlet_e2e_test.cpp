// SPDX-License-Identifier: MIT
// borvante-banner beside the real figlet: the same command lines place a font exported
// with borvante-fnt --flf in the same columns. Other programs' fonts refused; borvante
// telling the arguments it ignores.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/run_in.h"

namespace {

using namespace borvante_e2e;
namespace fs = std::filesystem;

// Runs the command-line tools as child processes and checks exit status and output against figlet,
// against another run or against literal text. Each test builds a scratch directory that serves as
// working directory and as a place for fonts, so the files written there beforehand decide what a
// run finds. Where a terminal matters, a TermSession takes the place of RunIn, and files are read
// only after the program has exited.
std::string BannerBin() { return BORVANTE_BANNER_BIN; }
// Found as a sibling of the main program, so both have to be built into one directory.
std::string FntBin() { return (fs::path(BorvanteBin()).parent_path() / "borvante-fnt").string(); }
const char* kFiglet = "/usr/bin/figlet";

// A directory with the test font as NORMAL.FNT and as fonts/N.FNT, and the same font
// exported for figlet as fonts/N.flf.
struct FigletDir : BinaryFontDir {
  // The base class has already put NORMAL.FNT in place when this body runs. The fonts directory
  // has to exist before the copy and the export. Both formats share the name N, so one -d and -f
  // pair serves both programs.
  FigletDir() {
    fs::create_directories(*this / "fonts");
    fs::copy_file(*this / "NORMAL.FNT", *this / "fonts/N.FNT");
    const Ran r = RunIn(*this, {FntBin(), "--flf", "fonts/N.flf", "NORMAL.FNT"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
};

TEST(BannerFiglet, TheSameCommandLinesPlaceTheLetteringInTheSameColumns) {
  if (!fs::exists(kFiglet)) GTEST_SKIP() << "figlet is not installed (scripts/deps.sh test)";
  FigletDir dir;
  const std::string fonts = (dir / "fonts");
  // Hola takes 4 × 8 = 32 columns: width 60 leaves 28 to split when centring and width 61 leaves
  // 29, so the pair covers the rounding of an odd remainder. Ab cd efg needs 72 columns and must
  // wrap at 48.
  const std::vector<std::vector<std::string>> cases = {
      {"-c", "-w", "60", "Hola"},      {"-c", "-w", "61", "Hola"}, {"-r", "-w", "60", "Hola"},
      {"-l", "-w", "60", "Hola"},      {"-x", "-w", "60", "Hi"},   {"-R", "-w", "60", "Hola"},
      {"-R", "-l", "-w", "60", "Ho"},  {"-c", "-w", "48", "Ab cd efg"},  // two banners, each centred
      {"-I", "1"},                     {"-I", "4", "-w", "72"},    {"-I", "2", "-d", fonts},
      {"-I", "3", "-f", "N"},          {"-I", "9"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    // The shared options come first and the case's own follow, so a case may give -d or -f a
    // second time.
    std::vector<std::string> figlet = {kFiglet, "-d", fonts, "-f", "N"}, ours = {BannerBin(), "-d", fonts, "-f", "N"};
    figlet.insert(figlet.end(), args.begin(), args.end());
    ours.insert(ours.end(), args.begin(), args.end());
    const Ran theirs = RunIn(dir, figlet), mine = RunIn(dir, ours);
    EXPECT_EQ(mine.status, 0) << mine.err;
    // The version 2.1.0 as one number: 2 × 10000 + 1 × 100 + 0 = 20100. It cannot equal figlet's,
    // hence the skipped comparison.
    if (args[0] == "-I" && args[1] == "1") {
      EXPECT_EQ(mine.out, "20100\n");  // figlet's form of the version: ours, not figlet's number
      continue;
    }
    // An exact comparison, so leading and trailing blanks and line ends count too.
    EXPECT_EQ(mine.out, theirs.out);
  }
}

TEST(BannerFiglet, FigletsOptionsForSmushingAndControlFilesChangeNothing) {
  FigletDir dir;
  const Ran plain = RunIn(dir, {BannerBin(), "-c", "-w", "60", "Hi"});
  // -m and -C bring a value with them; the tool has to consume 3 and utf8 as well, or they could
  // end up in the banner.
  const Ran ignored = RunIn(dir, {BannerBin(), "-k", "-W", "-S", "-o", "-m", "3", "-p", "-n", "-D", "-E", "-C", "utf8",
                                  "-N", "-c", "-w", "60", "Hi"});
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_EQ(ignored.out, plain.out);
  // Two empty outputs would also be equal; this makes sure something was drawn.
  EXPECT_NE(plain.out.find("█"), std::string::npos);
}

TEST(BannerFiglet, DashTIsTheTerminalsWidthOnAPty) {
  if (!fs::exists(kFiglet)) GTEST_SKIP() << "figlet is not installed (scripts/deps.sh test)";
  FigletDir dir;
  std::vector<std::vector<std::string>> screens;
  // figlet runs first: below, screens[0] is its screen and screens[1] the tool's.
  for (const std::string& program : std::vector<std::string>{kFiglet, BannerBin()}) {
    TermSession::Options o;
    o.program = program;
    o.args = {"-d", dir / "fonts", "-f", "N", "-t", "-c", "Hola"};
    o.cwd = dir.path();
    o.cols = 60;
    TermSession s(o);
    // A failed EXPECT does not leave the test, so both screens are stored and the indexes below
    // stay valid.
    EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    screens.push_back(s.Lines());
  }
  EXPECT_EQ(screens[1], screens[0]);
  // Centred in 60 columns, not in the 80 of a run that is not on a terminal.
  const Ran sixty = RunIn(dir, {BannerBin(), "-d", dir / "fonts", "-f", "N", "-w", "60", "-c", "Hola"});
  EXPECT_EQ(Trim(screens[1][0]), Trim(sixty.out.substr(0, sixty.out.find('\n'))));
}

TEST(BannerFiglet, OtherProgramsFontsAreRefusedWithTheirConversion) {
  struct Case {
    const char* kind;
    std::string bytes;
    std::string line;  // after "borvante-banner: F.FNT: "
  };
  // With 600 zeros after them, the signatures give sizes between 528 and 784 bytes, the sizes of a
  // .FNT of two and of three rows. None can therefore pass as a .FNT by its length.
  const std::string pad(600, '\0');
  const Case cases[] = {
      {"FIGlet", "flf2a$ 8 6 10 0 1\n" + pad, "a FIGlet or toilet font, not a .FNT; figlet draws it"},
      {"toilet", "tlf2a$ 8 6 10 0 1\n" + pad, "a FIGlet or toilet font, not a .FNT; figlet draws it"},
      {"PSF1", "\x36\x04\x00\x10" + pad, "a PSF console font, not a .FNT; convert it with borvante-fnt -o NAME.FNT FILE"},
      {"PSF2", "\x72\xb5\x4a\x86" + pad, "a PSF console font, not a .FNT; convert it with borvante-fnt"},
      {"gzip", "\x1f\x8b\x08" + pad, "a gzip-compressed file (a console font?), not a .FNT; convert it with"},
      {"BDF", "STARTFONT 2.1\n" + pad, "an X11 BDF font, not a .FNT; convert it with borvante-fnt"},
      {"PCF", "\1fcp" + pad, "an X11 PCF font, not a .FNT; convert it with borvante-fnt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    BinaryFontDir dir;
    dir.Write("F.FNT", c.bytes);
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{BannerBin(), "-f", "F.FNT", "Hi"}, {FntBin(), "--preview", "F.FNT"}}) {
      const Ran r = RunIn(dir, argv);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      const std::string tool = fs::path(argv[0]).filename().string();
      // rfind with position 0 matches only at the very start, so a case's line may stop before the
      // end of the message.
      EXPECT_EQ(r.err.rfind(tool + ": F.FNT: " + c.line, 0), 0u) << r.err;
      // With empty output both sides would be npos and agree; the check above is what catches
      // that.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    }
  }
  // A .FNT of exactly 16 + 256 × rows bytes stays one, whatever its header says.
  BinaryFontDir dir;
  // The 5 letters replace 5 of the zeros, keeping the total at 16 + 512 = 528 bytes, a font of two
  // rows.
  dir.Write("F.FNT", "flf2a" + std::string(16 + 256 * 2 - 5, '\0'));
  EXPECT_EQ(RunIn(dir, {BannerBin(), "-f", "F.FNT", "Hi"}).status, 0);
}

TEST(BannerFiglet, ListNamesTheFontsItCanDrawWithAndTheirHeights) {
  BinaryFontDir dir;
  dir.Write("big.fnt", testing_support::MakeFont(3, [](int, int) { return 0; }));
  dir.Write("PSF.FNT", "\x36\x04\x00\x10" + std::string(4096, '\0'));  // another program's
  // One byte is less than the 16 that come before the glyph rows.
  dir.Write("SHORT.FNT", "x");
  const Ran r = RunIn(dir, {BannerBin(), "--list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // In byte order NORMAL.FNT would precede big.fnt; the listing has to ignore case. The current
  // directory's fonts come before the bundled ones.
  EXPECT_EQ(r.out.rfind("big.fnt       8 × 3    .\nNORMAL.FNT    8 × 2    .\n", 0), 0u) << r.out;
  // The leading line end ties the name to the start of a row.
  EXPECT_NE(r.out.find("\nALTO.FNT      8 × 18   " + BorvanteDataDir() + "\n"), std::string::npos) << r.out;
  // The bundled NORMAL.FNT is hidden by the one here: -f cannot reach it.
  EXPECT_EQ(r.out.find("NORMAL.FNT    8 × 16"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("PSF.FNT"), std::string::npos);
  EXPECT_EQ(r.out.find("SHORT.FNT"), std::string::npos);
}

TEST(BorvanteTells, AnotherProgramsFontIsPassedOverAndNamed) {
  BinaryFontDir dir;
  dir.Write("F.FNT", "\x36\x04\x00\x10" + std::string(4096, '\0'));
  {
    TermSession s(ProgramIn(dir, {"/cF"}));
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(1)));
    EXPECT_NE(s.Dump().find("F.FNT es un font de consola PSF, no un .FNT; conviértalo con borvante-fnt"),
              std::string::npos)
        << s.Dump();
  }
  // The search goes on: the real font further along is loaded.
  fs::create_directories(dir / "share");
  // Same name, but a real font. The PSF file stays in the current directory, where the search
  // meets it first.
  dir.Write("share/F.FNT", dir.Read("NORMAL.FNT").value_or(""));
  TermSession::Options o = ProgramIn(dir, {"/cF"});
  // Font lookup goes through the PATH directories, so this puts share on its way.
  o.env["PATH"] = (dir / "share") + ":/usr/bin:/bin";
  TermSession s(o);
  ASSERT_TRUE(EnterText(s, "A"));
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(BinaryBanner("A")) + "\r\n\r\n");
}

TEST(BorvanteTells, WithoutATerminalItPointsToTheBannerTool) {
  ScratchFiles dir;
  // With no language set the message is Spanish; the second run switches it through LANG.
  const Ran es = RunIn(dir, {BorvanteBin(), "HOLA"});
  EXPECT_EQ(es.status, 1);
  EXPECT_EQ(es.err, "borvante: se necesita un terminal (no hay /dev/tty); para scripts y tuberías está "
                    "borvante-banner.\n");
  const Ran en = RunIn(dir, {BorvanteBin(), "HOLA"}, {{"LANG", "en_US.UTF-8"}});
  EXPECT_EQ(en.err, "borvante: a terminal is needed (there is no /dev/tty); for scripts and pipes there is "
                    "borvante-banner.\n");
}

TEST(BorvanteTells, ArgumentsItIgnoresInOneLineAfterTheRun) {
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string line;  // on standard error; the screen and the file as without them
  } cases[] = {
      {{"-s", "/fout.txt", "HOLA"}, {}, "borvante: no se ha tenido en cuenta «-s», «HOLA» (las opciones son /s, /u, "
                                        "/c<font> y /f<fichero>; borvante --help)\n"},
      {{"/fout.txt", "/x"}, {{"LANGUAGE", "en"}}, "borvante: ignored '/x' (the options are /s, /u, /c<font> and "
                                                   "/f<file>; borvante --help)\n"},
      {{"/fout.txt"}, {}, ""},
  };
  std::vector<std::vector<std::string>> screens;  // with the banner of A shown
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    BinaryFontDir dir;
    TermSession::Options o = ProgramIn(dir, {});
    o.program = "/bin/sh";
    // The shell sends only standard error to a file and leaves the screen on the terminal. exec
    // puts the program in the shell's place, so the exit status is its own, and "$@" passes each
    // argument on unchanged.
    o.args = {"-c", "exec \"$0\" \"$@\" 2> err.txt", BorvanteBin()};
    o.args.insert(o.args.end(), c.args.begin(), c.args.end());
    for (const auto& [k, v] : c.env) o.env[k] = v;
    TermSession s(o);
    ASSERT_TRUE(EnterText(s, "A"));
    screens.push_back(s.Lines());
    s.Send("x");
    ASSERT_TRUE(WaitForBox(s));
    s.Send(key::Enter);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    EXPECT_EQ(dir.Read("out.txt"), FileRows(BinaryBanner("A")) + "\r\n\r\n");  // no shadow: -s is not /s
    // Read after the exit, since the line is written once the run is over. The last case expects
    // an empty file.
    EXPECT_EQ(dir.Read("err.txt"), c.line);
  }
  // The third case has nothing to ignore and is the reference. A failed ASSERT in the loop leaves
  // the test, so all three screens exist here.
  EXPECT_EQ(screens[0], screens[2]);
  EXPECT_EQ(screens[1], screens[2]);
}

}  // namespace
