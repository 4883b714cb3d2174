// SPDX-License-Identifier: MIT
// borvante-fnt as a user runs it: a font installed with --install is drawn by borvante
// /cNAME from another directory, and --list shows it there.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/borvante_support.h"
#include "tests/support/run_command.h"

namespace {

using namespace borvante_e2e;
using testing_support::RunCommand;
namespace fs = std::filesystem;

// Looks for borvante-fnt beside the borvante binary, so the two programs must be built into the
// same directory.
std::string FntBin() { return (fs::path(BorvanteBin()).parent_path() / "borvante-fnt").string(); }

// An X11 BDF font of 8 x 2 cells whose H is "##....##" over "..####..".
constexpr const char* kBdf =
    "STARTFONT 2.1\nFONT -test-t-medium-r-normal--2-20-75-75-c-80-iso10646-1\nSIZE 2 75 75\n"
    "FONTBOUNDINGBOX 8 2 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 2\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
    "STARTCHAR H\nENCODING 72\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nC3\n3C\nENDCHAR\nENDFONT\n";

TEST(FntInstall, AnInstalledFontIsDrawnFromAnyDirectory) {
  ScratchDir scratch;
  scratch.Write("src/mia.bdf", kBdf);
  scratch.MakeDir("elsewhere");
  scratch.MakeDir("empty");
  // All three runs share this environment, so the later two look where the first one installed.
  // The system font path and PATH lead to an empty directory: only the installed copy can satisfy
  // the test.
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", scratch / "data"},
                                                  {"XDG_DATA_DIRS", scratch / "empty"},
                                                  {"PATH", scratch / "empty"}};
  ASSERT_EQ(RunCommand({FntBin(), "-q", "--install", "--name", "mia", scratch / "src/mia.bdf"}, scratch / "install.log",
                       env, scratch / "src"),
            0)
      << scratch.Read("install.log").value_or("");
  // The name given as mia ends up in capitals on disk, and /cmia below still has to find it.
  EXPECT_TRUE(scratch.Exists("data/borvante/MIA.FNT"));

  ASSERT_EQ(RunCommand({FntBin(), "--list", "H"}, scratch / "list.log", env, scratch / "elsewhere"), 0);
  const std::string list = scratch.Read("list.log").value_or("");
  // Each bitmap bit becomes one character. C3 is 11000011, two blocks at either end; 3C is
  // 00111100, two blanks and four blocks, with the blanks after them dropped.
  EXPECT_NE(list.find("MIA.FNT  8 × 2  " + (scratch / "data/borvante") + "\n██    ██\n  ████\n"), std::string::npos)
      << list;

  TermSession::Options o = ProgramIn(scratch, {"/cmia"});
  o.cwd = scratch / "elsewhere";
  o.env = env;
  TermSession s(o);
  ASSERT_TRUE(EnterText(s, "H")) << s.Dump();
  EXPECT_EQ(s.Row(3), "██    ██") << s.Dump();
  EXPECT_EQ(s.Row(4), "  ████") << s.Dump();
  // The space leaves the drawn banner; Enter on the empty text then ends the run.
  s.SendKeys({" ", key::Enter});
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0))) << s.Dump();
}

}  // namespace
