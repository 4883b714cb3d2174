// SPDX-License-Identifier: MIT
// End-to-end harness: runs a program on a pseudo-terminal and reads its screen
// through libvterm, the way a user's terminal would show it.
//
// Coordinates are 1-based (column, row), like GotoXY and the program's own
// screen texts: the top-left cell is (1, 1), the bottom-right of the default
// terminal is (80, 25).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

using Ms = std::chrono::milliseconds;

// Generous, because CI machines are slow; every wait returns as soon as its
// condition holds.
inline constexpr Ms kDefaultTimeout{10000};

// Keys as an xterm sends them.
namespace key {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Tab = "\t";
inline constexpr std::string_view Esc = "\x1b";  // send alone, then wait > 25 ms
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view CtrlBackspace = "\x08";
inline constexpr std::string_view CtrlC = "\x03";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view Home = "\x1b[H";
inline constexpr std::string_view End = "\x1b[F";
inline constexpr std::string_view Ins = "\x1b[2~";
inline constexpr std::string_view Del = "\x1b[3~";
inline constexpr std::string_view PgUp = "\x1b[5~";
inline constexpr std::string_view PgDn = "\x1b[6~";
inline constexpr std::string_view F1 = "\x1bOP";
inline constexpr std::string_view F2 = "\x1bOQ";
inline constexpr std::string_view F3 = "\x1bOR";
inline constexpr std::string_view F4 = "\x1bOS";
inline constexpr std::string_view F5 = "\x1b[15~";
inline constexpr std::string_view F6 = "\x1b[17~";
inline constexpr std::string_view F7 = "\x1b[18~";
inline constexpr std::string_view F8 = "\x1b[19~";
inline constexpr std::string_view F9 = "\x1b[20~";
inline constexpr std::string_view F10 = "\x1b[21~";
inline constexpr std::string_view F11 = "\x1b[23~";
inline constexpr std::string_view F12 = "\x1b[24~";
}  // namespace key

// PC colour (0-15) of an ANSI colour index 0-15; -1 for anything else.
int AnsiToPc(int ansi);
// PC colour whose VGA palette entry is exactly this RGB; -1 if none is.
int RgbToPc(std::uint8_t r, std::uint8_t g, std::uint8_t b);

std::string ToUtf8(char32_t c);
// Bytes as a C-like literal (\r, \n, \x1b ...) for failure messages.
std::string Escape(std::string_view bytes);

// Byte-exact file access. WriteFile creates missing parent directories and
// throws std::runtime_error on failure; ReadFile gives nullopt if unreadable.
using testing_support::ReadFile;
using testing_support::WriteFile;

// A fresh temporary directory for one test's files, named after the test. The
// test's own current directory stays where it is; the program under test is
// started in it (Options::cwd). Removed with everything in it at the end, unless
// BORVANTE_KEEP_TMP is set and not empty (then its path is printed to stderr).
// The unit tests' Sandbox (tests/support/sandbox.h) is the one that moves in.
class ScratchFiles {
 public:
  ScratchFiles();

  const std::string& path() const { return dir_.path(); }
  std::string operator/(std::string_view name) const;

  void Write(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void MakeDir(std::string_view name) const;
  // Names of the entries directly inside, sorted.
  std::vector<std::string> List() const;

 private:
  testing_support::TempDir dir_;
};

struct Pos {
  int col = 1;
  int row = 1;
  bool operator==(const Pos&) const = default;
};
void PrintTo(const Pos& p, std::ostream* os);

// One screen cell as the terminal shows it.
struct Cell {
  char32_t ch = U' ';  // first code point; an empty cell reads as a space
  std::string text;    // the cell's characters as UTF-8
  int width = 1;
  // PC colours 0-15; the terminal's default colours count as 7 and 0.
  // -1 for a colour that is none of the 16 (256-colour index, other RGB).
  int fg = 7;
  int bg = 0;
  bool default_fg = true;
  bool default_bg = true;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;

