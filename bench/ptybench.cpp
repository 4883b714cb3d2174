// SPDX-License-Identifier: MIT
// The pty bench: runs the real program on a pseudo-terminal with a scripted session and
// reports, from what the terminal received, the bytes and write calls of each update
// beside a reference encoding checked on libvterm, the time to the first screen, the CPU
// of a run that only opens the box and ends, CPU per pass (also with a 255-row font) and
// peak memory; figlet runs in the same run, and each target is printed with PASS or FAIL.
//
// Write calls are counted on the program's side by the LD_PRELOAD shim (bench/shim.cpp),
// and cross-checked with strace when it is there; bytes are read on the master side.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pty/cpu.h"
#include "bench/pty/figlet.h"
#include "bench/pty/fonts.h"
#include "bench/pty/report.h"
#include "bench/pty/startup.h"
#include "bench/pty/traffic.h"

namespace ptybench {
namespace {

// Measures the program on pseudo-terminals and holds the figures against fixed limits and two
// peers, figlet and dialog. Main works in stages: traffic, start-up and memory, CPU per pass, the
// tall font, and last the targets, which judge figures kept from the earlier stages. The
// traffic-only and start-only options return before any target is judged. A missed target gives
// exit code 1 only with the strict option, while bad usage and exceptions give 2.
bool ParseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    // Moves i onto the value it returns, so the loop does not take that value for an option. It is
    // called only in the branches of options that need one.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(k + " needs a value");
      return argv[++i];
    };
    if (k == "--bin") a.bin = value();
    else if (k == "--shim") a.shim = value();
    else if (k == "--figlet") a.figlet = value();
    else if (k == "--time") a.timeBin = value();
    else if (k == "--strace") a.strace = value();
    else if (k == "--dialog") a.dialog = value();
    else if (k == "--built-bin") a.builtBin = value();
    else if (k == "--passes") a.passes = std::stoi(value());
    else if (k == "--runs") a.runs = std::stoi(value());
    else if (k == "--strict") a.strict = true;
    else if (k == "--start-only") a.startOnly = true;
    else if (k == "--traffic-only") a.trafficOnly = true;
    else if (k == "--term") a.term = value();
    else {
      std::fprintf(stderr,
                   "usage: %s [--bin PROGRAM] [--built-bin PROGRAM] [--shim SO] [--figlet PATH] [--time PATH] [--strace PATH|''] [--dialog PATH] "
                   "[--passes N] [--runs N] [--strict] [--start-only] [--traffic-only] [--term NAME]\n",
                   argv[0]);
      return false;
    }
  }
  // Both numbers are relied on later: passes is a divisor, and the medians and minima need at
  // least one run.
  if (a.passes < 1 || a.runs < 1) throw std::invalid_argument("--passes and --runs must be positive");
  if (!a.builtBin.empty()) {  // the runs start in directories of their own
    // With a null buffer realpath allocates its result, so it is copied into the string before it
    // is freed. It returns null when the path does not exist.
    char* full = realpath(a.builtBin.c_str(), nullptr);
    if (!full) throw std::invalid_argument("no program at " + a.builtBin);
    a.builtBin = full;
    std::free(full);
  }
  return true;
}

// An empty path counts as not executable, so an empty --strace value turns the tracing of the
// traffic off.
bool Executable(const std::string& p) { return !p.empty() && access(p.c_str(), X_OK) == 0; }

