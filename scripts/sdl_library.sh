# shellcheck shell=sh
# sdl_library.sh: the one way to tell which SDL 1.2 library a program loads and to find
# sdl12-compat's private folder. Sourced by the launcher (packaging/vexlorn.in carries a copy
# made when the build is configured), the play command, the set-up, the sdl12-compat leg of
# the tests, the window-scale test and the benchmark. Plain POSIX sh, so that the launcher's
# /bin/sh and bash both read it; its own variables start with _sdl_.
#
# Debian 12 ships the classic SDL 1.2.15 as the system's library and sdl12-compat in a
# private folder beside the multiarch library folder, /usr/lib/<multiarch>/sdl12-compat, to
# be chosen per program through LD_LIBRARY_PATH. Debian 13's only SDL 1.2 is sdl12-compat,
# and there is no private folder. Only sdl12-compat can show the window sized to the screen.

# The loader's answer for a program under the current LD_LIBRARY_PATH; nothing when the
# program is missing or not dynamic.
sdl_libraries() { ldd -- "$1" 2>/dev/null || true; }

# The resolved path of the SDL 1.2 library a program loads under the current LD_LIBRARY_PATH,
# or nothing.
sdl_library_of() {
  # awk reads to the end: an early exit would stop ldd with SIGPIPE, a failure under pipefail.
  _sdl_found=$(sdl_libraries "$1" | awk '$1 == "libSDL-1.2.so.0" && $3 ~ /^\// && !seen++ {
    print $3 }')
  [ -z "$_sdl_found" ] || readlink -f -- "$_sdl_found" || true
}

# The SDL 1.2 library of the system: the one a program loads without LD_LIBRARY_PATH, or,
# with no program named, the one in the multiarch library folder.
sdl_system_library() {
  if [ -n "${1:-}" ]; then
    (
      unset LD_LIBRARY_PATH
      sdl_library_of "$1"
    )
  else
    _sdl_dir=$(sdl_multiarch_dir)
    [ -z "$_sdl_dir" ] || [ ! -e "$_sdl_dir/libSDL-1.2.so.0" ] \
      || readlink -f -- "$_sdl_dir/libSDL-1.2.so.0" || true
  fi
}

# True when a library file is sdl12-compat: it reads the variable that scales its window, which
# the classic library has never heard of.
sdl_is_compat() { [ -r "$1" ] && grep -qF SDL12COMPAT_WINDOW_SCALING -- "$1"; }

# /usr/lib/<multiarch>, for the multiarch folder a program's C library comes from (by default
# the shell's own), so that no architecture is written down and no compiler is needed.
sdl_multiarch_dir() {
  sdl_libraries "${1:-/bin/sh}" | awk '$1 == "libc.so.6" && $3 ~ /^\// && !seen++ {
    n = split($3, part, "/"); if (n > 2) print "/usr/lib/" part[n - 1] }'
}

# sdl12-compat's private folder for a program (by default for the shell), when it holds the
# library; nothing otherwise.
sdl_compat_dir() {
  _sdl_dir=$(sdl_multiarch_dir "${1:-}")
  if [ -n "$_sdl_dir" ] && [ -e "$_sdl_dir/sdl12-compat/libSDL-1.2.so.0" ]; then
    echo "$_sdl_dir/sdl12-compat"
  fi
}

# The LD_LIBRARY_PATH to start a program with, for a choice of library ("classic", or anything
# else for the one that shows the window sized to the screen), from the current one. Empty
# entries are dropped: the loader reads them as the working folder, which is the player's
# folder once the game runs. For classic, every entry that leads to the private folder is
# dropped, compared as resolved paths so that ".../sdl12-compat/." or a link to it counts;
# otherwise the private folder, when there is one, comes first.
sdl_library_path() {
  _sdl_compat=$(sdl_compat_dir "$2")
  _sdl_real_compat=""
  [ -z "$_sdl_compat" ] || _sdl_real_compat=$(readlink -f -- "$_sdl_compat")
  {
    [ "$1" = classic ] || [ -z "$_sdl_compat" ] || echo "$_sdl_compat"
    printf '%s\n' "${LD_LIBRARY_PATH:-}" | tr ':' '\n' | while IFS= read -r _sdl_entry; do
      [ -n "$_sdl_entry" ] || continue
      if [ "$1" = classic ] && [ -n "$_sdl_real_compat" ] \
        && [ "$(readlink -f -- "$_sdl_entry" || true)" = "$_sdl_real_compat" ]; then
        continue
      fi
      echo "$_sdl_entry"
    done
  } | paste -sd: -
}

# True when DISPLAY names a display of this machine (":N", ":N.S", "unix:N") on which no X
# server listens: neither its socket file nor its abstract socket is there. A display on
# another machine is left for the game itself to try.
sdl_dead_x_display() {
  case ${DISPLAY:-} in
    :* | unix:*) ;;
    *) return 1 ;;
  esac
  _sdl_number=${DISPLAY#*:}
  _sdl_number=${_sdl_number%%.*}
  case $_sdl_number in
    '' | *[!0-9]*) return 1 ;;
  esac
  [ ! -S "/tmp/.X11-unix/X$_sdl_number" ] \
    && ! grep -q " @/tmp/.X11-unix/X$_sdl_number\$" /proc/net/unix 2>/dev/null
}

# Why SDL has no display to open a window on, or nothing (and false) when it has one: neither
# an X nor a Wayland display, or an X display with no server, and no video driver chosen by the
# player (who may want the dummy or another driver).
sdl_no_display_reason() {
  [ -z "${SDL_VIDEODRIVER:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] || return 1
  if [ -z "${DISPLAY:-}" ]; then
    echo "neither DISPLAY nor WAYLAND_DISPLAY is set"
  elif sdl_dead_x_display; then
    echo "no X server answers at DISPLAY=$DISPLAY"
  else
    return 1
  fi
}

sdl_no_display() {
  sdl_no_display_reason >/dev/null
}
