#!/usr/bin/env bash
# check-reproducible.sh: builds the release of HEAD a second time, elsewhere and otherwise,
# and checks that every file of dist/ comes out byte for byte the same.
#
#   scripts/check-reproducible.sh [DIST]
#
# DIST is a dist folder scripts/release.sh already made of the commit VEXLORN_COMMIT (default
# HEAD; CI passes the one it has just built); without it the first build is made here too,
# from a clone, as the caller's environment has it. The second build runs from a fresh clone
# in another folder (another path, of another length, with a space in it), later, with the
# arm64 libraries' folder in another place (a copy of it, of hard links where it can be),
# umask 002, another LANG and LC_ALL, TZ, USER, LOGNAME and HOME. A file that differs is
# explained with diffoscope, and the check fails. The build user's real id stays the same:
# the packages' owners are root:root whoever builds them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" release

scratch=$(mktemp -d /tmp/vexlorn-repro-XXXXXX)
keep=${VEXLORN_REPRO_KEEP:-0}
# shellcheck disable=SC2317 # run by the trap below
cleanup() {
  if [[ $keep == 1 ]]; then echo "check-reproducible: kept $scratch"; else rm -rf "$scratch"; fi
}
trap cleanup EXIT

# Both builds are of one commit, named once here: the checkout may move on meanwhile.
commit=$(git -C "$root" rev-parse "${VEXLORN_COMMIT:-HEAD}")
clone_at() {
  git clone -q --no-hardlinks "$root" "$1"
  git -C "$1" checkout -q --detach "$commit"
}

if [[ -n ${1:-} ]]; then
  first=$(realpath "$1")
else
  first=$scratch/first/dist
  clone_at "$scratch/first/vexlorn"
  VEXLORN_DIST=$first VEXLORN_RELEASE_WORK=$scratch/first/work "$scratch/first/vexlorn/scripts/release.sh"
fi

other="$scratch/a second, rather longer folder/vexlorn"
clone_at "$other"
second=$scratch/second/dist
# The arm64 libraries' folder, copied where scripts/arm64-sysroot.sh finds it for the second
# build: the same files, another path.
sysroot=$("$root/scripts/arm64-sysroot.sh")
other_cache=$scratch/another-ci-cache
mkdir -p "$other_cache"
cp -al "$sysroot" "$other_cache/" 2>/dev/null || {
  rm -rf "$other_cache/bookworm-arm64"
  cp -a "$sysroot" "$other_cache/"
}
echo "check-reproducible: the arm64 libraries for the second build in $other_cache"
echo "check-reproducible: the second build, in $other"
(
  umask 002
  cd "$scratch"
  env -u LANGUAGE LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 TZ=Pacific/Chatham USER=builder2 \
    LOGNAME=builder2 HOME="$scratch/home" VEXLORN_DIST="$second" VEXLORN_CI_CACHE="$other_cache" \
    VEXLORN_RELEASE_WORK="$scratch/second/work-in-another-place" "$other/scripts/release.sh"
) >"$scratch/second.log" 2>&1 || {
  tail -n 40 "$scratch/second.log"
  echo "check-reproducible: the second build failed"
  exit 1
}

status=0
names=$( (
  cd "$first" && ls
  cd "$second" && ls
) | sort -u)
for f in $names; do
  if [[ ! -f $first/$f || ! -f $second/$f ]]; then
    echo "check-reproducible: $f is in only one of the two builds"
    status=1
  elif cmp -s "$first/$f" "$second/$f"; then
    echo "check-reproducible: $f is the same"
  else
    echo "check-reproducible: $f DIFFERS; diffoscope says:"
    diffoscope --no-progress --text - "$first/$f" "$second/$f" | head -n 400 || true
    status=1
  fi
done
((status == 0)) && echo "check-reproducible: the two builds are identical"
exit "$status"
