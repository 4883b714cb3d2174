// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <pty.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/lang/reasons.h"
#include "platform/text/cp437.h"
#include "program/msgfile.h"
#include "program/msgtime.h"
#include "tests/support/editor_readback.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/message_text.h"
#include "tests/support/other_user.h"
#include "tests/support/program_support.h"
#include "tests/support/scoped_env.h"

using testing_support::AsUser;
using testing_support::kIntruder;
using testing_support::kVictim;
using testing_support::Loop;
using testing_support::ProgramTest;
using testing_support::Sandbox;
using testing_support::SharedDir;
namespace fs = std::filesystem;

namespace {

const std::string kMessage =
    "Hola a todos\n"
    " > lo que dijo otro\n"
    "\n"
    "... mi tagline\n"
    "--- GoldED+/LNX 1.1.5\n"
    " * Origin: Un nodo (2:341/1)\n";
const std::string kBanners = "AB\r\n  \r\n\r\n";
// The rows as the editor writes them by default: its marker on what is not blank.
const std::string kInserted =
    "Hola a todos\n > lo que dijo otro\n\nAB<<\n  \n\n... mi tagline\n--- GoldED+/LNX 1.1.5\n"
    " * Origin: Un nodo (2:341/1)\n";

using testing_support::ReplaceAll;

std::vector<std::string> Entries(const fs::path& dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Golded : public ProgramTest {
 protected:
  // The editor as a user with the C locale and no settings of borvante's has it.
  Golded() { env.Locale("C").Unset("BORVANTE_CHARSET").Unset("BORVANTE_HARDLINE"); }
  // Insertion mode's first pass: the work file made, `banners` written to it.
  void Collect(std::string_view banners) {
    p->PrepareGolded();
    p->OpenBannerFile();
    p->T.Write(banners);
    p->CloseOutput();
  }
  // The end of a run in insertion mode: the user leaves.
  int Insert() {
    return Run([&] { p->InsertFile(); });
  }
  // A whole run in insertion mode, typing `text` (then the empty text that ends it), with a
  // font of one row whose glyph of c is c itself.
  int WholeRun(std::string_view text) {
    if (!fs::exists("NORMAL.FNT")) PutFont("NORMAL.FNT", 1, [](int c, int) { return static_cast<uint8_t>(c); });
    t.input.keys.clear();
    t.input.Type(text);
    t.input.Press({13, ' ', 13});
    return RunMain({"/fgolded.msg"});
  }
  std::string Message() const { return Sandbox::Read("golded.msg"); }
  const std::vector<std::string>& Notices() const { return t.m.notices; }

  testing_support::ScopedEnv env;
};

TEST_F(Golded, PrepareMakesAFreshPrivateWorkFile) {
  Sandbox::Write("tmp.tmp", "left over");
  const mode_t mask = umask(0);
  p->PrepareGolded();
  umask(mask);
  EXPECT_TRUE(p->Golded);
  EXPECT_EQ(p->StdFile, "TMP.TMP");
  EXPECT_EQ(Entries(), std::vector<std::string>{"TMP.TMP"});
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), "");
  EXPECT_EQ(fs::status("TMP.TMP").permissions(), fs::perms(0600));
  p->PrepareGolded();  // its own work file of a moment ago goes the same way
  EXPECT_EQ(Entries(), std::vector<std::string>{"TMP.TMP"});
  EXPECT_TRUE(Notices().empty());
}

TEST_F(Golded, BannersGoBeforeTheFirstClosingLineOfTheLowerCaseFile) {
  Sandbox::Write("golded.msg", kMessage);
  Collect(kBanners);
  EXPECT_EQ(Insert(), 0);
  EXPECT_EQ(Message(), kInserted);
  EXPECT_EQ(Entries(), std::vector<std::string>{"golded.msg"});  // no second message beside it
  EXPECT_TRUE(Notices().empty());
}

