// SPDX-License-Identifier: MIT
// Faults end to end, on the pty: files that cannot be written, a terminal that closes
// under the program, a flood of keys, a storm of resizes. The program ends in order or
// goes on, the banners already made are on disk, and the terminal is left sane.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/spawn.h"

namespace {

using namespace borvante_e2e;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kMessage = "Hola\r\n--- GoldED\r\n * Origin: un nodo\r\n";

TEST(FileFaults, TheRunGoesOnNothingIsLostAndTheTerminalIsRestored) {
  struct Case {
    const char* fault;
    std::vector<std::string> args;
    std::function<void(const ScratchFiles&)> make;
    int code;
    std::string shown;  // what the end shows, if anything
    std::function<void(const ScratchFiles&)> check;
  };
  const std::string banners = FileRows(BinaryBanner("AB")) + FileRows(BinaryBanner(""));
  const Case cases[] = {
      {"the output file on a full disk", {},
       [](const ScratchFiles& d) { fs::create_symlink("/dev/full", d / "BORVANTE.TXT"); }, 1,
       "borvante: no se pudo escribir en el fichero de salida",
       [](const ScratchFiles& d) { EXPECT_TRUE(fs::is_symlink(d / "BORVANTE.TXT")); }},
      {"the output file's path through a regular file", {"/fNOTADIR/BANNER.TXT"},
       [](const ScratchFiles& d) { d.Write("NOTADIR", "keep"); }, 1,
       "borvante: no se pudo abrir ni crear el fichero de salida",
       [](const ScratchFiles& d) { EXPECT_EQ(d.Read("NOTADIR"), "keep"); }},
      {"a directory where the output file should be", {},
       [](const ScratchFiles& d) { d.Write("BORVANTE.TXT/inside", "keep"); }, 1,
       "borvante: no se pudo abrir ni crear el fichero de salida",
       [](const ScratchFiles& d) { EXPECT_EQ(d.Read("BORVANTE.TXT/inside"), "keep"); }},
      // The rewrite no longer goes through a file of that name: the entry is not touched.
      {"a directory where the rewritten message went", {"/fgolded.msg"},
       [](const ScratchFiles& d) {
         d.Write("GOLDED.MSG", kMessage);
         d.MakeDir("TMP2.TMP");
       },
       0, "",
       [&banners](const ScratchFiles& d) {
         EXPECT_EQ(d.Read("GOLDED.MSG"), "Hola\r\n" + banners + kMessage.substr(6));
         EXPECT_TRUE(fs::is_directory(d / "TMP2.TMP"));
         EXPECT_FALSE(d.Exists("TMP.TMP"));
       }},
      {"a device where the message should be", {"/fgolded.msg"},
       [](const ScratchFiles& d) { fs::create_symlink("/dev/zero", d / "GOLDED.MSG"); }, 1,
       "GOLDED.MSG no se encuentra.",
       [&banners](const ScratchFiles& d) { EXPECT_EQ(d.Read("TMP.TMP"), banners); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    BinaryFontDir dir;
    c.make(dir);
    TermSession::Options o = ProgramIn(dir, c.args);
    o.env = {{"BORVANTE_CHARSET", "CP437"}, {"BORVANTE_HARDLINE", ""}};  // the rows go in as drawn
    TermSession s(o);
    ASSERT_TRUE(EnterText(s, "AB"));
    s.Send("x");
    ASSERT_TRUE(WaitForBox(s));
    s.Send(key::Enter);
    ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(c.code)));
    if (!c.shown.empty()) {
      EXPECT_TRUE(s.Find(c.shown)) << s.Dump();
    }
    c.check(dir);
    EXPECT_TRUE(s.TerminalSane());
  }
}

TEST(FileFaults, AFileSizeLimitKeepsTheEarlierBannersAndTheRunGoesOn) {
  BinaryFontDir dir;
  const std::string old = FileRows(BinaryBanner("old"));
  dir.Write("BORVANTE.TXT", old);
  std::optional<TermSession> s;
  {
    FileSizeLimit limit(old.size() + 10);
    s.emplace(ProgramIn(dir));
  }
  ASSERT_TRUE(EnterText(*s, "ABCDEFGHI"));
  s->Send("x");
  ASSERT_TRUE(EnterText(*s, "Z"));
  s->Send("x");
  ASSERT_TRUE(WaitForBox(*s));
  s->Send(key::Enter);
  ASSERT_TRUE(s->EndsSane(ExitStatus::Exited(1)));  // the lost banners were told
  const std::string now = dir.Read("BORVANTE.TXT").value_or("");
  EXPECT_EQ(now.size(), old.size() + 10);
  EXPECT_EQ(now.substr(0, old.size()), old);
}

// The program on a pty of this test's own, whose master side the test can close: the
// harness keeps the pty open to read its modes after the end.
class OwnPty {
 public:
  OwnPty(const ScratchFiles& dir, std::vector<std::string> args = {}) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "LANG=C.UTF-8",
                                    "TERM=xterm-256color"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    std::vector<std::string> argv = {BorvanteBin()};
    argv.insert(argv.end(), args.begin(), args.end());
    testing_support::SpawnSpec spec;
    spec.argv = std::move(argv);
    spec.env = std::move(env);
    spec.cwd = dir.path();
    spec.closeInChild = {master_};
    spec.inChild = [slave] {
      if (login_tty(slave) != 0) return false;
      for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
      return true;
    };
    pid_ = testing_support::Spawn(spec);
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~OwnPty() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseMaster();
  }

