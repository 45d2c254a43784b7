#!/usr/bin/env bash
# The command line's own answers, and what installing lays out.
#   desktop_integration.sh IVREL_BINARY BUILD_DIR SOURCE_DIR
set -u
app=$1 build=$2 src=$3
version=$(node -p 'require(process.argv[1]).version' "$src/package.json")
fail=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else
    echo "FAILED: $what"
    fail=1
  fi
}

out=$("$app" --version 2>&1)
status=$?
check "--version prints package.json's version and exits 0" \
  test "$status" -eq 0 -a "$out" = "Ivrel $version"
out=$("$build/ivrel-bridge" --version 2>&1)
check "ivrel-bridge --version prints it too" test "$?" -eq 0 -a "$out" = "ivrel-bridge (Ivrel) $version"

out=$("$app" --help 2>&1)
status=$?
check "--help prints the usage and exits 0" test "$status" -eq 0
case "$out" in "Usage: ivrel [OPTION]... [PATH]..."*) ;; *) check "--help usage text" false ;; esac

# An unknown option is refused before any window (no display is needed).
out=$(env -u DISPLAY "$app" --frobnicate 2>&1)
status=$?
check "an unknown option exits 2" test "$status" -eq 2
case "$out" in "ivrel: unknown option '--frobnicate'"*) ;; *) check "unknown option message" false ;; esac

dest=$(mktemp -d /tmp/ivrel-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >/dev/null
for f in bin/ivrel bin/ivrel-bridge share/applications/app.ivrel.Ivrel.desktop \
  share/icons/hicolor/32x32/apps/app.ivrel.Ivrel.png \
  share/icons/hicolor/128x128/apps/app.ivrel.Ivrel.png \
  share/icons/hicolor/256x256/apps/app.ivrel.Ivrel.png \
  share/metainfo/app.ivrel.Ivrel.metainfo.xml share/man/man1/ivrel.1.gz \
  share/man/man1/ivrel-bridge.1.gz; do
  check "installs $f" test -s "$dest/usr/local/$f"
done
check "the installed app runs" test "$("$dest/usr/local/bin/ivrel" --version)" = "Ivrel $version"
check "desktop-file-validate accepts the entry" \
  desktop-file-validate "$dest/usr/local/share/applications/app.ivrel.Ivrel.desktop"
entry="$dest/usr/local/share/applications/app.ivrel.Ivrel.desktop"
check "the entry opens files with ivrel %F" grep -qx 'Exec=ivrel %F' "$entry"
check "the entry takes Markdown, text and folders" \
  grep -qx 'MimeType=text/markdown;text/x-markdown;text/plain;inode/directory;' "$entry"
check "the icons are PNG images" sh -c "file '$dest/usr/local/share/icons/hicolor/128x128/apps/app.ivrel.Ivrel.png' | grep -q 'PNG image data, 128 x 128'"
for f in 32x32.png 128x128.png 128x128@2x.png icon.ico icon.icns; do
  check "the bundle icon $f is drawn" test -s "$build/generated/icons/$f"
done
check "the source entry is the installed one" cmp -s "$src/data/app.ivrel.Ivrel.desktop" "$entry"

make -s -C "$src" uninstall DESTDIR="$dest" PREFIX=/usr/local >/dev/null
left=$(cd "$dest" && find . -type f)
check "make uninstall removes every installed file${left:+ (left: $left)}" test -z "$left"
exit $fail
