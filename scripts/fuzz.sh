#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets in build-fuzz and runs each for a bounded time, starting from
# the seeds in fuzz/corpus. Fails on any crash, sanitizer report or broken invariant.
#   FUZZ_SECONDS   seconds per target (default 8; about a minute in all)
#   FUZZ_TARGETS   the targets to run (default: all of them)
#   FUZZ_JOBS      parallel fuzzing processes per target (default 1)
# What a run finds is kept in build-fuzz/corpus/<target>; crashing inputs in
# build-fuzz/artifacts. The seeds in the source tree are never written to.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_FUZZ:-$ROOT/build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-8}"
# Every fuzz/NAME_fuzz.cpp is a target.
ALL_TARGETS="$(cd "$ROOT/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//' | tr '\n' ' ')"
TARGETS="${FUZZ_TARGETS:-$ALL_TARGETS}"
JOBS_EACH="${FUZZ_JOBS:-1}"
CXX_FUZZ="${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14 || true)}"

if [ -z "$CXX_FUZZ" ]; then
  echo "fuzz: clang++ is needed (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 1
fi

mkdir -p "$BUILD"
# Warnings are held to account by the g++ build; this one looks for run-time faults.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBORVANTE_FUZZ=ON -DBORVANTE_TESTS=OFF -DBORVANTE_WERROR=OFF >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" --target fuzz_targets -j "$(nproc 2>/dev/null || echo 2)"

# The targets work in a scratch directory of their own under TMPDIR; memory-backed if possible.
SCRATCH_BASE=/tmp
[ -w /dev/shm ] && SCRATCH_BASE=/dev/shm
SCRATCH="$(mktemp -d "$SCRATCH_BASE/borvante-fuzz.XXXXXX")"
trap 'rm -rf "$SCRATCH"' EXIT
export TMPDIR="$SCRATCH"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

mkdir -p "$BUILD/artifacts" "$BUILD/logs"
failed=()
summary=()
for t in $TARGETS; do
  bin="$BUILD/fuzz/fuzz_$t"
  seeds="$ROOT/fuzz/corpus/$t"
  work="$BUILD/corpus/$t"
  log="$BUILD/logs/$t.log"
  mkdir -p "$work"
  extra=()
  case "$t" in
    fontconv) extra+=(-max_len=70000) ;;  # whole fonts, and .FNTs taller than 255 rows
    msgfile) extra+=(-max_len=16384) ;;
  esac
  if [ "$JOBS_EACH" -gt 1 ]; then
    extra+=(-fork="$JOBS_EACH")
  fi
  echo "fuzz: $t for ${SECONDS_EACH}s"
  set +e
  "$bin" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD/artifacts/$t-" "${extra[@]}" "$work" "$seeds" >"$log" 2>&1
  rc=$?
  set -e
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  summary+=("$(printf '%-10s %12s execs  %6s edges  %s' "$t" "${execs:-?}" "${cov:-?}" "$([ $rc -eq 0 ] && echo ok || echo FAILED)")")
  if [ $rc -ne 0 ]; then
    failed+=("$t")
    echo "fuzz: $t FAILED (exit $rc); the end of $log:" >&2
    tail -60 "$log" >&2
  fi
done

echo
echo "fuzz summary (${SECONDS_EACH}s per target):"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failing targets: ${failed[*]}; inputs in $BUILD/artifacts" >&2
  exit 1
fi
