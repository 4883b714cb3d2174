// SPDX-License-Identifier: MIT
// borvante-fnt as a user runs it: a font installed with --install is drawn by borvante
// /cNAME from another directory, and --list shows it there; in a shared directory another
// user's names and links do nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/other_user.h"
#include "tests/support/run_command.h"

namespace {

using namespace borvante_e2e;
using testing_support::RunCommand;
namespace fs = std::filesystem;

// The tool is looked up beside the borvante binary, so both must come from the same build
// directory.
std::string FntBin() { return (fs::path(BorvanteBin()).parent_path() / "borvante-fnt").string(); }

// An X11 BDF font of 8 x 2 cells whose H is "##....##" over "..####..".
constexpr const char* kBdf =
    "STARTFONT 2.1\nFONT -test-t-medium-r-normal--2-20-75-75-c-80-iso10646-1\nSIZE 2 75 75\n"
    "FONTBOUNDINGBOX 8 2 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 2\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
    "STARTCHAR H\nENCODING 72\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nC3\n3C\nENDCHAR\nENDFONT\n";

// The font can reach borvante only through the data directory: install runs in src, while listing
// and drawing run in elsewhere, which holds no font.
TEST(FntInstall, AnInstalledFontIsDrawnFromAnyDirectory) {
  ScratchFiles scratch;
  scratch.Write("src/mia.bdf", kBdf);
  scratch.MakeDir("elsewhere");
  scratch.MakeDir("empty");
  // XDG_DATA_DIRS and PATH point at an empty directory, so fonts installed on the host cannot
  // change the result. The data directory does not exist yet; the install has to create it.
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", scratch / "data"},
                                                  {"XDG_DATA_DIRS", scratch / "empty"},
                                                  {"PATH", scratch / "empty"}};
  ASSERT_EQ(RunCommand({FntBin(), "-q", "--install", "--name", "mia", scratch / "src/mia.bdf"}, scratch / "install.log",
                       env, scratch / "src"),
            0)
      << scratch.Read("install.log").value_or("");
  // The name was given as "mia"; the installed file has it in upper case.
  EXPECT_TRUE(scratch.Exists("data/borvante/MIA.FNT"));

  ASSERT_EQ(RunCommand({FntBin(), "--list", "H"}, scratch / "list.log", env, scratch / "elsewhere"), 0);
  const std::string list = scratch.Read("list.log").value_or("");
  // One block stands for each set bit: C3 is 11000011, two blocks, four spaces, two blocks; 3C is
  // 00111100, whose trailing blanks are not printed.
  EXPECT_NE(list.find("MIA.FNT  8 × 2  " + (scratch / "data/borvante") + "\n██    ██\n  ████\n"), std::string::npos)
      << list;

  TermSession::Options o = ProgramIn(scratch, {"/cmia"});
  o.cwd = scratch / "elsewhere";
  o.env = env;
  TermSession s(o);
  ASSERT_TRUE(EnterText(s, "H")) << s.Dump();
  EXPECT_EQ(s.Row(3), "██    ██") << s.Dump();
  EXPECT_EQ(s.Row(4), "  ████") << s.Dump();
  // The space answers the prompt after the banner, and Enter on the empty box ends the run.
  s.SendKeys({" ", key::Enter});
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0))) << s.Dump();
}

