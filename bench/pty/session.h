// SPDX-License-Identifier: MIT
// A session the write-counting shim reports on, and what each update of it cost: bytes by
// what they were spent on, write calls, CPU, and the reference encoding of the same change.
#pragma once

#include "bench/pty/common.h"

namespace ptybench {

bench::Frame SnapFrame(const e2e::TermSession& s);

class SharedCounters {
 public:
  SharedCounters() : file_("shm") {
    int fd = open(file_.Path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 4096) != 0) throw std::runtime_error("cannot size " + file_.Path());
    void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) throw std::runtime_error("mmap");
    c_ = new (p) bench::ShimCounters();
  }
  ~SharedCounters() { munmap(c_, 4096); }
  SharedCounters(const SharedCounters&) = delete;
  SharedCounters& operator=(const SharedCounters&) = delete;
  const std::string& Path() const { return file_.Path(); }
  bench::ShimCounters* operator->() { return c_; }

 private:
  TempFile file_;
  bench::ShimCounters* c_ = nullptr;
};

// The terminal's pen after the SGR sequences it received, in PC colours.
class PenTracker {
 public:
  // Takes the SGR sequences that arrived since the last call.
  void Follow(const e2e::TermSession& s) {
    for (const e2e::Csi& c : s.CsiSequences()) {
      if (c.offset < seen_) continue;
      if (c.final == 'm' && c.leader.empty() && c.intermediates.empty()) Apply(c.params);
    }
    seen_ = s.Raw().size();
  }
  std::optional<bench::Pen> Pen() const { return pen_; }

 private:
  void Apply(std::vector<int> p) {
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i] < 0 ? 0 : p[i];
      if (v == 0) {
        pen_ = bench::Pen{};
        continue;
      }
      if (v == 38 || v == 48) {  // extended colours: the bench's terminal gets none of them
        pen_.reset();
        i = p.size();
        continue;
      }
      if (!pen_) continue;
      if (v == 5) pen_->blink = true;
      else if (v == 25) pen_->blink = false;
      else if (v == 7) pen_->reverse = true;
      else if (v == 27) pen_->reverse = false;
      else if (v >= 30 && v <= 37) pen_->fg = e2e::AnsiToPc(v - 30);
      else if (v >= 90 && v <= 97) pen_->fg = e2e::AnsiToPc(v - 90 + 8);
      else if (v == 39) pen_->fg = -1;
      else if (v >= 40 && v <= 47) pen_->bg = e2e::AnsiToPc(v - 40);
      else if (v >= 100 && v <= 107) pen_->bg = e2e::AnsiToPc(v - 100 + 8);
      else if (v == 49) pen_->bg = -1;
    }
  }
  size_t seen_ = 0;
  std::optional<bench::Pen> pen_ = bench::Pen{};  // a fresh terminal draws with the defaults
};

// What an update's bytes were spent on.
struct Spend {
  size_t glyphs = 0, moves = 0, colours = 0, erases = 0, repeats = 0, cursor = 0, other = 0;
};

Spend Classify(std::string_view b);

// One update as the terminal got it.
struct Step {
  Spend spend;
  uint64_t bytes = 0, writes = 0;
  double cpuUs = 0;  // the program's CPU from one wait for input to the next
  bench::Encoding ref;  // the reference encoding of the same change
  double Ratio() const {
    return ref.Total() ? static_cast<double>(bytes) / static_cast<double>(ref.Total()) : 0;
  }
};

// A session the shim reports on: each key is sent when the program waits for input and
// counts as done when it waits again and the terminal holds every byte it wrote.
class Driven {
 public:
  Driven(e2e::TermSession& s, SharedCounters& c, bool refs) : s_(s), c_(c), refs_(refs) {}

  // The first screen, from a terminal that shows nothing yet.
  Step First() {
    Settle(0);
    bench::Frame blank(s_.Cols(), s_.Rows());
    blank.pen = bench::Pen{};
    return Measure(0, 0, 0, blank, false);
  }

  Step Key(std::string_view key) {
    uint64_t bytes = s_.Raw().size(), writes = c_->ttyWrites.load(), waits = c_->inputWaits.load();
    uint64_t cpu = c_->cpuNs.load();
    std::optional<bench::Frame> before;
    if (refs_) before = Snap();
    s_.Send(key);
    Settle(waits);
    return Measure(bytes, writes, cpu, before, false);
  }

  // The key that ends the program: its last update and the end, until it has exited.
  Step End(std::string_view key) {
    uint64_t bytes = s_.Raw().size(), writes = c_->ttyWrites.load();
    std::optional<bench::Frame> before;
    if (refs_) before = Snap();
    s_.Send(key);
    e2e::ExitStatus st = s_.WaitExit(Ms{30000});
    if (!(st == e2e::ExitStatus::Exited(0))) throw std::runtime_error("the program ended with " + st.ToString());
    return Measure(bytes, writes, c_->cpuNs.load(), before, true);
  }

 private:
  void Settle(uint64_t waitsBefore) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      s_.Pump(Ms{0});
      if (c_->inputWaits.load() > waitsBefore && s_.Raw().size() == c_->ttyBytes.load()) return;
      if (!s_.Running()) throw std::runtime_error("the program ended in the middle of the script\n" + s_.Dump());
      if (Clock::now() > deadline)
        throw std::runtime_error("no idle program after 10 s: the terminal got " + std::to_string(s_.Raw().size()) +
                                 " bytes, the program wrote " + std::to_string(c_->ttyBytes.load()) + "\n" +
                                 s_.Dump());
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }

  bench::Frame Snap() {
    bench::Frame f = SnapFrame(s_);
    pens_.Follow(s_);
    f.pen = pens_.Pen();
    return f;
  }

  // The reference bytes for the change the terminal just went through, checked: a fresh
  // libvterm that got everything before this step, then them, shows what the program's
  // bytes made it show.
  bench::Encoding Reference(uint64_t from, const bench::Frame& before, const bench::Frame& after, bool end) {
    bench::Encoding ref = bench::Encode(before, after, end);
    bench::VtScreen check(s_.Cols(), s_.Rows());
    check.Feed(std::string_view(s_.Raw()).substr(0, from));
    check.Feed(ref.bytes);
    if (auto wrong = bench::FirstSeenDifference(check.Snap(), after))
      throw std::runtime_error("the reference encoding does not give the program's screen: " + *wrong + "\n" +
                               e2e::Escape(ref.bytes));
    return ref;
  }

  Step Measure(uint64_t bytes, uint64_t writes, uint64_t cpuNs, const std::optional<bench::Frame>& before, bool end) {
    Step st;
    st.bytes = s_.Raw().size() - bytes;
    st.spend = Classify(std::string_view(s_.Raw()).substr(bytes));
    st.writes = c_->ttyWrites.load() - writes;
    st.cpuUs = static_cast<double>(c_->cpuNs.load() - cpuNs) / 1000.0;
    if (before) st.ref = Reference(bytes, *before, Snap(), end);
    return st;
  }

  e2e::TermSession& s_;
  SharedCounters& c_;
  bool refs_;
  PenTracker pens_;
};

}  // namespace ptybench