  // Reads until the output holds `text` `count` times in all.
  bool WaitForOutput(std::string_view text, int count = 1) {
    const auto until = Clock::now() + kDefaultTimeout;
    while (Clock::now() < until) {
      int seen = 0;
      for (size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + 1)) ++seen;
      if (seen >= count) return true;
      Read(50);
    }
    return false;
  }
  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
      else Read(10);
    }
  }
  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void Signal(int sig) { kill(pid_, sig); }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // The exit status, or nullopt if the program had not ended in time; `reading`: the
  // terminal takes the program's output meanwhile.
  std::optional<int> Wait(bool reading = true) {
    const auto until = Clock::now() + kDefaultTimeout;
    while (Clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      if (reading && master_ >= 0) Read(20);
      else usleep(20000);
    }
    return std::nullopt;
  }

 private:
  void Read(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) out_.append(buf, static_cast<size_t>(n));
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string out_;
};

// The banner of "A" made in a first pass, and the box of the second one on screen.
bool FirstPassDone(OwnPty& pty) {
  if (!pty.WaitForOutput("TEXTO")) return false;
  pty.Send("A\r");
  if (!pty.WaitForOutput("Pulse una tecla")) return false;
  pty.Send("x");
  return pty.WaitForOutput("TEXTO", 2);
}

TEST(TerminalFaults, ClosingTheTerminalEndsTheRunInOrderWithTheBannersOnDisk) {
  struct Case {
    const char* when;
    bool atPrompt;  // else in the box of the second pass
  };
  for (const Case c : {Case{"in the box", false}, Case{"at the prompt", true}}) {
    SCOPED_TRACE(c.when);
    BinaryFontDir dir;
    OwnPty pty(dir);
    ASSERT_TRUE(FirstPassDone(pty));
    std::string banners = FileRows(BinaryBanner("A"));
    if (c.atPrompt) {
      // The output file is open while the prompt waits: its banner must reach the disk too.
      pty.Send("c\r");
      ASSERT_TRUE(pty.WaitForOutput("Pulse una tecla", 2));
      banners += FileRows(BinaryBanner("c"));
    }
    pty.CloseMaster();
    const std::optional<int> status = pty.Wait();
    ASSERT_TRUE(status.has_value()) << "the program did not end when its terminal closed";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    if (WIFEXITED(*status)) {
      EXPECT_EQ(WEXITSTATUS(*status), 255);
    }
    EXPECT_EQ(dir.Read("BORVANTE.TXT"), banners);
  }
}

// A terminal that takes no output must not keep an ending program from ending.
TEST(TerminalFaults, TerminationEndsTheRunWhileTheTerminalTakesNoOutput) {
  BinaryFontDir dir;
  OwnPty pty(dir);
  ASSERT_TRUE(FirstPassDone(pty));
  // Nobody reads the terminal any more: every resize is a whole screen that stays unread,
  // until the program's writes block.
  for (int i = 0; i < 400; ++i) {
    pty.Resize(80 + i % 2, 25);
    usleep(2000);
  }
  pty.Signal(SIGTERM);
  const std::optional<int> status = pty.Wait(false);
  ASSERT_TRUE(status.has_value()) << "SIGTERM did not end a program whose terminal takes no output";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << *status;
  EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(BinaryBanner("A")));
}

TEST(TerminalFaults, AHundredThousandKeysAtOnceAreTakenInOrder) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir));
  ASSERT_TRUE(WaitForBox(s));
  // Typing and editing keys, no Enter: the box fills, is edited, and the rest is ignored.
  const std::string_view edits[] = {key::Backspace, key::Left, key::Right, key::Home,
                                    key::End, key::Del};
  std::mt19937 random(7);
  std::string burst;
  for (int i = 0; i < 100000; ++i) {
    if (random() % 4 == 0)
      burst += edits[random() % std::size(edits)];
    else
      burst += static_cast<char>('a' + random() % 26);
  }
  burst += key::CtrlBackspace;  // empties the box, whatever the burst left in it
  burst += "OK";
  s.Send(burst);
  ASSERT_TRUE(s.WaitFor([](const TermSession& t) { return BoxText(t) == "OK"; },
                        std::chrono::seconds(60), "the box to hold OK after the burst"));
  s.Send(key::Enter);
  ASSERT_TRUE(WaitForPrompt(s));
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(BinaryBanner("OK")));  // closed with its pass
  s.Send(key::Enter);
  ASSERT_TRUE(s.EndsSane(ExitStatus::Exited(0)));
}

TEST(TerminalFaults, AStormOfResizesWhileTypingLosesNoKey) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir));
  ASSERT_TRUE(WaitForBox(s));
  std::mt19937 random(11);
  const std::string text = "TORMENTA";
  for (size_t i = 0; i < 400; ++i) {
    s.Resize(20 + static_cast<int>(random() % 120), 5 + static_cast<int>(random() % 50));
    if (i % 50 == 49) s.Send(text.substr(i / 50, 1));
  }
  s.Resize(80, 25);
  ASSERT_TRUE(WaitForBoxText(s, text, 35 + static_cast<int>(text.size())));
  EXPECT_EQ(s.Text(34, 7, 12), kBoxTop) << s.Dump();
  s.Send(key::Enter);
  ASSERT_TRUE(WaitForPrompt(s));
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  ASSERT_TRUE(s.EndsSane(ExitStatus::Exited(0)));
  EXPECT_EQ(dir.Read("BORVANTE.TXT"), FileRows(BinaryBanner(text)) + FileRows(BinaryBanner("")));
}

}  // namespace
