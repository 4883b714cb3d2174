// SPDX-License-Identifier: MIT
#include "platform/files/textfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/fdio.h"
#include "platform/process/machine.h"
#include "tests/support/child_support.h"
#include "tests/support/test_machine.h"
#include "tests/support/spare_pty.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::Sandbox;

void Put(const std::string& path, const std::string& bytes) { Sandbox::Write(path, bytes); }
std::string Get(const std::string& path) { return Sandbox::Read(path); }

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test runs in a fresh directory of its own, which is also the current directory.
class TextFileTest : public ::testing::Test {
 protected:
  Sandbox dir_;
};

// Runs `body` in a child process and gives its exit status (or 128 + the signal that
// ended it), so that process-wide limits and fatal signals stay out of the test binary.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(TextFileTest, OpeningUnderAnotherCaseUsesTheExistingFile) {
  Put("borvante.txt", "old\r\n");
  {
    TextFile t;
    t.Assign("BORVANTE.TXT");
    ASSERT_TRUE(t.Append());
    t.Write("more");
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(Get("borvante.txt"), "old\r\nmore");
  {
    TextFile t;
    t.Assign("Borvante.Txt");
    ASSERT_TRUE(t.Rewrite());
    t.Write("new");
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"borvante.txt"});
  EXPECT_EQ(Get("borvante.txt"), "new");

  // A file that does not exist yet is created under the name as written.
  TextFile t;
  t.Assign("NUEVO.TXT");
  ASSERT_TRUE(t.Rewrite());
  ASSERT_TRUE(t.Close());
  EXPECT_TRUE(fs::exists("NUEVO.TXT"));
}

TEST_F(TextFileTest, ReadCharGivesEachByteThenCtrlZ) {
  struct Case {
    std::string content, chars;  // the first four characters read
  } cases[] = {
      {"", "\x1A\x1A\x1A\x1A"},
      {"+", "+\x1A\x1A\x1A"},
      {"ab\r\nz", "ab\r\n"},  // line ends are ordinary characters
      {std::string("\0\xFF", 2), std::string("\0\xFF\x1A\x1A", 4)},
  };
  for (const Case& c : cases) {
    Put("CFG", c.content);
    TextFile t;
    t.Assign("cfg");
    ASSERT_TRUE(t.Reset());
    std::string got;
    for (int i = 0; i < 4; ++i) got += static_cast<char>(t.ReadChar());
    EXPECT_EQ(got, c.chars) << testing::PrintToString(c.content);
  }
}

TEST_F(TextFileTest, AppendCutsTheFinalCtrlZWithinTheLast128Bytes) {
  const std::string z127(127, '\x1A');
  struct Case {
    std::string content, after;  // after appending "N"
  } cases[] = {
      {"", "N"},
      {"ABC", "ABCN"},
      {"ABC\x1A", "ABCN"},
      {"ABC\x1A\x1A\x1A", "ABCN"},  // the mark and its padding
      {"ABC\x1A" "XY\x1A" "Z", "ABC\x1A" "XY\x1A" "ZN"},  // text behind a ^Z is kept
      {"\x1A\x1A\r\n", "\x1A\x1A\r\nN"},
      {std::string(72, 'x') + "\x1A" + z127, std::string(72, 'x') + "N"},  // 128th from the end
      {std::string(71, 'x') + "\x1A\x1A" + z127,
       std::string(71, 'x') + "\x1AN"},  // the 129th is not looked at
  };
  for (const Case& c : cases) {
    Put("out.txt", c.content);
    TextFile t;
    t.Assign("OUT.TXT");
    ASSERT_TRUE(t.Append());
    EXPECT_TRUE(t.Write("N"));
    EXPECT_TRUE(t.Close());
    EXPECT_EQ(Get("out.txt"), c.after) << testing::PrintToString(c.content);
  }
}

