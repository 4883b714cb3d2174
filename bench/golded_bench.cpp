// SPDX-License-Identifier: MIT
// The insertion bench: the real program on a pseudo-terminal inserts into a message of
// 100 MB, and its peak memory and time are set beside their targets: peak RSS at most
// 16 MB, time at most 1.3 x the same replacement done by hand as the rewrite must do it:
// cp, sync (the new message is flushed to disk) and mv over the message (the old one
// goes). Beside it, for scale, cp alone. Two shapes: the closing
// lines at the end (every line looked at) and at the start (the rest copied through).
// Each run starts from the same message, written, flushed and in the page cache.
//
//   borvante_goldedbench [--bin PATH] [--dir DIR] [--mb N] [--runs N]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMaxRssMb = 16;
constexpr double kMaxTimeRatio = 1.3;  // x the durable copy by hand

struct Args {
  std::string bin = BORVANTE_BIN;
  std::string dir;  // the scratch directory's parent; empty: the build directory's
  long mb = 100;
  int runs = 3;
};

struct Run {
  double seconds = 0;
  double rssMb = 0;
  int status = -1;
};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "goldedbench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(2);
}

// A message of about `mb` megabytes of ordinary lines; the closing lines at its end, or
// right after the greeting.
void WriteMessage(const std::string& path, long mb, bool closingFirst) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Die(path);
  const std::string closing = "... Si funciona, no lo toques.\n--- GoldED+/LNX 1.1.5\n * Origin: La BBS (2:341/14)\n";
  std::fputs("Hola Pepe!\n\n", f);
  if (closingFirst) std::fputs(closing.c_str(), f);
  const std::string line = "Una l\xA1nea de texto como tantas otras, con sus palabras y su final.\n";
  for (long written = 0; written < mb * 1000 * 1000; written += static_cast<long>(line.size()))
    std::fwrite(line.data(), 1, line.size(), f);
  if (!closingFirst) std::fputs(closing.c_str(), f);
  if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0 || std::fclose(f) != 0) Die(path);
}

// Waits for `pid`, reading and dropping what it writes to `master` meanwhile.
Run WaitFor(pid_t pid, int master, Clock::time_point start) {
  char buf[65536];
  Run r;
  for (;;) {
    if (master >= 0) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && ::read(master, buf, sizeof buf) <= 0) master = -1;
    }
    int status;
    rusage ru{};
    const pid_t done = ::wait4(pid, &status, master >= 0 ? WNOHANG : 0, &ru);
    if (done == pid) {
      r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      r.rssMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return r;
    }
    if (done < 0 && errno != EINTR) Die("wait4");
  }
}

// The program in `dir` with /fgolded.msg; the empty text ends the run at once, so the
// time is that of start, one pass and the insertion.
Run RunProgram(const Args& a, const std::string& dir) {
  int master = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  const Clock::time_point start = Clock::now();
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) Die("openpty");
  testing_support::SpawnSpec spec;
  spec.argv = {a.bin, "/fgolded.msg"};
  spec.env = testing_support::EnvironWith({{"TERM", "xterm"}});
  spec.cwd = dir;
  spec.closeInChild = {master};
  spec.inChild = [slave] { return ::login_tty(slave) == 0; };
  const pid_t pid = testing_support::Spawn(spec);
  if (pid < 0) Die("fork");
  ::close(slave);
  if (::write(master, "\r", 1) != 1) Die("write to the pty");
  Run r = WaitFor(pid, master, start);
  ::close(master);
  return r;
}

// A shell command on the message ($1) in `dir`.
Run RunShell(const std::string& dir, const char* command) {
  const std::string msg = dir + "/golded.msg";
  const Clock::time_point start = Clock::now();
  testing_support::SpawnSpec spec;
  spec.argv = {"/bin/sh", "-c", command, "sh", msg};
  const pid_t pid = testing_support::Spawn(spec);
  if (pid < 0) Die("fork");
  return WaitFor(pid, -1, start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

const char* Verdict(bool ok) { return ok ? "PASS" : "FAIL"; }

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "goldedbench: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--bin") a.bin = next();
    else if (arg == "--dir") a.dir = next();
    else if (arg == "--mb") a.mb = std::atol(next().c_str());
    else if (arg == "--runs") a.runs = std::max(1, std::atoi(next().c_str()));
    else {
      std::fprintf(stderr, "usage: %s [--bin PATH] [--dir DIR] [--mb N] [--runs N]\n", argv[0]);
      return 2;
    }
  }
  std::string base = a.dir.empty() ? fs::path(a.bin).parent_path().parent_path().string() : a.dir;
  std::string templ = base + "/goldedbench-XXXXXX";
  if (!::mkdtemp(templ.data())) Die(templ);
  const std::string dir = templ;

  bool ok = true;
  for (bool closingFirst : {false, true}) {
    std::vector<double> prog, copy, byHand, rss;
    for (int run = 0; run < a.runs; ++run) {
      WriteMessage(dir + "/golded.msg", a.mb, closingFirst);
      copy.push_back(RunShell(dir, "exec cp \"$1\" \"$1.copy\"").seconds);
      fs::remove(dir + "/golded.msg.copy");
      byHand.push_back(RunShell(dir, "cp \"$1\" \"$1.new\" && sync \"$1.new\" && mv \"$1.new\" \"$1\"").seconds);
      const Run r = RunProgram(a, dir);
      if (r.status != 0) {
        std::fprintf(stderr, "goldedbench: the program ended with %d\n", r.status);
        ok = false;
      }
      prog.push_back(r.seconds);
      rss.push_back(r.rssMb);
    }
    const double peak = *std::max_element(rss.begin(), rss.end());
    const double ratio = Median(prog) / Median(byHand);
    std::printf("%ld MB message, closing lines %s (medians of %d runs):\n", a.mb, closingFirst ? "first" : "last",
                a.runs);
    std::printf("  peak RSS      %7.1f MB   target <= %.0f MB                 %s\n", peak, kMaxRssMb,
                Verdict(peak <= kMaxRssMb));
    std::printf("  insertion     %7.3f s    cp, sync and mv by hand %.3f s: %.2f x, target <= %.1f x   %s\n",
                Median(prog), Median(byHand), ratio, kMaxTimeRatio, Verdict(ratio <= kMaxTimeRatio));
    std::printf("  for scale: cp alone %.3f s: the insertion takes %.2f x\n", Median(copy),
                Median(prog) / Median(copy));
    ok = ok && peak <= kMaxRssMb && ratio <= kMaxTimeRatio;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
