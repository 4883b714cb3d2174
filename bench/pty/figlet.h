// SPDX-License-Identifier: MIT
// figlet, the peer the targets compare with: its whole run, peak memory and CPU per line,
// from a file and on a terminal.
#pragma once

#include "bench/pty/common.h"

namespace ptybench {

struct Spawned {
  double wallMs = 0, cpuMs = 0;
  int status = 0;
};

// Runs a program with its output on a pseudo-terminal that is read as it writes, as a
// terminal would, and times its whole run.
class PtyRunner {
 public:
  PtyRunner() {
    OpenPty(master_, slave_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);  // the child gets it as 1 and 2 only
  }
  ~PtyRunner() {
    close(master_);
    close(slave_);
  }
  PtyRunner(const PtyRunner&) = delete;
  PtyRunner& operator=(const PtyRunner&) = delete;

  Spawned Run(const std::vector<std::string>& argv, const std::string& input = "/dev/null",
              const std::string& cwd = "") {
    std::vector<char*> args;
    for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error("cannot open " + input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, slave_, 1);
    posix_spawn_file_actions_adddup2(&actions, slave_, 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    auto t0 = Clock::now();
    pid_t pid = Spawn(args.data(), environ, actions, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    // The pid's descriptor turns readable when it ends: no polling interval in the time.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      throw std::runtime_error("pidfd_open (Linux 5.3 or later needed)");
    }
    for (bool done = false; !done;) {
      pollfd p[2] = {{master_, POLLIN, 0}, {pidfd, POLLIN, 0}};
      if (poll(p, 2, -1) < 0 && errno != EINTR) throw std::runtime_error("poll");
      Drain();
      done = (p[1].revents & POLLIN) != 0;
    }
    close(pidfd);
    Spawned r;
    rusage ru{};
    wait4(pid, &r.status, 0, &ru);
    r.wallMs = MsOf(Clock::now() - t0);
    r.cpuMs = CpuMs(ru);
    Drain();
    return r;
  }

 private:
  void Drain() {
    char buf[65536];
    for (;;) {
      if (read(master_, buf, sizeof buf) <= 0) break;
    }
  }
  int master_ = -1, slave_ = -1;
};

std::vector<std::string> FigletArgs(const Args& a, const std::string& text);

double FigletWholeRunMs(const Args& a, PtyRunner& pty, const std::string& text);

// Its peak memory through GNU time, as ours: a child forked from this big process would
// count the pages it copied before its exec.
long FigletPeakKb(const Args& a, PtyRunner& pty, const std::string& text);

// figlet renders one line of input after the other: its CPU per line over `lines` lines.
double FigletCpuPerLineUs(const Args& a, PtyRunner& pty, int lines);

// The bytes figlet writes for one line of input, from a run with the line on a pipe.
size_t FigletOutputBytes(const Args& a, const std::string& text);

// Whether the process sleeps in a read of its standard input (/proc/PID/syscall).
bool ReadingStdin(pid_t pid);

// figlet as a terminal user runs it: each line typed whole once the banner before it is
// shown, read from its terminal (canonical mode, without echo and output processing, so
// the terminal gets exactly the bytes it writes) and paced as the program's scripted
// passes are: the next line goes when all of the banner has come and figlet waits in its
// read again. Its CPU per line over the whole run; `expect` holds the bytes of each text's
// banner.
double FigletOnTerminalPerLineUs(const Args& a, int lines, const std::vector<size_t>& expect);

}  // namespace ptybench
