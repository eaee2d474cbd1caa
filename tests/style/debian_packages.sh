#!/usr/bin/env bash
# The Debian packages the documents name, checked against the ones scripts/setup.sh installs,
# so that a newcomer who installs by hand gets what the set-up would have installed.
#
#   debian_packages.sh SETUP DOC...          check
#   debian_packages.sh --self-test SETUP DOC...   check that the check sees each kind of drift
#
# The documents list each of the set-up's package lists in a fenced block opened by
# "```packages NAME", one or more packages a line, with "#" starting a remark. NAME is the
# list's name in the set-up: block "play" is the array play_packages. The set-up's side is read
# from its source, not by running it: every assignment or append to an array NAME_packages
# counts, whatever condition guards it (a package only one release needs is still listed, with
# a remark saying which). A package the set-up hands to apt-get by name, outside the lists, is
# installed in every mode, and every mode installs the play list, so it belongs to "play".
set -euo pipefail

fail() {
  echo "debian_packages: $*" >&2
  exit 1
}

# Prints every array assignment of a shell script as one line of text, from the name to the
# closing parenthesis, with remarks dropped.
array_assignments() {
  awk '
    function take(text) {
      sub(/[[:space:]]+#.*$/, "", text)
      body = body " " text
      if (index(text, ")")) { print body; open = 0 }
    }
    open { take($0); next }
    match($0, /[A-Za-z_][A-Za-z0-9_]*\+?=\(/) {
      if (RSTART > 1 && substr($0, RSTART - 1, 1) !~ /[[:space:];&|]/) next
      open = 1; body = ""
      take(substr($0, RSTART))
    }
  ' "$1"
}

# Prints the set-up's text, followed by that of every script beside it that it sources, where a
# list may live as well.
setup_text() {
  local setup=$1 sourced
  cat "$setup"
  sed -nE 's/^[[:space:]]*(source|\.)[[:space:]].*\/([A-Za-z0-9_.-]+\.sh)"?[[:space:]]*$/\2/p' \
    "$setup" | while IFS= read -r sourced; do
    [[ -f $(dirname "$setup")/$sourced ]] && cat "$(dirname "$setup")/$sourced"
  done
  return 0
}

# Prints, one a line, the words after "install" of every apt-get command in the set-up: the
# arrays it expands ("${name[@]}") and the packages it names.
install_words() {
  setup_text "$1" | sed -E 's/[[:space:]]+#.*$//' |
    grep -E '^[[:space:]]*("\$\{[A-Za-z_][A-Za-z0-9_]*\[@\]\}"[[:space:]]+|sudo[[:space:]]+)*apt-get[[:space:]]' |
    sed -nE 's/^.*apt-get([[:space:]]+-[^[:space:]]+)*[[:space:]]+install[[:space:]]+//p' |
    tr -s '[:space:]' '\n'
}

# Prints "LIST PACKAGE" for every package of every NAME_packages array in the set-up, and
# "play PACKAGE" for every package handed to apt-get by name: on its command line, or appended
# to an array that it installs.
setup_packages() {
  local setup=$1 words install_arrays line name
  words=$(install_words "$setup")
  install_arrays=$(sed -nE 's/^"\$\{([A-Za-z_][A-Za-z0-9_]*)\[@\]\}"$/\1/p' <<<"$words" | paste -sd' ')
  [[ -n $install_arrays ]] || fail "$setup: no apt-get install of an array found"
  (
    set +u
    local by_name=()
    mapfile -t by_name < <(grep -E '^[a-z0-9][a-z0-9.+-]+$' <<<"$words")
    while IFS= read -r line; do
      # shellcheck disable=SC2016 # the text of a command substitution, not one
      [[ $line == *'$('* || $line == *'`'* ]] &&
        fail "$setup: a package list is computed by a command, list the packages by name: $line"
      name=${line%%=*}
      name=${name%+}
      name=${name// /}
      if [[ $name == *_packages ]]; then
        eval "$line"
      elif [[ " $install_arrays " == *" $name "* && $line != *'$'* && $line == *'+=('* ]]; then
        eval "by_name+=(${line#*+=(}"
      fi
    done < <(setup_text "$setup" | array_assignments /dev/stdin)
    local list package
    for list in $(compgen -A arrayvar | grep -E '^[A-Za-z0-9_]+_packages$'); do
      declare -n packages_of=$list
      for package in "${packages_of[@]}"; do echo "${list%_packages} $package"; done
      unset -n packages_of
    done
    for package in "${by_name[@]}"; do echo "play $package"; done
  ) | sort -u
}

# Prints "LIST PACKAGE" for every package in the documents' package blocks, and fails when a
# list has two blocks: one place to keep up to date is enough.
doc_packages() {
  awk '
    /^```packages[[:space:]]/ {
      list = $2
      if (seen[list]++) { print "twice " list; exit }
      open = 1; next
    }
    open && /^```/ { open = 0; next }
    open {
      sub(/#.*$/, "")
      for (i = 1; i <= NF; i++) print list " " $i
    }
  ' "$@" | sort -u
}

check() {
  local setup=$1
  shift
  local installed listed twice
  installed=$(setup_packages "$setup")
  listed=$(doc_packages "$@")
  twice=$(grep -m1 '^twice ' <<<"$listed" || true)
  [[ -z $twice ]] || fail "the documents list the ${twice#twice } packages in two blocks"
  [[ -n $installed ]] || fail "$setup: no package list found"
  [[ -n $listed ]] || fail "no \`\`\`packages block found in: $*"
  local only_setup only_docs
  only_setup=$(comm -23 <(echo "$installed") <(echo "$listed"))
  only_docs=$(comm -13 <(echo "$installed") <(echo "$listed"))
  if [[ -n $only_setup || -n $only_docs ]]; then
    [[ -z $only_setup ]] || echo "installed by $setup, not listed: ${only_setup//$'\n'/, }" >&2
    [[ -z $only_docs ]] || echo "listed, not installed by $setup: ${only_docs//$'\n'/, }" >&2
    fail "the documents and $setup disagree"
  fi
  echo "debian_packages: $(wc -l <<<"$installed") packages in $(cut -d' ' -f1 <<<"$installed" |
    sort -u | paste -sd' ') agree"
}

# Each case changes a copy of the set-up and of the document that holds the blocks with one sed
# script each, says whether the check must pass, and for a failure, a word its message must
# name, so that a case cannot fail for a reason of its own. The fence is written \x60\x60\x60.
# shellcheck disable=SC2016 # sed and shell text, expanded by sed and by the check's eval
self_test_cases=(
  'pass|nothing changed|||'
  'fail|a package added to the play list of the set-up only|/^play_packages=(/a\  only-in-setup||only-in-setup'
  'fail|a package appended to the test list under a condition, in the set-up only|$a [[ -e /x ]] \&\& test_packages+=(only-in-setup)||only-in-setup'
  'pass|the same conditional append, listed with a remark|$a [[ -e /x ]] \&\& test_packages+=(only-here)|/^\x60\x60\x60packages test$/a only-here  # one release only|'
  'fail|a package handed to apt-get by name in the set-up only|$a missing+=(only-in-setup)||only-in-setup'
  'fail|a package added to the test block of the documents only||/^\x60\x60\x60packages test$/a only-in-docs|only-in-docs'
  'fail|a package taken out of the play block of the documents||/^\x60\x60\x60packages play$/{n;s/^\S\+\s*//}|play'
  'fail|a new list in the set-up only|$a extra_packages=(\n  emscripten\n)||extra'
  'fail|a new block in the documents only||$s/$/\n\x60\x60\x60packages extra\nemscripten\n\x60\x60\x60/|extra'
  'pass|a new list in both|$a extra_packages=(\n  emscripten python3 # a remark\n)|$s/$/\n\x60\x60\x60packages extra\nemscripten python3\n\x60\x60\x60/|'
  'fail|the play block written twice||$s/$/\n\x60\x60\x60packages play\n\x60\x60\x60/|two blocks'
  'fail|a package appended in a script the set-up sources, there only|$a source "$root/scripts/extra_lists.sh"||only-in-sourced'
  'fail|a package installed by name on an apt-get command line, in the set-up only|$a "${sudo_cmd[@]}" apt-get install -y -q only-in-setup||only-in-setup'
  'pass|a hint that names apt-get install in a message|$a echo "run: apt-get install these then that"||'
  'fail|a package list computed by a command|$a test_packages+=($(echo only-in-setup))||computed'
)

scratch=
self_test() {
  local setup=$1
  shift
  local holder
  holder=$(grep -l '^```packages play' "$@" | head -n 1)
  [[ -n $holder ]] || fail "no document holds a \`\`\`packages play block"
  local failures=0 row expect what setup_sed docs_sed word verdict
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # Beside the set-up, and counted only where it is sourced.
  echo 'test_packages+=(only-in-sourced)' >"$scratch/extra_lists.sh"
  for row in "${self_test_cases[@]}"; do
    IFS='|' read -r expect what setup_sed docs_sed word <<<"$row"
    sed -e "$setup_sed" "$setup" >"$scratch/setup.sh"
    sed -e "$docs_sed" "$holder" >"$scratch/doc.md"
    if (check "$scratch/setup.sh" "$scratch/doc.md") >"$scratch/out" 2>&1; then
      verdict=pass
    else
      verdict=fail
    fi
    if [[ $verdict == "$expect" ]] && { [[ -z $word ]] || grep -qF -- "$word" "$scratch/out"; }; then
      echo "ok: $what: ${verdict}ed"
    else
      echo "WRONG: $what: ${verdict}ed, should have ${expect}ed${word:+ naming \"$word\"}" >&2
      sed 's/^/    /' "$scratch/out" >&2
      failures=$((failures + 1))
    fi
  done
  ((failures == 0)) || fail "$failures of ${#self_test_cases[@]} cases went the wrong way"
}

if [[ ${1:-} == --self-test ]]; then
  shift
  self_test "$@"
else
  check "$@"
fi
