// SPDX-License-Identifier: MIT
#include "bench/pty/startup.h"

#include <fstream>

#include "bench/pty/figlet.h"

namespace ptybench {

// Starts a program on a fresh pseudo-terminal, waits for its first complete screen, sends Enter
// and collects time, CPU and peak memory. The callers of StartAndEnd differ in the command line
// and in the test that tells when the screen is complete; ListingsOf runs the program under strace
// that way and then counts in the log. BorvantePeakKb instead drives a whole session, banner
// included, through the terminal emulator.
bool FirstScreenShown(const e2e::TermSession& s) { return s.CursorVisible() && s.Find("TEXTO").has_value(); }

namespace {

// borvante's first screen is complete once the update that shows the box shows the cursor.
bool BoxShown(const std::string& got, pid_t) {
  // The search for the shown cursor starts at the box, so a cursor shown earlier does not count.
  const size_t box = got.find("TEXTO");
  return box != std::string::npos && got.find("\x1b[?25h", box) != std::string::npos;
}

}  // namespace

StartRun StartAndEnd(const std::vector<std::string>& argvIn, const std::string& dir, const ScreenDone& done) {
  int master = -1, slave = -1;
  OpenPty(master, slave);
  // Without O_NONBLOCK the reads below would stall as soon as the output is drained, and neither
  // the deadline nor the child's exit would be noticed.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  std::vector<std::string> envs = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir, "LANG=C.UTF-8",
                                   "TERM=xterm-256color"};
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The pointers handed to the child point into these strings, so the copy is complete before the
  // first one is taken and stays unchanged until the spawn.
  std::vector<std::string> argvCopy = argvIn;
  std::vector<char*> argv;
  for (auto& arg : argvCopy) argv.push_back(arg.data());
  argv.push_back(nullptr);

  char slaveName[64];
  if (ttyname_r(slave, slaveName, sizeof slaveName) != 0) throw std::runtime_error("ttyname");
  // In a session of its own, the terminal it opens first becomes its controlling one.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: its inherited slave goes first, then the terminal
  // is opened by name as 0 and copied to 1 and 2.
  posix_spawn_file_actions_addclose(&actions, slave);
  posix_spawn_file_actions_addopen(&actions, 0, slaveName, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSID);

  auto t0 = Clock::now();
  pid_t pid = Spawn(argv.data(), envp.data(), actions, &attrs);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attrs);
  std::string got;
  char buf[65536];
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // The 1 ms limit on poll lets `done` be asked again without new output, which a test of the
  // child's state needs.
  while (!done(got, pid)) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1) < 0 || Clock::now() > deadline) throw std::runtime_error("no first screen: " + e2e::Escape(got));
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    else if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("no first screen: " + e2e::Escape(got));
  }
  StartRun run;
  run.firstScreenMs = MsOf(Clock::now() - t0);
  if (write(master, "\r", 1) != 1) throw std::runtime_error("write to the pty");
  int status = 0;
  rusage usage{};
  // The output is still read while the child ends: with a full terminal buffer it would block in
  // its write and never exit.
  for (;;) {
    pid_t w = wait4(pid, &status, WNOHANG, &usage);
    if (w == pid) break;
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 10);
    while (read(master, buf, sizeof buf) > 0) {
    }
  }
  // Held open until the child is reaped: with no slave open, Linux fails reads of the master with
  // EIO, which the first loop treats as an error.
  close(slave);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the start-up run failed: " + argvIn[0]);
  run.cpuMs = CpuMs(usage);
  run.maxRssKb = usage.ru_maxrss;
  return run;
}

StartRun StartAndEnd(const std::string& program, const std::string& dir) { return StartAndEnd({program}, dir, BoxShown); }

StartRun DialogStartAndEnd(const Args& a, const std::string& dir) {
  // Some output must have come as well, so a read before anything is drawn does not pass for a
  // complete screen.
  return StartAndEnd({a.dialog, "--inputbox", "TEXTO", "8", "40"}, dir,
                     [](const std::string& got, pid_t pid) { return !got.empty() && ReadingStdin(pid); });
}

int ListingsOf(const Args& a, const std::string& program, const std::string& dir) {
  TempFile log("strace");
  StartAndEnd({a.strace, "-f", "-qq", "-y", "-e", "trace=getdents64", "-o", log.Path(), program}, dir,
              BoxShown);
  std::ifstream in(log.Path());
  // With -y strace prints a descriptor's path in angle brackets, and matching both keeps out
  // longer paths that begin with `dir`. A big directory takes several calls, but just the last of
  // a pass returns 0, so a pass counts once.
  const std::string listed = "<" + dir + ">";
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("getdents64(") != std::string::npos && line.find(listed) != std::string::npos &&
        line.size() >= 4 && line.compare(line.size() - 4, 4, " = 0") == 0)
      ++n;
  return n;
}

long BorvantePeakKb(const Args& a, const std::string& bin) {
  TempFile out("time");
  e2e::TermSession::Options o;
  o.program = a.timeBin;
  o.args = {"-f", "%M", "-o", out.Path(), bin, "/s"};
  {
    e2e::TermSession s(o);
    const std::string& text = kTexts.back();
    if (!s.WaitFor(FirstScreenShown)) throw std::runtime_error("no first screen\n" + s.Dump());
    s.Send(text);
    if (!s.WaitForText(text)) throw std::runtime_error("text not in the box\n" + s.Dump());
    s.Send("\r");
    if (!s.WaitForText("Pulse una tecla")) throw std::runtime_error("no banner\n" + s.Dump());
    s.Send(" ");
    if (!s.WaitFor([](const e2e::TermSession& t) { return !t.Find("Pulse una tecla") && FirstScreenShown(t); }))
      throw std::runtime_error("no box after the banner\n" + s.Dump());
    s.Send("\r");
    s.WaitExit();
  }
  // GNU time writes its figure when the program has ended, so the file is read after WaitExit.
  return PeakKb(out.Path());
}

}  // namespace ptybench
