#!/usr/bin/env bash
# Runs a command under its own Xvfb with HOME and XDG_* in a fresh temporary
# folder, so tests never touch the user's files or recently-used list.
set -uo pipefail
tmp=$(mktemp -d /tmp/ivrel-xvfb.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/data" "$tmp/cache" "$tmp/config" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
  XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" GTK_A11Y=none NO_AT_BRIDGE=1
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$@"