  // PC attribute byte fg | bg << 4 | blink << 7, or -1 when a colour is not a
  // PC colour. A bright background (8-15) sets bit 7 too: on the PC that bit
  // is either blink or a bright background, never both.
  int Attr() const;
  // The same with reverse video applied (fg and bg swapped), i.e. what a
  // monochrome-style reverse cell looks like: default colours reversed = 0x70.
  int ShownAttr() const;
  // Shows the same as a PC cell of attribute `pc_attr`: a blank shows only its
  // background and a full block (█) only its foreground, so a renderer that
  // skips invisible colour changes still matches.
  bool LooksLike(int pc_attr) const;
};

// A control sequence found in the raw output: ESC [ leader params
// intermediates final.
struct Csi {
  std::string leader;         // "?", ">", "=", "<" or empty
  std::vector<int> params;    // a missing parameter is -1
  std::string intermediates;  // e.g. " " for DECSCUSR
  char final = 0;
  std::size_t offset = 0;  // of the ESC in Raw()
  bool Has(int param) const;
};

struct ExitStatus {
  enum class Kind { Running, Exited, Signaled };
  Kind kind = Kind::Running;
  int code = 0;  // exit code, or the signal number
  static ExitStatus Exited(int c) { return {Kind::Exited, c}; }
  static ExitStatus Signaled(int sig) { return {Kind::Signaled, sig}; }
  bool operator==(const ExitStatus&) const = default;
  std::string ToString() const;
};
void PrintTo(const ExitStatus& s, std::ostream* os);

class TermSession {
 public:
  struct Options {
    std::string program{};                     // run as given, no PATH search
    std::vector<std::string> args{};           // argv[1..]
    std::map<std::string, std::string> env{};  // added to / replacing the base set
    std::vector<std::string> unset_env{};      // removed from the base set
    std::string cwd{};                         // empty: the session's temp HOME
    int cols = 80;
    int rows = 25;
    std::string term = "xterm-256color";  // empty: TERM not set
    // Shown by the terminal before the program starts, as if a shell had
    // printed it (for checks on scrollback and the starting cursor).
    std::string initial_output{};
    // Adjusts the pty's termios before the program starts (e.g. VERASE).
    std::function<void(termios&)> termios_setup{};
    // The emulator answers queries (cursor position, device attributes).
    bool answer_queries = true;
  };

  // The base environment is PATH=/usr/local/bin:/usr/bin:/bin, HOME (a fresh
  // temporary directory), LANG=C.UTF-8 and TERM; nothing of the test's own.
  // Throws std::runtime_error if the program cannot be started.
  explicit TermSession(Options opts);
  ~TermSession();
  TermSession(const TermSession&) = delete;
  TermSession& operator=(const TermSession&) = delete;

  pid_t Pid() const { return pid_; }
  const std::string& Home() const { return home_; }
  int Cols() const;
  int Rows() const;

  // ---- screen (1-based) ----
  std::string Row(int row) const;      // trailing spaces trimmed
  std::string RowFull(int row) const;  // every column
  std::string Text(int col, int row, int len) const;
  std::vector<std::string> Lines() const;  // Row(1) .. Row(Rows())
  std::optional<Pos> Find(std::string_view text) const;
  Cell CellAt(int col, int row) const;
  char32_t Char(int col, int row) const { return CellAt(col, row).ch; }
  int Fg(int col, int row) const { return CellAt(col, row).fg; }
  int Bg(int col, int row) const { return CellAt(col, row).bg; }
  int Attr(int col, int row) const { return CellAt(col, row).Attr(); }
  bool LooksLike(int col, int row, int pc_attr) const {
    return CellAt(col, row).LooksLike(pc_attr);
  }
  bool Blink(int col, int row) const { return CellAt(col, row).blink; }
  bool Reverse(int col, int row) const { return CellAt(col, row).reverse; }
  Pos Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool CursorBlink() const { return cursor_blink_; }
  bool AltScreen() const { return alt_screen_; }
  // Lines pushed off the top, oldest first, trailing spaces trimmed.
  const std::vector<std::string>& Scrollback() const { return scrollback_; }
  // The whole screen with row numbers and a column ruler, for messages.
  std::string Dump() const;
  // Each row's attributes as runs of columns, e.g. "  3 | 1-33 1F, 34-45 70r":
  // hex Attr(), "r" for reverse video, "??" for a colour that is no PC colour.
  std::string AttrDump() const;

