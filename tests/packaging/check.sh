# Shared by the packaging tests (sourced): `check DESCRIPTION COMMAND...`
# prints ok or FAILED and remembers a failure; `finish` exits with it.
fail=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else
    echo "FAILED: $what"
    fail=1
  fi
}
finish() { exit $fail; }

# Whether TEXT holds every one of the strings that follow.
has_words() {
  local text=$1
  shift
  for w in "$@"; do case "$text" in *"$w"*) ;; *) return 1 ;; esac done
}
# Whether one of TEXT's lines is exactly LINE.
has_line() { printf '%s\n' "$1" | grep -qxF -- "$2"; }

# A field of package.json.
package_field() { node -p "require(process.argv[1]).$2" "$1/package.json"; }
