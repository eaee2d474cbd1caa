#!/usr/bin/env bash
# Builds the browser version into build-web/ (or $1). The folder to publish is its site/: the
# page, its script, the wasm, the data file with the images and sounds, the font, the icons,
# the web app manifest and the service worker, and nothing else.
# The assets and icons come from the desktop build's generators: VEXLORN_ASSETS names a folder
# with IMG/ and SFX/ (asset_gen's browser set, target web_assets, with the smaller sounds) and
# VEXLORN_ICONS icon_gen's folder to reuse (the tests pass build/web-game and build/web-icons);
# without them the desktop tree build/ makes them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-web}")

if [[ -z "${VEXLORN_ASSETS:-}" || -z "${VEXLORN_ICONS:-}" ]]; then
  cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target web_assets web_icons
  VEXLORN_ASSETS=${VEXLORN_ASSETS:-$root/build/web-game}
  VEXLORN_ICONS=${VEXLORN_ICONS:-$root/build/web-icons}
fi

# Debian's emscripten finds its node modules only here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$root/web" -B "$out" -DVEXLORN_ASSETS="$(realpath "$VEXLORN_ASSETS")" \
  -DVEXLORN_ICONS="$(realpath "$VEXLORN_ICONS")" >/dev/null
cmake --build "$out" -j"$(nproc)"
echo "build-web: $out/site/index.html"
