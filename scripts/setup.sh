#!/usr/bin/env bash
# Installs what building, running and testing Ivrel needs on Debian/Ubuntu,
# skipping whatever is already there. Usage: setup.sh [build|test|bench]
set -euo pipefail
cd "$(dirname "$0")/.."

want=${1:-build}
pkgs=(build-essential cmake pkg-config libgtk-4-dev libx11-dev libwebkitgtk-6.0-dev libbrotli-dev
  nlohmann-json3-dev googletest libgtest-dev fonts-noto-color-emoji fonts-dejavu-core help2man
  fonts-lmodern libsoup-3.0-dev libfontconfig-dev libpcre2-dev)
case "$want" in
  test | bench)
    pkgs+=(xvfb xauth xdotool dbus dbus-x11 desktop-file-utils file chromium clang-format
      appstream libxml2-utils man-db lintian poppler-utils cmark-gfm)
    [ "$want" = bench ] && pkgs+=(libbenchmark-dev hyperfine python3 ghostwriter ripgrep)
    ;;
esac

# The spell checker's dictionary for the system's language, where Debian has
# one (hunspell-de-ch, else hunspell-de); English for the C locale.
lang=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
lang=${lang%%[.@]*}
case "$lang" in C | POSIX | "") lang=en_US ;; esac
lang=$(echo "$lang" | tr '[:upper:]_' '[:lower:]-')
for dict in "hunspell-$lang" "hunspell-${lang%%-*}"; do
  if apt-cache show "$dict" >/dev/null 2>&1; then
    pkgs+=("$dict")
    break
  fi
done

missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.ivrel-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
