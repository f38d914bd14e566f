#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the app need.
# Idempotent: packages already present are skipped, apt runs only when something is missing.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # lint and formatting (make lint, make format, the format_cpp and lint_cpp tests)
  clang-format clang-tidy
  # back-end libraries
  libsqlite3-dev sqlite3 libicu-dev libssl-dev libspdlog-dev libfmt-dev
  libzip-dev libminizip-dev zlib1g-dev libcurl4-openssl-dev libsecret-1-dev
  libboost1.81-dev libbrotli-dev brotli
  # desktop shell; its GStreamer source for the media player, and what plays video and audio
  libgtk-3-dev libwebkit2gtk-4.1-dev libgstreamer1.0-dev
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  # built-in Bible text source
  bible-kjv-text
  # GUI and page tests
  xvfb xauth openbox x11-utils x11-xserver-utils webkit2gtk-driver chromium
  # the console start-up benchmark: a session bus, as a desktop session has
  dbus-daemon
  # a two-monitor X server for the audience-window end-to-end test
  tigervnc-standalone-server
  # the media end-to-end test: its video made at test time, the file dialog answered
  ffmpeg xdotool
  # the pixel probe of the stage and key-to-pixels benchmarks (X shared memory grabs, XTest keys,
  # DAMAGE reports of drawing)
  libxext-dev libxtst-dev libxdamage-dev
  # the PowerPoint tests: their decks made at test time from OpenDocument sources
  libreoffice-impress-nogui
  # the online video import: the downloader (and ffmpeg above, with which it merges streams)
  yt-dlp
  python3
  # LAN remote tests: real peers (curl, Python websockets) and network namespaces (ip, ss)
  curl python3-websockets iproute2
  # the console's QR codes, decoded from the screen in the page tests
  zbar-tools
  # slide text in every script (CJK and Korean; Arabic, Hebrew and the other Noto faces) and
  # metric-compatible stand-ins for the fonts that decks name (Calibri, Cambria, Arial, Times
  # New Roman, Courier New)
  fonts-noto-cjk fonts-noto-core fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all packages present"
fi

# Node.js and npm build the web UI; the machine image brings them. Debian's own
# nodejs conflicts with that install, so only check here.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "install-deps: node and npm are required to build the web UI" >&2
  exit 1
fi
