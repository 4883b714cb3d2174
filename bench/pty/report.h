// SPDX-License-Identifier: MIT
// The report: each target with PASS or FAIL, and the traffic tables.
#pragma once

#include "bench/pty/traffic.h"

namespace ptybench {

// How many targets failed so far.
int Failures();

// Prints a target's line with PASS or FAIL and counts a failure.
void Target(bool ok, const std::string& what);

// printf into a string, for the targets' lines.
std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));

struct TrafficSummary {
  uint64_t firstKeyMaxBytes = 0, typedMaxBytes = 0, typedMaxWrites = 0, bannerMaxWrites = 0, backMaxBytes = 0;
  double bannerWorstRatio = 0;
};

// "lo", or "lo-hi" when they differ.
std::string Range(uint64_t lo, uint64_t hi);

// How the last banner's bytes were spent, beside its reference's.
void PrintSpend(const Step& st);

// One mode's table of bytes and writes a text, gathering the worst figures in `sum`.
void PrintTraffic(const char* mode, const Traffic& t, TrafficSummary& sum);

}  // namespace ptybench
