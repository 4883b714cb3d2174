#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Redraws the "Muestras" section of fonts/README.md: a banner in each bundled font, as
# borvante-fnt --list draws it with the program's own loader and renderer.
#   scripts/font-samples.sh            (borvante-fnt of build/, built when missing)
#   BUILD=dir scripts/font-samples.sh  (another build directory)
#   TEXT=Hola scripts/font-samples.sh  (another text; 8 columns a character, 9 with shadow)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
TEXT=${TEXT:-BORVANTE}
README=fonts/README.md
END_MARK='<!-- fin de las muestras -->'

if [ ! -x "$BUILD/bin/borvante-fnt" ]; then
  [ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" >/dev/null
  cmake --build "$BUILD" --target borvante-fnt >/dev/null
fi

# --list shows every font along the search path: a copy of the tool whose data directory
# is empty, run in a directory holding one font, with no PATH and XDG directories of fonts.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/one" "$WORK/none"
cp "$BUILD/bin/borvante-fnt" "$WORK/bin/"

# NORMAL.FNT, the default, first; then the others by name.
fonts=(fonts/NORMAL.FNT)
for f in fonts/*.FNT; do
  [ "$f" = fonts/NORMAL.FNT ] || fonts+=("$f")
done

picture() {  # font, extra options
  local font=$1; shift
  rm -f "$WORK/one/"*
  cp "$font" "$WORK/one/"
  echo '```text'
  # The listing's first line names the font, its last is blank: the heading says it.
  (cd "$WORK/one" && PATH=/nonexistent XDG_DATA_HOME="$WORK/none" XDG_DATA_DIRS="$WORK/none" \
    "$WORK/bin/borvante-fnt" --list -q "$@" -- "$TEXT") | sed '1d;$d'
  echo '```'
}

section=$WORK/section
{
  echo "## Muestras"
  echo
  echo "\"$TEXT\" in each bundled font, as \`borvante-fnt --list $TEXT\` draws it with"
  echo "BORVANTE's own loader and renderer (8 columns a character, all rows of the glyph"
  echo "cell, trailing spaces dropped); \`NORMAL.FNT\` also with \`--shadow\` (9 columns a"
  echo "character), as \`borvante /s\` draws it. To redraw them after changing a font or the"
  echo "renderer: \`scripts/font-samples.sh\` (it rewrites this section)."
  for font in "${fonts[@]}"; do
    name=$(basename "$font")
    rows=$(( ($(stat -c %s "$font") - 16) / 256 ))
    echo
    echo "### $name (8 × $rows)"
    echo
    picture "$font"
    if [ "$name" = NORMAL.FNT ]; then
      echo
      echo "With \`--shadow\`:"
      echo
      picture "$font" --shadow
    fi
  done
  echo
  echo "$END_MARK"
} >"$section"

# Everything before the heading stays, and whatever follows the end mark.
if grep -qF "$END_MARK" "$README"; then has_end=1; else has_end=0; fi
awk -v sect="$section" -v mark="$END_MARK" -v has_end="$has_end" '
  state == 0 && $0 == "## Muestras" { while ((getline line < sect) > 0) print line; state = 1; next }
  state == 1 { if (has_end && $0 == mark) state = 2; next }
  { print }
  END { if (state == 0) { print ""; while ((getline line < sect) > 0) print line } }
' "$README" >"$section.new"
mv "$section.new" "$README"
echo "$README: samples of ${#fonts[@]} fonts redrawn" >&2
