#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a copy of this tree, checks it with lintian (no error
# allowed), unpacks it into a scratch root and runs what it holds from there. The
# machine's own packages are never touched: nothing is installed with dpkg.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/deps.sh" run package

WORK="$(mktemp -d "${TMPDIR:-/tmp}/borvante-deb.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
# The committed tree only: no build directories, no stray files of a developer's.
mkdir "$WORK/src"
git -C "$ROOT" ls-files -z | (cd "$ROOT" && xargs -0 cp --parents -t "$WORK/src")
cd "$WORK/src"
dpkg-buildpackage -us -uc -b >"$WORK/build.log" 2>&1 || { tail -50 "$WORK/build.log" >&2; exit 1; }
deb="$(ls "$WORK"/borvante_*.deb)"
echo "check-deb: built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

# Errors fail the check; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$WORK/lintian.log"

# Unpacked where nothing else lives, it must run from there: it finds its fonts beside its bin.
ROOTFS="$WORK/root"
dpkg-deb -x "$deb" "$ROOTFS"
for f in usr/bin/borvante usr/bin/borvante-fnt usr/share/borvante/NORMAL.FNT \
         usr/share/man/man1/borvante.1.gz usr/share/man/es/man1/borvante.1.gz \
         usr/share/doc/borvante/copyright; do
  [ -e "$ROOTFS/$f" ] || { echo "check-deb: $f is missing from the package" >&2; exit 1; }
done
for tool in "$ROOTFS"/usr/bin/*; do
  if "$tool" --version </dev/null >/dev/null 2>&1; then :; else
    echo "check-deb: $(basename "$tool") --version failed" >&2
    exit 1
  fi
done
# A banner drawn by the unpacked tool with the unpacked fonts, from an empty directory.
mkdir "$WORK/empty"
banner="$(cd "$WORK/empty" && echo HOLA | env -i PATH=/nonexistent HOME="$WORK/empty" "$ROOTFS/usr/bin/borvante-banner" -f negrita --crop)"
case "$banner" in *██*) ;; *) echo "check-deb: borvante-banner drew no banner from the package" >&2; exit 1 ;; esac
for f in usr/bin/borvante-banner usr/share/man/man1/borvante-banner.1.gz usr/share/man/man1/borvante-fnt.1.gz \
         usr/share/man/es/man1/borvante-banner.1.gz usr/share/man/es/man1/borvante-fnt.1.gz; do
  [ -e "$ROOTFS/$f" ] || { echo "check-deb: $f is missing from the package" >&2; exit 1; }
done
echo "check-deb: installed size $(du -sk "$ROOTFS" | cut -f1) KiB"
echo "check-deb: the package builds, passes lintian and runs from a scratch root"
