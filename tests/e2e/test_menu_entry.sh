#!/usr/bin/env bash
# The installed menu entry starts the launcher of its own installation: by name as
# /usr/bin/vexlorn, on every menu's PATH, and by its full path anywhere else (/usr/games too),
# quoted and escaped as desktop entries want where the path holds reserved characters. Each
# entry passes desktop-file-validate.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "${E2E_LIB:?E2E_LIB must name tests/e2e/lib.sh}"
build_dir=$(dirname "$GAME_DIR")

# prefix | DESTDIR (or -) | the Exec line expected
cases=(
  "/usr|$work/staged|Exec=vexlorn"
  "$work/opt|-|Exec=$work/opt/bin/vexlorn"
  "$work/opt/|-|Exec=$work/opt/bin/vexlorn"
  "/opt/vexlorn|$work/staged_opt|Exec=/opt/vexlorn/bin/vexlorn"
  "$work/opt games|-|Exec=\"$work/opt games/bin/vexlorn\""
  "$work/100%|-|Exec=$work/100%%/bin/vexlorn"
  "$work/\$HOME \"x\"|-|Exec=\"$work/\\\\\$HOME \\\\\"x\\\\\"/bin/vexlorn\""
)
for row in "${cases[@]}"; do
  IFS='|' read -r prefix destdir expected <<<"$row"
  [[ $destdir != - ]] || destdir=""
  DESTDIR=$destdir cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; fail "$prefix: cmake --install failed"; }
  entry=$destdir${prefix%/}/share/applications/vexlorn.desktop
  [[ -x $destdir${prefix%/}/bin/vexlorn ]] || fail "$prefix: no launcher in bin"
  line=$(grep '^Exec=' "$entry")
  [[ $line == "$expected" ]] || fail "$prefix: the entry says '$line', expected '$expected'"
  desktop-file-validate "$entry" >"$work/validate.txt" 2>&1 \
    || fail "$prefix: $(cat "$work/validate.txt")"
  [[ ! -s "$work/validate.txt" ]] || fail "$prefix: $(cat "$work/validate.txt")"
  # Everything but the Exec line is the entry as written.
  diff <(grep -v '^Exec=' "$(dirname "$E2E_LIB")/../../packaging/vexlorn.desktop") \
    <(grep -v '^Exec=' "$entry") >/dev/null || fail "$prefix: the entry differs beyond Exec"
done

# The package's launcher is /usr/games/vexlorn, which not every session's PATH holds.
source_dir=$(dirname "$E2E_LIB")/../..
DESTDIR=$work/games cmake -D desktop_source="$source_dir/packaging/vexlorn.desktop" \
  -D desktop_stage="$work/games_stage/vexlorn.desktop" -D launcher_bindir=games \
  -D applications_dir=share/applications -D CMAKE_INSTALL_PREFIX=/usr \
  -P "$source_dir/cmake/desktop_entry.cmake" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "/usr/games: the entry was not written"; }
line=$(grep '^Exec=' "$work/games/usr/share/applications/vexlorn.desktop")
[[ $line == "Exec=/usr/games/vexlorn" ]] || fail "/usr/games: the entry says '$line'"
echo "ok"
