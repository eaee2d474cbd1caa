#!/usr/bin/env bash
# test-install.sh: installs the amd64 package on fresh Debian 12 and Debian 13 systems and
# plays it there, as a player would:
#   - `apt-get install ./vexlorn_V_amd64.deb` in a fresh minimal root (mmdebstrap
#     --variant=minbase) pulls in what the package depends on, and nothing to build with
#     (no compiler, no make or cmake, no -dev package);
#   - it says how many packages the install takes with and without the recommended ones;
#   - an ordinary user of that system runs the menu entry's command, with the PATH a login
#     gives less its games folders (not every session's PATH holds them), in a virtual X server; the window shows the formation, the ground line and the
#     base, checked in a screenshot.
#
#   sudo scripts/test-install.sh [DEB] [SUITE...]
#
# DEB defaults to the amd64 package in dist/; the suites to bookworm and trixie. The fresh
# roots are kept as tar files in VEXLORN_CI_CACHE (default /var/cache/vexlorn-ci), made anew
# when missing, older than VEXLORN_CI_ROOT_DAYS days (default 7) or when VEXLORN_CI_REBUILD=1,
# and unpacked afresh for each run. /proc, /dev, /dev/pts and the X server's socket folder
# are mounted into the root for the run only, in a mount namespace of the run's own, and
# unmounted on every way out.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)

if [[ $(id -u) -ne 0 ]]; then
  exec sudo --preserve-env=VEXLORN_CI_CACHE,VEXLORN_CI_MIRROR,VEXLORN_CI_ROOT_DAYS,VEXLORN_CI_REBUILD "$0" "$@"
fi
if [[ -z ${VEXLORN_CI_UNSHARED:-} ]] && unshare --mount --propagation private true 2>/dev/null; then
  export VEXLORN_CI_UNSHARED=1
  exec unshare --mount --propagation private "$0" "$@"
fi

deb=${1:-}
if [[ -z $deb ]]; then
  debs=("$src"/dist/vexlorn_*_amd64.deb)
  if [[ -e ${debs[0]} ]]; then deb=${debs[0]}; fi
