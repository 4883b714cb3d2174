#!/usr/bin/env bash
# Redraws the "Muestras" section of fonts/README.md: the banner of each bundled font, as
# borvante-fnt --banner draws it with the program's own loader and renderer.
#   scripts/font-samples.sh            (borvante-fnt of build/, built when missing)
#   BUILD=dir scripts/font-samples.sh  (another build directory)
#   TEXT=Hola scripts/font-samples.sh  (another text; 8 columns a character, 9 with shadow)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
TEXT=${TEXT:-BORVANTE}
FNT=$BUILD/bin/borvante-fnt
README=fonts/README.md
END_MARK='<!-- fin de las muestras -->'

if [ ! -x "$FNT" ]; then
  [ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" >/dev/null
  cmake --build "$BUILD" --target borvante-fnt >/dev/null
fi

# NORMAL.FNT, the default, first; then the others by name.
fonts=(fonts/NORMAL.FNT)
for f in fonts/*.FNT; do
  [ "$f" = fonts/NORMAL.FNT ] || fonts+=("$f")
done

picture() {  # font, extra options
  local font=$1; shift
  echo '```text'
  "$FNT" --quiet --banner "$TEXT" "$@" "$font"
  echo '```'
}

section=$(mktemp)
trap 'rm -f "$section" "$section.new"' EXIT
{
  echo "## Muestras"
  echo
  echo "\"$TEXT\" in each bundled font, as \`borvante-fnt --banner $TEXT FONT\` draws it with"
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
