#!/usr/bin/env bash
# The history for players agrees with VERSION: CHANGELOG.md's newest section is the release
# VERSION names, every older one carries its date, and the build can make the package's
# change log and the software centres' release list from it.
#
#   version.sh SOURCE_ROOT
set -euo pipefail
root=$1

version=$(head -n 1 "$root/VERSION")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || {
  echo "version: VERSION holds '$version', not X.Y.Z" >&2
  exit 1
}
for form in debian appstream notes; do
  bash "$root/scripts/changes.sh" "$form" "$root/CHANGELOG.md" "$version" 0 >/dev/null
done
