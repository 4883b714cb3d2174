#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a purpose needs and the machine lacks:
#   scripts/deps.sh run        build and run the programs (make run, make install)
#   scripts/deps.sh test       the test suite (make test): GoogleTest, libvterm, fonts, tools,
#                              tmux, GNU screen and pyte as real terminals
#   scripts/deps.sh dev        sanitizer and fuzz builds (clang and its run-time)
#   scripts/deps.sh fonts      regenerating the bundled fonts (scripts/make-fonts.sh)
#   scripts/deps.sh bench      the benchmarks (make bench)
#   scripts/deps.sh package    the Debian package (debhelper, lintian)
# Several purposes may be given. Where there is no dpkg/apt (another distribution), the
# script checks what each purpose needs with pkg-config and command -v, and names what is
# missing instead of installing it. With another C++ compiler chosen (CXX, or
# CMAKE_CXX_COMPILER in CMAKE_FLAGS), g++ is not asked for. While another package manager
# holds dpkg's lock, apt-get waits for it up to DEPS_LOCK_TIMEOUT seconds (300).
set -euo pipefail

lock_timeout=${DEPS_LOCK_TIMEOUT:-300}

# The compiler the build will use when it is not g++: its command, else empty.
other_compiler() {
  local chosen=${CXX:-}
  case " ${CMAKE_FLAGS:-} " in
    *" -DCMAKE_CXX_COMPILER="*) chosen=${CMAKE_FLAGS#*-DCMAKE_CXX_COMPILER=}; chosen=${chosen%% *} ;;
  esac
  case "$chosen" in
    ''|g++|*/g++) echo "" ;;
    *) echo "$chosen" ;;
  esac
}

# Each line: a Debian package, then how to tell it is there without dpkg
# (pc:NAME a pkg-config module, cmd:NAME a command, file:PATH a file, - nothing to check).
packages_for() {
  case "$1" in
    run) cat <<'EOF'
g++ cmd:g++
cmake cmd:cmake
make cmd:make
pkg-config cmd:pkg-config
zlib1g-dev pc:zlib
libfreetype-dev pc:freetype2
libncurses-dev pc:ncurses
EOF
      ;;
    test) cat <<'EOF'
libgtest-dev file:/usr/include/gtest/gtest.h
libgmock-dev file:/usr/include/gmock/gmock.h
libvterm-dev pc:vterm
console-setup-linux file:/usr/share/consolefonts/Lat15-Fixed16.psf.gz
console-data file:/usr/share/consolefonts/default8x16.psf.gz
psf-unifont file:/usr/share/consolefonts/Unifont-APL8x16.psf.gz
xfonts-base file:/usr/share/fonts/X11/misc/6x13.pcf.gz
figlet cmd:figlet
toilet cmd:toilet
groff-base cmd:groff
tmux cmd:tmux
screen cmd:screen
python3-pyte file:/usr/lib/python3/dist-packages/pyte/__init__.py
EOF
      ;;
    dev) cat <<'EOF'
clang cmd:clang++
libclang-rt-14-dev -
EOF
      ;;
    fonts) cat <<'EOF'
console-setup-linux file:/usr/share/consolefonts/Lat15-Fixed16.psf.gz
console-data file:/usr/share/consolefonts/default8x16.psf.gz
psf-unifont file:/usr/share/consolefonts/Unifont-APL8x16.psf.gz
xfonts-base file:/usr/share/fonts/X11/misc/6x13.pcf.gz
EOF
      ;;
    bench) cat <<'EOF'
libbenchmark-dev file:/usr/include/benchmark/benchmark.h
libgtest-dev file:/usr/include/gtest/gtest.h
libvterm-dev pc:vterm
figlet cmd:figlet
toilet cmd:toilet
time file:/usr/bin/time
strace cmd:strace
dialog cmd:dialog
EOF
      ;;
    package) cat <<'EOF'
dpkg-dev cmd:dpkg-buildpackage
debhelper cmd:dh
fakeroot cmd:fakeroot
lintian cmd:lintian
EOF
      ;;
    *) echo "deps: unknown purpose '$1' (run, test, dev, fonts, bench, package)" >&2; exit 2 ;;
  esac
}

[ $# -gt 0 ] || set -- run

compiler=$(other_compiler)
if [ -n "$compiler" ] && ! command -v "$compiler" >/dev/null 2>&1; then
  echo "deps: the chosen C++ compiler '$compiler' is not found (CXX or CMAKE_CXX_COMPILER)" >&2
  exit 1
fi

wanted=()
for purpose in "$@"; do
  while read -r pkg check; do
    [ -n "$compiler" ] && [ "$pkg" = g++ ] && continue  # another compiler builds it
    [ -n "$pkg" ] && wanted+=("$pkg $check")
  done < <(packages_for "$purpose")
done

present() {  # the check of one line
  case "$1" in
    pc:*) pkg-config --exists "${1#pc:}" 2>/dev/null ;;
    cmd:*) command -v "${1#cmd:}" >/dev/null 2>&1 ;;
    file:*) [ -e "${1#file:}" ] ;;
    *) return 0 ;;
  esac
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  missing=()
  for line in "${wanted[@]}"; do
    set -- $line
    present "${2:--}" || missing+=("$1 (${2})")
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "deps: this system has no apt; install the equivalents of these Debian packages:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

missing=()
for line in "${wanted[@]}"; do
  set -- $line
  case " ${missing[*]-} " in *" $1 "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' || missing+=("$1")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another package manager (an upgrade running in the background) may hold dpkg's lock:
# apt-get waits for it, up to the timeout, instead of failing at once.
apt=("${SUDO[@]}" apt-get -o "DPkg::Lock::Timeout=$lock_timeout")
if ! { "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" 2>/dev/null ||
       { "${apt[@]}" update -qq && "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"; }; }; then
  if fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock >/dev/null 2>&1; then
    echo "deps: another package manager still holds dpkg's lock after ${lock_timeout} s; let it finish" \
         "(or set DEPS_LOCK_TIMEOUT) and run this again" >&2
  else
    echo "deps: apt-get could not install: ${missing[*]}" >&2
  fi
  exit 1
fi
