#!/usr/bin/env bash
# release.sh: makes the release files of the commit checked out (HEAD) in dist/, and nothing
# else there:
#
#   vexlorn_V_amd64.deb, vexlorn_V_arm64.deb   the Debian packages (Debian 12 and 13)
#   vexlorn-V-web.zip                          the site to publish, index.html at its root
#   vexlorn-V.tar.gz                           the source, from git archive
#   RELEASE-NOTES.md                           the version, its date, what changed for players
#                                              (CHANGELOG.md), checksums, how to install
#   SHA256SUMS                                 the checksums of all the above
#
# V is the version cmake/version.cmake gives: X.Y.Z on the commit that the annotated tag
# vX.Y.Z marks (VERSION saying X.Y.Z), X.Y.Z~N.gHASH, a development build, on any other
# (docs/release.md). Everything is built from the source archive itself, in a work folder
# (default build-release/), with SOURCE_DATE_EPOCH set to the release's date (the tag's; a
# development build's commit's), so that the same commit gives the same bytes wherever,
# whenever and by whomever it is built (scripts/check-reproducible.sh checks that). Each step
# prints the seconds it took.
#
#   scripts/release.sh            set up (scripts/setup.sh release), then build
#   scripts/release.sh setup      only set up
#
# VEXLORN_DIST and VEXLORN_RELEASE_WORK name other dist and work folders (their paths may hold
# spaces, not the characters " $ ` or \); VEXLORN_CI_CACHE the arm64 libraries' (see
# scripts/arm64-sysroot.sh);
# VEXLORN_ARM64_TESTS=ON also builds the arm64 tests in the work folder's arm64/ tree for
# scripts/test-arm64.sh (the packages are the same with or without them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" release
[[ ${1:-} != setup ]] || exit 0

dist=$(realpath -m "${VEXLORN_DIST:-$root/dist}")
work=$(realpath -m "${VEXLORN_RELEASE_WORK:-$root/build-release}")
arm64_tests=${VEXLORN_ARM64_TESTS:-OFF}

step_start=$SECONDS
step() {
  local now=$SECONDS
  [[ -z ${step_name:-} ]] || echo "release: $step_name took $((now - step_start)) s"
  step_name=$1
  step_start=$now
  echo "release: $step_name"
}

# The build's own choices, whatever the caller's: files readable by all, the same locale for
# every tool's sorting and messages, and times in UTC.
umask 022
export LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
unset LANGUAGE
for folder in "$dist" "$work"; do
  [[ $folder != *[\"\$\`\\]* ]] || {
    echo "release: the folder '$folder' holds one of \" \$ \` \\, which compilers' flags cannot carry"
    exit 1
  }
done
version=$(cmake -D source="$root" -P "$root/cmake/version.cmake")
SOURCE_DATE_EPOCH=$(cmake -D source="$root" -D print=date -P "$root/cmake/version.cmake")
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || {
  echo "release: no date for the release: '$SOURCE_DATE_EPOCH'"
  exit 1
}
export SOURCE_DATE_EPOCH
name=vexlorn-$version
commit=$(git -C "$root" rev-parse --short=12 HEAD)
if [[ $version == *~* ]]; then
  # A v tag on HEAD that makes no release is a mistake in the making of one.
  tags=$(git -C "$root" tag --points-at HEAD --list 'v[0-9]*')
  if [[ -n $tags ]]; then
    echo "release: HEAD is tagged ${tags//$'\n'/ }, but VERSION says $(head -n 1 "$root/VERSION")" \
      "or the tag is not annotated (git tag -a): that is no release"
    exit 1
  fi
  echo "release: vexlorn $version, commit $commit: a development build, NOT a release" \
    "(no annotated tag v$(head -n 1 "$root/VERSION") on HEAD)"
else
  echo "release: vexlorn $version, the release tagged v$version, commit $commit"
fi
echo "release: its date $(date -u -d "@$SOURCE_DATE_EPOCH" +%F), SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

rm -rf "$work"
mkdir -p "$work" "$dist"
find "$dist" -mindepth 1 -delete

# ---- the source archive ----------------------------------------------------------------------
step "source archive"
# The archive keeps its full version and date: it has no history to tell them from.
mkdir -p "$work/extra"
printf '%s\n%s\n' "$version" "$SOURCE_DATE_EPOCH" >"$work/extra/archive-version"
archive_extra=(--prefix="$name/cmake/" --add-file="$work/extra/archive-version")
# tar.umask is git's own setting, 002 unless a builder's configuration says otherwise.
git -C "$root" -c tar.umask=0022 archive --format=tar "${archive_extra[@]}" --prefix="$name/" HEAD |
  gzip -9n >"$dist/$name.tar.gz"
tar -xzf "$dist/$name.tar.gz" -C "$work"
src=$work/$name

# ---- the amd64 package -----------------------------------------------------------------------
# Debian's hardening flags; the work folder's path is kept out of every binary. The path is
# quoted: CMake hands the flags to the shell as they are written, and the path may hold spaces.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
prefix_map="-ffile-prefix-map=\"$work\"=."
# dpkg-buildflags maps the folder it runs in to "." as well: it runs in the work folder, so that
# the flags are the same wherever this script is started from.
flags_for() {
  local arch=$1
  cd "$work"
  export DEB_HOST_ARCH=$arch
  c_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS) $prefix_map"
  cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) $prefix_map"
  ld_flags=$(dpkg-buildflags --get LDFLAGS)
  unset DEB_HOST_ARCH
  cd - >/dev/null
}
package_options=(--no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DVEXLORN_BENCH=OFF -DVEXLORN_WEB_TESTS=OFF
  -DCMAKE_INSTALL_PREFIX=/usr -DVEXLORN_INSTALL_BINDIR=games)

