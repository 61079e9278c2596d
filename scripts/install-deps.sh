#!/usr/bin/env bash
# Installs every Debian package the project needs. Quick when all are present:
# the package lists are refreshed only when something is missing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache mold pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev
  libopencv-dev libopencv-contrib-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-liberation2 fonts-roboto-unhinted fonts-b612
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libx264-dev
  libgstrtspserver-1.0-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  gsoap libgsoap-dev
  libxml2-dev libxml2-utils
  libsqlite3-dev sqlite3
  libssl-dev
  libcurl4-openssl-dev
  libfreexl-dev python3-xlwt
  unixodbc unixodbc-dev odbc-postgresql
  postgresql postgresql-client
  ffmpeg
  iproute2
  xvfb xauth x11-utils libxtst-dev x11vnc openbox
  clang libclang-rt-14-dev
)

# The real ONVIF client of the tests runs on Node.js; a node already installed is kept.
if ! command -v node >/dev/null 2>&1; then
  PKGS+=(nodejs npm)
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
