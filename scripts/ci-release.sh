#!/usr/bin/env bash
# ci-release.sh: the release leg of CI, on this Debian 12 machine: the release files of HEAD
# (scripts/release.sh, with the arm64 tests built), the arm64 build tested under qemu
# (scripts/test-arm64.sh), a second build elsewhere and otherwise compared byte for byte
# (scripts/check-reproducible.sh), and the amd64 package installed and played on fresh
# Debian 12 and 13 systems (scripts/test-install.sh). Each step says how long it took; the
# leg fails when any step fails, after running the others.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export VEXLORN_DIST=${VEXLORN_DIST:-$root/dist}
failed=()

run_step() {
  local what=$1 start=$SECONDS status=0
  shift
  echo "ci-release: $what"
  "$@" || status=$?
  ((status == 0)) || failed+=("$what")
  echo "ci-release: $what: $( ((status == 0)) && echo passed || echo "FAILED (status $status)"), $((SECONDS - start)) s"
}

run_step "release files" env VEXLORN_ARM64_TESTS=ON "$root/scripts/release.sh"
if [[ -f $VEXLORN_DIST/SHA256SUMS ]]; then
  run_step "arm64 tests" "$root/scripts/test-arm64.sh"
  run_step "reproducibility" "$root/scripts/check-reproducible.sh" "$VEXLORN_DIST"
  run_step "install on Debian 12 and 13" "$root/scripts/test-install.sh" \
    "$(ls "$VEXLORN_DIST"/vexlorn_*_amd64.deb)"
  (cd "$VEXLORN_DIST" && ls -l)
fi
((${#failed[@]} == 0)) || {
  echo "ci-release: failed: ${failed[*]}"
  exit 1
}
