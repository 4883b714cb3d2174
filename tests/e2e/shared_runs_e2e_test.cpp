// SPDX-License-Identifier: MIT
// Runs that share a directory or a file with others: another run of the program, another
// writer of the output file, signals at the prompt, odd devices and a machine without
// /proc. Nothing of what the runs stored is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/borvante_support.h"
#include "tests/support/pty/harness.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BORVANTE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BORVANTE_ASAN 1
#endif

namespace {

using namespace borvante_e2e;

// The banner rows of `text` as the message gets them (LF line ends).
std::string MessageRows(std::string_view text) {
  std::string out;
  for (const auto& row : BinaryBanner(text)) out += FileRow(row) + "\n";
  return out;
}

// Appends `bytes` to `path` as another program would: its own open, O_APPEND.
void AppendTo(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// A second insertion run in the same directory neither erases the first one's TMP.TMP
// nor loses its own banners: the message gets both.
TEST(SharedRuns, TwoInsertionRunsInOneDirectoryKeepEachOthersBanners) {
  BinaryFontDir dir;
  dir.Write("golded.msg", "Hola\n--- GoldED\n");
  // The rows as drawn, without the editor's marks: what is checked here is that both go in.
  TermSession::Options o = ProgramIn(dir, {"/fgolded.msg"});
  o.env["BORVANTE_CHARSET"] = "CP437";
  o.env["BORVANTE_HARDLINE"] = "";
  TermSession first(o);
  ASSERT_TRUE(EnterText(first, "A"));
  first.Send("x");
  ASSERT_TRUE(WaitForBox(first));  // its first banner is in its work file

  TermSession second(o);
  ASSERT_TRUE(EnterText(second, "B"));
  second.Send("x");
  ASSERT_TRUE(WaitForBox(second));
  second.Send(key::Enter);
  ASSERT_TRUE(second.ExitsWith(ExitStatus::Exited(0)));

  first.Send(key::Enter);
  ASSERT_TRUE(first.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_EQ(Escape(dir.Read("golded.msg").value_or("")),
            Escape("Hola\n" + MessageRows("B") + "\n\n" + MessageRows("A") + "\n\n--- GoldED\n"));
  EXPECT_EQ(dir.List(), Sorted({"NORMAL.FNT", "golded.msg"}));  // no work file left behind
}

// Another program appends to BORVANTE.TXT while the pass that made it has it open: its
// bytes stay, and the banner comes after them.
TEST(SharedRuns, AnotherWritersAppendDuringThePassIsKept) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir));
  ASSERT_TRUE(WaitForBox(s));  // BORVANTE.TXT is made and open
  ASSERT_TRUE(dir.Exists("BORVANTE.TXT"));
  AppendTo(dir / "BORVANTE.TXT", "otro\r\n");
  s.Send("A");
  s.Send(key::Enter);
  ASSERT_TRUE(WaitForPrompt(s));
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_EQ(Escape(dir.Read("BORVANTE.TXT").value_or("")),
            Escape("otro\r\n" + FileRows(BinaryBanner("A")) + "\r\n\r\n"));
}

// A banner of a 64-row font is larger than one buffer; another writer's lines, written
// all the while, never land among its rows.
TEST(SharedRuns, ATallBannerReachesTheFileInOnePiece) {
  ScratchFiles dir;
  dir.Write("NORMAL.FNT", testing_support::MakeFont(
                              64, [](int c, int r) { return r % 2 ? c : ~c; }, std::string(16, 'h')));
  const std::string text = "ABCDEFGHI";
  std::string banner;
  for (int r = 0; r < 64; ++r) {
    std::string pattern;
    for (char c : text) pattern += Bits(static_cast<std::uint8_t>(r % 2 ? c : ~c));
    banner += FileRow(pattern) + "\r\n";
  }
  ASSERT_GT(banner.size(), 4096u);
  dir.Write("BORVANTE.TXT", "");
  std::atomic<bool> stop{false};
  std::thread other([&] {
    const int fd = ::open((dir / "BORVANTE.TXT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    while (fd >= 0 && !stop) (void)!::write(fd, "otro\r\n", 6);
    if (fd >= 0) ::close(fd);
  });
  TermSession s(ProgramIn(dir));
  const bool entered = EnterText(s, text);
  stop = true;
  other.join();
  ASSERT_TRUE(entered);
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  ASSERT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  const std::string file = dir.Read("BORVANTE.TXT").value_or("");
  EXPECT_NE(file.find(banner), std::string::npos) << "the banner's rows were split";
}

// A signal that ends the run at the prompt: the pass's banner is on disk already.
TEST(SharedRuns, ASignalAtThePromptLosesNoBanner) {
  rlimit noCore{0, 0}, old{};
  getrlimit(RLIMIT_CORE, &old);
  noCore.rlim_max = old.rlim_max;
  for (int sig : {SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGSEGV, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    BinaryFontDir dir;
    setrlimit(RLIMIT_CORE, &noCore);
    TermSession s(ProgramIn(dir));
    setrlimit(RLIMIT_CORE, &old);
    ASSERT_TRUE(EnterText(s, "A"));
    s.Signal(sig);
    EXPECT_NE(s.WaitExit().kind, ExitStatus::Kind::Running);
    EXPECT_TRUE(s.TerminalSane());
    EXPECT_EQ(Escape(dir.Read("BORVANTE.TXT").value_or("")), Escape(FileRows(BinaryBanner("A"))));
  }
}

// A device that takes every write but never says it has room (/dev/random does so).
TEST(SharedRuns, ADeviceThatNeverReportsRoomDoesNotHoldThePass) {
  BinaryFontDir dir;
  TermSession s(ProgramIn(dir, {"/f/dev/random"}));
  ASSERT_TRUE(EnterText(s, "A"));
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
}

// In a mount namespace without /proc the program, started by its full path, still finds
// its bundled fonts beside its bin directory.
TEST(SharedRuns, WithoutProcTheBundledFontsAreFound) {
#ifdef BORVANTE_ASAN
  GTEST_SKIP() << "AddressSanitizer itself needs /proc";
#endif
  const std::string hide = "mount -t tmpfs none /proc";
  if (std::system(("unshare -m /bin/sh -c '" + hide + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no mount namespace here";
  ScratchFiles dir;  // no font of its own
  TermSession::Options o = ProgramIn(dir);
  o.program = "/usr/bin/unshare";
  o.args = {"-m", "--", "/bin/sh", "-c", hide + " && exec \"$0\"", BorvanteBin()};
  TermSession s(o);
  ASSERT_TRUE(EnterText(s, "A")) << s.Dump();
  s.Send("x");
  ASSERT_TRUE(WaitForBox(s));
  s.Send(key::Enter);
  EXPECT_TRUE(s.ExitsWith(ExitStatus::Exited(0)));
  EXPECT_TRUE(dir.Exists("BORVANTE.TXT"));
}

}  // namespace
