// SPDX-License-Identifier: MIT
// Micro-benchmarks of the two costs of a pass: drawing a banner into the output file and
// the console (Doit), and turning the cell buffer into terminal bytes (the screen diff).
// The screens come from the real program, run on a scripted machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process/machine.h"
#include "platform/process/progend.h"
#include "platform/tty/render.h"
#include "program/borvante.h"
#include "tests/support/test_machine.h"

namespace {

// CP437 texts, as the box delivers them.
const std::string kPlain = "BORVANTE";
const std::string kNine = "\xA8Qu\x82 tal?";  // ¿Qué tal?

// A scratch directory that is the current one while the benchmarks run, with nothing
// along PATH or in the configuration directory, so the program's defaults hold.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    char tmpl[] = "/tmp/borvante-micro-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir = tmpl;
    std::filesystem::current_path(dir);
    setenv("PATH", "", 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(dir, ec);
  }
};

Scratch& TheScratch() {
  static Scratch s;
  return s;
}

// Every screen the program shows, in order.
class Capture : public platform::Display {
 public:
  std::vector<platform::Screen> shots;
  void Update(platform::Screen& s) override {
    shots.push_back(s);
    s.bells = 0;
  }
};

// The screens of one pass of the real program: the empty box, the box after each typed
// character, the banner, the box again.
std::vector<platform::Screen> PassScreens(const std::string& text, bool shadow) {
  TheScratch();
  testing_support::TestMachine t;
  Capture capture;
  t.m.display = &capture;
  t.m.run.programPath = std::string(BORVANTE_BUILD_DIR) + "/bin/borvante";
  if (shadow) t.m.run.args = {"/s"};
  t.input.Type(text);
  t.input.Press({13});
  t.input.Type(" ");
  t.input.Press({13});
  borvante::StartModules();
  platform::RunProgram([] {
    auto program = std::make_unique<borvante::Borvante>();
    program->Main();
  });
  if (capture.shots.size() < text.size() + 3) throw std::runtime_error("the program showed too few screens");
  capture.shots.resize(text.size() + 3);
  return capture.shots;
}

// The renderer for the bench's terminal: TERM=xterm-256color, whose entry has bce, ED, EL,
// ECH and REP.
platform::RenderOptions XtermOptions() {
  platform::RenderOptions o;
  o.caps = platform::TermCaps{.entry = true, .bce = true, .ed = true, .el = true, .ech = true, .rep = true};
  return o;
}

