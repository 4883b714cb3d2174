#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the bundled fonts in fonts/ with borvante-fnt from the freely licensed bitmap
# fonts of Debian's packages: console-setup-linux, console-data (console fonts, PSF) and
# xfonts-base (X11 fonts, PCF). Installs what is missing (scripts/deps.sh) and builds the
# converter in a build of its own.
#   scripts/make-fonts.sh [OUTPUT_DIR]   the bundled fonts (default fonts/)
#   scripts/make-fonts.sh --survey       every font of those packages and psf-unifont:
#                                        converts or not, height, CP437 codes left empty
# BORVANTE_FNT=path uses that borvante-fnt instead of building one.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CONSOLE=/usr/share/consolefonts
X11=/usr/share/fonts/X11/misc
bash "$ROOT/scripts/deps.sh" run fonts

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FNT=${BORVANTE_FNT:-}
if [ -z "$FNT" ]; then
  # The converter alone, in a build of its own: the fonts it makes are what the build copies.
  cmake -S "$ROOT" -B "$WORK/build" -DBORVANTE_TESTS=OFF >/dev/null
  cmake --build "$WORK/build" --target borvante-fnt -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
  FNT=$WORK/build/bin/borvante-fnt
fi

# --survey: one line a font file, "package<TAB>file<TAB>rows codes-left-empty" or the
# reason it does not convert, then the counts.
if [ "${1:-}" = --survey ]; then
  total=0 converted=0 few=0
  for pkg in console-setup-linux console-data psf-unifont xfonts-base; do
    while read -r file; do
      total=$((total + 1))
      if err=$("$FNT" -v -o "$WORK/s.FNT" "$file" 2>&1); then
        rows=$(( ($(stat -c %s "$WORK/s.FNT") - 16) / 256 ))
        empty=$(grep -c 'no glyph' <<<"$err" || true)
        order=$(grep -q 'no Unicode table' <<<"$err" && echo ' (no Unicode table: taken in CP437 order)' || true)
        converted=$((converted + 1))
        [ "$empty" -le 5 ] && [ -z "$order" ] && few=$((few + 1))
        printf '%s\t%s\t%s rows, %s left empty%s\n' "$pkg" "${file##*/}" "$rows" "$empty" "$order"
      else
        printf '%s\t%s\t%s\n' "$pkg" "${file##*/}" "$(sed 's/^borvante-fnt: [^:]*: //; s/; nothing written$//' <<<"$err" | head -1)"
      fi
    done < <(dpkg -L "$pkg" | grep -E "^($CONSOLE|$X11)/.*\.(psf|psfu|pcf|bdf)(\.gz)?$" | sort)
  done
  echo "$total font files; $converted convert on their own, $few of them with a Unicode table or charset" \
    "and at most 5 CP437 codes left empty" >&2
  exit 0
fi

OUT=${1:-$ROOT/fonts}
mkdir -p "$OUT"
# font NAME LABEL SOURCE [FILL...]: SOURCE and FILL are names in the console font directory
# (NAME.psf.gz) or in the X11 one (NAME.pcf.gz); the fill fonts are other charset slices
# of the same design, for the CP437 characters the first lacks.
font() {
  local name=$1 label=$2
  shift 2
  local sources=()
  for s in "$@"; do
    if [ -e "$CONSOLE/$s.psf.gz" ]; then sources+=("$CONSOLE/$s.psf.gz"); else sources+=("$X11/$s.pcf.gz"); fi
  done
  echo "$name <- $*" >&2
  "$FNT" -o "$OUT/$name" -l "$label" "${sources[@]}"
}

# console-setup-linux: each design's Uni2 slice, filled from its FullGreek slice.
slices() { font "$1" "$2" "Uni2-$3" "FullGreek-$3"; }
slices NORMAL.FNT   VGA16        VGA16
slices NORMAL14.FNT VGA14        VGA14
slices FINO8.FNT    VGA8         VGA8
slices MEDIO12.FNT  Terminus12x6 Terminus12x6
slices MEDIO14.FNT  Terminus14   Terminus14
slices MEDIO16.FNT  Terminus16   Terminus16
slices NEGRI14.FNT  TermBold14   TerminusBold14
slices NEGRITA.FNT  TermBold16   TerminusBold16
slices FIJO13.FNT   Fixed13      Fixed13
slices FIJO14.FNT   Fixed14      Fixed14
slices FIJO15.FNT   Fixed15      Fixed15
slices FIJO16.FNT   Fixed16      Fixed16
slices ALTO.FNT     Fixed18      Fixed18
# console-data
font BAJO9.FNT default8x9 default8x9
# xfonts-base: the misc-fixed and Schumacher Clean fonts in their ISO10646 encoding
font MINI7.FNT    misc-5x7    5x7
font MINI8.FNT    misc-5x8    5x8
font CHICO9.FNT   misc-6x9    6x9
font CHICO10.FNT  misc-6x10   6x10
font CHICO12.FNT  misc-6x12   6x12
font CHICO13.FNT  misc-6x13   6x13
font ESTRE13.FNT  misc-7x13   7x13
font ESTRE14.FNT  misc-7x14   7x14
font LIMPIO12.FNT clean-6x12  clR6x12

for p in console-setup-linux console-data xfonts-base; do
  echo "$p $(dpkg-query -W -f='${Version}' "$p")" >&2
done
