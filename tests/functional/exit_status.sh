#!/usr/bin/env bash
# The app ends with status 0 when Quit is chosen (Ctrl+Q) and when its window
# is closed (Ctrl+W). Runs inside in-xvfb.sh.
set -u
app=$1

run_and_send() {
  local keys=$1
  "$app" >/dev/null 2>&1 &
  local pid=$!
  local wid
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ivrel$' | head -n 1)
  if [ -z "$wid" ]; then
    echo "no window appeared"
    kill "$pid"
    return 1
  fi
  sleep 1.5 # let the page load
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key --clearmodifiers "$keys"
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$keys did not end the app"
    kill "$pid"
    return 1
  fi
  wait "$pid"
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "$keys: exit status $status, expected 0"
    return 1
  fi
  echo "ok: $keys ends the app with status 0"
}

run_and_send ctrl+q && run_and_send ctrl+w
