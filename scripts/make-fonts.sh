#!/usr/bin/env bash
# Regenerates the bundled fonts in fonts/ from Debian's console fonts with borvante-fnt.
# Installs what is missing (scripts/deps.sh) and builds the converter in a build of its
# own. Usage: scripts/make-fonts.sh [OUTPUT_DIR]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${1:-$ROOT/fonts}
FONTDIR=/usr/share/consolefonts
bash "$ROOT/scripts/deps.sh" run fonts  # the console-setup and X11 font packages hold the sources

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FNT=${BORVANTE_FNT:-}
if [ -z "$FNT" ]; then
  # The converter alone, in a build of its own: the fonts it makes are what the build copies.
  cmake -S "$ROOT" -B "$WORK/build" -DBORVANTE_TESTS=OFF >/dev/null
  cmake --build "$WORK/build" --target borvante-fnt -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
  FNT=$WORK/build/bin/borvante-fnt
fi

mkdir -p "$OUT"
# convert_font NAME LABEL SOURCE [FILL...]: the fill fonts are other charset slices of the same
# design, for the CP437 characters the first slice lacks.
convert_font() {
  local name=$1 label=$2
  shift 2
  local sources=()
  for s in "$@"; do sources+=("$FONTDIR/$s.psf.gz"); done
  echo "$name <- $*" >&2
  "$FNT" -o "$OUT/$name" -l "$label" "${sources[@]}"
}

convert_font NORMAL.FNT  VGA16        Uni2-VGA16 FullGreek-VGA16
convert_font FINO8.FNT   VGA8         Uni2-VGA8 FullGreek-VGA8
convert_font MEDIO14.FNT Terminus14   Uni2-Terminus14 FullGreek-Terminus14
convert_font NEGRI14.FNT TermBold14   Uni2-TerminusBold14 FullGreek-TerminusBold14
convert_font NEGRITA.FNT TermBold16   Uni2-TerminusBold16 FullGreek-TerminusBold16
convert_font ALTO.FNT    Fixed18      Uni2-Fixed18 FullGreek-Fixed18

for p in console-setup-linux; do
  echo "$p $(dpkg-query -W -f='${Version}' "$p")" >&2
done
