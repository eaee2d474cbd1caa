#!/usr/bin/env bash
# The release history agrees with VERSION: the newest entry of packaging/changelog and the
# newest release of the software centres' metadata are the version VERSION holds, so that a
# release commit cannot bump one and forget the others.
#
#   version.sh SOURCE_ROOT
set -euo pipefail
root=$1
status=0

version=$(head -n 1 "$root/VERSION")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || {
  echo "version: VERSION holds '$version', not X.Y.Z" >&2
  exit 1
}

changelog=$(sed -nE '1s/^vexlorn \(([^)]*)\).*/\1/p' "$root/packaging/changelog")
if [[ $changelog != "$version" ]]; then
  echo "version: packaging/changelog's newest entry is '$changelog', VERSION says $version" >&2
  status=1
fi

metainfo=$(grep -oE '<release version="[^"]*"' "$root/packaging/vexlorn.metainfo.xml" |
  head -n 1 | sed -E 's/.*"(.*)"/\1/')
if [[ $metainfo != "$version" ]]; then
  echo "version: packaging/vexlorn.metainfo.xml's newest release is '$metainfo', VERSION says $version" >&2
  status=1
fi
exit "$status"