TEST_F(Golded, MissingMessageIsReportedAndTheBannersKept) {
  Collect(kBanners);
  t.m.crt.GotoXY(35, 25);
  EXPECT_EQ(Insert(), 0);  // the notice makes main end with 1
  // Shown after the prompt; the line end scrolled the screen up one row.
  EXPECT_EQ(t.Text(35, 24, 27), "GOLDED.MSG no se encuentra.");
  EXPECT_EQ(t.CursorY(), 25);
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), kBanners);
  EXPECT_EQ(Notices(), std::vector<std::string>{
                           "GOLDED.MSG no se encuentra; los banners siguen en TMP.TMP."});
}

// A TMP.TMP that another live run holds is its work file: this run neither erases nor
// shares it, and makes a work file of its own beside it.
TEST_F(Golded, AnotherLiveRunsWorkFileIsLeftAlone) {
  Sandbox::Write("TMP.TMP", "OTRA\r\n");
  const int other = ::open("TMP.TMP", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);  // as the other run holds it
  p->PrepareGolded();
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), "OTRA\r\n");
  EXPECT_NE(p->StdFile, "TMP.TMP");
  EXPECT_EQ(p->StdFile.substr(0, 3), "TMP");
  ::close(other);  // that run ends: its file is a leftover, erased by the next run
  p = std::make_unique<borvante::Borvante>();
  p->PrepareGolded();
  EXPECT_EQ(p->StdFile, "TMP.TMP");
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), "");
}

// Each failure is told as what happened, once.
TEST_F(Golded, EachFailureIsToldAsWhatHappened) {
  // The work file cannot be made (the directory is gone): one line, no second one about
  // an open that was never tried.
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove("../gone");
  p->PrepareGolded();
  p->OpenOutput();
  p->CloseOutput();
  fs::current_path("..");
  EXPECT_EQ(Notices(), std::vector<std::string>{"No se pudo crear TMP.TMP (" + borvante::SpanishReason(ENOENT) +
                                                "); los banners de esta sesión no se guardan."});

  // No descriptor left: the message is there, and not said to be missing.
  t.m.notices.clear();
  p = std::make_unique<borvante::Borvante>();
  Sandbox::Write("golded.msg", kMessage);
  Collect(kBanners);
  std::vector<int> spent;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) spent.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  const int status = Insert();
  for (int fd : spent) ::close(fd);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Message(), kMessage);
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), kBanners);
  EXPECT_EQ(Notices(), std::vector<std::string>{"No se pudo abrir GOLDED.MSG (" + borvante::SpanishReason(EMFILE) +
                                                "); los banners siguen en TMP.TMP."});
}

// A message without closing lines gets no banners and no rewrite; they stay in TMP.TMP,
// and the run says so and ends with 1.
TEST_F(Golded, AMessageWithoutClosingLinesKeepsTheBannersInTheWorkFile) {
  Sandbox::Write("golded.msg", "Hola\nadiós\n");
  EXPECT_EQ(WholeRun("\xF0"), 1);
  EXPECT_EQ(Message(), "Hola\nadiós\n");
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), "\xDB\xDB\xDB\xDB    \r\n\r\n");
  EXPECT_EQ(Notices(), std::vector<std::string>{"GOLDED.MSG no tiene ninguna línea de cierre («---», «...», «-+-» o "
                                                "« * »); queda como estaba; los banners siguen en TMP.TMP."});
}

