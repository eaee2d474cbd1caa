#!/usr/bin/env bash
# release-notes.sh SOURCE VERSION EPOCH DIST: writes RELEASE-NOTES.md on standard output: the
# version and its date (EPOCH, seconds since 1970), what changed for players (the newest
# section of SOURCE's CHANGELOG.md), the files in DIST with their sizes and SHA-256 checksums,
# and how a player installs each of them. scripts/release.sh runs it.
set -euo pipefail
src=$1
version=$2
epoch=$3
dist=$4
name=vexlorn-$version
day=$(date -u -d "@$epoch" +%F)

echo "# Vexlorn $version"
echo
if [[ $version == *~* ]]; then
  echo "Built $day from commit ${version##*.g}. **This is a development build, not a release:**"
  echo "it comes before the release ${version%%~*}; what follows are its changes so far."
else
  echo "Released $day."
fi
echo
echo "## What changed"
echo
# The section without the blank lines around it.
bash "$src/scripts/changes.sh" notes "$src/CHANGELOG.md" "$version" "$epoch" |
  sed -e '/./,$!d' | tac | sed -e '/./,$!d' | tac
echo
echo "## Files"
echo
echo "| File | Bytes | SHA-256 |"
echo "|---|---:|---|"
for f in "vexlorn_${version}_amd64.deb" "vexlorn_${version}_arm64.deb" "$name-web.zip" \
  "$name.tar.gz"; do
  # shellcheck disable=SC2016 # the backquotes are Markdown, not a command
  printf '| `%s` | %s | `%s` |\n' "$f" "$(stat -c %s "$dist/$f")" \
    "$(sha256sum "$dist/$f" | cut -d' ' -f1)"
done
cat <<EOF

\`SHA256SUMS\` lists the same checksums and that of these notes. Check a download before
using it, in the folder that holds both:

    sha256sum --check --ignore-missing SHA256SUMS

## Installing

**Debian 12 or 13, on a PC (amd64) or a 64-bit ARM computer such as a Raspberry Pi 4 or 5
(arm64):** install the package of your machine's architecture (\`dpkg --print-architecture\`
names it); apt brings the SDL 1.2 libraries and the font it needs:

    sudo apt-get install ./vexlorn_${version}_amd64.deb     # or ..._arm64.deb
    vexlorn                                                  # or Vexlorn in the menu's Games

Remove it with \`sudo apt-get remove vexlorn\`.

**In a browser:** unpack \`$name-web.zip\` into any folder a static web server serves
(every path in it is relative, \`index.html\` is at its root), or upload the zip as it is to
a portal for HTML5 games. To try it on this machine only:

    unzip $name-web.zip -d vexlorn-web && python3 -m http.server -b 127.0.0.1 -d vexlorn-web 8000

then open http://127.0.0.1:8000/.

**From source:** unpack \`$name.tar.gz\` and follow its README (\`scripts/play.sh\` builds
and starts the game).

## Licence

Vexlorn, and the images and sounds its generator makes, are under the MIT licence (the file
\`LICENSE\`, in the source and in the web zip; \`/usr/share/doc/vexlorn/copyright\` in the
packages). The web zip also holds the font DejaVu Sans Mono Bold, cut down to the characters
the game draws, under its own licence, \`LICENSE-font.txt\`.
EOF
