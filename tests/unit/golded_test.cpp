/*
 * Checks how collected banners get from the work file TMP.TMP into the message an editor left as
 * golded.msg. The early tests write the files by hand and call PrepareGolded or InsertFile
 * directly; the last two send keys through a whole run started by RunMain. A successful insertion
 * leaves only the message, while a failed one must keep both message and banners, so files, screen
 * and exit status are checked together.
 */
#include <optional>

#include "platform/cp437.h"
#include "program_support.h"
#include "tests/file_size_limit.h"

using testing_support::ProgramTest;
using testing_support::ScratchDir;

namespace {

// The lines from "... mi tagline" on close the message, so banners belong right after the empty
// third line. Line ends are LF alone.
const std::string kMessage =
    "Hola a todos\n"
    " > lo que dijo otro\n"
    "\n"
    "... mi tagline\n"
    "--- GoldED+/LNX 1.1.5\n"
    " * Origin: Un nodo (2:341/1)\n";
// CR LF line ends, unlike the message: once inserted this must read "AB\n  \n\n", with the line of
// spaces and the empty line both kept.
const std::string kBanners = "AB\r\n  \r\n\r\n";

class Golded : public ProgramTest {
 protected:
  // The end of a run in insertion mode: the banners collected, the user leaving.
  int Insert() {
    return Run([&] {
      // Set by hand because PrepareGolded would erase the TMP.TMP that the test has just written.
      p->Golded = true;
      p->InsertFile();
    });
  }
  std::string Message() const { return ScratchDir::Read("golded.msg"); }
  void ExpectUntouched() {
    EXPECT_EQ(Message(), kMessage);
    EXPECT_EQ(ScratchDir::Read("TMP.TMP"), kBanners);  // the banners are still on disk
  }
};

TEST_F(Golded, PrepareSwitchesTheOutputToTheWorkFile) {
  ScratchDir::Write("TMP.TMP", "left over");
  p->PrepareGolded();
  EXPECT_TRUE(p->Golded);
  EXPECT_EQ(p->StdFile, "TMP.TMP");
  EXPECT_FALSE(std::filesystem::exists("TMP.TMP"));
  p->PrepareGolded();  // with no work file to erase
  EXPECT_TRUE(p->Golded);
}

TEST_F(Golded, BannersGoBeforeTheFirstClosingLineOfTheLowerCaseFile) {
  ScratchDir::Write("golded.msg", kMessage);
  ScratchDir::Write("TMP.TMP", kBanners);
  EXPECT_EQ(Insert(), 0);
  EXPECT_EQ(Message(),
            "Hola a todos\n > lo que dijo otro\n\nAB\n  \n\n... mi tagline\n--- GoldED+/LNX 1.1.5\n"
            " * Origin: Un nodo (2:341/1)\n");
  EXPECT_FALSE(std::filesystem::exists("TMP.TMP"));
  EXPECT_FALSE(std::filesystem::exists("TMP2.TMP"));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no second message beside the editor's own
}

TEST_F(Golded, MissingMessageIsReportedAndTheBannersKept) {
  ScratchDir::Write("TMP.TMP", kBanners);
  t.m.crt.GotoXY(35, 25);
  EXPECT_EQ(Insert(), 0);
  // Shown after the prompt; the line end scrolled the screen up one row.
  EXPECT_EQ(t.Text(35, 24, 27), "GOLDED.MSG no se encuentra.");
  EXPECT_EQ(t.CursorY(), 25);
  EXPECT_EQ(ScratchDir::Read("TMP.TMP"), kBanners);
}

TEST_F(Golded, MissingWorkFileLeavesTheMessageAlone) {
  ScratchDir::Write("golded.msg", kMessage);
  EXPECT_EQ(Insert(), 0);
  EXPECT_EQ(Message(), kMessage);
  EXPECT_FALSE(std::filesystem::exists("TMP2.TMP"));
}

// Faults that hold for root as well: each leaves the old message byte for byte, the
// banners in their work file, and says so in one line.
TEST_F(Golded, FailedRewriteKeepsEverything) {
  struct Fault {
    const char* name;
    std::function<void()> make, undo;
  };
  // Declared out here because the limit has to last from make to undo. The finished message needs
  // 107 bytes, 100 of its own and 7 of banners, so it cannot fit under 40.
  std::optional<FileSizeLimit> limit;
  const Fault faults[] = {
      {"a directory where the rewrite goes", [] { std::filesystem::create_directory("TMP2.TMP"); },
       [] { std::filesystem::remove("TMP2.TMP"); }},
      {"a full disk", [] { std::filesystem::create_symlink("/dev/full", "TMP2.TMP"); },
       [] { std::filesystem::remove("TMP2.TMP"); }},
      {"a file size limit", [&] { limit.emplace(40); }, [&] { limit.reset(); }},
  };
  for (const Fault& f : faults) {
    ScratchDir::Write("golded.msg", kMessage);
    ScratchDir::Write("TMP.TMP", kBanners);
    t.m.crt.ClrScr();
    // The fault comes after both files are written, or the size limit would hit the set-up too.
    f.make();
    const int status = Insert();
    f.undo();
    EXPECT_EQ(status, 1) << f.name;
    ExpectUntouched();
    EXPECT_EQ(t.Text(1, 1, 64), platform::Cp437("No se pudo reescribir GOLDED.MSG; los banners siguen en TMP.TMP."))
        << f.name;
    // Matters for the size limit, where a partial rewrite could remain; the other two undo steps
    // have already removed that name.
    EXPECT_FALSE(std::filesystem::is_regular_file("TMP2.TMP")) << f.name;
  }
}

TEST_F(Golded, WholeRunInsertsEveryBannerOnce) {
  PutFont("NORMAL.FNT", 1, [](int c, int) { return static_cast<uint8_t>(c); });
  ScratchDir::Write("golded.msg", kMessage);
  t.input.Type("\xF0");
  t.input.Press({13, ' '});
  t.input.Type("?");
  t.input.Press({13, ' ', 13});
  EXPECT_EQ(RunMain({"/fgolded.msg"}), 0);
  // Each glyph row is its character's code in bits: 0xF0 gives four blocks and four spaces, '?'
  // (0x3F) two spaces and six blocks.
  const std::string top = "\xDB\xDB\xDB\xDB    ", low = "  \xDB\xDB\xDB\xDB\xDB\xDB";
  EXPECT_EQ(Message(), "Hola a todos\n > lo que dijo otro\n\n" + top + "\n" + low + "\n\n... mi tagline\n"
                       "--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n");
  EXPECT_FALSE(std::filesystem::exists("TMP.TMP"));
}

TEST_F(Golded, NameWithADirectoryIsAnOrdinaryOutputFile) {
  PutFont("NORMAL.FNT", 1, [](int, int) { return 0; });
  std::filesystem::create_directory("sub");
  ScratchDir::Write("sub/GOLDED.MSG", "---\r\n");
  t.input.Press({13});
  EXPECT_EQ(RunMain({"/fsub/golded.msg"}), 0);
  // An ordinary file is appended to: the blank line lands after "---", not before it, and keeps
  // its CR LF.
  EXPECT_EQ(ScratchDir::Read("sub/GOLDED.MSG"), "---\r\n\r\n");
}

}  // namespace
