// SPDX-License-Identifier: MIT
// Faults in every file the program writes or reads: a full disk, a file size limit, a
// place where nothing can be created, a directory or a device where a file should be, a
// file that cannot be opened after it was found. The run goes on, and nothing already
// on disk is lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/text/cp437.h"
#include "lettering/cfgfile.h"
#include "lettering/fontfile.h"
#include "tests/support/child_support.h"
#include "platform/lang/reasons.h"
#include "tests/support/program_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scoped_env.h"

using testing_support::InChildWithin;
using testing_support::ProgramTest;
using testing_support::Sandbox;
namespace fs = std::filesystem;

namespace {

// Standard output on another descriptor for the scope (-1: closed).
class StdoutTo {
 public:
  explicit StdoutTo(int fd) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (fd >= 0)
      dup2(fd, STDOUT_FILENO);
    else
      close(STDOUT_FILENO);
  }
  ~StdoutTo() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// A socket: an entry the search finds (it is no directory) but that open(2) refuses,
// for root too. Opening it fails just as opening a file that vanished after the search.
void MakeSocket(const char* name) {
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", name);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(s);
}

class Faults : public ProgramTest {
 protected:
  Faults() {
    // Row 0 all set, row 1 all clear: the banner of n characters is easy to write down.
    PutFont("NORMAL.FNT", 2, [](int, int r) { return static_cast<uint8_t>(r == 0 ? 0xFF : 0); });
  }
  static std::string Banner(std::string_view text) {
    return std::string(text.size() * 8, '\xDB') + "\r\n" + std::string(text.size() * 8, ' ') + "\r\n";
  }
  // A whole run: each text typed and ended with Enter, a key at each prompt, then the
  // empty text that ends the run.
  int RunTexts(std::vector<std::string> args, std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
      t.input.Type(text);
      t.input.Press({13, ' '});
    }
    t.input.Press({13});
    return RunMain(std::move(args));
  }
  // Every pass ran and the run ended in order: no key left, the cursor where the end puts it.
  void ExpectWholeRun() {
    EXPECT_TRUE(t.input.keys.empty());
    EXPECT_EQ(t.CursorX(), 1);
    EXPECT_EQ(t.CursorY(), 24);
  }
};

