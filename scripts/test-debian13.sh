#!/usr/bin/env bash
# test-debian13.sh: the README's test command on Debian 13, in a root made with debootstrap,
# as a newcomer there would run it: a fresh clone of this repository's HEAD, then
# scripts/test.sh, which installs what it needs with the root's own apt.
#
#   sudo scripts/test-debian13.sh [ctest arguments]
#
# The root is kept between runs in VEXLORN_CI_CACHE (default /var/cache/vexlorn-ci/trixie),
# outside the clone, with the packages the test command installed into it. It is made anew
# when it is missing, broken, older than VEXLORN_CI_ROOT_DAYS days (default 7), or when
# VEXLORN_CI_REBUILD=1. /proc, /dev and /dev/pts are mounted into it for the run only, in a
# mount namespace of the run's own where the system allows one, and unmounted on every way
# out. Runs on the same machine wait for each other.
#
# Every label runs here as on Debian 12, web included (emscripten 3.1.69 and the root's
# Chromium); only the hour-long soak is left out.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
# Resolved once, here: the mount and process checks below compare against the absolute,
# link-free paths the system reports, and the runs started again below (under sudo, in a
# namespace of their own) inherit this one.
cache=$(realpath -m -- "${VEXLORN_CI_CACHE:-/var/cache/vexlorn-ci}")
export VEXLORN_CI_CACHE=$cache
root=$cache/trixie
mirror=${VEXLORN_CI_MIRROR:-http://deb.debian.org/debian}
max_days=${VEXLORN_CI_ROOT_DAYS:-7}
stamp=$root/.vexlorn-ci-root
exclude='^soak_full$'

say() { echo "debian13: $*"; }

if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then exec sudo --preserve-env=VEXLORN_CI_CACHE,VEXLORN_CI_MIRROR,VEXLORN_CI_ROOT_DAYS,VEXLORN_CI_REBUILD "$0" "$@"; fi
  say "needs root (debootstrap, mount, chroot); run it with sudo"
  exit 1
fi
for c in debootstrap chroot mount umount findmnt flock git; do
  if ! command -v "$c" >/dev/null; then
    say "needs $c; install it with: scripts/setup.sh test"
    exit 1
  fi
done

# A mount namespace of our own takes the mounts away with the run even if it is killed
# outright; the trap below unmounts them in any case.
if [[ -z ${VEXLORN_CI_UNSHARED:-} ]] && unshare --mount --propagation private true 2>/dev/null; then
  export VEXLORN_CI_UNSHARED=1
  exec unshare --mount --propagation private "$0" "$@"
fi

mkdir -p "$cache"
exec 9>"$cache/trixie.lock"
if ! flock -n 9; then
  say "another run holds $cache/trixie.lock; waiting"
  flock 9
fi

# ---- mounts ----------------------------------------------------------------------------------

# One mount point a line, deepest first. findmnt's raw list writes a blank and other unsafe
# bytes as \xHH, which printf turns back.
mounts_under() {
  local target
  findmnt -rn -o TARGET | while IFS= read -r target; do
    printf '%b\n' "$target"
  done | awk -v r="$1/" 'index($0 "/", r) == 1' | sort -r
}

# Processes still running inside the root are this run's own (the lock keeps other runs out):
# an X server a test left behind would keep /dev busy.
stop_processes_in() {
  local pid target
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    target=$(readlink "/proc/$pid/root" 2>/dev/null || true)
    if [[ $target == "$1" ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
}

unmount_all() {
  local dir=$1 m
  [[ -z $(mounts_under "$dir") ]] && return 0
  stop_processes_in "$dir"
  for _ in 1 2 3 4 5; do
    while IFS= read -r m; do umount "$m" 2>/dev/null || true; done < <(mounts_under "$dir")
    [[ -z $(mounts_under "$dir") ]] && return 0
    sleep 1
  done
  while IFS= read -r m; do umount -l "$m" || true; done < <(mounts_under "$dir")
  [[ -z $(mounts_under "$dir") ]]
}

# shellcheck disable=SC2317 # run by the trap below
cleanup() {
  local status=$?
  if ! unmount_all "$root"; then
    say "could not unmount: $(mounts_under "$root" | tr '\n' ' ')"
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Deletes a root, never through a mount into the running system.
remove_root() {
  local dir=$1
  [[ -e $dir ]] || return 0
  if ! unmount_all "$dir"; then
    say "$dir still has mounts; not deleting it"
    exit 1
  fi
  rm -rf --one-file-system "$dir"
}

# ---- the cached root -------------------------------------------------------------------------

# A root is deleted only when it carries the stamp this script writes before debootstrap
# fills it: VEXLORN_CI_CACHE may name a folder of the caller's own, such as the home folder,
# where a "trixie" folder is theirs.
remove_made_root() {
  local dir=$1
  [[ -e $dir || -L $dir ]] || return 0
  if [[ -L $dir || ! -f $dir/.vexlorn-ci-root ]]; then
    say "$dir is not a root this script made (it has no .vexlorn-ci-root); not deleting it." \
      "Move it away, or set VEXLORN_CI_CACHE to another folder"
    exit 1
  fi
  remove_root "$dir"
}

root_is_usable() {
  [[ -f $stamp && -x $root/bin/bash && -x $root/usr/bin/apt-get ]] || return 1
  [[ $(cut -d. -f1 "$root/etc/debian_version" 2>/dev/null) == 13 ]] || return 1
  [[ -n $(find "$stamp" -mtime -"$max_days" 2>/dev/null) ]] || return 1
  chroot "$root" /bin/true 2>/dev/null || return 1
  [[ -z $(chroot "$root" dpkg --audit 2>&1) ]]
}

make_root() {
  local new=$root.new
  remove_made_root "$new"
  remove_made_root "$root"
  say "making a Debian 13 root in $root (debootstrap --variant=minbase trixie)"
  mkdir -p "$new"
  echo "being made" >"$new/.vexlorn-ci-root"
  debootstrap --variant=minbase trixie "$new" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    tail -n 20 "$cache/debootstrap.log"
    say "debootstrap failed; its log: $cache/debootstrap.log"
    remove_root "$new"
    exit 1
  }
  mv "$new" "$root"
  date -u +%FT%TZ >"$stamp"
}

if [[ ${VEXLORN_CI_REBUILD:-0} == 1 ]] || ! root_is_usable; then
  make_root
fi

# ---- the run -------------------------------------------------------------------------------

commit=$(git -C "$src" rev-parse HEAD)
if [[ -n $(git -C "$src" status --porcelain --untracked-files=no) ]]; then
  say "testing commit ${commit:0:12}; changes not committed are not part of the clone"
fi
clone=$root/root/vexlorn
remove_root "$clone"
git clone -q --no-checkout "$src" "$clone"
git -C "$clone" checkout -q --detach "$commit"

# The root's own resolv.conf may be a link, even an absolute one, which would lead the copy
# onto the running system's files: the link itself is replaced.
cp -L --remove-destination /etc/resolv.conf "$root/etc/resolv.conf"
# The root reaches the network through this machine, so it trusts the certificate authorities
# this machine trusts (a proxy on the way may sign for the npm registry); Node.js, which runs
# npm, reads them from NODE_EXTRA_CA_CERTS.
host_cas=/etc/ssl/certs/ca-certificates.crt
extra_cas=()
if [[ -r $host_cas ]]; then
  cp "$host_cas" "$root/etc/vexlorn-host-cas.crt"
  extra_cas=(NODE_EXTRA_CA_CERTS=/etc/vexlorn-host-cas.crt)
fi
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

# The environment of a fresh login, not this one's. The run waits in the background so that
# a signal reaches the trap at once rather than when the tests end.
status=0
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" "${extra_cas[@]}" \
  /bin/bash -c 'cd /root/vexlorn && exec scripts/test.sh "$@"' test.sh -LE "$exclude" "$@" &
wait $! || status=$?
exit "$status"
