// SPDX-License-Identifier: MIT
// The program at home in every terminal: the key forms each family sends, resizes,
// small terminals, colour modes, locales, redirected output and no terminal at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/pty/harness.h"
#include "tests/support/spawn.h"
#include "tests/support/terminal_support.h"

namespace {

using namespace e2e;
using namespace e2e::terminals;


TermSession::Options Program(TermSession::Options o = {}) {
  o.program = BorvanteBin();
  return o;
}

// The text shown in the box's area, trailing blanks dropped.
std::string BoxText(const TermSession& s) {
  std::string t = s.Text(kBoxCol, kBoxRow, 10);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

testing::AssertionResult WaitForBox(TermSession& s, std::string_view text) {
  const std::string want(text);
  const int col = kBoxCol + static_cast<int>(ScreenModel::Decode(want).size());
  return s.WaitFor(
      [&](const TermSession& t) {
        return t.Row(7).find("TEXTO") != std::string::npos && BoxText(t) == want &&
               t.Cursor() == Pos{col, kBoxRow} && t.CursorVisible();
      },
      kDefaultTimeout, "the box showing \"" + want + "\" with the cursor behind it");
}

testing::AssertionResult WaitForPrompt(TermSession& s) { return s.WaitForText(25, kPrompt); }

// What a terminal of cols x rows shows of the screen `m` with the console's cursor at
// `cursor`: the part that ends at the cursor when it is beyond the last row or column,
// else the top-left part.
ScreenModel InView(const ScreenModel& m, int cols, int rows, Pos cursor) {
  const int left = std::max(0, cursor.col - cols), top = std::max(0, cursor.row - rows);
  ScreenModel v;
  for (int r = 1; r + top <= 25; ++r)
    for (int c = 1; c + left <= 80; ++c) v.At(c, r) = m.At(c + left, r + top);
  return v;
}

// At the prompt: a key, then Enter on the empty box of the next pass ends the run.
void EndRun(TermSession& s) {
  s.Send("z\r");
  EXPECT_TRUE(s.EndsSane(ExitStatus::Exited(0)));
}

// The widths of the banner rows in the output file: the typed text's rows first, then
// the empty text's rows that ended the run.
std::vector<std::size_t> BannerWidths(const std::string& path) {
  std::vector<std::size_t> widths;
  const auto bytes = ReadFile(path);
  if (!bytes) {
    ADD_FAILURE() << "no output file " << path;
    return widths;
  }
  for (const auto& line : CrLfLines(*bytes)) widths.push_back(line.size());
  return widths;
}

// The glyph height of the default font.
std::size_t FontHeight() {
  const auto font = ReadFile(BorvanteDataDir() + "/NORMAL.FNT");
  return font && font->size() > 16 ? (font->size() - 16) / 256 : 0;
}

// The banner of a text of n characters, then that of the empty text that ended the run.
void ExpectBannerOf(std::size_t n, const std::string& path) {
  const std::size_t h = FontHeight();
  ASSERT_GT(h, 0u);
  std::vector<std::size_t> want(h, 8 * n);
  want.resize(2 * h, 0);
  EXPECT_EQ(BannerWidths(path), want) << "row widths of " << path;
}

// A banner row of the file as the screen shows it.
std::string OnScreen(const std::string& row, char32_t block = U'█') {
  std::string out;
  for (char ch : row) out += ch == '\xdb' ? ToUtf8(block) : std::string(1, ch);
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// ---- keys -----------------------------------------------------------------------------

enum class Effect { kBackspace, kCtrlBackspace, kHome, kEnd, kLeft, kRight, kDel, kNone, kInsert };

struct KeyCase {
  const char* family;
  const char* key;
  std::string_view bytes;
  Effect effect;
  const char* inserted = "";  // for kInsert, as UTF-8
  bool erase_is_bs = false;   // termios VERASE is ^H (stty erase ^H)
};

// "abcd" with the cursor behind "ab", then the key, then "X": the box shows the effect.
std::string Expected(const KeyCase& k) {
  switch (k.effect) {
    case Effect::kBackspace: return "aXcd";
    case Effect::kCtrlBackspace: return "X";
    case Effect::kHome: return "Xabcd";
    case Effect::kEnd: return "abcdX";
    case Effect::kLeft: return "aXbcd";
    case Effect::kRight: return "abcXd";
    case Effect::kDel: return "abXd";
    case Effect::kNone: return "abXcd";
    case Effect::kInsert: return std::string("ab") + k.inserted + "Xcd";
  }
  return {};
}

// TERM of the first family named.
const char* TermOf(std::string_view families) {
  if (families.rfind("rxvt", 0) == 0) return "rxvt-unicode-256color";
  if (families.rfind("Linux console", 0) == 0) return "linux";
  if (families.rfind("screen/tmux", 0) == 0) return "screen-256color";
  if (families.rfind("kitty", 0) == 0) return "xterm-kitty";
  if (families.rfind("st", 0) == 0) return "ansi";  // an entry without smkx
  return "xterm-256color";
}

void RunKeyCase(const KeyCase& k, Ms gap) {
  SCOPED_TRACE(std::string(k.family) + ": " + k.key + " = " + Escape(k.bytes));
  auto o = Program();
  o.term = TermOf(k.family);
  if (k.erase_is_bs) o.termios_setup = [](termios& t) { t.c_cc[VERASE] = 0x08; };
  TermSession s(o);
  ASSERT_TRUE(WaitForBox(s, ""));
  s.Send("abcd\x1b[D\x1b[D");
  ASSERT_TRUE(s.WaitFor([](const TermSession& t) {
    return BoxText(t) == "abcd" && t.Cursor() == Pos{kBoxCol + 2, kBoxRow} && t.CursorVisible();
  }));
  if (gap.count() > 0) {
    s.Send(k.bytes, gap);
    s.Send("X");
  } else {
    s.Send(std::string(k.bytes) + "X");
  }
  // X comes last: once it shows, with the cursor back on, the key has had its effect.
  ASSERT_TRUE(s.WaitFor([](const TermSession& t) {
    return BoxText(t).find('X') != std::string::npos && t.CursorVisible();
  }));
  const std::string want = Expected(k);
  ASSERT_EQ(BoxText(s), want);
  const auto at = ScreenModel::Decode(want.substr(0, want.find('X') + 1)).size();
  EXPECT_EQ(s.Cursor(), (Pos{kBoxCol + static_cast<int>(at), kBoxRow}));

  s.Send("\r");
  ASSERT_TRUE(WaitForPrompt(s));
  EndRun(s);
  ExpectBannerOf(ScreenModel::Decode(want).size(), s.Home() + "/BORVANTE.TXT");
}

// Every key of the text box in each form a terminal family sends it (one row per form,
// naming the families that send it; TERM is set for the first), and keys without an
// effect there, which must be swallowed whole.
const KeyCase kKeys[] = {
    // Backspace is the erase character, Ctrl+Backspace the other of DEL and BS.
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Backspace", "\x7f", Effect::kBackspace},
    {"xterm, VTE, rxvt, screen/tmux, kitty", "Ctrl+Backspace", "\x08", Effect::kCtrlBackspace},
    {"rxvt with backspace=^H and stty erase ^H", "Backspace", "\x08", Effect::kBackspace, "", true},
    {"rxvt with backspace=^H and stty erase ^H", "Ctrl+Backspace", "\x7f", Effect::kCtrlBackspace, "", true},
    {"kitty keyboard protocol", "Backspace", "\x1b[127u", Effect::kBackspace},
    {"kitty keyboard protocol", "Ctrl+Backspace", "\x1b[127;5u", Effect::kCtrlBackspace},
    {"xterm modifyOtherKeys=2", "Ctrl+Backspace", "\x1b[27;5;127~", Effect::kCtrlBackspace},
    // Home.
    {"xterm, VTE, kitty", "Home", "\x1b[H", Effect::kHome},
    {"xterm, VTE (application cursor keys)", "Home", "\x1bOH", Effect::kHome},
    {"Linux console, screen/tmux", "Home", "\x1b[1~", Effect::kHome},
    {"rxvt", "Home", "\x1b[7~", Effect::kHome},
    {"xterm, VTE, kitty", "Shift+Home", "\x1b[1;2H", Effect::kHome},
    {"rxvt", "Shift+Home", "\x1b[7$", Effect::kHome},
    {"kitty keyboard protocol", "keypad Home", "\x1b[57423u", Effect::kHome},
    // End.
    {"xterm, VTE, kitty", "End", "\x1b[F", Effect::kEnd},
    {"xterm, VTE (application cursor keys)", "End", "\x1bOF", Effect::kEnd},
    {"Linux console, screen/tmux", "End", "\x1b[4~", Effect::kEnd},
    {"rxvt", "End", "\x1b[8~", Effect::kEnd},
    {"xterm, VTE, kitty", "Shift+End", "\x1b[1;2F", Effect::kEnd},
    {"rxvt", "Shift+End", "\x1b[8$", Effect::kEnd},
    // The arrows: normal and application cursor mode in every family.
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Left", "\x1b[D", Effect::kLeft},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty (application)", "Left", "\x1bOD", Effect::kLeft},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Right", "\x1b[C", Effect::kRight},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty (application)", "Right", "\x1bOC", Effect::kRight},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Up (one-row box)", "\x1b[A", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty (application)", "Up", "\x1bOA", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Down (one-row box)", "\x1b[B", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty (application)", "Down", "\x1bOB", Effect::kNone},
    {"xterm, VTE, kitty", "Shift+Left", "\x1b[1;2D", Effect::kLeft},
    {"rxvt", "Shift+Left", "\x1b[d", Effect::kLeft},
    {"rxvt", "Shift+Right", "\x1b[c", Effect::kRight},
    {"rxvt", "Shift+Up", "\x1b[a", Effect::kNone},
    {"kitty keyboard protocol", "keypad Left", "\x1b[57417u", Effect::kLeft},
    // Del.
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Del", "\x1b[3~", Effect::kDel},
    {"xterm, VTE, kitty", "Shift+Del", "\x1b[3;2~", Effect::kDel},
    {"rxvt", "Shift+Del", "\x1b[3$", Effect::kDel},
    {"kitty keyboard protocol", "keypad Del", "\x1b[57426u", Effect::kDel},
    // Characters: UTF-8 from every family, code points from kitty's protocol.
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "ñ", "ñ", Effect::kInsert, "ñ"},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "¿", "¿", Effect::kInsert, "¿"},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Á (no CP437 code: its base letter)", "Á", Effect::kInsert, "A"},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "€ (no CP437 code at all)", "€", Effect::kNone},
    {"kitty keyboard protocol", "a", "\x1b[97u", Effect::kInsert, "a"},
    {"kitty keyboard protocol", "Shift+a", "\x1b[97:65;2u", Effect::kInsert, "A"},
    {"kitty keyboard protocol", "ñ", "\x1b[241u", Effect::kInsert, "ñ"},
    // Ctrl and Alt with a cursor key: the plain key.
    {"xterm, VTE, kitty, tmux (xterm-keys)", "Ctrl+Left", "\x1b[1;5D", Effect::kLeft},
    {"xterm, VTE, kitty", "Ctrl+Right", "\x1b[1;5C", Effect::kRight},
    {"xterm, VTE, kitty", "Ctrl+Up", "\x1b[1;5A", Effect::kNone},
    {"xterm, VTE, kitty", "Alt+Home", "\x1b[1;3H", Effect::kHome},
    {"xterm, VTE, kitty", "Ctrl+End", "\x1b[1;5F", Effect::kEnd},
    {"xterm, VTE, kitty", "Ctrl+Del", "\x1b[3;5~", Effect::kDel},
    {"xterm, VTE, kitty", "Alt+Left", "\x1b[1;3D", Effect::kLeft},
    {"rxvt", "Ctrl+Left", "\x1bOd", Effect::kLeft},
    {"rxvt", "Ctrl+Right", "\x1bOc", Effect::kRight},
    {"rxvt", "Ctrl+Home", "\x1b[7^", Effect::kHome},
    {"rxvt", "Ctrl+Del", "\x1b[3^", Effect::kDel},
    {"rxvt", "Ctrl+Shift+End", "\x1b[8@", Effect::kEnd},
    {"rxvt", "Alt+Left", "\x1b\x1b[D", Effect::kLeft},
    // st outside keypad transmit mode (the program asks for it; an entry without smkx).
    {"st", "Delete", "\x1b[P", Effect::kDel},
    {"st", "Insert", "\x1b[4h", Effect::kNone},
    // Keys without an effect in the box.
    {"xterm, kitty", "Super+Left", "\x1b[1;9D", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Ins", "\x1b[2~", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "PgUp", "\x1b[5~", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "PgDn", "\x1b[6~", Effect::kNone},
    {"xterm, VTE, screen/tmux, kitty", "F1", "\x1bOP", Effect::kNone},
    {"xterm, VTE, screen/tmux, kitty", "F4", "\x1bOS", Effect::kNone},
    {"rxvt", "F1", "\x1b[11~", Effect::kNone},
    {"Linux console", "F1", "\x1b[[A", Effect::kNone},
    {"Linux console", "F5", "\x1b[[E", Effect::kNone},
    {"kitty keyboard protocol", "F2", "\x1b[Q", Effect::kNone},
    {"kitty", "F3", "\x1b[13~", Effect::kNone},
    {"xterm, VTE, rxvt, screen/tmux, kitty", "F5", "\x1b[15~", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "F6", "\x1b[17~", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "F10", "\x1b[21~", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "F12", "\x1b[24~", Effect::kNone},
    {"xterm, VTE, kitty", "Ctrl+F1", "\x1b[1;5P", Effect::kNone},
    {"xterm, VTE, kitty", "Shift+F5", "\x1b[15;2~", Effect::kNone},
    {"rxvt", "Shift+F3", "\x1b[25~", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux", "Alt+x", "\x1bx", Effect::kNone},
    {"kitty keyboard protocol", "Alt+x", "\x1b[120;3u", Effect::kNone},
    {"kitty keyboard protocol", "x released", "\x1b[120;1:3u", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Tab", "\t", Effect::kNone},
    {"xterm, VTE, rxvt, Linux console, screen/tmux, kitty", "Shift+Tab", "\x1b[Z", Effect::kNone},
    {"xterm, VTE, kitty, tmux", "focus in", "\x1b[I", Effect::kNone},
};

TEST(TerminalKeys, EachFamilysFormHasTheKeysEffectInTheTextBox) {
  for (const auto& k : kKeys) RunKeyCase(k, Ms{0});
}

TEST(TerminalKeys, SequencesReadAByteAtATimeAreStillOneKey) {
  // Gaps well under the 25 ms that would make a lone ESC the Esc key.
  const KeyCase split[] = {
      {"xterm", "Home", "\x1b[H", Effect::kHome},
      {"xterm", "End (application)", "\x1bOF", Effect::kEnd},
      {"xterm", "Ctrl+Left", "\x1b[1;5D", Effect::kLeft},
      {"xterm", "Alt+x", "\x1bx", Effect::kNone},
      {"rxvt", "Shift+Home", "\x1b[7$", Effect::kHome},
      {"Linux console", "F1", "\x1b[[A", Effect::kNone},
      {"kitty", "Ctrl+Backspace (protocol)", "\x1b[127;5u", Effect::kCtrlBackspace},
      {"xterm", "ñ", "ñ", Effect::kInsert, "ñ"},
  };
  for (const auto& k : split) RunKeyCase(k, Ms{5});
}

TEST(TerminalKeys, EveryFormOfEnterAndEscEndsTheText) {
  struct Case {
    const char* family;
    const char* key;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"all", "Enter (CR)", "\r"},
      {"all", "Ctrl+J (LF)", "\n"},
      {"all", "CR LF in one read: one Enter", "\r\n"},
      {"xterm/VTE/rxvt/console", "keypad Enter (application)", "\x1bOM"},
      {"kitty", "Enter (protocol)", "\x1b[13u"},
      {"kitty", "keypad Enter (protocol)", "\x1b[57414u"},
      {"kitty", "Esc (protocol)", "\x1b[27u"},
      {"all", "Esc alone", "\x1b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + ": " + c.key);
    TermSession s(Program());
    ASSERT_TRUE(WaitForBox(s, ""));
    s.Send("abc");
    ASSERT_TRUE(WaitForBox(s, "abc"));
    s.Send(c.bytes);
    ASSERT_TRUE(WaitForPrompt(s));
    // A second key hidden in the form would be taken by the prompt, and "z" would then
    // be typed into the next box instead of ending the run.
    EndRun(s);
    ExpectBannerOf(3, s.Home() + "/BORVANTE.TXT");
  }
}

TEST(TerminalKeys, AKeyAtThePromptIsConsumedWhole) {
  const std::string_view keys[] = {
      "\x1bOP",       // xterm F1
      "\x1b[[A",      // Linux console F1
      "\x1b[7~",      // rxvt Home
      "\x1b[1;5D",    // xterm Ctrl+Left
      "\x1b[127;5u",  // kitty Ctrl+Backspace
      "\x1bx",        // Alt+x
  };
  for (auto k : keys) {
    SCOPED_TRACE(Escape(k));
    TermSession s(Program());
    ASSERT_TRUE(WaitForBox(s, ""));
    s.Send("abc\r");
    ASSERT_TRUE(WaitForPrompt(s));
    // The key continues; "q" lands in the next box, with nothing of the key before it.
    s.Send(std::string(k) + "q");
    ASSERT_TRUE(s.WaitFor([](const TermSession& t) {
      return BoxText(t).find('q') != std::string::npos && t.CursorVisible();
    }));
    EXPECT_EQ(BoxText(s), "q");
    s.SendKeys({key::CtrlBackspace, key::Enter});
    EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  }
}

TEST(TerminalKeys, APasteIsTakenLikeTyping) {
  struct Case {
    const char* what;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"plain burst", "abcdefghij\r"},
      {"bracketed", "\x1b[200~abcdefghij\x1b[201~\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TermSession s(Program());
    ASSERT_TRUE(WaitForBox(s, ""));
    const size_t before = s.Raw().size();
    s.Send(c.bytes);  // one write
    ASSERT_TRUE(WaitForPrompt(s));
    // Keys that came together are taken first: the terminal gets the banner screen only,
    // in one update, not a box for every character on the way.
    const std::string sent = s.Raw().substr(before);
    size_t updates = 0;
    for (size_t at = sent.find("\x1b[?25l"); at != std::string::npos; at = sent.find("\x1b[?25l", at + 1)) ++updates;
    EXPECT_EQ(updates, 1u) << Escape(sent.substr(0, 400));
    EndRun(s);
    ExpectBannerOf(9, s.Home() + "/BORVANTE.TXT");  // the tenth character dropped
  }
}

// ---- sizes ----------------------------------------------------------------------------

TEST(TerminalSize, AResizeMidEditRedrawsEverythingAndTypingGoesOn) {
  TermSession s(Program());
  ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox("")));
  s.Send("ab");
  ASSERT_TRUE(WaitForBox(s, "ab"));

  struct Step {
    int cols, rows;
    const char* typed;
  };
  // Shrinking cuts the terminal's rows and columns; growing again brings them back blank,
  // so only a redraw of the program's whole screen shows them right.
  const Step steps[] = {{60, 20, "c"}, {100, 30, "d"}, {80, 25, "e"}, {40, 12, "f"}, {80, 25, "g"}};
  std::string text = "ab";
  for (const auto& st : steps) {
    SCOPED_TRACE(std::to_string(st.cols) + " x " + std::to_string(st.rows));
    s.Resize(st.cols, st.rows);
    auto box = [&] {
      const Pos cursor{kBoxCol + static_cast<int>(text.size()), kBoxRow};
      return InView(ScreenModel::WithBox(text), st.cols, st.rows, cursor);
    };
    ASSERT_TRUE(WaitForModel(s, box()));
    text += st.typed;
    s.Send(st.typed);
    ASSERT_TRUE(WaitForModel(s, box()));
    const int col = kBoxCol + static_cast<int>(text.size());
    if (col <= st.cols) {
      EXPECT_TRUE(WaitForBox(s, text));  // the cursor shown again, behind the text
    }
  }
  s.Send("\r");
  ASSERT_TRUE(WaitForPrompt(s));
  EndRun(s);
  ExpectBannerOf(text.size(), s.Home() + "/BORVANTE.TXT");
}

TEST(TerminalSize, EachTerminalSizeShowsThePartThatFitsAndTheProgramWorks) {
  // The same run on an 80 x 25 terminal gives the screens to compare with.
  const std::string text = "abcdefghi";  // 72 columns of banner, more than fit
  ScreenModel banner;
  std::string file;
  {
    TermSession big(Program());
    ASSERT_TRUE(WaitForBox(big, ""));
    big.Send(text + "\r");
    ASSERT_TRUE(WaitForPrompt(big));
    banner = ScreenModel::From(big);
    EndRun(big);
    file = ReadFile(big.Home() + "/BORVANTE.TXT").value_or("");
  }
  ASSERT_NE(file, "");

  struct Size {
    int cols, rows;
  };
  // 100 x 30 leaves a blank margin; 60 x 20 cuts the banner and shows its lower part
  // with the prompt; 33 x 8 shows the part of the box up to the cursor.
  std::string shell;  // what the terminal showed before: nothing of it may stay in view
  for (int i = 1; i <= 40; ++i) shell += "$ line " + std::to_string(i) + std::string(100, '.') + "\r\n";
  for (const Size size : {Size{100, 30}, Size{60, 20}, Size{33, 8}, Size{1, 1}}) {
    SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
    auto o = Program();
    o.cols = size.cols;
    o.rows = size.rows;
    o.initial_output = shell;
    TermSession s(o);
    ASSERT_TRUE(WaitForModel(s, InView(ScreenModel::WithBox(""), size.cols, size.rows, {kBoxCol, kBoxRow})));
    s.Send(text);
    const Pos behindText{kBoxCol + static_cast<int>(text.size()), kBoxRow};
    ASSERT_TRUE(WaitForModel(s, InView(ScreenModel::WithBox(text), size.cols, size.rows, behindText)));
    s.Send("\r");
    // The banner's rows cut at the terminal's edge; nothing of the cut columns wrapped
    // onto the rows below.
    const Pos prompt{35, 25};
    ASSERT_TRUE(WaitForModel(s, InView(banner, size.cols, size.rows, prompt)));
    // The console's cursor behind the prompt, in view.
    EXPECT_TRUE(s.WaitFor([&](const TermSession& t) {
      return t.CursorVisible() && t.Cursor() == Pos{std::min(35, size.cols), std::min(25, size.rows)};
    }));
    EndRun(s);
    EXPECT_EQ(Escape(ReadFile(s.Home() + "/BORVANTE.TXT").value_or("")), Escape(file));
    EXPECT_TRUE(s.RawIsUtf8());
  }
}

// ---- colours --------------------------------------------------------------------------

// The parameters of every SGR sequence the program sent.
std::vector<int> SgrParams(const TermSession& s) {
  std::vector<int> p;
  for (const auto& c : s.CsiSequences())
    if (c.leader.empty() && c.intermediates.empty() && c.final == 'm')
      p.insert(p.end(), c.params.begin(), c.params.end());
  return p;
}

bool HasSgrRun(const TermSession& s, std::vector<int> run) {
  for (const auto& c : s.CsiSequences()) {
    if (c.final != 'm' || !c.leader.empty()) continue;
    if (std::search(c.params.begin(), c.params.end(), run.begin(), run.end()) != c.params.end())
      return true;
  }
  return false;
}

bool IsColourParam(int p) {
  return (p >= 30 && p <= 49) || (p >= 90 && p <= 97) || (p >= 100 && p <= 107);
}

TEST(TerminalColours, EachColourModeShowsTheBoxScreenAndOnlyItsOwnSequences) {
  enum class Kind { kAnsi, kTrue, kNone };
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    Kind kind;
  };
  const Case cases[] = {
      {"default", {}, Kind::kAnsi},
      {"NO_COLOR empty counts as unset", {{"NO_COLOR", ""}}, Kind::kAnsi},
      {"COLORTERM=truecolor", {{"COLORTERM", "truecolor"}}, Kind::kTrue},
      {"COLORTERM=24bit", {{"COLORTERM", "24bit"}}, Kind::kTrue},
      {"NO_COLOR=1", {{"NO_COLOR", "1"}}, Kind::kNone},
      {"NO_COLOR wins over COLORTERM", {{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}, Kind::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = Program();
    o.env = c.env;
    TermSession s(o);
    const Shown shown = c.kind == Kind::kNone ? Shown::kMonochrome : Shown::kColour;
    ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox(""), shown));
    s.Send("abc");
    ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox("abc"), shown));
    ASSERT_TRUE(WaitForBox(s, "abc"));
    // 0x0607, and on a monochrome display 0x0B0C: both low lines, an underline.
    EXPECT_EQ(s.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
    s.Send("\r");
    ASSERT_TRUE(WaitForPrompt(s));
    if (c.kind == Kind::kNone) {  // the banner screen has no light background: all plain
      int coloured = 0;
      for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col) {
          const Cell cell = s.CellAt(col, r);
          coloured += cell.reverse || !cell.default_fg || !cell.default_bg;
        }
      EXPECT_EQ(coloured, 0) << s.AttrDump();
    }
    EndRun(s);

    const auto params = SgrParams(s);
    const bool extended = HasSgrRun(s, {38, 2}) || HasSgrRun(s, {48, 2});
    const bool sixteen = std::any_of(params.begin(), params.end(), [](int p) {
      return IsColourParam(p) && p != 38 && p != 48 && p != 39 && p != 49;
    });
    switch (c.kind) {
      case Kind::kAnsi:
        EXPECT_TRUE(sixteen);
        EXPECT_FALSE(std::count(params.begin(), params.end(), 38) ||
                     std::count(params.begin(), params.end(), 48));
        EXPECT_TRUE(HasSgrRun(s, {44}));  // PC blue is ANSI 4
        EXPECT_TRUE(HasSgrRun(s, {93}));  // PC yellow (14) is bright ANSI 3
        break;
      case Kind::kTrue:
        EXPECT_TRUE(extended);
        EXPECT_FALSE(sixteen);
        EXPECT_TRUE(HasSgrRun(s, {48, 2, 0, 0, 170}));     // blue background
        EXPECT_TRUE(HasSgrRun(s, {48, 2, 170, 0, 0}));     // red title
        EXPECT_TRUE(HasSgrRun(s, {38, 2, 255, 255, 85}));  // yellow title text
        EXPECT_TRUE(HasSgrRun(s, {48, 2, 170, 170, 170}));  // light grey box
        break;
      case Kind::kNone:
        EXPECT_FALSE(std::any_of(params.begin(), params.end(), IsColourParam))
            << Escape(s.Raw().substr(0, 400));
        EXPECT_TRUE(HasSgrRun(s, {7}));
        break;
    }
  }
}

// ---- locales --------------------------------------------------------------------------

TEST(TerminalLocale, WithoutUtf8OnlyAsciiStandInsReachTheTerminal) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    bool utf8;
  };
  const Case cases[] = {
      {"LANG=C", {{"LANG", "C"}}, {}, false},
      {"LC_ALL=C over LANG=C.UTF-8", {{"LC_ALL", "C"}}, {}, false},
      {"no locale variable at all", {}, {"LANG"}, false},
      {"LC_CTYPE=C.UTF-8 over LANG=C", {{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = Program();
    o.env = c.env;
    o.unset_env = c.unset;
    TermSession s(o);
    ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox("", !c.utf8)));
    // The terminal may still send UTF-8: ñ is taken, and shown as a plain n.
    s.Send("abñ");
    ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox(c.utf8 ? "abñ" : "abn", !c.utf8)));
    s.Send("\r");
    ASSERT_TRUE(WaitForPrompt(s));
    const char32_t block = c.utf8 ? U'█' : U'#';
    const std::vector<std::string> shown = s.Lines();
    EndRun(s);
    if (c.utf8)
      EXPECT_TRUE(s.RawIsUtf8());
    else
      EXPECT_TRUE(RawIsAscii(s.Raw()));

    // The screen shows the file's banner, block for block; the file keeps 0xDB.
    const auto bytes = ReadFile(s.Home() + "/BORVANTE.TXT").value_or("");
    EXPECT_NE(bytes.find('\xdb'), std::string::npos);
    const auto lines = CrLfLines(bytes);
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size() / 2; ++i) {
      const std::string want = OnScreen(lines[i], block);
      EXPECT_EQ(shown[2 + i], want) << "banner row " << i;
    }

    // The Spanish texts lose their accents, not their letters.
    o.args = {"/h"};
    TermSession help(o);
    ASSERT_TRUE(help.ExitsWith(ExitStatus::Exited(0)));
    EXPECT_EQ(help.Row(5), c.utf8 ? "Por defecto cargará el font NORMAL.FNT y usará el fichero BORVANTE.TXT"
                                  : "Por defecto cargara el font NORMAL.FNT y usara el fichero BORVANTE.TXT");
    EXPECT_EQ(help.Row(8), c.utf8 ? "/f    -> Indica a que fichero se añadirá el texto."
                                  : "/f    -> Indica a que fichero se anadira el texto.");
    EXPECT_TRUE(c.utf8 ? help.RawIsUtf8() : RawIsAscii(help.Raw()));
  }
}

