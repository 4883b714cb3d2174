#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# borvante-banner beside figlet and toilet, in one run and in the same environment:
#   10 000 lines of standard input: CPU <= 0.5 x figlet's (standard font) and <= 0.5 x
#   toilet's, peak resident set below figlet's;
#   one `figlet HOLA`-style run from start to exit: CPU <= 0.8 x figlet's;
#   one line of 64 MiB without an LF: CPU <= 5 x a 16 MiB line's (linear: 4), peak
#   resident set below 16 MiB; -w 0 on a 16 MiB line below 32 MiB (the line's codes).
# CPU is user + system time of each child (wait4), medians over several runs taken in
# turns, so the machine's other load falls on all of them alike.
#   BENCH_BANNER_RUNS    runs over the 10 000 lines (default 7)
#   BENCH_BANNER_STARTS  single runs (default 301)
#   BENCH_BANNER_LONG    runs over each long line (default 3)
#   BENCH_STRICT         set to 1: a failed target makes the script fail
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=build-bench
RUNS=${BENCH_BANNER_RUNS:-7}
STARTS=${BENCH_BANNER_STARTS:-301}
LONG=${BENCH_BANNER_LONG:-3}

bash scripts/deps.sh run bench
# As bench/run.sh builds: Release, where g++ 12's -Wrestrict inside libstdc++ (GCC bug
# 105329) stays a warning. The build's output is shown only when it fails.
mkdir -p "$BUILD"
if ! { cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBORVANTE_BENCH=ON -DBORVANTE_TESTS=OFF \
         -DCMAKE_CXX_FLAGS=-Wno-error=restrict &&
       cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target borvante-banner borvante_banner_runs; } \
       >"$BUILD/banner-build.log" 2>&1; then
  cat "$BUILD/banner-build.log" >&2
  exit 1
fi

TOOL=$ROOT/$BUILD/bin/borvante-banner
RUNNER=$ROOT/$BUILD/bin/borvante_banner_runs
FIGLET=$(command -v figlet)
TOILET=$(command -v toilet)

# A clean place and an ordinary environment: a scratch directory as the current one and
# as HOME, the system's PATH; the same for the three programs.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export HOME=$WORK PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
unset XDG_DATA_HOME XDG_DATA_DIRS XDG_CONFIG_HOME COLUMNS

# Lines as people put them in banners: words, numbers, some long enough to wrap at 80.
texts=("Hola" "BORVANTE" "Que tal?" "Feliz 1994" "Hola mundo desde BBS" "AVISO" "Sysop" "Fin del mensaje")
: >lines.txt
for ((i = 0; i < 10000; i++)); do echo "${texts[i % ${#texts[@]}]} $i"; done >lines.txt
: >empty.txt
# Long lines without an LF: words, as a text pasted whole would be.
# (yes ends by SIGPIPE when head has enough: outside the pipeline pipefail watches)
head -c $((64 << 20)) < <(yes "Hola mundo desde BBS" | tr '\n' ' ') >line64.txt
head -c $((16 << 20)) line64.txt >line16.txt

# Each program must draw before it is timed.
"$TOOL" HOLA >/dev/null
"$FIGLET" HOLA >/dev/null
"$TOILET" HOLA >/dev/null

