// SPDX-License-Identifier: MIT
#include "bench/pty/figlet.h"

namespace ptybench {

std::vector<std::string> FigletArgs(const Args& a, const std::string& text) {
  return {a.figlet, "-C", "utf8", text};
}

double FigletWholeRunMs(const Args& a, PtyRunner& pty, const std::string& text) {
  Spawned r = pty.Run(FigletArgs(a, text));
  if (r.status != 0) throw std::runtime_error("figlet failed on " + text);
  return r.wallMs;
}

// Each run writes the output file afresh, so it is read before the next one starts, and the
// highest of three peaks is kept.
long FigletPeakKb(const Args& a, PtyRunner& pty, const std::string& text) {
  TempFile out("time");
  std::vector<std::string> args = {a.timeBin, "-f", "%M", "-o", out.Path()};
  for (const auto& s : FigletArgs(a, text)) args.push_back(s);
  long peak = 0;
  for (int i = 0; i < 3; ++i) {
    pty.Run(args);
    peak = std::max(peak, PeakKb(out.Path()));
  }
  return peak;
}

// One process draws all the lines, so its start-up is spread over them: a median of 20 ms for 1000
// lines gives 20 us each. lines must be above zero.
double FigletCpuPerLineUs(const Args& a, PtyRunner& pty, int lines) {
  TempFile input("lines");
  std::string all;
  for (int i = 0; i < lines; ++i) all += kTexts[i % kTexts.size()] + "\n";
  // The temporary stream closes at the end of this statement, so the text is on file before figlet
  // opens it.
  std::ofstream(input.Path(), std::ios::binary) << all;
  std::vector<double> cpus;
  for (int i = 0; i < 3; ++i) cpus.push_back(pty.Run({a.figlet, "-C", "utf8"}, input.Path()).cpuMs);
  return Median(cpus) * 1000.0 / lines;
}

size_t FigletOutputBytes(const Args& a, const std::string& text) {
  TempFile input("line");
  std::ofstream(input.Path(), std::ios::binary) << text << "\n";
  const std::string cmd = a.figlet + " -C utf8 < '" + input.Path() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run figlet");
  size_t n = 0;
  char buf[4096];
  // Reading to the end before pclose lets figlet finish writing, so a non-zero status means a real
  // failure and not a closed pipe.
  for (size_t r; (r = fread(buf, 1, sizeof buf, p)) > 0;) n += r;
  if (pclose(p) != 0) throw std::runtime_error("figlet failed on " + text);
  return n;
}

// The kernel gives the number of the call a process is blocked in, then its arguments in hex, so
// 0x0 is descriptor 0. A process that is running, or already gone, yields false.
bool ReadingStdin(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string nr, fd;
  in >> nr >> fd;
  return nr == std::to_string(SYS_read) && fd == "0x0";
}

double FigletOnTerminalPerLineUs(const Args& a, int lines, const std::vector<size_t>& expect) {
  e2e::TermSession::Options o;
  o.program = a.figlet;
  o.args = {"-C", "utf8"};
  o.termios_setup = [](termios& t) {
    // Without echo the typed text stays out of the output, and without OPOST a newline stays one
    // byte. The byte counts can then match those in `expect`, which needs an entry for each text
    // in kTexts.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  };
  rusage before = Children();
  {
    e2e::TermSession s(o);
    auto settle = [&](size_t bytes) {
      auto deadline = Clock::now() + std::chrono::seconds(10);
      for (;;) {
        s.Pump(Ms{0});
        // Both conditions are needed: just after a send, figlet may still be blocked in the read
        // from before, and the bytes alone do not show that it has gone back to waiting.
        if (s.Raw().size() >= bytes && ReadingStdin(s.Pid())) return;
        if (!s.Running() || Clock::now() > deadline) throw std::runtime_error("figlet did not settle\n" + s.Dump());
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    };
    settle(0);
    for (int i = 0; i < lines; ++i) {
      const size_t t = static_cast<size_t>(i) % kTexts.size();
      // Raw holds everything since the start, so the target is cumulative: 300 bytes so far and
      // 120 expected means waiting for 420.
      const size_t bytes = s.Raw().size() + expect[t];
      s.Send(kTexts[t] + "\n");
      settle(bytes);
    }
    s.Send("\x04");  // the end of its input
    e2e::ExitStatus st = s.WaitExit(Ms{30000});
    if (!(st == e2e::ExitStatus::Exited(0))) throw std::runtime_error("figlet ended with " + st.ToString());
  }
  rusage after = Children();
  return (CpuMs(after) - CpuMs(before)) * 1000.0 / lines;
}

}  // namespace ptybench