// ---- the Linux console ----------------------------------------------------------------

TEST(TerminalCursor, TheLinuxConsoleGetsItsOwnCursorSequenceAndItsDefaultBack) {
  auto o = Program();
  o.term = "linux";
  TermSession s(o);
  ASSERT_TRUE(WaitForBox(s, ""));
  s.Send("abc\r");
  ASSERT_TRUE(WaitForPrompt(s));
  EndRun(s);
  std::vector<Csi> console;
  for (const auto& c : s.CsiSequences()) {
    EXPECT_FALSE(c.intermediates == " " && c.final == 'q') << "DECSCUSR at offset " << c.offset;
    if (c.leader == "?" && c.intermediates.empty() && c.final == 'c') console.push_back(c);
  }
  ASSERT_GE(console.size(), 2u);
  EXPECT_EQ(console.front().params, std::vector<int>{2});  // an underline, like 0x0607
  EXPECT_EQ(console.back().params, std::vector<int>{0});   // the console's default
}

// ---- standard output ------------------------------------------------------------------

TEST(TerminalOutput, ABareFGivesTheFileBytesWhenRedirectedAndTheConsolesCopyOnTheTerminal) {
  // An eight-row font keeps the doubled banner of the console case on one screen.
  std::string ref;
  {
    TermSession s(Program({.args = {"/cFINO8", "/fref.txt"}}));
    ASSERT_TRUE(WaitForBox(s, ""));
    s.Send("ab\r");
    ASSERT_TRUE(WaitForPrompt(s));
    EndRun(s);
    ref = ReadFile(s.Home() + "/ref.txt").value_or("");
  }
  const auto rows = CrLfLines(ref);
  ASSERT_EQ(rows.size(), 16u);

  {
    SCOPED_TRACE("standard output redirected to a file");
    TermSession::Options o;
    o.program = "/bin/sh";
    o.args = {"-c", "exec \"$0\" /cFINO8 /f > out.txt", BorvanteBin()};
    TermSession s(o);
    ASSERT_TRUE(WaitForModel(s, ScreenModel::WithBox("")));
    s.Send("ab");
    ASSERT_TRUE(WaitForBox(s, "ab"));
    s.Send("\r");
    ASSERT_TRUE(WaitForPrompt(s));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.Row(3 + i), OnScreen(rows[i])) << "banner row " << i;
    EndRun(s);
    EXPECT_EQ(Escape(ReadFile(s.Home() + "/out.txt").value_or("")), Escape(ref));
    EXPECT_TRUE(s.RawIsUtf8());
  }
  {
    // What goes to the output file is written through the console at its cursor, just
    // before the console's own copy: each character shows twice, and each line end
    // twice (CR LF, then LF CR).
    SCOPED_TRACE("standard output on the terminal");
    TermSession s(Program({.args = {"/cFINO8", "/f"}}));
    ASSERT_TRUE(WaitForBox(s, ""));
    s.Send("ab\r");
    ASSERT_TRUE(WaitForPrompt(s));
    EXPECT_EQ(s.Row(1), " BORVANTE 1.1");
    for (int i = 0; i < 8; ++i) {
      std::string doubled;
      for (char32_t c : ScreenModel::Decode(OnScreen(rows[i]))) doubled += ToUtf8(c) + ToUtf8(c);
      EXPECT_EQ(s.Row(3 + 2 * i), doubled) << "banner row " << i;
      EXPECT_EQ(s.Row(4 + 2 * i), "");
    }
    EndRun(s);
    EXPECT_TRUE(s.RawIsUtf8());  // no CP437 byte went out raw
  }
}

