#!/usr/bin/env bash
# Installs the packages Vexlorn needs, and only those that are missing, so a second run does
# not touch apt at all.
#
#   scripts/setup.sh play    what building and playing need (the play command runs this)
#   scripts/setup.sh web     that and what building and serving the browser version need
#                            (scripts/play-web.sh runs this): no npm, no npm tools
#   scripts/setup.sh test    all that and the test tools (the test command runs this; the
#                            default)
#   scripts/setup.sh release the play and web packages and what making, checking and testing
#                            the release files needs (scripts/release.sh runs this)
#
# The test mode also installs the npm tools pinned in package-lock.json (the browser tests'
# client, their accessibility checker and the JavaScript lint) into node_modules/ with
# `npm ci`, skipped when node_modules/ already holds that very lock's install. Playing in a
# browser needs none of them.
#
# Package names carry no version wherever Debian has an unversioned name, so the same list
# works on Debian 12 and 13. On a system without apt-get it only checks, and says in one line
# what is missing.
set -euo pipefail

mode=${1:-test}
case "$mode" in
  play | web | test | release) ;;
  *)
    echo "usage: $0 [play|web|test|release]" >&2
    exit 2
    ;;
esac

play_packages=(
  g++ make cmake pkg-config
  libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
  libpng-dev fonts-dejavu-core
)
# The browser version is built with emscripten (which runs on nodejs) from the assets of the
# desktop build, its font cut down with fonttools, and served by python3's web server.
web_packages=(
  emscripten python3 fonttools nodejs
)
# llvm brings llvm-symbolizer, which names the functions in sanitizer reports; debootstrap
# builds the Debian 13 root of the CI; chromium runs the web tests; appstream and
# desktop-file-utils check the menu entry and the software centres' metadata, lintian the
# package that scripts/package.sh makes; fuse3 and libfuse3-dev serve the end-to-end tests'
# fake gamepad; gcovr reads the coverage build of scripts/coverage.sh.
test_packages=(
  git libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick xxd
  clang libclang-rt-dev llvm clang-format cppcheck shellcheck valgrind gcovr
  debootstrap chromium
  appstream desktop-file-utils lintian
  fuse3 libfuse3-dev
)
# npm installs the npm tools of the tests. A Node.js that brings its own npm (as other
# vendors' packages do) must not get Debian's, which would replace it.
if ! command -v npm >/dev/null; then
  test_packages+=(npm)
fi
# The release: git for the source archive and the version, dpkg-dev for the build flags and
# the libraries' package names, imagemagick for the icons, zip and strip-nondeterminism for
# fixed archives, lintian for the packages; the arm64 cross compiler, mmdebstrap for the arm64
# libraries' folder and for the install test's roots, qemu-user-static to run the arm64
# build, GoogleTest and an X server with its tools for those runs, diffoscope to explain a
# build that differs.
release_packages=(
  git dpkg-dev imagemagick zip strip-nondeterminism lintian
  crossbuild-essential-arm64 mmdebstrap qemu-user-static
  libgtest-dev xvfb xdotool x11-utils diffoscope-minimal
)
# The Wayland test runs only on Debian 13, whose SDL2 runs under headless weston.
if grep -qx 'VERSION_ID="13"' /etc/os-release 2>/dev/null; then
  test_packages+=(weston)
fi

packages=("${play_packages[@]}")
[[ $mode == play ]] || packages+=("${web_packages[@]}")
[[ $mode != test ]] || packages+=("${test_packages[@]}")
[[ $mode != release ]] || packages+=("${release_packages[@]}")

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
    for c in emcc python3 pyftsubset node; do
      command -v "$c" >/dev/null || missing+=("$c")
    done
  fi
  if [[ $mode == release ]]; then
    for c in git dpkg-buildflags convert zip strip-nondeterminism lintian aarch64-linux-gnu-g++ mmdebstrap qemu-aarch64-static Xvfb xdotool diffoscope; do
      command -v "$c" >/dev/null || missing+=("$c")
    done
  fi
  if [[ $mode == test ]]; then
    for c in npm appstreamcli desktop-file-validate lintian Xvfb xdotool xprop xwininfo import convert clang++ clang-format cppcheck shellcheck valgrind; do
      command -v "$c" >/dev/null || missing+=("$c")
    done
    for h in gtest/gtest.h gmock/gmock.h benchmark/benchmark.h; do
      has_header "$h" || missing+=("$h")
    done
  fi
  echo "${missing[*]}"
}

# ---- the npm tools ---------------------------------------------------------------------------

root=$(cd "$(dirname "$0")/.." && pwd)
# npm ci empties node_modules/ and installs the lock anew, so a stamp of the lock it installed
# tells a later run there is nothing to do. No browser is ever downloaded: puppeteer-core has
# none, and the tests run Debian's Chromium.
npm_tools() {
  [[ $mode == test ]] || return 0
  local stamp=$root/node_modules/.vexlorn-lock.sha256 lock
  lock=$(sha256sum "$root/package-lock.json" | cut -d' ' -f1)
  [[ -f $stamp && $(cat "$stamp") == "$lock" ]] && return 0
  echo "setup: installing the npm tools of package-lock.json"
  (cd "$root" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  echo "$lock" >"$stamp"
}

if ! command -v apt-get >/dev/null; then
  absent=$(missing_without_apt)
  if [[ -z $absent ]]; then
    npm_tools
    exit 0
  fi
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

if ((${#missing[@]} == 0)); then
  npm_tools
  exit 0
fi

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
"${sudo_cmd[@]}" apt-get -oDPkg::Lock::Timeout=600 update -q
"${sudo_cmd[@]}" apt-get -oDPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
if needs_compat; then
  "${sudo_cmd[@]}" apt-get -oDPkg::Lock::Timeout=600 install -y -q --no-install-recommends libsdl1.2-compat
fi
npm_tools
