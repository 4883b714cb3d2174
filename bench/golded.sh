#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The insertion bench: builds BORVANTE for speed in build-bench, then has the real program
# insert into a 100 MB message on a pseudo-terminal, and prints its peak memory and its
# time against cp copying the same file, each beside its target with PASS or FAIL.
#   GOLDED_BENCH_MB    the message's size in MB (100)
#   GOLDED_BENCH_RUNS  runs for the medians (3)
#   GOLDED_BENCH_DIR   where the message is made (default: the build directory, on disk)
#   BENCH_STRICT       set to 1: a failed target makes the command fail
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-bench
bash scripts/deps.sh run bench

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBORVANTE_BENCH=ON -DBORVANTE_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-Wno-error=restrict >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target borvante borvante_goldedbench

args=(--mb "${GOLDED_BENCH_MB:-100}" --runs "${GOLDED_BENCH_RUNS:-3}")
[ -n "${GOLDED_BENCH_DIR:-}" ] && args+=(--dir "$GOLDED_BENCH_DIR")

echo
echo "== Insertion into a big message (GOLDED.MSG)"
set +e
"$BUILD"/bin/borvante_goldedbench "${args[@]}"
status=$?
set -e
[ "${BENCH_STRICT:-}" = 1 ] && exit "$status"
exit 0
