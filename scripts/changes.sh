#!/usr/bin/env bash
# changes.sh FORMAT CHANGELOG VERSION EPOCH [MAINTAINER]: writes, on standard output, the
# history of CHANGELOG (CHANGELOG.md: what changed for players) in one of three forms:
#
#   debian     the package's change log, in Debian's format, newest entry first
#   appstream  the <release> elements of the software centres' metadata
#   notes      the newest section's text, as it is written, for the release notes
#
# VERSION is the build's version and EPOCH its date in seconds since 1970 (cmake/version.cmake
# gives both). The newest section, headed "## X.Y.Z", is the release VERSION names, X.Y.Z~...
# for a development build; it takes VERSION and EPOCH. Every older section is a past release,
# headed "## X.Y.Z (YYYY-MM-DD)". A section holds paragraphs and "- " items, an item's
# further lines indented by two spaces. The build and scripts/release.sh run it.
set -euo pipefail
format=$1
changelog=$2
version=$3
epoch=$4
maintainer=${5:-Vexlorn maintainers <maintainers@vexlorn.invalid>}

case $format in debian | appstream | notes) ;; *)
  echo "changes.sh: no format '$format'" >&2
  exit 2
  ;;
esac
[[ $epoch =~ ^[0-9]+$ ]] || {
  echo "changes.sh: the date must be seconds since 1970, not '$epoch'" >&2
  exit 2
}
day=$(date -u -d "@$epoch" +%F)
stamp=$(LC_ALL=C date -u -R -d "@$epoch")

export LC_ALL=C
awk -v format="$format" -v version="$version" -v day="$day" -v stamp="$stamp" -v maintainer="$maintainer" '
function fail(what) {
  printf "changes.sh: %s:%d: %s\n", FILENAME, FNR, what > "/dev/stderr"
  failed = 1
  exit 1
}
function plain(text) {
  gsub(/`/, "", text)
  return text
}
function xml(text) {
  text = plain(text)
  gsub(/&/, "\\&amp;", text)
  gsub(/</, "\\&lt;", text)
  gsub(/>/, "\\&gt;", text)
  return text
}
# Debian wants lines under 80 columns: the text again, wrapped after first and then indented.
function wrap(text, first, indent,   words, n, i, line, out) {
  n = split(text, words, " ")
  line = first
  out = ""
  for (i = 1; i <= n; i++) {
    if (line != first && line != indent && length(line) + 1 + length(words[i]) > 78) {
      out = out line "\n"
      line = indent
    }
    line = (line == first || line == indent) ? line words[i] : line " " words[i]
  }
  return out line "\n"
}
function rfc2822(ymd,   cmd, out) {
  cmd = "date -u -R -d " ymd "T00:00:00Z"
  cmd | getline out
  close(cmd)
  return out
}
# A block (a paragraph or an item) is complete: it goes out in the chosen form.
function end_block() {
  if (block == "") return
  if (format == "debian") {
    if (kind == "item") body = body wrap(plain(block), "  * ", "    ")
    else body = body wrap(plain(block), "  ", "  ") "\n"
  } else if (format == "appstream") {
    if (kind == "item" && !in_list) { body = body "        <ul>\n"; in_list = 1 }
    if (kind != "item" && in_list) { body = body "        </ul>\n"; in_list = 0 }
    body = body (kind == "item" ? "          <li>" xml(block) "</li>\n" : "        <p>" xml(block) "</p>\n")
  }
  block = ""
}
function end_section(   base) {
  end_block()
  if (sections == 0) return
  if (format == "appstream") {
    if (in_list) body = body "        </ul>\n"
    in_list = 0
    printf "    <release version=\"%s\" date=\"%s\">\n      <description>\n%s      </description>\n    </release>\n", this_version, this_day, body
  } else if (format == "debian") {
    if (sections > 1) print ""
    sub(/\n+$/, "", body)
    printf "vexlorn (%s) unstable; urgency=medium\n\n%s\n\n -- %s  %s\n", this_version, body, maintainer, this_stamp
  }
  body = ""
}
/^## / {
  end_section()
  sections++
  if (sections == 1) {
    base = version
    sub(/~.*/, "", base)
    if ($2 != base) fail("the newest section is " $2 ", and this build is of " base)
    this_version = version
    this_day = day
    this_stamp = stamp
  } else {
    if (!match($0, /^## [0-9]+\.[0-9]+\.[0-9]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/))
      fail("a past release is headed \"## X.Y.Z (YYYY-MM-DD)\"")
    this_version = $2
    this_day = substr($3, 2, 10)
    this_stamp = rfc2822(this_day)
  }
  if (format == "notes" && sections > 1) exit
  next
}
sections == 0 { next }
format == "notes" { print; next }
/^$/ { end_block(); next }
/^- / { end_block(); kind = "item"; block = substr($0, 3); next }
/^  [^ ]/ && kind == "item" && block != "" { sub(/^ +/, ""); block = block " " $0; next }
{
  if (block == "") { kind = "paragraph"; block = $0 } else block = block " " $0
}
END {
  if (failed) exit 1
  if (sections == 0) { FNR = 0; fail("no section \"## X.Y.Z\"") }
  if (format != "notes" || sections == 1) end_section()
}
' "$changelog"