pass_fail() { awk -v a="$1" -v op="$2" -v b="$3" 'BEGIN { ok = (op == "<=") ? (a <= b) : (a < b); print ok ? "PASS" : "FAIL" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
failed=0
report() {  # label, value, op, target, unit/notes
  local verdict
  verdict=$(pass_fail "$2" "$3" "$4")
  [ "$verdict" = PASS ] || failed=1
  printf '  %-46s %10s   target %s %-8s %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

echo "== borvante-banner beside figlet and toilet"
echo "Machine:  $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Versions: $("$TOOL" --version); figlet $("$FIGLET" -I 1 2>/dev/null || echo '?'); $(dpkg-query -W -f='toilet ${Version}' toilet 2>/dev/null || echo toilet)"
echo "Output:   $(wc -c <<<"$("$TOOL" <lines.txt)") bytes from borvante-banner, $(wc -c <<<"$("$FIGLET" <lines.txt)") from figlet, $(wc -c <<<"$("$TOILET" <lines.txt)") from toilet"

echo
echo "10 000 lines of standard input (medians of $RUNS runs each):"
mapfile -t many < <("$RUNNER" "$RUNS" lines.txt "$TOOL" ::: "$FIGLET" ::: "$TOILET")
read -r tool_cpu tool_rss tool_status <<<"${many[0]}"
read -r fig_cpu fig_rss fig_status <<<"${many[1]}"
read -r toi_cpu toi_rss toi_status <<<"${many[2]}"
printf '  CPU ms:      borvante-banner %s, figlet %s, toilet %s\n' "$tool_cpu" "$fig_cpu" "$toi_cpu"
printf '  peak RSS KiB: borvante-banner %s, figlet %s, toilet %s\n' "$tool_rss" "$fig_rss" "$toi_rss"
report "CPU, borvante-banner / figlet" "$(ratio "$tool_cpu" "$fig_cpu")" "<=" 0.5
report "CPU, borvante-banner / toilet" "$(ratio "$tool_cpu" "$toi_cpu")" "<=" 0.5
report "peak RSS KiB, borvante-banner (figlet's)" "$tool_rss" "<" "$fig_rss"

echo
echo "One banner, start to exit: HOLA (medians of $STARTS runs each):"
# toilet takes twenty times as long as the others and would leave the caches cold for
# each of their runs: it is timed in turns of its own.
mapfile -t one < <("$RUNNER" "$STARTS" empty.txt "$TOOL" HOLA ::: "$FIGLET" HOLA)
read -r tool1_cpu tool1_rss _ <<<"${one[0]}"
read -r fig1_cpu fig1_rss _ <<<"${one[1]}"
read -r toi1_cpu toi1_rss _ < <("$RUNNER" $(((STARTS + 9) / 10)) empty.txt "$TOILET" HOLA)
printf '  CPU ms:      borvante-banner %s, figlet %s, toilet %s\n' "$tool1_cpu" "$fig1_cpu" "$toi1_cpu"
printf '  peak RSS KiB: borvante-banner %s, figlet %s, toilet %s\n' "$tool1_rss" "$fig1_rss" "$toi1_rss"
report "CPU, borvante-banner / figlet" "$(ratio "$tool1_cpu" "$fig1_cpu")" "<=" 0.8

echo
echo "One line without an LF (medians of $LONG runs each):"
read -r l16_cpu l16_rss l16_status < <("$RUNNER" "$LONG" line16.txt "$TOOL")
read -r l64_cpu l64_rss l64_status < <("$RUNNER" "$LONG" line64.txt "$TOOL")
read -r w0_cpu w0_rss w0_status < <("$RUNNER" "$LONG" line16.txt "$TOOL" -w 0)
printf '  CPU ms:      16 MiB %s, 64 MiB %s, 16 MiB with -w 0 %s\n' "$l16_cpu" "$l64_cpu" "$w0_cpu"
printf '  peak RSS KiB: 16 MiB %s, 64 MiB %s, 16 MiB with -w 0 %s\n' "$l16_rss" "$l64_rss" "$w0_rss"
report "CPU, 64 MiB line / 16 MiB line" "$(ratio "$l64_cpu" "$l16_cpu")" "<=" 5
report "peak RSS KiB, 64 MiB line" "$l64_rss" "<" 16384
report "peak RSS KiB, -w 0 on a 16 MiB line" "$w0_rss" "<" 32768

for s in "$tool_status" "$fig_status" "$toi_status" "$l16_status" "$l64_status" "$w0_status"; do
  [ "$s" = 0 ] || { echo "a program failed (exit status $s)" >&2; failed=1; }
done
if [ "$failed" = 1 ] && [ "${BENCH_STRICT:-}" = 1 ]; then exit 1; fi
exit 0
