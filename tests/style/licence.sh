#!/usr/bin/env bash
# One licence everywhere: the packages' copyright file holds LICENSE's terms word for word
# under its Expat name, and the software centres' metadata says MIT for the game and for
# itself.
#
#   licence.sh SOURCE_ROOT
set -euo pipefail
root=$1
status=0

# LICENSE's terms: all after its title and copyright lines.
terms=$(sed -n '/^Permission/,$p' "$root/LICENSE")
# The copyright file's standalone Expat paragraph, its lines unindented and "." made blank.
copyright=$(awk '/^License: Expat$/ { n++; next } n == 2 && /^ / { print; next } n == 2 { exit }' \
  "$root/packaging/copyright" | sed -e 's/^ //' -e 's/^\.$//')
if [[ -z $terms || $terms != "$copyright" ]]; then
  echo "licence: packaging/copyright's Expat paragraph is not LICENSE's terms:" >&2
  diff <(echo "$terms") <(echo "$copyright") >&2 || true
  status=1
fi
grep -q '^Copyright (c) 2026 The Vexlorn developers$' "$root/LICENSE" || {
  echo "licence: LICENSE does not name the Vexlorn developers' copyright" >&2
  status=1
}
if grep -qi 'TO-BE-CHOSEN' "$root/packaging/copyright"; then
  echo "licence: packaging/copyright still has no licence" >&2
  status=1
fi
for tag in project_license metadata_license; do
  grep -q "<$tag>MIT</$tag>" "$root/packaging/vexlorn.metainfo.xml" || {
    echo "licence: packaging/vexlorn.metainfo.xml's $tag is not MIT" >&2
    status=1
  }
done
exit "$status"
