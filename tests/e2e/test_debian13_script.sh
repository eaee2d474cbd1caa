#!/usr/bin/env bash
# scripts/test-debian13.sh run as root on stand-in roots, with stand-ins for debootstrap and
# chroot on PATH that record their calls, and without a namespace of its own (as where unshare
# is missing): a relative cache folder reached through a link with a blank in its name still
# gets every mount of the run taken away at its end; a root whose resolv.conf is an absolute
# link gets the file in the link's place, and the file the link named stays as it was; a
# folder in the root's place is deleted only when it carries the script's own stamp.
set -euo pipefail
if [[ $(id -u) -ne 0 ]] || ! unshare --mount --propagation private true 2>/dev/null; then
  echo "skipped: the script's mounts need root and a mount namespace to be tried in"
  exit 77
fi
# The whole test runs in a mount namespace of its own, so that a mount the script leaves
# behind never reaches the system.
if [[ -z ${VEXLORN_DEBIAN13_TEST_UNSHARED:-} ]]; then
  export VEXLORN_DEBIAN13_TEST_UNSHARED=1
  exec unshare --mount --propagation private bash "$0" "$@"
fi
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
script=$(cd "$(dirname "$E2E_LIB")/../.." && pwd)/scripts/test-debian13.sh

# Mount points under a folder, as findmnt lists them with \xHH for unsafe bytes, decoded.
mounts_in() {
  findmnt -rn -o TARGET | while IFS= read -r target; do printf '%b\n' "$target"; done |
    awk -v r="$1/" 'index($0 "/", r) == 1' | sort -r
}
# What the script leaves mounted is taken away before the scratch folder is deleted, which
# would otherwise reach through a bind mount into the system's /dev.
release_mounts() {
  local m
  while IFS= read -r m; do umount -l "$m" 2>/dev/null || true; done < <(mounts_in "$work")
  [[ -z $(mounts_in "$work") ]] || E2E_KEEP=1
}
trap 'release_mounts; cleanup' EXIT

mkdir -p "$work/bin"
cat >"$work/bin/chroot" <<'EOF'
#!/bin/sh
echo "chroot $*" >>"$STAND_IN_LOG"
EOF
cat >"$work/bin/debootstrap" <<'EOF'
#!/bin/sh
echo "debootstrap $*" >>"$STAND_IN_LOG"
exit 1
EOF
chmod +x "$work/bin/chroot" "$work/bin/debootstrap"

# A stand-in root of the given Debian version that the script takes for one it made.
make_root() {
  mkdir -p "$1"/{bin,usr/bin,etc,proc,dev,root}
  printf '#!/bin/sh\n' | tee "$1/bin/bash" >"$1/usr/bin/apt-get"
  chmod +x "$1/bin/bash" "$1/usr/bin/apt-get"
  echo "$2" >"$1/etc/debian_version"
  date -u +%FT%TZ >"$1/.vexlorn-ci-root"
}

# Runs the script from the scratch folder with the given cache folder; its status in status.
run_script() {
  : >"$work/calls.txt"
  status=0
  (cd "$work" && exec env VEXLORN_CI_CACHE="$1" VEXLORN_CI_UNSHARED=1 \
    STAND_IN_LOG="$work/calls.txt" PATH="$work/bin:$PATH" bash "$script") \
    >"$work/run.txt" 2>&1 </dev/null || status=$?
}

# A usable root, in a relative cache folder reached through a link with a blank in its name.
cache="$work/ci cache"
make_root "$cache/trixie" 13.2
echo "the system's own" >"$work/system_resolv.conf"
ln -s "$work/system_resolv.conf" "$cache/trixie/etc/resolv.conf"
ln -s "ci cache" "$work/cache link"
run_script "cache link"
((status == 0)) || fail "a usable root: status $status: $(cat "$work/run.txt")"
grep -q '^chroot .*/usr/bin/env -i' "$work/calls.txt" || fail "the tests were never started"
left=$(mounts_in "$work")
[[ -z $left ]] || fail "mounts were left behind: $left"
[[ "$(cat "$work/system_resolv.conf")" == "the system's own" ]] \
  || fail "the copy of resolv.conf went through the root's link"
[[ -f "$cache/trixie/etc/resolv.conf" && ! -L "$cache/trixie/etc/resolv.conf" ]] \
  || fail "the root's resolv.conf is not a file of its own"
cmp -s /etc/resolv.conf "$cache/trixie/etc/resolv.conf" || fail "the root's resolv.conf differs"

# Folders in the root's place: the caller's own is kept whatever it holds; the script's own,
# too old a Debian, is made anew (the stand-in debootstrap then fails).
mkdir -p "$work/home/trixie"
echo "mine" >"$work/home/trixie/notes.txt"
run_script "$work/home"
((status != 0)) || fail "a folder without the stamp: the script went on"
grep -q 'not a root this script made' "$work/run.txt" \
  || fail "a folder without the stamp: unclear output: $(cat "$work/run.txt")"
[[ "$(cat "$work/home/trixie/notes.txt" 2>/dev/null)" == mine ]] \
  || fail "a folder without the stamp was deleted"
[[ ! -s "$work/calls.txt" ]] || fail "a folder without the stamp: $(cat "$work/calls.txt")"

make_root "$work/old/trixie" 12.8
run_script "$work/old"
((status != 0)) || fail "an old root: the stand-in debootstrap's failure was not reported"
grep -q '^debootstrap .*trixie' "$work/calls.txt" || fail "an old root was not made anew"
[[ ! -e "$work/old/trixie" && ! -e "$work/old/trixie.new" ]] \
  || fail "an old root, or the new one debootstrap failed to make, was kept"
echo "ok"