// ---- no terminal ----------------------------------------------------------------------

TEST(TerminalNone, WithoutAControllingTerminalOneLineOnStandardErrorAndExitCode1) {
  struct Case {
    const char* what;
    bool pty_stdio;  // standard input and output on a terminal that is not the controlling one
  };
  const Case cases[] = {{"standard streams on files", false},
                        {"standard streams on a terminal of another session", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFiles dir;
    dir.Write("in.txt", "abc\r\r");
    int master = -1, slave = -1;
    if (c.pty_stdio) {
      ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    }
    const std::string bin = BorvanteBin();
    const std::string in = dir / "in.txt", out = dir / "out.txt", err = dir / "err.txt";
    testing_support::SpawnSpec spec;
    spec.argv = {bin};
    spec.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "LANG=C.UTF-8",
                                        "TERM=xterm-256color"};
    spec.cwd = dir.path();
    spec.in = slave >= 0 ? testing_support::Stdio::Fd(slave) : testing_support::Stdio::File(in);
    spec.out = slave >= 0 ? testing_support::Stdio::Fd(slave) : testing_support::Stdio::File(out);
    spec.err = testing_support::Stdio::File(err);
    spec.newSession = true;  // a new session has no controlling terminal
    const pid_t pid = testing_support::Spawn(spec);
    ASSERT_GE(pid, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    pid_t r = 0;
    while ((r = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(Ms{2});
    if (r == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running without a terminal";
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);

    const std::string message = dir.Read("err.txt").value_or("");
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(message.back(), '\n');
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
    if (c.pty_stdio) {
      ::fcntl(master, F_SETFL, O_NONBLOCK);
      char buf[256];
      EXPECT_LE(::read(master, buf, sizeof buf), 0) << "wrote to a terminal not its own";
      ::close(master);
      ::close(slave);
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"err.txt", "in.txt"}));
    } else {
      EXPECT_EQ(dir.Read("out.txt"), "");
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"err.txt", "in.txt", "out.txt"}));
    }
  }
}

}  // namespace
