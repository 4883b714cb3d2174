#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything in build-asan with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer, runs the whole test suite (unit and end-to-end) and fails on any test
# failure or any sanitizer report, also from a program a test started and did not check.
#   CXX_SANITIZE   the compiler (default clang++, else g++)
#   CTEST_ARGS     more arguments for ctest (e.g. -R Faults)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_ASAN:-$ROOT/build-asan}"
CXX_SANITIZE="${CXX_SANITIZE:-$(command -v clang++ || command -v g++)}"
case "$(basename "$CXX_SANITIZE")" in
  clang*) CC_SANITIZE="${CXX_SANITIZE/clang++/clang}" ;;
  *) CC_SANITIZE="${CXX_SANITIZE/g++/gcc}" ;;
esac
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
SAN="-fsanitize=address,undefined"
mkdir -p "$BUILD"
REPORTS="$BUILD/sanitizer-reports"

# The options are built into every program of this build, so a sanitized program keeps
# them whatever environment a test gives it (the end-to-end harness gives a clean one).
# Reports go to files, where this script finds them whoever started the program.
ASAN_OPTS="detect_leaks=1:abort_on_error=1:log_path=$REPORTS/asan"
UBSAN_OPTS="halt_on_error=1:print_stacktrace=1:log_path=$REPORTS/ubsan"
cat >"$BUILD/sanitizer-defaults.c" <<C
const char* __asan_default_options(void) { return "$ASAN_OPTS"; }
const char* __ubsan_default_options(void) { return "$UBSAN_OPTS"; }
C
"$CC_SANITIZE" -c -O1 -fPIC "$BUILD/sanitizer-defaults.c" -o "$BUILD/sanitizer-defaults.o"

# Warnings are held to account by the g++ build; this one looks for run-time faults.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_SANITIZE" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBORVANTE_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$SAN -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN $BUILD/sanitizer-defaults.o" >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j "$JOBS"

rm -rf "$REPORTS"
mkdir -p "$REPORTS"
export ASAN_OPTIONS="$ASAN_OPTS"
export UBSAN_OPTIONS="$UBSAN_OPTS"
status=0
# shellcheck disable=SC2086
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 600 ${CTEST_ARGS:-}) || status=$?

shopt -s nullglob
reports=("$REPORTS"/*)
if [ ${#reports[@]} -gt 0 ]; then
  echo "sanitize: ${#reports[@]} sanitizer report(s):" >&2
  for r in "${reports[@]}"; do
    echo "---- $r" >&2
    cat "$r" >&2
  done
  status=1
fi
if [ $status -ne 0 ]; then
  echo "sanitize: FAILED" >&2
  exit $status
fi
echo "sanitize: all tests passed, no sanitizer reports"