int Main(int argc, char** argv) {
  Args a;
  if (!ParseArgs(argc, argv, a)) return 2;
  for (const std::string* p : {&a.bin, &a.figlet, &a.timeBin})
    if (!Executable(*p)) throw std::runtime_error(*p + " is not an executable");
  if (access(a.shim.c_str(), R_OK) != 0) throw std::runtime_error(a.shim + " is missing");
  bool strace = Executable(a.strace);
  if (strace) {  // where tracing is not allowed (a container without ptrace) it is left out
    PtyRunner probe;
    // strace ends with the status of the command it ran, and with a failure when it cannot trace,
    // so 0 shows that both worked.
    strace = probe.Run({a.strace, "-f", "-qq", "-o", "/dev/null", "--", "/bin/true"}).status == 0;
  }

  Traffic plain, shadow;
  TrafficSummary sum;
  if (!a.startOnly) {
    std::printf("Terminal traffic: 80x25 pseudo-terminal, TERM=%s, LANG=C.UTF-8.\n", a.term.c_str());
    std::printf("Write calls counted in the program by the LD_PRELOAD shim; bytes read on the master side.\n");
    // The plain run alone goes under strace, so the strace figures of the shadow run stay at -1
    // and the cross-check below leaves them out.
    plain = RunTraffic(a, false, strace);
    shadow = RunTraffic(a, true, false);
    std::printf("\n  first screen: %llu bytes in %llu writes (the start-up scroll and the first update); "
                "the update's reference %zu\n",
                static_cast<unsigned long long>(plain.first.bytes), static_cast<unsigned long long>(plain.first.writes),
                plain.first.ref.Total());
    std::printf("  end (the last update and the end): %llu bytes in %llu writes; reference %zu\n",
                static_cast<unsigned long long>(plain.end.bytes), static_cast<unsigned long long>(plain.end.writes),
                plain.end.ref.Total());
    PrintTraffic("plain", plain, sum);
    PrintTraffic("shadow (/s)", shadow, sum);
    // The shim counts what the program writes and the master what arrives, so output that goes
    // round the shim shows up here as a difference, in either mode.
    bool agree = plain.shimBytes == plain.masterBytes && shadow.shimBytes == shadow.masterBytes;
    if (strace) {
      agree = agree && plain.straceWrites == static_cast<long>(plain.shimWrites) &&
              plain.straceBytes == static_cast<long>(plain.shimBytes);
      std::printf("\n  cross-check (plain run): strace saw %ld writes / %ld bytes to the terminal, the shim %llu / %llu, "
                  "the master got %llu bytes: %s\n",
                  plain.straceWrites, plain.straceBytes, static_cast<unsigned long long>(plain.shimWrites),
                  static_cast<unsigned long long>(plain.shimBytes), static_cast<unsigned long long>(plain.masterBytes),
                  agree ? "agree" : "DISAGREE");
    } else {
      std::printf("\n  cross-check: the shim counted %llu bytes, the master got %llu: %s (no strace)\n",
                  static_cast<unsigned long long>(plain.shimBytes), static_cast<unsigned long long>(plain.masterBytes),
                  agree ? "agree" : "DISAGREE");
    }
    // A disagreement stops the bench with exit code 2, strict or not, before any target is judged.
    if (!agree) throw std::runtime_error("the write counts disagree: the traffic figures cannot be trusted");
    if (a.trafficOnly) return 0;
  }

  std::printf("\nStart-up and memory (median of %d runs, the program and figlet taking turns; figlet's whole run "
              "per text, its output on a pty of the same size)\n",
              a.runs);
  PtyRunner pty;
  // Where a user starts it: an empty directory, and one of 10 000 files.
  const TempDir emptyDir("start"), manyDir("many", 10000);
  // `dir` refers to a string inside a TempDir, so both directories must outlive this array. `cpu`
  // belongs to the judged build, and `otherCpu` stays empty unless a second build is measured
  // beside it.
  struct Where {
    const char* what;
    const std::string& dir;
    std::vector<double> cpu, otherCpu, figletCpu, dialogCpu;
  };
  Where wheres[] = {{"an empty directory", emptyDir.Path(), {}, {}, {}, {}},
                    {"a directory of 10 000 files", manyDir.Path(), {}, {}, {}, {}}};
  long dialogPeakKb = 0;
  std::vector<double> starts;
  std::vector<std::vector<double>> figWalls(kTexts.size());
  // Start-up and memory are judged on the --built-bin program when one is given, and a.bin is then
  // measured beside it. The traffic above needs a.bin: LD_PRELOAD works through the dynamic linker
  // and has no effect on a statically linked program.
  const std::string& judged = a.builtBin.empty() ? a.bin : a.builtBin;
  const bool beside = !a.builtBin.empty();
  // Each round runs every program once in each directory, so a slow spell of the machine falls on
  // all of them and not on one side of a ratio.
  for (int i = 0; i < a.runs; ++i) {
    for (Where& w : wheres) {
      const StartRun run = StartAndEnd(judged, w.dir);
      // Only the empty directory feeds the first-screen time, so a long listing cannot weigh on
      // that target.
      if (&w == &wheres[0]) starts.push_back(run.firstScreenMs);
      w.cpu.push_back(run.cpuMs);
      if (beside) w.otherCpu.push_back(StartAndEnd(a.bin, w.dir).cpuMs);
      Spawned fig = pty.Run({a.figlet, "HOLA"}, "/dev/null", w.dir);
      // This is the raw wait status: 0 means a normal exit with code 0, and death by a signal is
      // not 0 either.
      if (fig.status != 0) throw std::runtime_error("figlet HOLA failed");
      w.figletCpu.push_back(fig.cpuMs);
      const StartRun dialog = DialogStartAndEnd(a, w.dir);
      w.dialogCpu.push_back(dialog.cpuMs);
      // Memory keeps the largest value over all runs and both directories, where CPU takes the
      // median.
      dialogPeakKb = std::max(dialogPeakKb, dialog.maxRssKb);
    }
    // figlet's whole runs do not depend on the directories under test, so each text gets one
    // sample a round.
    for (size_t t = 0; t < kTexts.size(); ++t) figWalls[t].push_back(FigletWholeRunMs(a, pty, kTexts[t]));
  }
  double startMs = Median(starts);
  std::printf("  borvante as a default build links it: %s\n", judged.c_str());
  for (const Where& w : wheres) {
    std::printf("  in %s: a run that only opens the box and ends %.3f ms CPU, figlet HOLA %.3f ms (x%.2f),\n"
                "      dialog --inputbox opened and ended %.3f ms (x%.2f)\n",
                w.what, Median(w.cpu), Median(w.figletCpu), Median(w.cpu) / Median(w.figletCpu), Median(w.dialogCpu),
                Median(w.cpu) / Median(w.dialogCpu));
    if (beside)
      std::printf("      linked dynamically (the build the shim needs): %.3f ms CPU (x%.2f)\n", Median(w.otherCpu),
                  Median(w.otherCpu) / Median(w.cpu));
  }
  long peakKb = 0;
  // The largest of three runs, to stand against dialog's largest.
  for (int i = 0; i < 3; ++i) peakKb = std::max(peakKb, BorvantePeakKb(a, judged));
  std::printf("  borvante: first complete screen %.2f ms (min %.2f); peak RSS %ld KiB (whole run, shadow, 9 chars);\n"
              "      dialog --inputbox: peak RSS %ld KiB\n",
              startMs, *std::min_element(starts.begin(), starts.end()), peakKb, dialogPeakKb);
  const int listings = a.strace.empty() ? -1 : ListingsOf(a, judged, manyDir.Path());
  // -1 stands for no figure, and then both this line and its target further down are left out. 0
  // is a real count and is shown.
  if (listings >= 0)
    std::printf("  in the directory of 10 000 files a run lists it %d time(s) (strace)\n", listings);
  if (a.startOnly) return 0;
  if (beside) {
    long otherKb = 0;
    for (int i = 0; i < 3; ++i) otherKb = std::max(otherKb, BorvantePeakKb(a, a.bin));
    std::printf("      linked dynamically: peak RSS %ld KiB\n", otherKb);
  }
  // Both start above any real figure, so the first text replaces them. The smallest median over
  // the texts is kept, which makes the start-up target compare with figlet at its quickest.
  double figMinWall = 1e18;
  long figMinPeak = LONG_MAX;
  for (size_t t = 0; t < kTexts.size(); ++t) {
    double wall = Median(figWalls[t]);
    long peak = FigletPeakKb(a, pty, kTexts[t]);
    std::printf("  figlet \"%s\": whole run %.2f ms (min %.2f), peak RSS %ld KiB\n", kTexts[t].c_str(), wall,
                *std::min_element(figWalls[t].begin(), figWalls[t].end()), peak);
    figMinWall = std::min(figMinWall, wall);
    figMinPeak = std::min(figMinPeak, peak);
  }

  std::printf("\nCPU over %d passes (the four texts in turn; the program's own CPU from its rusage)\n", a.passes);
  std::vector<double> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(RunPasses(a, 0, PassForm::kScripted, false).cpuMs);
  // Runs of 0 passes cost just the start and the end, and this median is what the report subtracts
  // to show the CPU beyond them.
  const double idleMs = Median(idle);
  const double floorUs = RoundTripFloorUs(5000);
  size_t chars = 0;
  for (const std::string& t : kTexts) chars += Utf8Chars(t).size();
  // The average number of characters in a text, as each is a round trip of its own, plus two:
  // texts with 20 characters in all over four texts would give 20 / 4 + 2 = 7.
  const double typedTrips = static_cast<double>(chars) / static_cast<double>(kTexts.size()) + 2;  // + Enter, the key
  // `whole` is the median run, which gives the totals, and `split` a separate run that gives the
  // parts, so the parts need not add up to the total.
  struct FormRun {
    const char* what;
    PassForm form;
    double trips;
    CpuRun whole, split;
    double perPassUs = 0;
  };
  FormRun forms[] = {
      {"scripted (text and Enter at once, a key when the banner is shown)", PassForm::kScripted, 2, {}, {}},
      {"typed (key by key, each key waiting for the program)", PassForm::kTyped, typedTrips, {}, {}},
  };
  // The machine may be shared: each figure is the median of its runs, and the runs that
  // the target compares (scripted passes, figlet on a terminal) take turns.
  std::vector<size_t> figletBytes;
  // Taken before the timed turns, in the order of kTexts: the terminal run needs the sizes to know
  // when all of a banner has come.
  for (const std::string& t : kTexts) figletBytes.push_back(FigletOutputBytes(a, t));
  // Index 0 holds the scripted runs and index 1 the typed ones, the order of `forms`, as the loop
  // below pairs the two by index.
  std::vector<CpuRun> runs[2];
  std::vector<double> figTerminal;
  constexpr int kTurns = 9;  // enough for a median that a busy neighbour moves little
  for (int i = 0; i < kTurns; ++i) {
    runs[0].push_back(RunPasses(a, a.passes, PassForm::kScripted, false));
    figTerminal.push_back(FigletOnTerminalPerLineUs(a, a.passes, figletBytes));
    // Typed passes join just the first three turns, so their median is the second of 3 sorted
    // runs, against the fifth of 9 for the scripted ones.
    if (i < 3) runs[1].push_back(RunPasses(a, a.passes, PassForm::kTyped, false));
  }
  for (size_t k = 0; k < 2; ++k) {
    FormRun& f = forms[k];
    std::vector<CpuRun>& r = runs[k];
    // Sorting whole runs by CPU keeps the median run's user, system and wall times and its context
    // switches together; a median of each field would mix runs. The lowest and highest scripted
    // figures below also rely on this order.
    std::sort(r.begin(), r.end(), [](const CpuRun& x, const CpuRun& y) { return x.cpuMs < y.cpuMs; });
    f.whole = r[r.size() / 2];
    // The clock is read at each wait only in this extra run, so that cost stays out of the judged
    // median.
    f.split = RunPasses(a, a.passes, f.form, true);
    // Includes the start and the end of the run: 50 ms over 2000 passes is 25 us a pass.
    f.perPassUs = f.whole.cpuMs * 1000.0 / a.passes;
  }
  const double figFileUs = FigletCpuPerLineUs(a, pty, a.passes);
  const double figPerLineUs = Median(figTerminal);
  // Sorted for the lowest and highest figures printed below.
  std::sort(figTerminal.begin(), figTerminal.end());
  const double scriptedLowUs = runs[0].front().cpuMs * 1000.0 / a.passes;
  const double scriptedHighUs = runs[0].back().cpuMs * 1000.0 / a.passes;
  std::printf("  a round trip with the terminal (13 bytes out, a wait, 1 byte in) costs any program %.1f us here\n",
              floorUs);
  for (const FormRun& f : forms) {
    const CpuRun& w = f.whole;
    const CpuRun& s = f.split;
    // The figure beyond start-up and end takes off the idle median first: 50 ms with 2 ms idle
    // over 2000 passes gives 25.0 us a pass and 24.0 beyond.
    std::printf("  borvante, %s:\n"
                "            %.1f ms CPU (user %.1f, sys %.1f; median run) in %.0f ms -> %.1f us per pass, %.1f beyond the\n"
                "            start-up and end of a run (%.2f ms); %.2f round trips a pass, their floor %.1f us\n"
                "            parts (a run with the clock read at each wait, %.1f us a pass): typing %.1f, banner %.1f,\n"
                "            back to the box %.1f us; peak RSS after the passes %ld KiB (shim loaded);\n"
                "            context switches a pass: %.2f waiting, %.2f preempted\n",
                f.what, w.cpuMs, w.userMs, w.sysMs, w.wallMs, f.perPassUs, (w.cpuMs - idleMs) * 1000.0 / a.passes,
                idleMs, f.trips, f.trips * floorUs, s.cpuMs * 1000.0 / a.passes, s.typingUs, s.bannerUs, s.backUs,
                w.hwmKb, static_cast<double>(w.sleeps) / a.passes, static_cast<double>(w.preempted) / a.passes);
  }
  std::printf("  figlet, on a terminal (each line typed whole once the banner before it is shown):\n"
              "            %.1f us CPU per line (median of %d runs, taking turns with the scripted passes)\n"
              "  figlet, %d lines from a file on standard input (never waits for a line): %.1f us CPU per line\n",
              figPerLineUs, kTurns, a.passes, figFileUs);
  std::printf("  the %d turns: borvante %.1f-%.1f us a scripted pass, figlet %.1f-%.1f us a line on a terminal\n",
              kTurns, scriptedLowUs, scriptedHighUs, figTerminal.front(), figTerminal.back());
  const double perPassUs = forms[0].perPassUs;

  // A font of 255 rows scrolls the whole screen up some 230 times a pass; the same glyphs
  // in 16 rows do not scroll it at all. Scripted passes, taking turns.
  const TempDir fontDir("font");
  const std::string tallFont = fontDir.Path() + "/TALL.FNT";
  // The source is the font installed beside a.bin, and this throws if it is missing or too short.
  // The copy lies in fontDir, which must last until the final tall run.
  WriteTallFont(NormalFontOf(a.bin), tallFont, 255);
  std::vector<double> normalUs, tallUs;
  for (int i = 0; i < 5; ++i) {
    // A run makes a quarter of the passes, so milliseconds * 1000 / (passes / 4) becomes * 4000 /
    // passes: 10 ms with 2000 passes asked for, 500 made, is 20 us a pass.
    normalUs.push_back(RunPasses(a, a.passes / 4, PassForm::kScripted, false).cpuMs * 4000.0 / a.passes);
    // Differs from the run above only in the /c argument, so the ratio of the two shows the cost
    // of the taller glyphs.
    tallUs.push_back(RunPasses(a, a.passes / 4, PassForm::kScripted, false, {"/c" + tallFont}).cpuMs * 4000.0 / a.passes);
  }
  const double normalPassUs = Median(normalUs), tallPassUs = Median(tallUs);
  std::printf("  borvante, %d scripted passes with NORMAL.FNT (16 rows) and the same glyphs 255 rows tall: %.1f and "
              "%.1f us per pass (median of 5 turns)\n",
              a.passes / 4, normalPassUs, tallPassUs);

  std::printf("\nTargets\n");
  // The summary went through both the plain and the shadow table, so one slow text in either mode
  // is enough to miss this.
  Target(sum.typedMaxBytes <= 4 && sum.firstKeyMaxBytes <= 16 && sum.typedMaxWrites <= 1,
         Fmt("typed key: at most %llu bytes (<= 4), the first of a box %llu (<= 16), %llu write (<= 1)",
             static_cast<unsigned long long>(sum.typedMaxBytes), static_cast<unsigned long long>(sum.firstKeyMaxBytes),
             static_cast<unsigned long long>(sum.typedMaxWrites)));
  Target(sum.bannerWorstRatio <= 1.25 && sum.bannerMaxWrites <= 1,
         Fmt("banner pass: at worst %.3f x the reference (<= 1.25), %llu write (<= 1)", sum.bannerWorstRatio,
             static_cast<unsigned long long>(sum.bannerMaxWrites)));
  // Judged on the plain run alone, as is the end further down; the shadow run's first screen and
  // end are measured but not judged.
  Target(plain.first.bytes <= 300, Fmt("first screen %llu bytes (<= 300)", static_cast<unsigned long long>(plain.first.bytes)));
  Target(sum.backMaxBytes <= 200, Fmt("back to the box at most %llu bytes (<= 200)", static_cast<unsigned long long>(sum.backMaxBytes)));
  Target(plain.end.bytes <= 120, Fmt("end %llu bytes (<= 120)", static_cast<unsigned long long>(plain.end.bytes)));
  {
    const Where& w = wheres[0];
    // Both limits must hold, so the lower one decides: with figlet at 2 ms and dialog at 6 ms they
    // are 3.0 and 3.6 ms, and 3.0 counts.
    Target(Median(w.cpu) <= 1.5 * Median(w.figletCpu) && Median(w.cpu) <= 0.6 * Median(w.dialogCpu),
           Fmt("start to exit in %s %.3f ms CPU <= 1.5 x figlet HOLA's %.3f ms (x%.2f) and <= 0.6 x dialog's %.3f ms (x%.2f)",
               w.what, Median(w.cpu), Median(w.figletCpu), Median(w.cpu) / Median(w.figletCpu), Median(w.dialogCpu),
               Median(w.cpu) / Median(w.dialogCpu)));
  }
  if (listings >= 0)
    Target(listings <= 1, Fmt("in a directory of 10 000 files the current directory listed %d time(s) a run (<= 1)", listings));
  Target(tallPassUs <= 1.5 * normalPassUs, Fmt("CPU per pass with a 255-row font %.1f us <= 1.5 x a 16-row font's %.1f us (x%.2f)",
                                              tallPassUs, normalPassUs, tallPassUs / normalPassUs));
  // Sets the time to a first screen, from runs in the empty directory, against a complete figlet
  // run from spawn to exit.
  Target(startMs <= 1.5 * figMinWall,
         Fmt("time to the first screen %.2f ms <= 1.5 x figlet's quickest whole run %.2f ms (x%.2f)", startMs, figMinWall,
             startMs / figMinWall));
  // Only dialog's figure is a limit here; figlet's smallest peak is printed for comparison.
  Target(static_cast<double>(peakKb) <= 0.6 * static_cast<double>(dialogPeakKb),
         Fmt("peak RSS %ld KiB <= 0.6 x dialog's %ld KiB (x%.2f); figlet's %ld KiB", peakKb, dialogPeakKb,
             static_cast<double>(peakKb) / static_cast<double>(dialogPeakKb), figMinPeak));
  // Printed directly and not through Target, so it can never change the exit code.
  std::printf("  ----  CPU per scripted pass %.1f us, figlet's per line on a terminal %.1f us (x%.2f): reported, no target\n",
              perPassUs, figPerLineUs, perPassUs / figPerLineUs);
  std::printf("\n%s\n", Failures() ? "Some targets failed." : "All targets met.");
  return Failures() && a.strict ? 1 : 0;
}

}  // namespace
}  // namespace ptybench

int main(int argc, char** argv) {
  try {
    return ptybench::Main(argc, argv);
  } catch (const std::exception& e) {
    // Buffered report lines go out first, so the error comes after them when both streams end up
    // in the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 2;
  }
}