// The look at the last bytes is the program's own: the file's access time stays as it
// was (the read would stamp it after every write), and a file of someone else's, which
// may not be opened that way, is appended to all the same.
TEST_F(TextFileTest, AppendLeavesTheAccessTimeAlone) {
  auto appendN = [] {
    TextFile t;
    t.Assign("out.txt");
    return t.Append() && t.Write("N") && t.Close();
  };
  Put("out.txt", "ABC\x1A");
  const timespec times[2] = {{1000000, 0}, {0, UTIME_OMIT}};  // read long before its change
  ASSERT_EQ(utimensat(AT_FDCWD, "out.txt", times, 0), 0);
  ASSERT_TRUE(appendN());
  struct stat st;
  ASSERT_EQ(stat("out.txt", &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000);
  EXPECT_EQ(Get("out.txt"), "ABCN");

  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to set up";
  Put("out.txt", "ABC\x1A");
  ASSERT_EQ(chmod("out.txt", 0666), 0);
  ASSERT_EQ(chmod(".", 0711), 0);
  EXPECT_EQ(InChild([&] { return setuid(65534) == 0 && appendN() ? 0 : 1; }), 0);
  EXPECT_EQ(Get("out.txt"), "ABCN");
}

TEST_F(TextFileTest, AppendNeedsAnExistingFileRewriteCreatesOne) {
  TextFile t;
  t.Assign("NEW.TXT");
  EXPECT_FALSE(t.Append());
  EXPECT_FALSE(t.IsOpen());
  EXPECT_TRUE(Entries().empty());

  mode_t old = umask(022);
  ASSERT_TRUE(t.Rewrite());
  EXPECT_TRUE(t.Write("linea"));
  EXPECT_TRUE(t.Write("\r\n"));
  EXPECT_TRUE(t.Close());
  umask(old);
  EXPECT_EQ(Get("NEW.TXT"), "linea\r\n");
  EXPECT_EQ(fs::status("NEW.TXT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  ASSERT_TRUE(t.Rewrite());  // an existing file is emptied
  EXPECT_TRUE(t.Close());
  EXPECT_EQ(Get("NEW.TXT"), "");
}

TEST_F(TextFileTest, WritesAreBufferedOnDiskAndLargeWritesArrive) {
  TextFile t;
  t.Assign("BIG.TXT");
  ASSERT_TRUE(t.Rewrite());
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string piece = "linea " + std::to_string(i);
    EXPECT_TRUE(t.Write(piece));
    EXPECT_TRUE(t.Write("\r\n"));
    expected += piece + "\r\n";
  }
  EXPECT_LT(Get("BIG.TXT").size(), expected.size());  // the rest waits for Close
  EXPECT_TRUE(t.Write(std::string(10000, 'z')));
  expected += std::string(10000, 'z');
  EXPECT_TRUE(t.Close());
  EXPECT_EQ(Get("BIG.TXT"), expected);
}

TEST_F(TextFileTest, AFailedWriteIsReportedByTheWriteAndByClose) {
  TextFile full;
  full.Assign("/dev/full");
  ASSERT_TRUE(full.Rewrite());
  EXPECT_FALSE(full.Write("x"));  // a device: the write goes out at once, and fails
  EXPECT_FALSE(full.Close());

  // That failure belongs to that file only.
  TextFile ok;
  ok.Assign("ok.txt");
  ASSERT_TRUE(ok.Rewrite());
  EXPECT_TRUE(ok.Write("bien"));
  EXPECT_TRUE(ok.Close());
}

TEST_F(TextFileTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
  for (bool ignored : {false, true}) {
    int status = InChild([ignored] {
      // Ignored as the program does it, so the writes go without holding the signal back.
      if (ignored)
        platform::IgnoreWriteSignals();
      else
        signal(SIGXFSZ, SIG_DFL);
      struct rlimit lim = {100, 100};
      setrlimit(RLIMIT_FSIZE, &lim);
      TextFile t;
      t.Assign("LIMIT.TXT");
      if (!t.Rewrite()) return 1;
      if (!t.Write(std::string(50, 'a'))) return 2;  // buffered: fine so far
      if (!t.Write(std::string(80, 'b'))) return 3;
      if (t.Close()) return 4;                        // writing it out fails
      TextFile big;
      big.Assign("LIMIT2.TXT");
      if (!big.Rewrite()) return 5;
      if (big.Write(std::string(8000, 'c'))) return 6;  // too large to wait: fails at once
      if (big.Close()) return 7;
      return 0;
    });
    EXPECT_EQ(status, 0) << (ignored ? "SIGXFSZ ignored" : "SIGXFSZ default");
  }
  EXPECT_EQ(Get("LIMIT.TXT").size(), 100u);
}

TEST_F(TextFileTest, AWriteToAClosedPipeFailsInsteadOfEndingTheProgram) {
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  for (bool ignored : {false, true}) {
    int status = InChild([ignored] {
      if (ignored) platform::IgnoreWriteSignals();
      int reader = open("PIPE", O_RDONLY | O_NONBLOCK);
      TextFile t;
      t.Assign("pipe");
      if (!t.Rewrite()) return 1;
      close(reader);
      if (t.Write("x")) return 2;
      if (t.Close()) return 3;
      return 0;
    });
    EXPECT_EQ(status, 0) << (ignored ? "SIGPIPE ignored" : "SIGPIPE default");
  }
}

TEST_F(TextFileTest, ADirectoryIsNoFile) {
  fs::create_directory("DIR.TXT");
  TextFile t;
  t.Assign("dir.txt");
  EXPECT_FALSE(t.Reset());
  EXPECT_FALSE(t.Append());
  EXPECT_FALSE(t.Rewrite());
  EXPECT_FALSE(t.IsOpen());
  EXPECT_TRUE(fs::is_directory("DIR.TXT"));
}

TEST_F(TextFileTest, OperationsOutsideTheirModeJustFail) {
  Put("IN.TXT", "abc");
  TextFile t;
  EXPECT_FALSE(t.Close());  // never opened
  EXPECT_FALSE(t.Write("x"));
  EXPECT_EQ(t.ReadChar(), 0x1A);

  t.Assign("IN.TXT");
  ASSERT_TRUE(t.Reset());
  EXPECT_FALSE(t.Write("x"));
  EXPECT_FALSE(t.Write("\r\n"));
  EXPECT_EQ(t.ReadChar(), 'a');  // the file is still fine for reading
  EXPECT_TRUE(t.Close());
  EXPECT_FALSE(t.Close());

  t.Assign("OUT.TXT");
  ASSERT_TRUE(t.Rewrite());
  EXPECT_EQ(t.ReadChar(), 0x1A);
  EXPECT_TRUE(t.Write("kept"));
  t.Assign("IN.TXT");  // rebinding an open file closes it first: nothing is lost
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(Get("OUT.TXT"), "kept");

  ASSERT_TRUE(t.Reset());
  EXPECT_EQ(t.ReadChar(), 'a');
  ASSERT_TRUE(t.Reset());  // reopening an open file starts it again
  EXPECT_EQ(t.ReadChar(), 'a');
}

// Points a standard stream at `fd` for the lifetime of the object.
class Redirect {
 public:
  Redirect(int stream, int fd) : stream_(stream), saved_(dup(stream)) {
    fflush(nullptr);  // nothing the test runner buffered may land in the redirected stream
    dup2(fd, stream);
  }
  ~Redirect() {
    dup2(saved_, stream_);
    close(saved_);
  }

 private:
  int stream_, saved_;
};

TEST_F(TextFileTest, RedirectedStandardOutputGetsTheBytesUnchanged) {
  const std::string bytes = "\xDB\xDB\xB2 \x1A\xFF\r\n\x07\x08";
  std::string seen;  // a console that is given anything here is a fault
  const ConsoleSink console = [&seen](std::string_view s) { seen += s; };
  for (bool toPipe : {false, true}) {
    int fds[2];
    if (toPipe) {
      ASSERT_EQ(pipe(fds), 0);
    } else {
      fds[0] = open("redir", O_RDONLY | O_CREAT, 0644);
      fds[1] = open("redir", O_WRONLY | O_TRUNC);
    }
    std::vector<bool> results;  // looked at once the test runner has its output back
    {
      Redirect r(STDOUT_FILENO, fds[1]);
      TextFile t;
      t.Assign("", console);
      results = {t.Rewrite(), !t.ToConsole(), t.Write(bytes), t.Write("\r\n"), t.Close(),
                 fcntl(STDOUT_FILENO, F_GETFD) != -1,  // closing left the stream open
                 t.Append(),  // an empty name is standard output for appending too
                 t.Write("+"), t.Close()};
    }
    EXPECT_EQ(results, std::vector<bool>(9, true));
    close(fds[1]);
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    EXPECT_EQ(got, bytes + "\r\n+") << (toPipe ? "pipe" : "file");
  }
  EXPECT_EQ(seen, "");
}

TEST_F(TextFileTest, EmptyNameReadsStandardInput) {
  Put("input", "uno\r\n");
  int fd = open("input", O_RDONLY);
  Redirect r(STDIN_FILENO, fd);
  close(fd);
  TextFile t;
  t.Assign("");
  ASSERT_TRUE(t.Reset());
  std::string got;
  for (int i = 0; i < 6; ++i) got += static_cast<char>(t.ReadChar());
  EXPECT_EQ(got, "uno\r\n\x1A");
  EXPECT_TRUE(t.Close());
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
}

TEST_F(TextFileTest, StandardOutputOnATerminalGoesThroughTheConsole) {
  testing_support::SparePty pty;
  ASSERT_GE(pty.slave, 0);
  Machine m;
  m.crt.TextAttr = 0x1F;
  m.crt.GotoXY(5, 3);
  std::vector<bool> results;
  {
    Redirect r(STDOUT_FILENO, pty.slave);
    TextFile t;
    t.Assign("", [&m](std::string_view s) { m.crt.Write(s); });
    results = {t.Rewrite(), t.ToConsole(), t.Write("AB\xDB"), t.Write("\r\n"), t.Write("C"), t.Close()};
  }
  EXPECT_EQ(results, std::vector<bool>(6, true));
  EXPECT_EQ(m.screen.Char(4, 2), 'A');
  EXPECT_EQ(m.screen.Char(5, 2), 'B');
  EXPECT_EQ(m.screen.Char(6, 2), 0xDB);
  EXPECT_EQ(m.screen.Attr(4, 2), 0x1F);
  EXPECT_EQ(m.screen.Char(0, 3), 'C');  // CR LF moved the cursor to the next row's start
  EXPECT_EQ(pty.Received(0), "");  // nothing reached the terminal itself

  // Without a console the bytes go to the terminal as to any other device.
  {
    Redirect r(STDOUT_FILENO, pty.slave);
    TextFile t;
    t.Assign("");
    results = {t.Rewrite(), !t.ToConsole(), t.Write("D"), t.Close()};
  }
  EXPECT_EQ(results, std::vector<bool>(4, true));
  EXPECT_EQ(pty.Received(2000), "D");
  EXPECT_EQ(m.screen.cursorCol, 1);  // and nothing to the screen
  EXPECT_EQ(m.screen.cursorRow, 3);
}

}  // namespace
}  // namespace platform