// Whatever took the work file's name after the run made it is neither written nor read.
TEST_F(Golded, AWorkFileGoneOrReplacedLeavesTheMessageAlone) {
  Sandbox::Write("secret", "SECRETO\r\n");
  struct Case {
    const char* name;
    std::function<void()> make;
    int why;  // the errno the notices tell
  };
  const Case cases[] = {
      {"erased", [] {}, ENOENT},
      {"another file", [] { Sandbox::Write("TMP.TMP", "AJENO\r\n"); }, ESTALE},
      {"a link", [] { fs::create_symlink("secret", "TMP.TMP"); }, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox::Write("golded.msg", kMessage);
    Collect(kBanners);
    fs::remove("TMP.TMP");
    c.make();
    const std::string there = Sandbox::Read("TMP.TMP");
    t.m.notices.clear();
    p->OpenBannerFile();  // a later pass
    EXPECT_FALSE(p->T.Write("ZZ\r\n"));
    p->CloseOutput();
    EXPECT_EQ(Insert(), 0);
    EXPECT_EQ(Message(), kMessage);
    EXPECT_EQ(Sandbox::Read("TMP.TMP"), there);
    EXPECT_EQ(Sandbox::Read("secret"), "SECRETO\r\n");
    EXPECT_EQ(Notices(), (std::vector<std::string>{
                             "No se pudo abrir TMP.TMP (" + borvante::SpanishReason(c.why) + "); faltarán banners en GOLDED.MSG.",
                             "No se pudo leer TMP.TMP (" + borvante::SpanishReason(c.why) + "); GOLDED.MSG queda como estaba."}));
    fs::remove("TMP.TMP");
  }
}

// The rewrite fails where it writes, for root as well: the old message stays byte for
// byte, the banners in their work file, and both the screen and the notice say so.
TEST_F(Golded, FailedRewriteKeepsEverything) {
  Sandbox::Write("golded.msg", kMessage);
  Collect(kBanners);
  int status;
  {
    FileSizeLimit limit(40);
    status = Insert();
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Message(), kMessage);
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), kBanners);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"TMP.TMP", "golded.msg"}));  // nothing half-made left
  EXPECT_EQ(t.Text(1, 1, 64), platform::Cp437("No se pudo reescribir GOLDED.MSG; los banners siguen en TMP.TMP."));
  EXPECT_EQ(Notices(), std::vector<std::string>{"No se pudo reescribir GOLDED.MSG (" + borvante::SpanishReason(EFBIG) +
                                                "); los banners siguen en TMP.TMP."});
}

TEST_F(Golded, WholeRunInsertsEveryBannerOnce) {
  PutFont("NORMAL.FNT", 1, [](int c, int) { return static_cast<uint8_t>(c); });
  Sandbox::Write("golded.msg", kMessage);
  t.input.Type("\xF0");
  t.input.Press({13, ' '});
  t.input.Type("?");
  t.input.Press({13, ' ', 13});
  EXPECT_EQ(RunMain({"/fgolded.msg"}), 0);
  const std::string top = "\xDB\xDB\xDB\xDB    ", low = "  \xDB\xDB\xDB\xDB\xDB\xDB";
  EXPECT_EQ(Message(), "Hola a todos\n > lo que dijo otro\n\n" + top + "<<\n" + low + "<<\n\n... mi tagline\n"
                       "--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n");
  EXPECT_FALSE(std::filesystem::exists("TMP.TMP"));
}

// With /u the inserted rows are the glyphs the screen shows; the line ends stay the message's.
TEST_F(Golded, WithUtf8TheInsertedRowsAreGlyphs) {
  PutFont("NORMAL.FNT", 1, [](int c, int) { return static_cast<uint8_t>(c); });
  Sandbox::Write("golded.msg", kMessage);
  t.input.Type("\xF0");
  t.input.Press({13, ' ', 13});
  EXPECT_EQ(RunMain({"/fgolded.msg", "/u"}), 0);
  EXPECT_EQ(Message(), "Hola a todos\n > lo que dijo otro\n\n████    <<\n\n... mi tagline\n"
                       "--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n");
}