# Builds the tree $1 and makes its package, checked by lintian, into dist/.
make_package() {
  local tree=$1 deb
  cmake --build "$tree" -j2 >"$tree.build.log" 2>&1 || {
    tail -n 40 "$tree.build.log"
    exit 1
  }
  (cd "$tree" && cpack -G DEB >"$tree.cpack.log" 2>&1) || {
    tail -n 40 "$tree.cpack.log"
    exit 1
  }
  deb=$(ls "$tree"/vexlorn_*.deb)
  # Every finding fails, pedantic and experimental ones too, but for the package's overrides,
  # each of which gives its reason (packaging/vexlorn.lintian-overrides).
  lintian --display-info --pedantic --display-experimental \
    --fail-on error,warning,info,pedantic,experimental "$deb"
  cp "$deb" "$dist/"
}

step "amd64 package"
flags_for amd64
cmake -S "$src" -B "$work/amd64" "${package_options[@]}" -DVEXLORN_TESTS=OFF \
  -DCMAKE_C_FLAGS="$c_flags" -DCMAKE_CXX_FLAGS="$cxx_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ld_flags" >"$work/amd64.configure.log"
make_package "$work/amd64"

# ---- the arm64 package -----------------------------------------------------------------------
step "arm64 package"
sysroot=$("$root/scripts/arm64-sysroot.sh")
depends=$(dpkg-deb -f "$dist/vexlorn_${version}_amd64.deb" Depends)
flags_for arm64
# The arm64 libraries' headers are named in the debugging data, and so in the build ID, as
# the native build names its own: /usr/include/..., wherever the folder lies.
c_flags+=" -ffile-prefix-map=\"$sysroot\"="
cxx_flags+=" -ffile-prefix-map=\"$sysroot\"="
cmake -S "$src" -B "$work/arm64" "${package_options[@]}" -DVEXLORN_TESTS="$arm64_tests" \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/arm64-toolchain.cmake" -DVEXLORN_SYSROOT="$sysroot" \
  -DVEXLORN_DEB_DEPENDS="$depends" \
  -DCMAKE_C_FLAGS="$c_flags" -DCMAKE_CXX_FLAGS="$cxx_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ld_flags" >"$work/arm64.configure.log"
make_package "$work/arm64"

# ---- the site --------------------------------------------------------------------------------
step "web zip"
# The browser's own images and sounds (asset_gen --web), as scripts/build-web.sh uses: the
# desktop's 16-bit sounds would make the download three times the size.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$src/web" -B "$work/web" -DVEXLORN_ASSETS="$work/amd64/web-game" \
  -DVEXLORN_ICONS="$work/amd64/web-icons" -DCMAKE_C_FLAGS="$prefix_map" \
  -DCMAKE_CXX_FLAGS="$prefix_map" >"$work/web.configure.log"
cmake --build "$work/web" -j2 >"$work/web.build.log" 2>&1 || {
  tail -n 40 "$work/web.build.log"
  exit 1
}
# Members in one order, with one time, one mode and no owner, and index.html at the root.
site=$work/web/site
find "$site" -type d -exec chmod 755 {} +
find "$site" -type f -exec chmod 644 {} +
find "$site" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$site" && find . -type f -printf '%P\n' | sort | zip -q -X -9 -@ "$dist/$name-web.zip")
strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" "$dist/$name-web.zip"

# ---- notes and checksums ---------------------------------------------------------------------
step "notes and checksums"
"$root/scripts/release-notes.sh" "$src" "$version" "$SOURCE_DATE_EPOCH" "$dist" >"$dist/RELEASE-NOTES.md"
(cd "$dist" && sha256sum -- *.deb *.zip *.tar.gz RELEASE-NOTES.md | sort -k2 >SHA256SUMS)
step "done"
ls -l "$dist"
