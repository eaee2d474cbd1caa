#!/usr/bin/env bash
# release_version.sh: only the annotated tag vX.Y.Z, VERSION saying X.Y.Z, makes a build the
# release X.Y.Z, dated by the tag; any other build is a development build dated by its
# commit, whose version sorts before the release. Checked on cmake/version.cmake in a scratch
# repository, case by case.
#
#   release_version.sh SOURCE_ROOT
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

repo=$work/repo
mkdir -p "$repo/cmake"
cp "$root/cmake/version.cmake" "$repo/cmake/"
echo 0.2.0 >"$repo/VERSION"
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t.invalid GIT_COMMITTER_NAME=t \
  GIT_COMMITTER_EMAIL=t@t.invalid
in_repo() { git -C "$repo" -c init.defaultBranch=main "$@" >/dev/null 2>&1; }
in_repo init
in_repo add .
GIT_COMMITTER_DATE=@1797000000 in_repo commit -m one
GIT_COMMITTER_DATE=@1797100000 in_repo commit --allow-empty -m two
hash=$(git -C "$repo" rev-parse --short=12 HEAD)

# Tags to make | the version | its date
cases=(
  "none|0.2.0~2.g$hash|1797100000"
  "lightweight v0.2.0|0.2.0~2.g$hash|1797100000"
  "annotated v0.1.0|0.2.0~0.g$hash|1797100000"
  "annotated v0.2.0|0.2.0|1797200000"
)
for row in "${cases[@]}"; do
  IFS='|' read -r tags expected_version expected_date <<<"$row"
  git -C "$repo" tag -l | xargs -r git -C "$repo" tag -d >/dev/null
  read -r kind tag <<<"$tags"
  case $kind in
    lightweight) in_repo tag "$tag" ;;
    annotated) GIT_COMMITTER_DATE=@1797200000 in_repo tag -a "$tag" -m "$tag" ;;
  esac
  version=$(cmake -D source="$repo" -P "$repo/cmake/version.cmake")
  date=$(cmake -D source="$repo" -D print=date -P "$repo/cmake/version.cmake")
  if [[ $version != "$expected_version" || $date != "$expected_date" ]]; then
    echo "release_version: with tag $tags: $version of $date, expected $expected_version of $expected_date" >&2
    status=1
  fi
done

# A development build sorts before the release it leads to, and after the one before.
if ! dpkg --compare-versions "0.2.0~2.g$hash" lt 0.2.0 ||
  ! dpkg --compare-versions "0.2.0~0.g$hash" gt 0.1.0; then
  echo "release_version: a development version does not sort between the releases" >&2
  status=1
fi

# An unpacked source archive knows its version and date from cmake/archive-version.
rm -rf "$repo/.git"
printf '0.2.0~7.gabc\n1797300000\n' >"$repo/cmake/archive-version"
got="$(cmake -D source="$repo" -P "$repo/cmake/version.cmake") $(cmake -D source="$repo" -D print=date -P "$repo/cmake/version.cmake")"
if [[ $got != "0.2.0~7.gabc 1797300000" ]]; then
  echo "release_version: an archive's build is '$got', expected '0.2.0~7.gabc 1797300000'" >&2
  status=1
fi
exit "$status"