  // ---- raw output ----
  const std::string& Raw() const { return raw_; }
  std::vector<Csi> CsiSequences() const;
  // Every byte >= 0x80 is part of a well-formed UTF-8 sequence.
  testing::AssertionResult RawIsUtf8() const;

  // ---- input ----
  void Send(std::string_view bytes);
  // One byte at a time, `gap` apart.
  void Send(std::string_view bytes, Ms gap);
  // Each key in its own write, `gap` apart (pumping output meanwhile). A lone
  // Esc needs a gap over 25 ms before the next key.
  void SendKeys(std::initializer_list<std::string_view> keys, Ms gap = Ms{0});
  // New size for the emulator and the pty; the program gets SIGWINCH.
  void Resize(int cols, int rows);
  void Signal(int sig);

  // ---- waiting ----
  // Reads what the program wrote, waiting up to `wait` for the first byte.
  std::size_t Pump(Ms wait = Ms{0});
  testing::AssertionResult WaitFor(const std::function<bool(const TermSession&)>& pred,
                                   Ms timeout = kDefaultTimeout,
                                   std::string_view what = "the condition");
  // Row `row` contains `text`.
  testing::AssertionResult WaitForText(int row, std::string_view text,
                                       Ms timeout = kDefaultTimeout);
  // `text` anywhere on the screen.
  testing::AssertionResult WaitForText(std::string_view text, Ms timeout = kDefaultTimeout);
  // Waits for the end of the program and drains its last output. Running if
  // the timeout passed first.
  ExitStatus WaitExit(Ms timeout = kDefaultTimeout);
  testing::AssertionResult ExitsWith(ExitStatus expected, Ms timeout = kDefaultTimeout);
  bool Running();

  // ---- the terminal after the end ----
  // The pty stays open after the program ends, so its termios can be read.
  termios TermiosBefore() const { return termios_before_; }
  termios TermiosNow() const;
  // Same modes and control characters as before the program started.
  testing::AssertionResult TermiosRestored() const;
  // Cursor visible, and no cursor style left other than the default.
  testing::AssertionResult CursorRestored() const;
  // Default colours, no bold/blink/reverse/underline left in the pen.
  testing::AssertionResult ColoursReset() const;
  // Keypad transmit mode (DECCKM, DECKPAM), if the program set it, set back.
  testing::AssertionResult KeypadRestored() const;
  // Ended, and all of the above, and not in the alternate screen.
  testing::AssertionResult TerminalSane();
  // The check at the end of a run: it ends with `expected`, and the terminal is sane.
  testing::AssertionResult EndsSane(ExitStatus expected, Ms timeout = kDefaultTimeout);

 private:
  friend struct SessionCallbacks;
  void Start();
  void Release();
  void Feed(const char* bytes, std::size_t len);
  void FlushReplies();
  bool Reap();
  void Drain();
  Cell CellAtZero(int col0, int row0) const;
  void CheckPos(int col, int row) const;
  testing::AssertionResult Fail(std::string_view what) const;

  Options opts_;
  std::string home_;
  std::optional<testing_support::TempDir> home_dir_;  // the fresh HOME, removed at the end
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  termios termios_before_{};

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::string raw_;
  std::string replies_;
  std::vector<std::string> scrollback_;
  bool cursor_visible_ = true;
  bool cursor_blink_ = true;
  int cursor_shape_ = 1;
  bool alt_screen_ = false;
};

#ifdef BORVANTE_BIN
// The program under test and its data, as the build placed them.
inline std::string BorvanteBin() { return BORVANTE_BIN; }
#endif
#ifdef BORVANTE_DATA_DIR
inline std::string BorvanteDataDir() { return BORVANTE_DATA_DIR; }
#endif
#ifdef BORVANTE_SOURCE_DIR
inline std::string BorvanteSourceDir() { return BORVANTE_SOURCE_DIR; }
#endif

}  // namespace e2e
