#!/usr/bin/env bash
# Start-up without a display ends with status 101 and the shell's reason.
set -u
app=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>&1)
status=$?
if [ "$status" -ne 101 ]; then
  echo "expected exit status 101 without a display, got $status"
  exit 1
fi
case "$out" in
  "error while running ivrel: "*) ;;
  *)
    echo "unexpected message: $out"
    exit 1
    ;;
esac
echo "ok: $out"