TEST_F(Faults, OutputFileThatCannotBeWrittenDoesNotStopTheRun) {
  struct Case {
    const char* fault;
    std::vector<std::string> args;
    std::function<void()> make;
    std::function<void()> check;  // nothing that was there is lost
  };
  const Case cases[] = {
      {"a full disk", {}, [] { fs::create_symlink("/dev/full", "BORVANTE.TXT"); },
       [] { EXPECT_TRUE(fs::is_symlink("BORVANTE.TXT")); }},
      {"a path through a regular file", {"/fNOTADIR/BANNER.TXT"},
       [] { Sandbox::Write("NOTADIR", "keep"); },
       [] { EXPECT_EQ(Sandbox::Read("NOTADIR"), "keep"); }},
      {"a directory on the way that is gone", {"/fGONE/BANNER.TXT"}, [] {},
       [] { EXPECT_FALSE(fs::exists("GONE")); }},
      {"a directory where the file should be", {},
       [] { Sandbox::Write("BORVANTE.TXT/inside", "keep"); },
       [] { EXPECT_EQ(Sandbox::Read("BORVANTE.TXT/inside"), "keep"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    c.make();
    t.input.keys.clear();
    EXPECT_EQ(RunTexts(c.args, {"AB", "C"}), 0);
    ExpectWholeRun();
    c.check();
    fs::remove_all("BORVANTE.TXT");
  }
}

TEST_F(Faults, FileSizeLimitKeepsWhatTheOutputFileHeld) {
  const std::string old = "banners of earlier runs\r\n";
  Sandbox::Write("BORVANTE.TXT", old);
  {
    FileSizeLimit limit(old.size() + 10);
    EXPECT_EQ(RunTexts({}, {"ABCDEFGHI", "XY"}), 0);
  }
  ExpectWholeRun();
  const std::string now = Sandbox::Read("BORVANTE.TXT");
  EXPECT_EQ(now.size(), old.size() + 10);  // filled up to the limit, no further
  EXPECT_EQ(now.substr(0, old.size()), old);
}

// A place where nothing can be created, for root too: the current directory was removed.
TEST_F(Faults, RemovedCurrentDirectoryStoresNothingAndTheRunGoesOn) {
  Sandbox::Write("share/borvante/NORMAL.FNT", Sandbox::Read("NORMAL.FNT"));  // the data directory
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove("../gone");
  EXPECT_EQ(RunTexts({}, {"AB"}), 0);
  fs::current_path(dir.path());
  ExpectWholeRun();  // the font was found in the data directory
  EXPECT_FALSE(fs::exists("BORVANTE.TXT"));
}

TEST_F(Faults, StandardOutputThatCannotBeWrittenDoesNotStopTheRun) {
  struct Case {
    const char* fault;
    std::function<int()> open;  // the descriptor standard output becomes; -1 closed
  };
  const Case cases[] = {
      {"a full disk", [] { return open("/dev/full", O_WRONLY | O_CLOEXEC); }},
      {"a pipe nobody reads",
       [] {
         int fds[2];
         if (pipe2(fds, O_CLOEXEC) != 0) return -1;
         close(fds[0]);
         return fds[1];
       }},
      {"closed", [] { return -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const int fd = c.open();
    int status;
    {
      StdoutTo redirected(fd);
      status = RunTexts({"/f"}, {"AB"});  // SIGPIPE is not ignored here
    }
    if (fd >= 0) close(fd);
    EXPECT_EQ(status, 0);
    ExpectWholeRun();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_NE(sigismember(&pending, SIGPIPE), 1) << "a SIGPIPE was left pending";
  }
}

class InsertionFaults : public Faults {
 protected:
  const std::string message = "Hola\r\n--- GoldED\r\n * Origin: un nodo\r\n";
  void SetUp() override {
    Sandbox::Write("GOLDED.MSG", message);
    env.Set("BORVANTE_CHARSET", "CP437").Set("BORVANTE_HARDLINE", "");  // the rows go in as drawn
  }
  testing_support::ScopedEnv env;
};

// A TMP.TMP that cannot be erased is not used: the banners go to a work file beside it.
TEST_F(InsertionFaults, UnusableWorkFileIsLeftAloneAndTheBannersGoIn) {
  fs::create_directory("TMP.TMP");
  EXPECT_EQ(RunTexts({"/fgolded.msg"}, {"AB"}), 0);
  ExpectWholeRun();
  EXPECT_EQ(Sandbox::Read("GOLDED.MSG"), "Hola\r\n" + Banner("AB") + Banner("") + message.substr(6));
  EXPECT_TRUE(fs::is_directory("TMP.TMP"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);  // no work file left
}

TEST_F(InsertionFaults, DiskFullingUpDuringTheRunKeepsTheMessageAndWhatTheBannersGot) {
  int status;
  {
    FileSizeLimit limit(20);  // part of the first banner fits, the rewritten message never
    status = RunTexts({"/fgolded.msg"}, {"AB"});
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Sandbox::Read("GOLDED.MSG"), message);
  EXPECT_EQ(Sandbox::Read("TMP.TMP"), Banner("AB").substr(0, 20));
  EXPECT_FALSE(fs::exists("TMP2.TMP"));
  bool told = false;
  for (int row = 1; row <= 25; ++row) told = told || t.Row(row).find("No se pudo reescribir GOLDED.MSG") != std::string::npos;
  EXPECT_TRUE(told);
  // TMP.TMP has only part of them, and the last word says so.
  ASSERT_FALSE(t.m.notices.empty());
  EXPECT_EQ(t.m.notices.back(), "No se pudo reescribir GOLDED.MSG (" + borvante::SpanishReason(EFBIG) +
                                    "); los banners que se pudieron guardar siguen en TMP.TMP.");
}

TEST_F(InsertionFaults, MessageThatIsNoFileIsNotFoundAndTheBannersStay) {
  struct Case {
    const char* fault;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a directory", [] { fs::create_directory("GOLDED.MSG"); }},
      // A device reads without end: it must not be taken for the message.
      {"a device", [] { fs::create_symlink("/dev/zero", "GOLDED.MSG"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::remove("GOLDED.MSG");
    c.make();
    t.input.keys.clear();
    const int status = InChildWithin([&] { return RunTexts({"/fgolded.msg"}, {"AB"}); },
                                     std::chrono::seconds(20));
    ASSERT_NE(status, -1) << "the run did not end";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Sandbox::Read("TMP.TMP"), Banner("AB") + Banner(""));
    fs::remove("TMP.TMP");
  }
}

// Anything but a regular file where a font or BORVANTE.CFG is looked for counts as not
// found: the search goes on to the next directory (here the data directory), and nothing
// waits for a FIFO's peer, reads a device without end or takes a terminal's keys.
TEST_F(Faults, WhatIsNoRegularFileIsPassedOverByTheSearch) {
  Sandbox::Write("share/borvante/NORMAL.FNT", Sandbox::Read("NORMAL.FNT"));
  Sandbox::Write("share/borvante/BORVANTE.CFG", "+-*");
  const int pty = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(pty, 0);
  ASSERT_EQ(grantpt(pty) | unlockpt(pty), 0);
  const std::string slave = ptsname(pty);
  int peer = -1;  // a FIFO's writer that never writes
  struct Case {
    const char* kind;
    std::function<void(const char*)> make;
  };
  const Case cases[] = {
      {"a socket", [](const char* name) { MakeSocket(name); }},
      {"a FIFO with no peer", [](const char* name) { ASSERT_EQ(mkfifo(name, 0600), 0); }},
      {"a FIFO whose peer sends nothing",
       [&peer](const char* name) {
         ASSERT_EQ(mkfifo(name, 0600), 0);
         peer = open(name, O_RDWR | O_NONBLOCK);
       }},
      {"a terminal", [&slave](const char* name) { fs::create_symlink(slave, name); }},
      {"a device that reads without end", [](const char* name) { fs::create_symlink("/dev/zero", name); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const char* name : {"NORMAL.FNT", "BORVANTE.CFG"}) {
      fs::remove(name);
      c.make(name);
    }
    const int status = InChildWithin(
        [&] {
          try {
            p->CheckCFG();
            p->LoadFont("NORMAL.FNT");
          } catch (const platform::ProgramEnd&) {
            return 2;  // no font found
          }
          return p->SpaceChar == '+' && p->ShadowChar == '-' && p->FillChar == '*' && p->FontH == 2 ? 0 : 1;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(status, 0) << (status == -1 ? "it hung" : "not taken from the data directory");
    if (peer >= 0) close(peer);
    peer = -1;
  }
  close(pty);
}

// Found by the search, then not opened (it went away, or became something else): the
// readers give what a missing file gives.
TEST(FoundButNotOpened, GivesWhatAMissingFileGives) {
  Sandbox dir;
  MakeSocket("SOCKET");
  EXPECT_FALSE(borvante::ReadCfg("SOCKET").has_value());
  const borvante::FontFile font = borvante::ReadFnt("SOCKET");
  EXPECT_FALSE(font.opened);
  EXPECT_EQ(font.rows, 0);
}

}  // namespace