// The driver tells the user why a banner could not be stored: the reason travels with the file.
TEST(TextFileError, EachFailureKeepsItsReason) {
  platform::TextFile f;
  f.Assign("/no/such/directory/OUT.TXT");
  EXPECT_FALSE(f.Append());
  EXPECT_FALSE(f.Rewrite());
  EXPECT_EQ(f.LastError(), ENOENT);

  f.Assign("/dev/full");
  ASSERT_TRUE(f.Rewrite());
  EXPECT_EQ(f.LastError(), 0);
  f.Write(std::string(10000, 'x'));  // more than the buffer: written at once, and failing
  EXPECT_EQ(f.LastError(), ENOSPC);
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(f.LastError(), ENOSPC);

  f.Assign("/dev/null");
  ASSERT_TRUE(f.Rewrite());
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(f.LastError(), 0);
}

namespace platform {
namespace {

using testing_support::InChildWithin;

class TextFileKinds : public ::testing::Test {
 protected:
  testing_support::Sandbox dir_;
};

// BORVANTE.CFG must be a regular file: anything else is refused at once, nothing read.
TEST_F(TextFileKinds, ReadingANamedFileTakesOnlyARegularFile) {
  ASSERT_EQ(mkfifo("NOPEER", 0600), 0);
  ASSERT_EQ(mkfifo("SILENT", 0600), 0);
  testing_support::SparePty pty;
  ASSERT_GE(pty.slave, 0);
  fs::create_symlink(pty.name, "TTY");
  fs::create_symlink("/dev/zero", "ZERO");
  const int status = InChildWithin([] {
    const int peer = open("SILENT", O_RDWR | O_NONBLOCK);  // a writer that sends nothing
    for (const char* name : {"nopeer", "silent", "tty", "zero"}) {
      TextFile t;
      t.Assign(name);
      if (t.Reset() || t.ReadChar() != 0x1A) return 1;
    }
    close(peer);
    return 0;
  });
  EXPECT_EQ(status, 0) << (status == -1 ? "an open or a read waited" : "one was read");
}

// A FIFO as the output file: written while someone reads it, refused at once when nobody
// does (a write-only open: the program never becomes its own reader).
TEST_F(TextFileKinds, AFifoAsOutputFileIsWrittenOnlyWhileItHasAReader) {
  ASSERT_EQ(mkfifo("OUT", 0600), 0);
  const int status = InChildWithin([] {
    platform::IgnoreWriteSignals();
    TextFile t;
    t.Assign("out");
    if (t.Append() || t.LastError() != ENXIO) return 1;
    if (t.Rewrite() || t.LastError() != ENXIO) return 2;
    const int reader = open("OUT", O_RDONLY | O_NONBLOCK);
    if (!t.Append() || !t.Write("banner") || !t.Write("\r\n")) return 3;
    char buf[16];
    if (read(reader, buf, sizeof buf) != 8 || std::string(buf, 8) != "banner\r\n") return 4;
    close(reader);
    if (t.Write("x")) return 5;  // the reader left: the write fails, it does not wait
    t.Close();
    return 0;
  });
  EXPECT_EQ(status, 0) << (status == -1 ? "it hung" : "failed at step " + std::to_string(status));
}

volatile sig_atomic_t g_alarms = 0;
void BreakOnAlarm(int) {
  g_alarms = g_alarms + 1;
  SetStopAtLeast(kBreak);
}

// Nobody reads the FIFO any more, and it is full: the write waits, and a break ends the
// wait; with the break already pending the write gives up at once.
TEST_F(TextFileKinds, AWriteThatWaitsForAReaderEndsAtABreak) {
  ASSERT_EQ(mkfifo("OUT", 0600), 0);
  for (bool pendingBefore : {false, true}) {
    const int status = InChildWithin([pendingBefore] {
      platform::IgnoreWriteSignals();
      struct sigaction sa {};
      sa.sa_handler = BreakOnAlarm;  // as the terminal's handler: no SA_RESTART
      sigaction(SIGALRM, &sa, nullptr);
      const int reader = open("OUT", O_RDONLY | O_NONBLOCK);
      const int filler = open("OUT", O_WRONLY | O_NONBLOCK);
      const std::string block(4096, 'f');
      while (write(filler, block.data(), block.size()) > 0) {
      }
      TextFile t;
      t.Assign("OUT");
      if (!t.Rewrite()) return 1;
      if (pendingBefore) SetStopAtLeast(kBreak);
      alarm(1);
      if (t.Write("banner")) return 2;
      if (t.LastError() != EINTR) return 3;
      if (g_alarms != (pendingBefore ? 0 : 1)) return 4;
      t.Close();  // with the break still pending, closing does not wait either
      close(reader);
      close(filler);
      return 0;
    });
    EXPECT_EQ(status, 0) << (pendingBefore ? "break pending before: " : "break while waiting: ")
                         << (status == -1 ? "it hung" : "failed at step " + std::to_string(status));
  }
}

// A name that leads to a terminal is written as a bare /f on the terminal is: through the
// console, never to the terminal raw (/f/dev/tty, a pty's slave, a link to either).
TEST_F(TextFileKinds, ANamedTerminalGoesThroughTheConsole) {
  testing_support::SparePty pty;
  ASSERT_GE(pty.slave, 0);
  const std::string slave = pty.name;
  fs::create_symlink(slave, "BORVANTE.TXT");
  for (const std::string& name : {slave, std::string("borvante.txt")}) {
    for (bool append : {true, false}) {
      SCOPED_TRACE(name + (append ? ", appended" : ", created"));
      std::string seen;
      TextFile t;
      t.Assign(name, [&seen](std::string_view s) { seen += s; });
      ASSERT_TRUE(append ? t.Append() : t.Rewrite());
      EXPECT_TRUE(t.ToConsole());
      EXPECT_TRUE(t.Write("\x1B\x1B" "c\xDB"));  // a crafted BORVANTE.CFG's reset among the bytes
      EXPECT_TRUE(t.Write("\r\n"));
      EXPECT_TRUE(t.Close());
      EXPECT_EQ(seen, "\x1B\x1B" "c\xDB\r\n");
      EXPECT_EQ(pty.Received(50), "");
    }
  }
  // A device that is no terminal is written as it is.
  std::string seen;
  TextFile null;
  null.Assign("/dev/null", [&seen](std::string_view s) { seen += s; });
  ASSERT_TRUE(null.Rewrite());
  EXPECT_FALSE(null.ToConsole());
  EXPECT_TRUE(null.Write("x"));
  EXPECT_TRUE(null.Close());
  EXPECT_EQ(seen, "");
}

}  // namespace
}  // namespace platform

// A banner goes to its file a character at a time: the bytes are those one whole write
// would give, across the buffer's end and on a device as well.
TEST(TextFileBytes, OneAtATimeEqualsAllAtOnce) {
  testing_support::TempDir dir("textfile-bytes");
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7 % 256);
  for (const char* name : {"whole", "single"}) {
    platform::TextFile f;
    f.Assign(dir.path() + "/" + name);
    ASSERT_TRUE(f.Rewrite());
    if (std::string_view(name) == "whole") {
      EXPECT_TRUE(f.Write(bytes));
    } else {
      for (char c : bytes) EXPECT_TRUE(f.Write(std::string_view(&c, 1)));
    }
    EXPECT_TRUE(f.Close());
  }
  EXPECT_EQ(testing_support::ReadFile(dir.path() + "/single"), bytes);
  EXPECT_EQ(testing_support::ReadFile(dir.path() + "/whole"), bytes);
}
