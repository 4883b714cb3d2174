// SPDX-License-Identifier: MIT
#include "bench/pty/traffic.h"

namespace ptybench {

// Runs the scripted session and counts its terminal traffic from two or three sides: the shim's
// counters, the bytes on the master and, when asked, an strace log. Driven waits for the program
// to settle after each key, so a Step holds one update.
void CountStrace(const std::string& log, long& writes, long& bytes) {
  std::ifstream in(log);
  // The optional leading number is the pid that -f adds. A failed call returns -1 and does not
  // match; "12 write(1</dev/pts/3>, ""..., 40) = 40" adds one write and 40 bytes.
  std::regex line(R"(^(\d+\s+)?(write|writev)\(\d+<(/dev/(tty|pts/)[^>]*)>.*\)\s+=\s+(\d+))");
  writes = bytes = 0;
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) {
      ++writes;
      bytes += std::stol(m[5]);
    }
  }
}

Traffic RunTraffic(const Args& a, bool shadow, bool underStrace) {
  SharedCounters counters;
  e2e::TermSession::Options o;
  TempFile log("strace");
  if (underStrace) {
    o.program = a.strace;
    // -E sets the variable for the traced program alone, so strace itself runs without the shim.
    o.args = {"-f", "-qq", "-s", "0", "-y", "-e", "trace=write,writev", "-e", "signal=none", "-o", log.Path(),
              "-E", "LD_PRELOAD=" + a.shim, "--", a.bin};
  } else {
    o.program = a.bin;
    o.env["LD_PRELOAD"] = a.shim;
  }
  // Both branches end with the program, so this lands among its arguments and not strace's.
  if (shadow) o.args.push_back("/s");
  o.term = a.term;
  o.env[bench::kShimFileVar] = counters.Path();

  Traffic t;
  {
    e2e::TermSession s(o);
    Driven d(s, counters, true);
    t.first = d.First();
    if (!s.Find("TEXTO")) throw std::runtime_error("no text box on the first screen\n" + s.Dump());
    for (const std::string& text : kTexts) {
      TextTraffic tt;
      tt.text = text;
      for (const std::string& ch : Utf8Chars(text)) tt.typed.push_back(d.Key(ch));
      tt.banner = d.Key("\r");
      if (!s.Find("Pulse una tecla")) throw std::runtime_error("no banner screen\n" + s.Dump());
      tt.back = d.Key(" ");
      t.texts.push_back(tt);
    }
    t.end = d.End("\r");  // an empty text ends the run
    t.shimWrites = counters->ttyWrites.load();
    t.shimBytes = counters->ttyBytes.load();
    t.masterBytes = s.Raw().size();
  }
  if (underStrace) CountStrace(log.Path(), t.straceWrites, t.straceBytes);
  return t;
}

}  // namespace ptybench
