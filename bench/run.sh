#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make bench: builds BORVANTE for speed in build-bench, then runs the micro-benchmarks and
# the pty bench (the real program on a pseudo-terminal, figlet beside it).
#   BENCH_PASSES  scripted passes for the CPU figure (2000)
#   BENCH_RUNS    runs for the start-up medians (15)
#   BENCH_STRICT  set to 1: a failed target makes the command fail
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-bench
PASSES=${BENCH_PASSES:-2000}
RUNS=${BENCH_RUNS:-15}

# The tools the bench compares with and counts with, from Debian, beside the build's own.
bash scripts/deps.sh run bench

# Release is -O3, where g++ 12 reports a -Wrestrict inside libstdc++'s string copy that
# cannot happen (GCC bug 105329): it stays a warning here instead of stopping the build.
# The program is linked as users install it; the write-counting shim is preloaded into it.
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBORVANTE_BENCH=ON -DBORVANTE_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-Wno-error=restrict >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" \
  --target borvante borvante_micro borvante_ptybench borvante_wshim borvante_encoder_test

echo
echo "== Machine"
cpu_family=$(lscpu | sed -n 's/^CPU family: *//p' | head -1)
cpu_model=$(lscpu | sed -n 's/^Model: *//p' | head -1)
echo "CPU:      $(lscpu | sed -n 's/^Model name: *//p' | head -1) (family $cpu_family, model $cpu_model), $(nproc) cores"
echo "Kernel:   $(uname -sr)"
echo "Compiler: $(c++ --version | head -1)"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"

echo
echo "== The reference encoding's own checks"
if ! "$BUILD"/bin/borvante_encoder_test >"$BUILD/encoder_test.log" 2>&1; then
  cat "$BUILD/encoder_test.log"
  exit 1
fi
tail -1 "$BUILD/encoder_test.log"

echo
echo "== Micro-benchmarks (Google Benchmark; $BUILD/micro.json)"
"$BUILD"/bin/borvante_micro --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$BUILD/micro.json" --benchmark_out_format=json

echo
echo "== The program on a pseudo-terminal ($BUILD/bench-report.txt)"
strict=()
[ "${BENCH_STRICT:-}" = 1 ] && strict=(--strict)
set +e
"$BUILD"/bin/borvante_ptybench --passes "$PASSES" --runs "$RUNS" "${strict[@]}" |
  tee "$BUILD/bench-report.txt"
status=${PIPESTATUS[0]}
set -e

# The two benches of their own: borvante-banner beside figlet and toilet, and the
# insertion into a 100 MB message beside cp. Each prints its figures beside its targets.
for part in banner golded; do
  echo
  echo "== bench/$part.sh"
  set +e
  bash "bench/$part.sh" | tee -a "$BUILD/bench-report.txt"
  part_status=${PIPESTATUS[0]}
  set -e
  [ "$part_status" -ne 0 ] && [ "$status" -eq 0 ] && status=$part_status
done
exit "$status"
