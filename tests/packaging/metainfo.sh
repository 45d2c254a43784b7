#!/usr/bin/env bash
# The AppStream entry: valid for appstreamcli, with the release, homepage and
# media types that package.json and the desktop entry give, a screenshot that
# is committed, and valid beside the desktop entry and icons once installed.
#   metainfo.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
. "$(dirname "$0")/check.sh"
xml=$build/generated/app.ivrel.Ivrel.metainfo.xml
desktop=$src/data/app.ivrel.Ivrel.desktop
get() { xmllint --xpath "$1" "$xml"; }

check "appstreamcli validates the entry" appstreamcli validate --no-net --strict "$xml"

check "the release is package.json's version" \
  test "$(get 'string(//release/@version)')" = "$(package_field "$src" version)"
check "the release date is package.json's" \
  test "$(get 'string(//release/@date)')" = "$(package_field "$src" releaseDate)"
check "the homepage is package.json's" \
  test "$(get 'string(//url[@type="homepage"])')" = "$(package_field "$src" homepage)"
check "the id names the desktop entry" \
  test "$(get 'string(/component/id)').desktop" = "$(basename "$desktop")"
check "the launchable is the desktop entry" \
  test "$(get 'string(//launchable[@type="desktop-id"])')" = "$(basename "$desktop")"
check "the binary is the one the entry runs" \
  grep -qx "Exec=$(get 'string(//provides/binary)') %F" "$desktop"
types=$(get '//provides/mediatype/text()' | sort | paste -sd ';')
entry_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort | paste -sd ';')
check "the media types are the desktop entry's ($entry_types)" test "$types" = "$entry_types"

# The screenshot's address ends in the path of the committed image, and its
# size is that image's.
url=$(get 'string(//screenshot[@type="default"]/image)')
shot=${url#"$(package_field "$src" homepage)"}
check "the screenshot $shot is committed" test -s "$src/$shot"
size="$(get 'string(//screenshot/image/@width)') x $(get 'string(//screenshot/image/@height)')"
check "the screenshot is a $size PNG image" has_words "$(file "$src/$shot")" "PNG image data, $size,"

# Installed, the entry finds its desktop entry and icon.
dest=$(mktemp -d /tmp/ivrel-metainfo.XXXXXX)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
check "installs share/metainfo/app.ivrel.Ivrel.metainfo.xml" \
  cmp -s "$xml" "$dest/usr/share/metainfo/app.ivrel.Ivrel.metainfo.xml"
check "appstreamcli validates the installed tree" \
  appstreamcli validate-tree --no-net --strict "$dest/usr"
finish
