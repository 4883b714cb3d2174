// SPDX-License-Identifier: MIT
#include "bench/pty/report.h"

namespace ptybench {

// Turns measured traffic into printed tables and keeps the count of missed targets. PrintTraffic
// prints a row for each text of one mode and raises the maxima in the caller's summary, so a
// summary passed through several calls ends with the worst figures of them all. Target prints a
// verdict and adds a failure to the shared counter, which Failures reads back for the exit code.
int g_failures = 0;

int Failures() { return g_failures; }

void Target(bool ok, const std::string& what) {
  std::printf("  %s  %s\n", ok ? "PASS" : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

std::string Fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  // Text beyond 511 characters is cut off, and the result still ends with a null.
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

std::string Range(uint64_t lo, uint64_t hi) {
  return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
}

void PrintSpend(const Step& st) {
  const Spend& sp = st.spend;
  // The reference goes through the same classifier as the program's bytes, so both lines are split
  // by the same rules.
  const Spend ref = Classify(st.ref.bytes);
  std::printf("    last banner, %zu changed cells: sent %zu glyph + %zu move + %zu colour + %zu erase + %zu repeat + %zu cursor"
              " + %zu other bytes;\n"
              "                 reference %zu glyph + %zu move + %zu colour + %zu erase + %zu repeat + %zu cursor bytes\n",
              st.ref.cells, sp.glyphs, sp.moves, sp.colours, sp.erases, sp.repeats, sp.cursor, sp.other, ref.glyphs,
              ref.moves, ref.colours, ref.erases, ref.repeats, ref.cursor);
}

void PrintTraffic(const char* mode, const Traffic& t, TrafficSummary& sum) {
  std::printf("\n  %s mode (each figure: bytes sent / the reference's)\n", mode);
  std::printf("    %-11s | first key  other keys  writes | banner  ratio  writes | back to box  writes\n", "text");
  for (const TextTraffic& tt : t.texts) {
    // The minima start at the top of the range and the maxima at 0, so the first value seen sets
    // both. The loop skips key 0, which has a column of its own, so a text needs at least two
    // characters to give a range.
    uint64_t lo = UINT64_MAX, hi = 0, rlo = UINT64_MAX, rhi = 0, wmax = 0;
    for (size_t k = 1; k < tt.typed.size(); ++k) {
      const Step& st = tt.typed[k];
      lo = std::min(lo, st.bytes);
      hi = std::max(hi, st.bytes);
      rlo = std::min<uint64_t>(rlo, st.ref.Total());
      rhi = std::max<uint64_t>(rhi, st.ref.Total());
    }
    // Unlike the byte range, the write count takes in the first key too.
    for (const Step& st : tt.typed) wmax = std::max(wmax, st.writes);
    const Step& first = tt.typed.front();
    sum.firstKeyMaxBytes = std::max(sum.firstKeyMaxBytes, first.bytes);
    sum.typedMaxBytes = std::max(sum.typedMaxBytes, hi);
    sum.typedMaxWrites = std::max(sum.typedMaxWrites, wmax);
    sum.bannerMaxWrites = std::max(sum.bannerMaxWrites, tt.banner.writes);
    sum.bannerWorstRatio = std::max(sum.bannerWorstRatio, tt.banner.Ratio());
    sum.backMaxBytes = std::max(sum.backMaxBytes, tt.back.bytes);
    // Pad by characters, not bytes, for the accented texts.
    std::string name = tt.text;
    size_t width = Utf8Chars(name).size();
    // A name of 9 characters gets 2 spaces. One of 11 or more gets none: the test comes first
    // because the unsigned subtraction would wrap.
    name += std::string(width < 11 ? 11 - width : 0, ' ');
    const std::string firstKey = std::to_string(first.bytes) + "/" + std::to_string(first.ref.Total());
    const std::string others = Range(lo, hi) + "/" + Range(rlo, rhi);
    const std::string banner = std::to_string(tt.banner.bytes) + "/" + std::to_string(tt.banner.ref.Total());
    const std::string back = std::to_string(tt.back.bytes) + "/" + std::to_string(tt.back.ref.Total());
    std::printf("    %s | %9s  %10s  %6llu | %9s  %5.3f  %6llu | %11s  %6llu\n", name.c_str(), firstKey.c_str(),
                others.c_str(), static_cast<unsigned long long>(wmax), banner.c_str(), tt.banner.Ratio(),
                static_cast<unsigned long long>(tt.banner.writes), back.c_str(),
                static_cast<unsigned long long>(tt.back.writes));
  }
  // Breaks down just the last text's banner, so the traffic must hold at least one text.
  PrintSpend(t.texts.back().banner);
}

}  // namespace ptybench
