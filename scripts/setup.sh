#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the benchmarks need.
# Idempotent: returns at once when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3 ca-certificates
  libgtest-dev libssl-dev openssl libcurl4-openssl-dev nlohmann-json3-dev libcli11-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev bubblewrap xdg-dbus-proxy
  libproxy-dev libproxy1-plugin-gsettings libproxy1-plugin-webkit
  osslsigncode wixl
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick locales
  nginx-light iproute2 curl
  g++-mingw-w64-x86-64-posix googletest wine64
)

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "scripts/setup.sh: these Debian packages are missing: ${missing[*]}" >&2
    echo "scripts/setup.sh: installing them needs root: run as root or install sudo" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
