// SPDX-License-Identifier: MIT
#include "bench/pty/cpu.h"

namespace ptybench {

// The colon keeps a field from matching a longer name that begins with it. stol skips the blanks
// after it and stops before a unit such as kB.
long StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(in, l);)
    if (l.rfind(field + ":", 0) == 0) return std::stol(l.substr(field.size() + 1));
  return -1;
}

CpuRun RunPasses(const Args& a, int passes, PassForm form, bool split, std::vector<std::string> args) {
  SharedCounters counters;
  // Set before the session starts, so the child finds the choice already made in the shared file
  // named in its environment.
  counters->noClock.store(split ? 0 : 1);
  e2e::TermSession::Options o;
  o.program = a.bin;
  o.args = std::move(args);
  o.env["LD_PRELOAD"] = a.shim;
  o.env[bench::kShimFileVar] = counters.Path();
  rusage before = Children();
  auto t0 = Clock::now();
  CpuRun r;
  {
    e2e::TermSession s(o);
    Driven d(s, counters, false);
    d.First();
    for (int p = 0; p < passes; ++p) {
      const std::string& text = kTexts[p % kTexts.size()];
      // A scripted pass sends text and Enter as one key, so its typing cost is counted in bannerUs
      // and typingUs stays 0.
      if (form == PassForm::kScripted) {
        r.bannerUs += d.Key(text + "\r").cpuUs;
      } else {
        for (const std::string& ch : Utf8Chars(text)) r.typingUs += d.Key(ch).cpuUs;
        r.bannerUs += d.Key("\r").cpuUs;
      }
      r.backUs += d.Key(" ").cpuUs;
    }
    // These must be read while the process lives, because its /proc entry does not outlast the
    // wait. The Enter on the empty box below then ends the program.
    r.hwmKb = StatusField(s.Pid(), "VmHWM");
    r.sleeps = StatusField(s.Pid(), "voluntary_ctxt_switches");
    r.preempted = StatusField(s.Pid(), "nonvoluntary_ctxt_switches");
    s.Send("\r");
    e2e::ExitStatus st = s.WaitExit(Ms{30000});
    if (!(st == e2e::ExitStatus::Exited(0))) throw std::runtime_error("the program ended with " + st.ToString());
  }
  r.wallMs = MsOf(Clock::now() - t0);
  rusage after = Children();
  r.userMs = TvMs(after.ru_utime) - TvMs(before.ru_utime);
  r.sysMs = TvMs(after.ru_stime) - TvMs(before.ru_stime);
  r.cpuMs = r.userMs + r.sysMs;
  // Only the three part sums become averages per pass; cpuMs stays the whole run. Zero passes is
  // allowed and measures just start and end.
  if (passes > 0) {
    r.typingUs /= passes;
    r.bannerUs /= passes;
    r.backUs /= passes;
  }
  return r;
}

double RoundTripFloorUs(int trips) {
  int master = -1, slave = -1;
  OpenPty(master, slave);
  int result[2];
  if (pipe(result) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(master);
    termios t{};
    tcgetattr(slave, &t);
    // Raw mode lets the single byte "a" complete a read without a newline, and keeps the terminal
    // from echoing it. The parent answers only after the first 13 bytes, so the mode is set by
    // then.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    char out[13];
    std::memset(out, 'x', sizeof out);
    char in[64];
    rusage r0{}, r1{};
    getrusage(RUSAGE_SELF, &r0);
    for (int i = 0; i < trips; ++i) {
      if (write(slave, out, sizeof out) != static_cast<ssize_t>(sizeof out)) _exit(1);
      if (read(slave, in, sizeof in) <= 0) _exit(1);  // the cheapest wait: a plain read
    }
    getrusage(RUSAGE_SELF, &r1);
    // Milliseconds become microseconds per trip: 8 ms over 2000 trips is 4 us. trips must be above
    // zero.
    double us = (CpuMs(r1) - CpuMs(r0)) * 1000.0 / trips;
    _exit(write(result[1], &us, sizeof us) == static_cast<ssize_t>(sizeof us) ? 0 : 1);
  }
  close(slave);
  // With this copy left open, the read of the result below would never see end of file if the
  // child exited without writing.
  close(result[1]);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  char buf[256];
  for (int i = 0; i < trips; ++i) {
    // The 13 bytes may arrive in pieces, so they are summed. The child waits for its answer before
    // writing again, which keeps one trip's bytes out of the next.
    for (ssize_t got = 0; got < 13;) {  // as the bench's sessions wait: looking every 20 us
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got += n;
      else std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    if (write(master, "a", 1) != 1) throw std::runtime_error("write to the pty");
  }
  double us = -1;
  ssize_t n = read(result[0], &us, sizeof us);
  int status = 0;
  waitpid(pid, &status, 0);
  close(result[0]);
  close(master);
  if (n != static_cast<ssize_t>(sizeof us) || status != 0) throw std::runtime_error("the round-trip child failed");
  return us;
}

}  // namespace ptybench