// The work file's lines end at CR, as in any text file; a Ctrl-Z in them is a drawing
// character, which reaches the message as "»": a Ctrl-Z would end the message's text.
TEST_F(Golded, TheWorkFileIsReadAsTheTextFileItIs) {
  Sandbox::Write("golded.msg", kMessage);
  for (const char* cfg : {"", " \xB2"}) {  // a configuration of fewer than three bytes: Ctrl-Z
    SCOPED_TRACE(testing::PrintToString(cfg));
    Sandbox::Write("golded.msg", kMessage);
    Sandbox::Write("BORVANTE.CFG", cfg);
    EXPECT_EQ(WholeRun("\xF0"), 0);
    const std::string space = *cfg ? "    " : "\xAF\xAF\xAF\xAF";
    EXPECT_EQ(Message(), "Hola a todos\n > lo que dijo otro\n\n\xAF\xAF\xAF\xAF" + space +
                             "<<\n\n... mi tagline\n--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n");
  }
  fs::remove("BORVANTE.CFG");
  EXPECT_EQ(WholeRun("\xF0"), 0);  // so a later run still finds the closing lines
  EXPECT_EQ(Message(), "Hola a todos\n > lo que dijo otro\n\n\xAF\xAF\xAF\xAF    <<\n\n\xDB\xDB\xDB\xDB    <<\n\n"
                       "... mi tagline\n--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n");

  Sandbox::Write("golded.msg", kMessage);
  Sandbox::Write("BORVANTE.CFG", " \xB2\r");  // a CR as the fill character ends lines
  EXPECT_EQ(WholeRun("\xF0"), 0);
  EXPECT_EQ(Message(), "Hola a todos\n > lo que dijo otro\n\n\n\n\n\n    \n\n... mi tagline\n"
                       "--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n");
}

// Rows with something on them end in the editor's marker, blank rows never do; the marker
// is the setting's (empty: none), else the editor's own, whatever the message shows.
TEST_F(Golded, RowsCarryTheMarkerAsTheEditorWritesIt) {
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    std::string message, result;
  };
  const std::string row = "\xDB\xDB\xDB\xDB    ";
  const Case cases[] = {
      {"the message's own marks", {}, "Hola<<\n\n... tagline<<\n--- GoldED+\n",
       "Hola<<\n\n" + row + "<<\n\n... tagline<<\n--- GoldED+\n"},
      {"no marks in the message", {}, "\n--- GoldED+\n", "\n" + row + "<<\n\n--- GoldED+\n"},
      {"a marker of the user's", "~", "Hola~\n--- GoldED+\n", "Hola~\n" + row + "~\n\n--- GoldED+\n"},
      {"no marker", "", "Hola<<\n--- GoldED+\n", "Hola<<\n" + row + "\n\n--- GoldED+\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedEnv setting;
    if (c.setting) setting.Set("BORVANTE_HARDLINE", *c.setting);
    Sandbox::Write("golded.msg", c.message);
    EXPECT_EQ(WholeRun("\xF0"), 0);
    EXPECT_EQ(Message(), c.result);
  }
}

