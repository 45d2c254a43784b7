#!/usr/bin/env bash
# The Debian package made from this build tree: lintian finds no error, it
# holds what `make install` lays out plus the Debian documents, installs,
# runs and has its manual page, and purging it leaves none of its files.
# As root, and with no ivrel package installed, it goes into this machine
# (the CI machine is thrown away); otherwise into a temporary dpkg root.
#   deb_package.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
. "$(dirname "$0")/check.sh"
version=$(package_field "$src" version)
work=$(mktemp -d /tmp/ivrel-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  check "cpack makes the package" false
  finish
fi
deb=$work/out/ivrel_${version}_$(dpkg --print-architecture).deb
check "cpack makes $(basename "$deb")" test -s "$deb"

lintian --display-info "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v '^running with root privileges' "$work/lintian.log"
check "lintian reports no error" test $status -eq 0

field() { dpkg-deb -f "$deb" "$1"; }
check "the package is version $version" test "$(field Version)" = "$version"
depends=$(field Depends)
check "dpkg-shlibdeps put GTK 4 and WebKitGTK in Depends" \
  has_words "$depends" 'libgtk-4-1 (>=' 'libwebkitgtk-6.0-4 (>=' 'libc6 (>='


dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/files"
expected="usr/bin/ivrel
usr/bin/ivrel-bridge
usr/share/applications/app.ivrel.Ivrel.desktop
usr/share/doc/ivrel/changelog.gz
usr/share/doc/ivrel/copyright
usr/share/icons/hicolor/128x128/apps/app.ivrel.Ivrel.png
usr/share/icons/hicolor/256x256/apps/app.ivrel.Ivrel.png
usr/share/icons/hicolor/32x32/apps/app.ivrel.Ivrel.png
usr/share/man/man1/ivrel-bridge.1.gz
usr/share/man/man1/ivrel.1.gz
usr/share/metainfo/app.ivrel.Ivrel.metainfo.xml"
check "the package holds exactly its files" test "$(cat "$work/files")" = "$expected"
dpkg-deb -x "$deb" "$work/x"
check "the binaries are stripped" \
  test "$(file "$work/x/usr/bin/ivrel" "$work/x/usr/bin/ivrel-bridge" | grep -c ', stripped$')" -eq 2

# dpkg takes its lock for a moment; another install on the machine may hold it.
dpkg_run() {
  local tries=0
  until dpkg "$@" >"$work/dpkg.log" 2>&1; do
    if grep -q 'lock' "$work/dpkg.log" && [ $tries -lt 60 ]; then
      tries=$((tries + 1))
      sleep 2
    else
      cat "$work/dpkg.log"
      return 1
    fi
  done
}

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W ivrel >/dev/null 2>&1; then
  echo "installing into this machine"
  root=
  dpkg_opts=()
  man_where() { man -aw ivrel; }
else
  echo "installing into a temporary dpkg root (not root, or ivrel is installed here)"
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg_opts=(--root="$root" --log=/dev/null --force-not-root --force-depends)
  man_where() { man -aw -M "$root/usr/share/man" ivrel; }
fi

check "dpkg installs the package" dpkg_run "${dpkg_opts[@]}" -i "$deb"
check "the installed ivrel answers its version" \
  test "$("$root/usr/bin/ivrel" --version)" = "Ivrel $version"
check "the installed ivrel-bridge answers its version" \
  test "$("$root/usr/bin/ivrel-bridge" --version)" = "ivrel-bridge (Ivrel) $version"
check "man finds the ivrel page" has_line "$(man_where)" "$root/usr/share/man/man1/ivrel.1.gz"

check "dpkg purges the package" dpkg_run "${dpkg_opts[@]}" --purge ivrel
left=$(while read -r f; do [ -e "$root/$f" ] && echo "$f"; done <"$work/files")
check "no file of the package is left${left:+: $left}" test -z "$left"
status=$(dpkg-query "${dpkg_opts[@]:0:1}" -W -f='${Status}' ivrel 2>/dev/null)
check "dpkg knows the package no more" test "$status" != "install ok installed"
finish
