// SPDX-License-Identifier: MIT
// Insertion into a mail editor's message: `borvante /fgolded.msg` puts the run's banners
// just before the message's closing lines and leaves every other byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/message_text.h"
#include "tests/support/pty/harness.h"

namespace {

using namespace borvante_e2e;
namespace fs = std::filesystem;

// What a Linux mail editor hands over: LF line ends, CP437 text, quotes, a tagline and
// the closing lines, kludges included.
const std::string kMessage =
    "Hola Pepe!\n"
    "\n"
    " PP> \xA8Vienes a la reuni\xA2n del s\xA0" "bado?\n"
    " PP> ---- y trae los disquetes ----\n"
    "\n"
    "S\xA1, all\xA1 estar\x82. Llevo el m\xA2" "dem nuevo.\n"
    "\n"
    "Saludos,\n"
    "Juan\n"
    "\n"
    "... Si funciona, no lo toques.\n"
    "--- GoldED+/LNX 1.1.5\n"
    " * Origin: La BBS de Juan (2:341/14)\n"
    "SEEN-BY: 341/14 234\n"
    "\x01PATH: 341/14\n";

// The same as the editor writes it with its hard lines marked (its default).
const std::string kMarkedMessage =
    "Hola Pepe!<<\n"
    "\n"
    " PP> \xA8Vienes a la reuni\xA2n del s\xA0" "bado?\n"
    "\n"
    "S\xA1, all\xA1 estar\x82. Llevo el m\xA2" "dem nuevo y el \n"
    "cable.<<\n"
    "\n"
    "Juan<<\n"
    "\n"
    "... Si funciona, no lo toques.<<\n"
    "--- GoldED+/LNX 1.1.5\n"
    " * Origin: La BBS de Juan (2:341/14)\n";

using testing_support::FidoFixture;

std::string WithLineEnd(const std::string& text, const std::string& eol) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

// Types each text into its own pass, then the empty text that ends the run.
void TypeTexts(TermSession& s, const std::vector<std::string>& texts) {
  for (const auto& t : texts) {
    ASSERT_TRUE(EnterText(s, t));
    s.Send("x");
  }
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
}

TEST(Golded, BannersGoJustBeforeTheClosingLinesInTheMessagesLineEnds) {
  struct Case {
    const char* name;
    std::string file;  // the message file's name on disk
    std::string arg;
    std::string message;
    std::string first_closing;  // the start of the first closing line
    std::string eol;
  };
  const std::string msg7 = FidoFixture("fsc0065-3kt-msg7-tagline.txt");
  const Case cases[] = {
      {"LF, as a Linux editor writes it", "golded.msg", "/fgolded.msg", kMessage, "... Si",
       "\n"},
      {"CR LF, last line unended", "GOLDED.MSG", "/fGolded.Msg", WithLineEnd(msg7, "\r\n"),
       "... If", "\r\n"},
      {"CR, as packed", "golded.msg", "/fGOLDED.MSG", FidoFixture("fsc0065-3kt-msg1-bare-tearline.txt"),
       "---", "\r"},
      {"LF with the editor's hard line marks", "golded.msg", "/fgolded.msg", kMarkedMessage, "... Si", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    dir.Write(c.file, c.message);
    TermSession::Options o = ProgramIn(dir, {c.arg});
    o.env = {{"BORVANTE_CHARSET", "CP437"}};
    TermSession s(o);
    TypeTexts(s, {"Ab", "c"});
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));

    const std::size_t at = c.message.find(c.eol + c.first_closing);
    ASSERT_NE(at, std::string::npos);
    const std::size_t split = at + c.eol.size();
    // Each row with the editor's default marker, but the empty rows of the text that
    // ended the run.
    std::string banners;
    for (const auto& row : BinaryBanner("Ab")) banners += FileRow(row) + "<<" + c.eol;
    for (const auto& row : BinaryBanner("c")) banners += FileRow(row) + "<<" + c.eol;
    banners += c.eol + c.eol;
    std::string want = c.message.substr(0, split) + banners + c.message.substr(split);
    if (want.compare(want.size() - c.eol.size(), c.eol.size(), c.eol) != 0) want += c.eol;

    const auto got = dir.Read(c.file);
    ASSERT_TRUE(got);
    EXPECT_EQ(Escape(*got), Escape(want));
    EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT", c.file}));
    EXPECT_TRUE(s.TerminalSane());
  }
}

// The banners are not lost in silence: after the terminal is restored standard error
// (the terminal here) says where they are, and the exit code is 1.
TEST(Golded, MissingMessageIsReportedAfterThePromptAndTheBannersStayInTmp) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir, {"/fgolded.msg"}));
  TypeTexts(s, {"A"});
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(1)));
  EXPECT_EQ(s.Row(23), std::string(kPrompt) + "GOLDED.MSG no se encuentra.") << s.Dump();
  EXPECT_EQ(s.Row(24), "borvante: GOLDED.MSG no se encuentra; los banners siguen en TMP.TMP.");
  EXPECT_EQ(s.Row(25), "");
  EXPECT_EQ(s.Cursor(), (Pos{1, 25}));
  EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT", "TMP.TMP"}));
  EXPECT_EQ(dir.Read("TMP.TMP"), FileRows(BinaryBanner("A")) + "\r\n\r\n");
  EXPECT_TRUE(s.TerminalSane());
}

