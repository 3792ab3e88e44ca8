#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Usage: tools/setup-deps.sh PACKAGE...  (the packages of the list below are always included)
set -euo pipefail
# Always needed: both front ends draw platform-font text with FreeType over fontconfig; the window is Qt 6
# Widgets, and its test runs on a virtual X display.
always=(pkg-config libfreetype-dev libfontconfig-dev fonts-dejavu-core qt6-base-dev qt6-base-dev-tools xvfb xauth)
missing=()
for p in "${always[@]}" "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing Debian packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
elif command -v sudo >/dev/null; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
else
  echo "Please install these Debian packages (as root): apt-get install ${missing[*]}" >&2
  exit 1
fi