// Messages as the mail editor on Linux writes them for an external editor: every banner
// row comes back from the editor's read-back as its own line, and every line of the
// message as the editor reads it without the banners, whatever the font's height (odd
// heights leave an odd number of empty rows) and with /s and /u.
TEST_F(Golded, EveryRowComesBackFromTheEditor) {
  struct Editor {
    const char* name;
    std::string text;    // in LF line ends
    std::string marker;  // the editor's, which the setting tells where it is not "<<"
  };
  const std::string paragraph =
      "Hola Pepe!<<\n"
      "\n"
      " PP> \xA8Vienes a la reuni\xA2n del s\xA0" "bado?\n"
      "\n"
      "S\xA1, all\xA1 estar\x82. Llevo el m\xA2" "dem nuevo y el\n"
      "cable que me prestaste la otra vez, por si el tuyo\n"
      "sigue sin funcionar.<<\n"
      "\n"
      "Juan<<\n"
      "\n"
      "... Si funciona, no lo toques.<<\n"
      "--- GoldED+/LNX 1.1.5\n"
      " * Origin: La BBS de Juan (2:341/14)\n";
  const std::string closing = "--- GoldED+/LNX 1.1.5\n * Origin: La BBS de Juan (2:341/14)\n";
  const Editor messages[] = {
      {"greeting and a wrapped paragraph", paragraph, "<<"},
      {"a blank body", "\n\n" + closing, "<<"},
      {"quotes only", " PP> \xA8Vienes?\n PP> Trae los disquetes.\n\n" + closing, "<<"},
      {"a marker of the user's", "Hola Pepe!~\n\nUna frase que sigue\nen otra.~\n\n" + closing, "~"},
      {"no marker", "Hola Pepe!\n\nUna frase que sigue\nen otra.\n\n" + closing, ""},
  };
  // A blank top row, rows with gaps, and a shadow with /s.
  auto glyph = [](int c, int r) { return r == 0 ? 0 : static_cast<uint8_t>((c * 37 + r * 11) & 0xEE); };
  for (const Editor& m : messages)
    for (const std::string eol : {"\n", "\r\n"})
      for (int height : {8, 7})
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, {"/s"}, {"/u"}, {"/s", "/u"}}) {
          SCOPED_TRACE(std::string(m.name) + (eol == "\n" ? ", LF" : ", CR LF") + ", height " +
                       std::to_string(height) + ", " + testing::PrintToString(options));
          testing_support::ScopedEnv setting;
          if (m.marker != "<<") setting.Set("BORVANTE_HARDLINE", m.marker);
          PutFont("NORMAL.FNT", height, glyph);
          // The rows the run draws, as an ordinary output file gets them.
          fs::remove("ROWS.TXT");
          std::vector<std::string> args = options;
          args.push_back("/fROWS.TXT");
          t.input.keys.clear();
          t.input.Type("Ab");
          t.input.Press({13, ' ', 13});
          ASSERT_EQ(RunMain(args), 0);
          std::vector<std::string> rows = testing_support::EditorReadBack(Sandbox::Read("ROWS.TXT"), "");
          ASSERT_EQ(rows.size(), 2u * height);
          for (std::string& row : rows)  // the editor's blank line
            if (!m.marker.empty() && row.find_first_not_of(' ') == std::string::npos) row.clear();

          const std::string original = ReplaceAll(m.text, "\n", eol);
          Sandbox::Write("golded.msg", original);
          args.back() = "/fgolded.msg";
          t.input.keys.clear();
          t.input.Type("Ab");
          t.input.Press({13, ' ', 13});
          ASSERT_EQ(RunMain(args), 0);

          std::vector<std::string> want = testing_support::EditorReadBack(original, m.marker);
          const auto closingLine = std::find_if(want.begin(), want.end(), borvante::IsMarkerLine);
          ASSERT_NE(closingLine, want.end());
          want.insert(closingLine, rows.begin(), rows.end());
          EXPECT_EQ(testing_support::EditorReadBack(Message(), m.marker), want) << Message();
        }
}