// A rewrite that fails leaves the message as it was and says where the banners are.
TEST(Golded, AFailedRewriteIsToldOnStandardErrorAndEndsWithOne) {
  BinaryFontDir dir;
  dir.Write("golded.msg", kMessage);
  const std::string banners = FileRows(BinaryBanner("A")) + "\r\n\r\n";
  std::optional<TermSession> s;
  {
    FileSizeLimit limit(banners.size());  // the banners fit, the message with them does not
    s.emplace(ProgramIn(dir, {"/fgolded.msg"}));
  }
  TypeTexts(*s, {"A"});
  ASSERT_TRUE(s->EndsSane(ExitStatus::Exited(1)));
  // The line is wider than the terminal: its start is enough.
  EXPECT_TRUE(s->Find("borvante: No se pudo reescribir GOLDED.MSG (el fichero es demasiado")) << s->Dump();
  EXPECT_EQ(dir.Read("golded.msg"), kMessage);
  EXPECT_EQ(dir.Read("TMP.TMP"), banners);
  EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT", "TMP.TMP", "golded.msg"}));
}

// The editor's message behind a link gets the banners; the link stays a link.
TEST(Golded, ALinkedMessageHasItsTargetRewritten) {
  BinaryFontDir dir;
  dir.Write("mail/golded.msg", kMessage);
  fs::create_symlink("mail/golded.msg", dir / "golded.msg");
  TermSession::Options o = ProgramIn(dir, {"/fgolded.msg"});
  o.env = {{"BORVANTE_CHARSET", "CP437"}};
  TermSession s(o);
  TypeTexts(s, {"A"});
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_TRUE(fs::is_symlink(dir / "golded.msg"));
  const std::string got = dir.Read("mail/golded.msg").value_or("");
  EXPECT_NE(got.find("\n" + FileRow(BinaryBanner("A").front()) + "<<\n"), std::string::npos) << Escape(got);
  EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT", "golded.msg", "mail"}));
}

// One text, then the empty one, on a terminal of any charset: outside UTF-8 the frame
// is drawn in ASCII.
void TypeTextInAnyCharset(TermSession& s, const std::string& text) {
  for (const std::string& typed : {text, std::string()}) {
    ASSERT_TRUE(s.WaitFor(
        [](const TermSession& t) {
          return t.Find("TEXTO") && t.Row(25).empty() && BoxText(t).empty() && t.Cursor() == Pos{35, 8};
        },
        kDefaultTimeout, "the empty text box"));
    s.Send(typed);
    s.Send(key::Enter);
    if (typed.empty()) return;  // the run ends
    ASSERT_TRUE(WaitForPrompt(s));
    s.Send("x");
  }
}

// The rows go in in the mail editor's charset: the codeset the locale names, CP437 where
// it names none; /u and BORVANTE_CHARSET force one. The fill character here is é (0x82).
TEST(Golded, TheRowsGoInInTheLocalesCharset) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    std::string fill;  // what é becomes
  };
  const Case cases[] = {
      {"LANG=C.UTF-8", {{"LANG", "C.UTF-8"}}, {}, "\xC3\xA9"},
      {"LANG=C", {{"LANG", "C"}}, {}, "\x82"},
      {"a Latin-1 locale", {{"LANG", "es_ES.ISO-8859-1"}}, {}, "\xE9"},
      {"LC_ALL before LANG", {{"LC_ALL", "es_ES.ISO-8859-1"}, {"LANG", "C.UTF-8"}}, {}, "\xE9"},
      {"LC_CTYPE before LANG", {{"LC_CTYPE", "es_ES.UTF-8"}, {"LANG", "C"}}, {}, "\xC3\xA9"},
      {"/u under LANG=C", {{"LANG", "C"}}, {"/u"}, "\xC3\xA9"},
      {"CP437 forced under UTF-8", {{"LANG", "C.UTF-8"}, {"BORVANTE_CHARSET", "IBM437"}}, {}, "\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryFontDir dir;
    dir.Write("BORVANTE.CFG", " \xB2\x82");
    dir.Write("golded.msg", "Hola<<\n--- GoldED+\n");
    std::vector<std::string> args = c.args;
    args.push_back("/fgolded.msg");
    TermSession::Options o = ProgramIn(dir, args);
    o.env = c.env;
    TermSession s(o);
    TypeTextInAnyCharset(s, "A");
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
    std::string rows;
    for (const auto& row : BinaryBanner("A")) {
      for (char p : row) rows += p == '#' ? c.fill : " ";
      rows += "<<\n";
    }
    EXPECT_EQ(Escape(dir.Read("golded.msg").value_or("")), Escape("Hola<<\n" + rows + "\n\n--- GoldED+\n"));
  }
}

TEST(Golded, AMessageNamedWithADirectoryIsAnOrdinaryOutputFile) {
  BinaryFontDir dir;
  dir.Write("golded.msg", kMessage);
  TermSession s(ProgramIn(dir, {"/f./golded.msg"}));
  TypeTexts(s, {"A"});
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_EQ(dir.Read("golded.msg"), kMessage + FileRows(BinaryBanner("A")) + "\r\n\r\n");
  EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT", "golded.msg"}));
}

}  // namespace
