// SPDX-License-Identifier: MIT
// make install's tree: staged in a DESTDIR, it must work where it lies, since the program
// finds its fonts beside its own bin directory.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty/harness.h"
#include "tests/support/run_command.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;
using testing_support::RunCommand;

// The build directory is where BORVANTE_BIN's bin directory lies.
std::string BuildDir() { return fs::path(BorvanteBin()).parent_path().parent_path().string(); }

class InstalledTree : public ::testing::Test {
 protected:
  // make install PREFIX=/usr DESTDIR=<scratch>/pkg, as a packager runs it.
  void SetUp() override {
    root = scratch / "pkg";
    const std::string log = scratch / "install.log";
    // Installs write the build directory's install manifest: one at a time.
    int lock = ::open(BuildDir().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0) << BuildDir();
    ::flock(lock, LOCK_EX);
    const int status = RunCommand({"cmake", "--install", BuildDir(), "--prefix", "/usr"}, log, {{"DESTDIR", root}});
    ::close(lock);
    ASSERT_EQ(status, 0) << ReadFile(log).value_or("(no log)");
  }

  std::string Installed(const std::string& name) const { return root + "/usr/" + name; }

  ScratchFiles scratch;
  std::string root;
};

TEST_F(InstalledTree, HoldsTheProgramsFontsLicencesAndManualPages) {
  for (const char* program : {"bin/borvante", "bin/borvante-fnt"})
    EXPECT_EQ(::access(Installed(program).c_str(), X_OK), 0) << program;

  // Every bundled font in the data directory; the licences (the OFL travels with the
  // Terminus fonts) and the README that says which is which in the documentation
  // directory; byte for byte.
  const fs::path fonts = fs::path(BorvanteSourceDir()) / "fonts";
  int fontCount = 0;
  for (const auto& entry : fs::directory_iterator(fonts)) {
    const std::string name = entry.path().filename().string();
    std::string where;
    if (entry.path().extension() == ".FNT") where = "share/borvante/" + name, ++fontCount;
    if (name.rfind("LICENSE-", 0) == 0) where = "share/doc/borvante/" + name;
    if (name == "README.md") where = "share/doc/borvante/README.fonts.md";
    if (where.empty()) continue;
    const auto installed = ReadFile(Installed(where));
    EXPECT_TRUE(installed && installed == ReadFile(entry.path().string()))
        << where << (installed ? " differs from the source" : " is not installed");
  }
  EXPECT_GT(fontCount, 0);
  EXPECT_TRUE(fs::is_regular_file(Installed("share/borvante/NORMAL.FNT")));
  EXPECT_EQ(ReadFile(Installed("share/doc/borvante/LICENSE")), ReadFile(BorvanteSourceDir() + "/LICENSE"));
  EXPECT_FALSE(fs::exists(Installed("share/borvante/README.md")));  // documentation is not data

  // English pages in man1, Spanish ones in es/man1.
  int pages = 0;
  for (const auto& [source, target] : {std::pair{"/man", "share/man/man1/"}, std::pair{"/man/es", "share/man/es/man1/"}})
    for (const auto& entry : fs::directory_iterator(BorvanteSourceDir() + source)) {
      if (entry.path().extension() != ".1") continue;
      ++pages;
      const std::string page = entry.path().filename().string();
      EXPECT_EQ(ReadFile(Installed(target + page)), ReadFile(entry.path().string())) << target << page;
    }
  EXPECT_GE(pages, 2);
}

TEST_F(InstalledTree, ProgramLoadsItsFontFromAnyDirectory) {
  // The only NORMAL.FNT it can reach is the installed one: empty current directory, PATH
  // an empty directory too.
  scratch.MakeDir("run");
  scratch.MakeDir("empty");
  const std::string font = ReadFile(BorvanteSourceDir() + "/fonts/NORMAL.FNT").value_or("");
  ASSERT_GE(font.size(), 16u + 256);
  const size_t rows = (font.size() - 16) / 256;

  TermSession s({.program = Installed("bin/borvante"),
                 .env = {{"PATH", scratch / "empty"}},
                 .cwd = scratch / "run"});
  ASSERT_TRUE(s.WaitFor([](const TermSession& t) { return t.Find("TEXTO") || t.Find("Font no se encuentra"); }))
      << s.Dump();
  ASSERT_FALSE(s.Find("Font no se encuentra")) << s.Dump();
  s.SendKeys({"H", key::Enter});
  ASSERT_TRUE(s.WaitForText(25, "Pulse una tecla para continuar...")) << s.Dump();

  // From row 3, H's glyph in the bundled font, row by row.
  for (size_t r = 0; r < rows && r < 22; ++r) {
    const auto b = static_cast<unsigned char>(font[16 + 'H' * rows + r]);
    std::string want;
    for (int j = 0; j < 8; ++j) want += (b & (0x80 >> j)) ? "█" : " ";
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(s.Row(3 + static_cast<int>(r)), want) << "glyph row " << r << "\n" << s.Dump();
  }

  s.SendKeys({" ", key::Enter});  // continue, then an empty text ends the run
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0))) << s.Dump();
  EXPECT_TRUE(scratch.Exists("run/BORVANTE.TXT"));
}

TEST_F(InstalledTree, PreviewAndListFindTheInstalledFonts) {
  scratch.MakeDir("run");
  const std::string out = scratch / "preview.txt";
  // A shell for the current directory; PATH and the XDG directories hold no font.
  const std::string env = "cd '" + (scratch / "run") + "' && PATH=/nonexistent XDG_DATA_HOME='" + (scratch / "run") +
                          "' XDG_DATA_DIRS=/nonexistent '" + Installed("bin/borvante-fnt") + "'";
  ASSERT_EQ(RunCommand({"/bin/sh", "-c", env + " --preview NEGRITA >'" + out + "'"}, scratch / "preview.log"), 0)
      << ReadFile(scratch / "preview.log").value_or("");
  const std::string table = ReadFile(out).value_or("");
  EXPECT_EQ(table.substr(0, table.find('\n')), Installed("share/borvante/NEGRITA.FNT") + ": 256 glyphs of 8 × 16");

  ASSERT_EQ(RunCommand({"/bin/sh", "-c", env + " --list H >'" + out + "'"}, scratch / "list.log"), 0)
      << ReadFile(scratch / "list.log").value_or("");
  const std::string list = ReadFile(out).value_or("");
  const size_t at = list.find("NEGRITA.FNT  8 × 16  " + Installed("share/borvante") + "\n");
  ASSERT_NE(at, std::string::npos) << list;
  EXPECT_NE(list.find("██", at), std::string::npos) << list;  // H drawn in it
}

TEST_F(InstalledTree, ManualPagesRenderWithoutWarnings) {
  if (RunCommand({"groff", "-v"}, scratch / "groff.log") != 0) GTEST_SKIP() << "groff is not installed";
  for (const char* dir : {"share/man/man1", "share/man/es/man1"}) {
    if (!fs::is_directory(Installed(dir))) continue;
    for (const auto& entry : fs::directory_iterator(Installed(dir))) {
      const std::string page = entry.path().string();
      const std::string log = scratch / (entry.path().filename().string() + ".log");
      // -k: the pages are UTF-8, as man reads them through preconv.
      EXPECT_EQ(RunCommand({"groff", "-k", "-man", "-Tutf8", "-ww", "-z", page}, log), 0);
      EXPECT_EQ(ReadFile(log).value_or("(no log)"), "") << page;
    }
  }
}

}  // namespace