// The renderer keeps what the terminal shows: going back to `from` untimed leaves it in
// the state the timed update starts from.
void TimedUpdate(benchmark::State& state, platform::Screen from, platform::Screen to) {
  platform::ScreenRenderer r(XtermOptions());
  r.Start();
  r.Update(from);
  size_t bytes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::string out = r.Update(to);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(out.data());
    bytes = out.size();
    r.Update(from);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_UpdateTypedChar(benchmark::State& state) {
  auto shots = PassScreens(kPlain, false);
  // Typing the fifth character, then taking it away: each update is one key in the box.
  platform::Screen a = shots[4], b = shots[5];
  platform::ScreenRenderer r(XtermOptions());
  r.Start();
  r.Update(a);
  size_t bytes = 0;
  bool forward = true;
  for (auto _ : state) {
    std::string out = r.Update(forward ? b : a);
    benchmark::DoNotOptimize(out.data());
    if (forward) bytes = out.size();
    forward = !forward;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UpdateTypedChar);

void BM_UpdateBannerPass(benchmark::State& state) {
  bool shadow = state.range(0) != 0;
  const std::string& text = shadow ? kNine : kPlain;
  auto shots = PassScreens(text, shadow);
  TimedUpdate(state, shots[text.size()], shots[text.size() + 1]);
  state.SetLabel(shadow ? "shadow, 9 chars" : "plain, 8 chars");
}
BENCHMARK(BM_UpdateBannerPass)->Arg(0)->Arg(1)->UseManualTime();

void BM_UpdateBackToBox(benchmark::State& state) {
  auto shots = PassScreens(kPlain, false);
  TimedUpdate(state, shots[kPlain.size() + 1], shots[kPlain.size() + 2]);
}
BENCHMARK(BM_UpdateBackToBox)->UseManualTime();

// Keys as a script gives them: each pass's text and Enter at once, the key to go on once
// the banner is shown; the program sees a key as ready unless it comes after a wait.
class ScriptKeys : public platform::KeyInput {
 public:
  struct Key {
    platform::Keystroke key;
    bool afterWait;
  };
  std::deque<Key> keys;
  void Pass(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) keys.push_back({static_cast<uint8_t>(text[i]), i == 0});
    keys.push_back({13, text.empty()});
    keys.push_back({' ', true});
  }
  bool KeyReady() override { return !keys.empty() && !keys.front().afterWait; }
  std::optional<platform::Keystroke> WaitKey() override {
    if (keys.empty()) {
      platform::g_pendingStop = platform::kTerminate;
      return std::nullopt;
    }
    platform::Keystroke k = keys.front().key;
    keys.pop_front();
    return k;
  }
};

// The terminal's work without the terminal: the updates are made and dropped.
class Rendered : public platform::Display {
 public:
  platform::ScreenRenderer r{XtermOptions()};
  size_t bytes = 0;
  Rendered() { bytes += r.Start().size(); }
  void Update(platform::Screen& s) override {
    std::string out = r.Update(s);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
};

// Whole scripted passes of the real program in one run (the four texts in turn), with
// the output file on disk and the updates rendered: what a pass costs beside the
// terminal's own system calls. The run's start and end are shared by its passes.
void BM_ScriptedPasses(benchmark::State& state) {
  const int passes = static_cast<int>(state.range(0));
  const std::vector<std::string> texts = {"Hola", kPlain, "A\xA4o 1994", kNine};
  TheScratch();
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove("BORVANTE.TXT");
    platform::Machine m;
    platform::g_pendingStop = platform::kNoStop;
    ScriptKeys keys;
    Rendered shown;
    m.keys = &keys;
    m.display = &shown;
    m.run.programPath = std::string(BORVANTE_BUILD_DIR) + "/bin/borvante";
    for (int p = 0; p < passes; ++p) keys.Pass(texts[static_cast<size_t>(p) % texts.size()]);
    keys.Pass("");
    borvante::StartModules();
    state.ResumeTiming();
    platform::RunProgram([] {
      auto program = std::make_unique<borvante::Borvante>();
      program->Main();
    });
    bytes = shown.bytes;
  }
  platform::g_pendingStop = platform::kNoStop;
  state.counters["per_pass"] = benchmark::Counter(static_cast<double>(passes),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  state.counters["bytes_per_pass"] = static_cast<double>(bytes) / passes;
}
BENCHMARK(BM_ScriptedPasses)->Arg(200)->Unit(benchmark::kMillisecond);

// NORMAL.FNT with each glyph stretched to `rows` rows, in the scratch directory.
std::string TallFont(int rows) {
  std::ifstream in(std::string(BORVANTE_SOURCE_DIR) + "/fonts/NORMAL.FNT", std::ios::binary);
  const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t height = font.size() > 16 ? (font.size() - 16) / 256 : 0;
  if (height == 0) return {};
  std::string tall = font.substr(0, 16);
  for (size_t c = 0; c < 256; ++c)
    for (int r = 0; r < rows; ++r) tall += font[16 + c * height + static_cast<size_t>(r) * height / static_cast<size_t>(rows)];
  const std::string name = "TALL" + std::to_string(rows) + ".FNT";
  std::ofstream(name, std::ios::binary) << tall;
  return name;
}

// Doit into a real file, as a pass draws it: the console gets the banner from row 3. A
// font taller than the screen scrolls it up a row for each row beyond.
void BM_Doit(benchmark::State& state) {
  bool shadow = state.range(0) != 0;
  const int rows = static_cast<int>(state.range(1));
  const std::string& text = shadow ? kNine : kPlain;
  TheScratch();
  testing_support::TestMachine t;
  auto p = std::make_unique<borvante::Borvante>();
  p->DoShadow = shadow;
  p->LoadFont(rows == 16 ? std::string(BORVANTE_SOURCE_DIR) + "/fonts/NORMAL.FNT" : TallFont(rows));
  if (p->FontH != rows) {
    state.SkipWithError("the font did not load");
    return;
  }
  p->T.Assign("MICRO.TXT");
  p->T.Rewrite();
  platform::Console& crt = t.m.crt;
  crt.TextAttr = 0x07;
  int n = 0;
  for (auto _ : state) {
    crt.GotoXY(1, 3);
    p->X = 1;
    p->Doit(text);
    if (++n % 4096 == 0) {  // keep the file small
      state.PauseTiming();
      p->T.Close();
      p->T.Rewrite();
      state.ResumeTiming();
    }
  }
  p->T.Close();
  state.SetLabel(shadow ? "shadow, 9 chars" : "plain, 8 chars");
  state.counters["rows"] = p->FontH;
}
BENCHMARK(BM_Doit)->Args({0, 16})->Args({1, 16})->Args({0, 255});

}  // namespace

BENCHMARK_MAIN();
