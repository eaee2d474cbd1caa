#!/usr/bin/env bash
# arm64-sysroot.sh: the folder of Debian 12's own arm64 libraries that the arm64 build
# compiles and links against and that qemu-aarch64-static runs it in. It prints the folder.
#
# The folder is made with mmdebstrap --variant=extract: the packages (the SDL 1.2 family's
# development files, libpng, GoogleTest and everything they depend on) are unpacked, never
# installed, so nothing runs and the host's own packages and dpkg architectures stay as they
# are. It is kept in VEXLORN_CI_CACHE (default /var/cache/vexlorn-ci) as bookworm-arm64 and made
# anew when it is missing or VEXLORN_CI_REBUILD=1. Runs on one machine wait for each other.
set -euo pipefail

cache=$(realpath -m -- "${VEXLORN_CI_CACHE:-/var/cache/vexlorn-ci}")
root=$cache/bookworm-arm64
mirror=${VEXLORN_CI_MIRROR:-http://deb.debian.org/debian}
stamp=$root/.vexlorn-sysroot
# The stamp names the package list: another list makes another folder.
packages=libc6-dev,libstdc++-12-dev,libsdl1.2-dev,libsdl-image1.2-dev,libsdl-mixer1.2-dev
packages+=,libsdl-ttf2.0-dev,libpng-dev,libgtest-dev

say() { echo "arm64-sysroot: $*" >&2; }

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

"${sudo_cmd[@]}" mkdir -p "$cache"
exec 9>>"$cache/bookworm-arm64.lock"
flock 9

if [[ ${VEXLORN_CI_REBUILD:-0} == 1 || ! -f $stamp || $(cat "$stamp") != "$packages" ]]; then
  say "unpacking Debian 12's arm64 libraries into $root (about 2 minutes)"
  "${sudo_cmd[@]}" rm -rf --one-file-system "$root" "$root.new"
  "${sudo_cmd[@]}" mmdebstrap --quiet --variant=extract --architectures=arm64 \
    --include="$packages" bookworm "$root.new" "$mirror" >&2
  # Links to absolute paths would lead the cross linker and qemu onto the host's own
  # libraries: each becomes a link relative to where it lies.
  "${sudo_cmd[@]}" find "$root.new" -type l -lname '/*' -print0 |
    while IFS= read -r -d '' link; do
      target=$(readlink "$link")
      "${sudo_cmd[@]}" ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root.new$target")" "$link"
    done
  echo "$packages" | "${sudo_cmd[@]}" tee "$root.new/.vexlorn-sysroot" >/dev/null
  "${sudo_cmd[@]}" mv "$root.new" "$root"
fi
echo "$root"