fi
[[ -f $deb ]] || {
  echo "test-install: no package; make one with scripts/release.sh" >&2
  exit 1
}
deb=$(realpath "$deb")
shift || true
suites=("$@")
((${#suites[@]} > 0)) || suites=(bookworm trixie)
cache=$(realpath -m -- "${VEXLORN_CI_CACHE:-/var/cache/vexlorn-ci}")
mirror=${VEXLORN_CI_MIRROR:-http://deb.debian.org/debian}
max_days=${VEXLORN_CI_ROOT_DAYS:-7}

work=$(mktemp -d /tmp/vexlorn-install-XXXXXX)
root=""
xvfb_pid=""
game_pid=""

fail() {
  echo "test-install: FAIL: $*" >&2
  [[ -f $work/game.log ]] && tail -n 20 "$work/game.log" >&2
  exit 1
}

# Deepest first, so that /dev/pts goes before /dev.
mounts_under() { findmnt -rn -o TARGET | awk -v r="$1/" 'index($0 "/", r) == 1' | sort -r; }

unmount_root() {
  [[ -n $root && -d $root ]] || return 0
  local pid m
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    if [[ $(readlink "/proc/$pid/root" 2>/dev/null || true) == "$root" ]]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  for _ in 1 2 3; do
    while IFS= read -r m; do umount "$m" 2>/dev/null || true; done < <(mounts_under "$root")
    [[ -z $(mounts_under "$root") ]] && return 0
    sleep 1
  done
  while IFS= read -r m; do umount -l "$m" || true; done < <(mounts_under "$root")
}

cleanup() {
  local status=$?
  if [[ -n $game_pid ]]; then kill "$game_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  unmount_root
  if [[ -n $(mounts_under "$work") ]]; then
    echo "test-install: could not unmount $(mounts_under "$work" | tr '\n' ' '); $work kept" >&2
    status=1
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A fresh minimal root of the suite, as a tar file made once and unpacked for each run.
fresh_root_tar() {
  local suite=$1 tar=$cache/install-$1.tar
  mkdir -p "$cache"
  exec 8>"$cache/install-$suite.lock"
  flock 8
  if [[ ${VEXLORN_CI_REBUILD:-0} == 1 || ! -s $tar || -z $(find "$tar" -mtime -"$max_days") ]]; then
    echo "test-install: making a fresh $suite root (mmdebstrap --variant=minbase)" >&2
    # mmdebstrap writes a tar file when the name ends in .tar.
    mmdebstrap --quiet --variant=minbase "$suite" "$cache/install-$suite.new.tar" "$mirror" >&2
    mv "$cache/install-$suite.new.tar" "$tar"
  fi
  exec 8>&-
  echo "$tar"
}

# Xvfb on this machine; the root sees its socket.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# shellcheck source=tests/e2e/pixels.sh
source "$src/tests/e2e/pixels.sh"

for suite in "${suites[@]}"; do
  start=$SECONDS
  tar=$(fresh_root_tar "$suite")
  root=$work/$suite
  mkdir -p "$root"
  tar -xf "$tar" -C "$root"
  cp -L --remove-destination /etc/resolv.conf "$root/etc/resolv.conf"
  cp "$deb" "$root/tmp/"
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  }

  # shellcheck disable=SC2016 # the format is dpkg-query's, not the shell's
  in_root dpkg-query -W -f '${Package}\n' | sort >"$work/$suite.before"
  in_root apt-get -q update >"$work/$suite.apt.log" 2>&1 || {
    tail -n 30 "$work/$suite.apt.log"
    fail "apt-get update in $suite"
  }
  lean=$(in_root apt-get install -s -q --no-install-recommends "/tmp/$(basename "$deb")" 2>&1 |
    grep -c '^Inst ' || true)
  in_root apt-get install -y -q "/tmp/$(basename "$deb")" >>"$work/$suite.apt.log" 2>&1 || {
    tail -n 30 "$work/$suite.apt.log"
    fail "apt-get install of the package in $suite"
  }
  # shellcheck disable=SC2016 # the format is dpkg-query's, not the shell's
  in_root dpkg-query -W -f '${Package}\n' | sort >"$work/$suite.after"
  added=$(comm -13 "$work/$suite.before" "$work/$suite.after")
  builders=$(grep -E '^(gcc|g\+\+|cpp|clang|make|cmake|binutils|build-essential|dpkg-dev|pkg-config|pkgconf)([-0-9.]|$)|-dev$' \
    <<<"$added" || true)
  [[ -z $builders ]] || fail "installing the package in $suite brought tools to build with: $(tr '\n' ' ' <<<"$builders")"
  echo "test-install: $suite: apt-get installed $(wc -l <<<"$added") packages, none to build with" \
    "($lean with --no-install-recommends)"

  # The menu entry's command, run by an ordinary user with the PATH a login gives them, less
  # the games folders.
  command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/vexlorn.desktop")
  [[ -n $command ]] || fail "the menu entry has no command"
  login_path=$(sed -nE 's/^ENV_PATH[[:space:]]+PATH=//p' "$root/etc/login.defs" |
    tr ':' '\n' | grep -v '/games$' | paste -sd:)
  in_root useradd --create-home player
  chroot --userspec=player:player "$root" /usr/bin/env -i PATH="$login_path" HOME=/home/player \
    LANG=C.UTF-8 DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy /bin/sh -c "cd && exec $command" \
    >"$work/game.log" 2>&1 &
  game_pid=$!

  window=""
  for _ in $(seq 150); do
    window=$(xdotool search --name '^Vexlorn' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "$suite: the game ended before its window appeared"
    sleep 0.1
  done
  [[ -n $window ]] || fail "$suite: no Vexlorn window"
  sleep 0.5
  shot=$work/$suite.png
  import -window "$window" "$shot"
  GAME_DIR=$root/usr/share/vexlorn
  formation_at "$shot" 25 4 any || fail "$suite: the screenshot shows no formation at (0, 25)"
  green=$(count_colour "$shot" 0 280 400 2 "rgb(0,255,0)")
  ((green >= 760)) || fail "$suite: the ground line has only $green green pixels"
  base=$(convert "$GAME_DIR/IMG/VX-Base.png" -crop 25x16+0+0 +repage -background black \
    -alpha remove -alpha off "$work/base.png" && find_sprite "$shot" 261 "$work/base.png")
  [[ -n $base ]] || fail "$suite: no base on the ground"
  xdotool windowfocus "$window" key Escape
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$game_pid" || fail "$suite: the game did not end with status 0 on Escape"
  game_pid=""
  cp "$shot" "${VEXLORN_SHOTS:-$work}/install-$suite.png" 2>/dev/null || true
  unmount_root
  rm -rf --one-file-system "$root"
  root=""
  echo "test-install: $suite: the menu entry's command shows the play field; $((SECONDS - start)) s"
done