// The editor takes a message whose DOS time (two seconds) is unchanged for an edit given
// up: a run quicker than that still leaves a time of another unit.
TEST_F(Golded, TheRewrittenMessageHasAnotherDosTime) {
  Sandbox::Write("golded.msg", kMessage);
  struct stat before, after;
  ASSERT_EQ(stat("golded.msg", &before), 0);
  EXPECT_EQ(WholeRun("\xF0"), 0);
  ASSERT_EQ(stat("golded.msg", &after), 0);
  EXPECT_NE(borvante::DosUnit(after.st_mtim.tv_sec), borvante::DosUnit(before.st_mtim.tv_sec));
  EXPECT_GT(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_F(Golded, NameWithADirectoryIsAnOrdinaryOutputFile) {
  PutFont("NORMAL.FNT", 1, [](int, int) { return 0; });
  std::filesystem::create_directory("sub");
  Sandbox::Write("sub/GOLDED.MSG", "---\r\n");
  t.input.Press({13});
  EXPECT_EQ(RunMain({"/fsub/golded.msg"}), 0);
  EXPECT_EQ(Sandbox::Read("sub/GOLDED.MSG"), "---\r\n\r\n");
}

// The editor's real message behind a link gets the banners; the link stays.
TEST_F(Golded, ALinkedMessageHasItsTargetReplaced) {
  struct Case {
    const char* name;
    const char* link;
    std::function<void()> make;
    std::vector<std::string> inMail;
  };
  const Case cases[] = {
      {"a relative link", "golded.msg", [] { fs::create_symlink("mail/real.msg", "golded.msg"); }, {"real.msg"}},
      {"an absolute link", "GOLDED.MSG", [] { fs::create_symlink(fs::absolute("mail/real.msg"), "GOLDED.MSG"); },
       {"real.msg"}},
      {"a chain of links, each relative to its own directory", "golded.msg",
       [] {
         fs::create_symlink("real.msg", "mail/hop");
         fs::create_symlink("mail/hop", "golded.msg");
       },
       {"hop", "real.msg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory("mail");
    Sandbox::Write("mail/real.msg", kMessage);
    ASSERT_EQ(chmod("mail/real.msg", 0640), 0);
    c.make();
    Collect(kBanners);
    EXPECT_EQ(Insert(), 0);
    EXPECT_EQ(Sandbox::Read("mail/real.msg"), kInserted);
    EXPECT_EQ(fs::status("mail/real.msg").permissions(), fs::perms(0640));
    EXPECT_EQ(Entries("mail"), c.inMail);
    EXPECT_EQ(Entries(), (std::vector<std::string>{c.link, "mail"}));
    EXPECT_TRUE(fs::is_symlink(c.link));
    fs::remove_all("mail");
    fs::remove(c.link);
  }
  fs::create_symlink("nowhere.msg", "golded.msg");  // a link to nothing is no message
  Collect(kBanners);
  EXPECT_EQ(Insert(), 0);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"TMP.TMP", "golded.msg"}));
  EXPECT_TRUE(fs::is_symlink("golded.msg"));
}

// A FIFO or a terminal where a file should be is no file, and never holds the run.
TEST_F(Golded, NoFileAsMessageOrWorkFileNeverHoldsTheRun) {
  int master = -1, slave = -1;
  char tty[256];
  ASSERT_EQ(openpty(&master, &slave, tty, nullptr, nullptr), 0);
  struct Case {
    const char* name;
    std::function<void()> make;
    bool inserted;
  };
  const Case cases[] = {
      {"a FIFO as the message", [] { ASSERT_EQ(mkfifo("golded.msg", 0666), 0); }, false},
      {"a terminal as the message", [&] { fs::create_symlink(tty, "golded.msg"); }, false},
      {"a FIFO as the work file", [] {
         Sandbox::Write("golded.msg", kMessage);
         ASSERT_EQ(mkfifo("TMP.TMP", 0666), 0);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const int status = AsUser(geteuid(), [&] {
      Collect(kBanners);
      return Insert();
    }, std::chrono::seconds(10));
    EXPECT_EQ(status, 0) << "the run did not end";
    if (c.inserted) {
      EXPECT_EQ(Message(), kInserted);
    }
    for (const char* name : {"golded.msg", "TMP.TMP"}) fs::remove(name);
  }
  close(master);
  close(slave);
}

TEST_F(Golded, TheNewMessageKeepsTheOldOwnerGroupAndMode) {
  if (!testing_support::CanBecomeOthers()) GTEST_SKIP() << "only root can give files away";
  Sandbox::Write("golded.msg", kMessage);
  ASSERT_EQ(chown("golded.msg", kIntruder, kIntruder), 0);
  ASSERT_EQ(chmod("golded.msg", 0640), 0);
  Collect(kBanners);
  EXPECT_EQ(Insert(), 0);
  EXPECT_EQ(Message(), kInserted);
  struct stat st;
  ASSERT_EQ(stat("golded.msg", &st), 0);
  EXPECT_EQ(st.st_uid, kIntruder);
  EXPECT_EQ(st.st_gid, kIntruder);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The user may enter and write the directory, but not list it (so the name is given in
// the case it has): the rewrite still works.
TEST_F(Golded, ADirectoryThatCannotBeListedWillDo) {
  if (!testing_support::CanBecomeOthers()) GTEST_SKIP() << "root ignores the missing read permission";
  ASSERT_EQ(chmod(".", 0711), 0);
  fs::create_directory("box");
  Sandbox::Write("box/GOLDED.MSG", kMessage);
  ASSERT_EQ(chown("box/GOLDED.MSG", kVictim, kVictim), 0);
  ASSERT_EQ(chown("box", kVictim, kVictim), 0);
  ASSERT_EQ(chmod("box", 0300), 0);
  EXPECT_EQ(AsUser(kVictim, [&] {
              if (chdir("box") != 0) return 99;
              Collect(kBanners);
              return Insert();
            }),
            0);
  EXPECT_EQ(Sandbox::Read("box/GOLDED.MSG"), kInserted);
  EXPECT_FALSE(fs::exists("box/TMP.TMP"));
}

// Another user shares the directory, as /tmp is shared, and plants entries of his own
// under the names the program uses or used. Root runs the program, and so does a user
// without privileges who cannot remove them.
class SharedGolded : public Golded {
 protected:
  void SetUp() override {
    if (!testing_support::CanBecomeOthers()) GTEST_SKIP() << "another user needs root to become one";
    shared_.emplace();
    secret_ = (shared_->Outside() / "secret").string();
    Sandbox::Write(secret_, "SECRETO\r\n--- x\r\n");
    ASSERT_EQ(chmod(secret_.c_str(), 0600), 0);
    PutFont("NORMAL.FNT", 1, [](int c, int) { return static_cast<uint8_t>(c); });  // root's, for all
  }
  void TearDown() override { shared_.reset(); }
  // Plants `name` as the intruder (a hard link by root: the kernel keeps others from
  // linking to root's files).
  void Plant(const std::string& kind, const std::string& name) {
    if (kind == "hard link") {
      ASSERT_EQ(link(secret_.c_str(), name.c_str()), 0);
      return;
    }
    ASSERT_EQ(AsUser(kIntruder, [&] {
                if (kind == "symlink") return symlink(secret_.c_str(), name.c_str());
                if (kind == "FIFO") return mkfifo(name.c_str(), 0666);
                Sandbox::Write(name, "ATACANTE\r\n--- y\r\n");
                return 0;
              }),
              0);
  }
  void ExpectSecretKept() {
    struct stat st;
    ASSERT_EQ(stat(secret_.c_str(), &st), 0);
    EXPECT_EQ(Sandbox::Read(secret_), "SECRETO\r\n--- x\r\n");
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
  }
  std::optional<SharedDir> shared_;
  std::string secret_;
};

TEST_F(SharedGolded, PlantedWorkFilesAreNeitherUsedNorFollowed) {
  const std::string inserted = "Hola a todos\n > lo que dijo otro\n\n\xDB\xDB\xDB\xDB    <<\n\n... mi tagline\n"
                               "--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n";
  for (const char* kind : {"symlink", "hard link", "regular file", "FIFO"}) {
    for (const char* name : {"TMP.TMP", "tmp.tmp", "TMP2.TMP", "tmp2.tmp"}) {
      for (uid_t runner : {uid_t{0}, kVictim}) {
        SCOPED_TRACE(std::string(kind) + " as " + name + (runner ? ", a user's run" : ", root's run"));
        Sandbox::Write("golded.msg", kMessage);
        ASSERT_EQ(chown("golded.msg", runner, runner), 0);
        Plant(kind, name);
        struct stat before;
        ASSERT_EQ(lstat(name, &before), 0);
        EXPECT_EQ(AsUser(runner, [&] { return WholeRun("\xF0"); }), 0);
        EXPECT_EQ(Message(), inserted);
        ExpectSecretKept();
        // Only the run's root may remove a planted work file, and none is changed.
        struct stat after;
        if (lstat(name, &after) == 0) {
          EXPECT_EQ(after.st_ino, before.st_ino);
          EXPECT_EQ(after.st_size, before.st_size);
          if (std::string(kind) == "regular file") {
            EXPECT_EQ(Sandbox::Read(name), "ATACANTE\r\n--- y\r\n");
          }
          fs::remove(name);
        } else {
          EXPECT_TRUE(runner == 0 && fs::path(name).stem() != "TMP2" && fs::path(name).stem() != "tmp2");
        }
        EXPECT_EQ(Entries(), (std::vector<std::string>{"NORMAL.FNT", "golded.msg"}));
      }
    }
  }
}

TEST_F(SharedGolded, AnIntruderReplantingTheWorkFileNeverGetsIn) {
  const std::string inserted = "Hola a todos\n > lo que dijo otro\n\n\xDB\xDB\xDB\xDB    <<\n\n... mi tagline\n"
                               "--- GoldED+/LNX 1.1.5\n * Origin: Un nodo (2:341/1)\n";
  const std::string secret = secret_;
  Loop intruder(kIntruder, [&secret] {
    unlink("TMP.TMP");
    return symlink(secret.c_str(), "TMP.TMP") == 0;
  });
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    Sandbox::Write("golded.msg", kMessage);
    ASSERT_EQ(WholeRun("\xF0"), 0);
    ASSERT_EQ(Message(), inserted);
    ExpectSecretKept();
  }
  EXPECT_GT(intruder.Stop(), 0) << "the intruder never planted";
  fs::remove("TMP.TMP");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"NORMAL.FNT", "golded.msg"}));  // no work file left
}

// A message only its owner may read stays so while it is rewritten.
TEST_F(SharedGolded, NoOneElseCanReadTheMessageWhileItIsRewritten) {
  std::string big;
  while (big.size() < (4 << 20)) big += "Una linea de texto como otra cualquiera, hasta el final.\n";
  Loop reader(kIntruder, [] {
    bool read = false;
    if (DIR* d = opendir(".")) {
      while (dirent* e = readdir(d)) {
        if (std::string_view(e->d_name) == "NORMAL.FNT") continue;  // root's font is for all to read
        const int fd = open(e->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) continue;
        char c;
        if (pread(fd, &c, 1, 0) == 1) read = true;  // a directory reads nothing
        close(fd);
      }
      closedir(d);
    }
    return read;
  });
  const mode_t mask = umask(077);  // the message is made private from the start
  for (int run = 0; run < 5; ++run) {
    Sandbox::Write("golded.msg", big + kMessage);
    Collect(kBanners);
    ASSERT_EQ(Insert(), 0);
  }
  umask(mask);
  EXPECT_EQ(reader.Stop(), 0) << "another user read a byte of the message";
  EXPECT_EQ(Message(), big + kInserted);
  EXPECT_EQ(fs::status("golded.msg").permissions(), fs::perms(0600));
}

// In a shared directory someone else's link is not followed, as the kernel's
// protected_symlinks would not; the run's own link is.
TEST_F(SharedGolded, SomeoneElsesLinkAsTheMessageIsNotFollowed) {
  const std::string target = (shared_->Outside() / "root.msg").string();
  Sandbox::Write(target, kMessage);
  ASSERT_EQ(AsUser(kIntruder, [&] { return symlink(target.c_str(), "golded.msg"); }), 0);
  Collect(kBanners);
  EXPECT_EQ(Insert(), 0);
  EXPECT_EQ(Sandbox::Read(target), kMessage);
  EXPECT_EQ(Notices(), std::vector<std::string>{
                           "GOLDED.MSG no se encuentra (permiso denegado); los banners siguen en TMP.TMP."});

  fs::remove("golded.msg");
  fs::create_symlink(target, "golded.msg");
  t.m.notices.clear();
  EXPECT_EQ(Insert(), 0);
  EXPECT_EQ(Sandbox::Read(target), kInserted);
  EXPECT_TRUE(Notices().empty());
}

}  // namespace