// A directory shared as /tmp is, where another user has planted a font with terminal
// controls in its name and a link to a directory of the user's.
class FntShared : public ::testing::Test {
 protected:
  // Skipping here also keeps the test body from running. The order matters: the shared directory
  // must be open to all before the second user can plant anything in it.
  void SetUp() override {
    if (!testing_support::CanBecomeOthers()) GTEST_SKIP() << "needs root to be a second user";
    // Others may pass through the scratch directory to reach shared, but cannot list it.
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0711), 0);
    scratch.MakeDir("shared");
    ASSERT_EQ(::chmod((scratch / "shared").c_str(), 01777), 0);
    scratch.MakeDir("victim");
    scratch.MakeDir("empty");
    scratch.Write("src/mia.bdf", kBdf);
    // Sixteen leading bytes, then one byte for each of 256 characters: a single row of 8 pixels.
    // H, code 72, lands at offset 88 and is solid; the other glyphs are blank.
    std::string font(16, ' ');
    for (int c = 0; c < 256; ++c) font.push_back(c == 'H' ? '\xFF' : '\0');
    scratch.Write("src/MIA.FNT", font);
    const std::string named = scratch / ("shared/" + kPlanted), link = scratch / "shared/out", to = scratch / "victim";
    ASSERT_TRUE(testing_support::AsUserSucceeds(testing_support::kIntruder, [&] {
      const int fd = ::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      const bool written = fd >= 0 && ::write(fd, font.data(), font.size()) == static_cast<ssize_t>(font.size());
      // close runs even after a short write, and fails on the -1 of a failed open, so every failed
      // step makes the setup fail.
      return ::close(fd) == 0 && written && ::symlink(to.c_str(), link.c_str()) == 0;
    }));
  }
  // insert leaves keys already present alone, so a caller's XDG_DATA_HOME wins over the default.
  // The working directory is shared, which makes a relative out/ path go through the planted link.
  int Fnt(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    std::vector<std::string> argv = {FntBin()};
    argv.insert(argv.end(), args.begin(), args.end());
    env.insert({{"XDG_DATA_HOME", scratch / "data"}, {"XDG_DATA_DIRS", scratch / "empty"}, {"PATH", scratch / "empty"}});
    return RunCommand(argv, scratch / "fnt.log", env, scratch / "shared");
  }
  // Streamed into an assertion, this is evaluated only on failure, after the command has run.
  std::string Log() { return scratch.Read("fnt.log").value_or(""); }

  // On a terminal these bytes would set the window title and clear the screen.
  static inline const std::string kPlanted = "X\x1B]0;owned\x07\x1B[2J.FNT";
  ScratchFiles scratch;
};

TEST_F(FntShared, APlantedNameIsListedEscaped) {
  ASSERT_EQ(Fnt({"--list", "H"}), 0) << Log();
  const std::string log = Log();
  // Checked over the whole output, not just the font's line: no raw escape or bell byte may
  // appear.
  EXPECT_EQ(log.find_first_of("\x1B\x07"), std::string::npos) << log;
  EXPECT_NE(log.find("X\\x1B]0;owned\\x07\\x1B[2J.FNT  8 × 1  .\n████████\n"), std::string::npos) << log;
}

// In each case the link is a directory on the way to the target, not the target itself. The tool
// runs as root, so file permissions alone would not stop the write.
TEST_F(FntShared, NoWriteFollowsAPlantedLink) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"a conversion's -o", {"-o", "out/MIA.FNT", scratch / "src/mia.bdf"}, {}},
      {"--cfg -o", {"--cfg", " ▓█", "-o", "out/BORVANTE.CFG"}, {}},
      {"--flf", {"--flf", "out/mia.flf", scratch / "src/MIA.FNT"}, {}},
      {"--install into a directory behind the link", {"--install", scratch / "src/MIA.FNT"},
       {{"XDG_DATA_HOME", scratch / "shared/out/data"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fnt(c.args, c.env), 1) << c.what << ": " << Log();
    EXPECT_NE(Log().find(std::strerror(EPERM)), std::string::npos) << c.what << ": " << Log();
    // An empty victim also rules out a directory or partial file left behind before the error.
    EXPECT_TRUE(fs::is_empty(scratch / "victim")) << c.what;
  }
  // The user's own link is followed as ever.
  ASSERT_EQ(::symlink((scratch / "victim").c_str(), (scratch / "mine").c_str()), 0);
  // Same target, but this link belongs to the user running the tool and lies in a directory others
  // cannot write to.
  EXPECT_EQ(Fnt({"--cfg", " ▓█", "-o", scratch / "mine/BORVANTE.CFG"}), 0) << Log();
  EXPECT_TRUE(scratch.Exists("victim/BORVANTE.CFG"));
}

}  // namespace
