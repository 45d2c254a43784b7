#!/usr/bin/env bash
# The manual pages say what --help says: every line of each binary's --help,
# options with their wording, stands in its rendered page; the pages carry
# package.json's version and release month, and man renders them cleanly.
#   man_pages.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
. "$(dirname "$0")/check.sh"
version=$(package_field "$src" version)
month=$(LC_ALL=C date -u -d "$(package_field "$src" releaseDate)" '+%B %Y')

# Text on one line with single spaces, so that filling and wrapping vanish.
flat() { tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'; }

for name in ivrel ivrel-bridge; do
  page=$build/generated/man/$name.1.gz
  check "$name.1.gz is gzipped roff" test "$(gzip -dc "$page" | grep -c '^\.TH ')" -eq 1
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E ascii -l "$page" 2>/dev/null | col -b | flat)
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  check "man renders $name.1 without warnings" test -z "$warnings"
  [ -z "$warnings" ] || echo "$warnings"
  case "$rendered" in
    *"NAME $name - "*) check "$name.1 is named $name" true ;;
    *) check "$name.1 is named $name" false ;;
  esac

  help=$("$build/$name" --help)
  lines=0 missing=0
  while IFS= read -r line; do
    case "$line" in
      "" | "Options:") continue ;;
      "Usage: "*) line=${line#Usage: } ;; # the SYNOPSIS
    esac
    want=$(printf '%s' "$line" | flat)
    lines=$((lines + 1))
    case "$rendered" in
      *"$want"*) ;;
      *)
        echo "  $name.1 lacks: $want"
        missing=$((missing + 1))
        ;;
    esac
  done <<<"$help"
  check "$name.1 says each of the $lines lines of $name --help" \
    test "$missing" -eq 0 -a "$lines" -ge 5

  header=$(gzip -dc "$page" | grep '^\.TH')
  check "$name.1 is of Ivrel $version, $month" \
    test "$header" = ".TH ${name^^} \"1\" \"$month\" \"Ivrel $version\" \"User Commands\""
done
finish
