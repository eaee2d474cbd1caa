#!/usr/bin/env bash
# Installs the packages Vexlorn needs, and only those that are missing, so a second run does
# not touch apt at all.
#
#   scripts/setup.sh play    what building and playing need (the play command runs this)
#   scripts/setup.sh web     that and what building and serving the browser version need
#                            (scripts/play-web.sh runs this)
#   scripts/setup.sh test    all that and the test tools (the test command runs this; the
#                            default)
#
# Package names carry no version wherever Debian has an unversioned name, so the same list
# works on Debian 12 and 13. On a system without apt-get it only checks, and says in one line
# what is missing.
set -euo pipefail

mode=${1:-test}
case "$mode" in
  play | web | test) ;;
  *)
    echo "usage: $0 [play|web|test]" >&2
    exit 2
    ;;
esac

play_packages=(
  g++ make cmake pkg-config
  libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
  libpng-dev fonts-dejavu-core
)
# The browser version is built with emscripten from the assets of the desktop build, its font
# cut down with fonttools, and served by python3's web server.
web_packages=(
  emscripten python3 fonttools
)
# llvm brings llvm-symbolizer, which names the functions in sanitizer reports; debootstrap
# builds the Debian 13 root of the CI; chromium and nodejs run the web tests; appstream and
# desktop-file-utils check the menu entry and the software centres' metadata, lintian the
# package that scripts/package.sh makes; fuse3 and libfuse3-dev serve the end-to-end tests'
# fake gamepad; gcovr reads the coverage build of scripts/coverage.sh.
test_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick xxd
  clang libclang-rt-dev llvm clang-format cppcheck valgrind gcovr
  debootstrap chromium nodejs
  appstream desktop-file-utils lintian
  fuse3 libfuse3-dev
)
# The Wayland test runs only on Debian 13, whose SDL2 runs under headless weston.
if grep -qx 'VERSION_ID="13"' /etc/os-release 2>/dev/null; then
  test_packages+=(weston)
fi

packages=("${play_packages[@]}")
[[ $mode == play ]] || packages+=("${web_packages[@]}")
[[ $mode != test ]] || packages+=("${test_packages[@]}")

# ---- without apt-get: check, and name what is missing ------------------------------------

has_header() { [[ -e /usr/include/$1 || -e /usr/local/include/$1 ]]; }

missing_without_apt() {
  local missing=() c m
  for c in c++ cmake make pkg-config; do
    command -v "$c" >/dev/null || missing+=("$c")
  done
  for m in sdl SDL_image SDL_mixer SDL_ttf libpng; do
    pkg-config --exists "$m" 2>/dev/null || missing+=("$m")
  done
  if [[ $mode != play ]]; then
    for c in emcc python3 pyftsubset; do
      command -v "$c" >/dev/null || missing+=("$c")
    done
  fi
  if [[ $mode == test ]]; then
    for c in appstreamcli desktop-file-validate lintian Xvfb xdotool xprop xwininfo import convert clang++ clang-format cppcheck valgrind; do
      command -v "$c" >/dev/null || missing+=("$c")
    done
    for h in gtest/gtest.h gmock/gmock.h benchmark/benchmark.h; do
      has_header "$h" || missing+=("$h")
    done
  fi
  echo "${missing[*]}"
}

if ! command -v apt-get >/dev/null; then
  absent=$(missing_without_apt)
  [[ -z $absent ]] && exit 0
  echo "setup: this system has no apt-get; install the $mode packages for your system listed" \
    "in docs/platforms.md (missing here: $absent)" >&2
  exit 1
fi

# ---- with apt-get ---------------------------------------------------------------------------

installed() { [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]]; }

# Where the system's SDL 1.2 is the classic library, the game is played on sdl12-compat
# (its window sized to the screen) and the tests run it on both; such systems carry
# sdl12-compat in a private folder (libsdl1.2-compat). Where sdl12-compat already is the
# system's SDL 1.2, there is nothing to add. Told from the libraries themselves, the way the
# launcher tells them; on a system without any SDL 1.2 yet, once the rest is installed.
# shellcheck source=scripts/sdl_library.sh
source "$(dirname "$0")/sdl_library.sh"
needs_compat() {
  local system
  system=$(sdl_system_library "")
  [[ -n $system && -z $(sdl_compat_dir) ]] && ! sdl_is_compat "$system"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if needs_compat; then
  missing+=(libsdl1.2-compat)
fi

((${#missing[@]} == 0)) && exit 0

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: missing packages: ${missing[*]}; install them as root with: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
if needs_compat; then
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends libsdl1.2-compat
fi
