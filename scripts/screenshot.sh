#!/usr/bin/env bash
# Takes the AppStream screenshot again from the real window under Xvfb: the
# sample folder data/screenshots/notes/ opened, its README.md rendered.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default build; writes
# data/screenshots/reader.png — commit it; the next configure picks up its size)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target ivrel_screenshot
tests/functional/in-xvfb.sh "$build/tests/functional/ivrel_screenshot" \
  "$PWD/data/screenshots/notes" "$PWD/data/screenshots/reader.png"
