// SPDX-License-Identifier: MIT
// What the write-counting shim shares with the bench: counters in a small file that
// both map, so the bench reads them without the program making a single extra call.
#pragma once

#include <atomic>
#include <cstdint>

namespace bench {

// The environment variable that names the shared file; the bench creates it.
inline constexpr const char* kShimFileVar = "BORVANTE_BENCH_SHM";

struct ShimCounters {
  std::atomic<uint64_t> ttyWrites{0};  // write/writev calls on a terminal
  std::atomic<uint64_t> ttyBytes{0};   // bytes those calls wrote
  std::atomic<uint64_t> inputWaits{0};  // polls for input
  std::atomic<uint64_t> cpuNs{0};       // the process's CPU time at the last of them
  std::atomic<uint64_t> pid{0};         // the process that loaded the shim
  // Set by the bench before the start: cpuNs is left alone, since reading the CPU clock
  // is a system call of its own that would count in the program's CPU.
  std::atomic<uint64_t> noClock{0};
};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "shared counters need lock-free atomics");

}  // namespace bench
