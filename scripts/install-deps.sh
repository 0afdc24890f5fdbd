#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
set -euo pipefail

packages=(
  # build
  cmake g++ pkg-config make
  libwebkit2gtk-4.1-dev libgtk-3-dev nlohmann-json3-dev libicu-dev libbrotli-dev brotli
  libssl-dev openssl
  # run time
  libgl1-mesa-dri xdg-utils
  fonts-noto-color-emoji  # the boot page's logo is an emoji
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils openbox imagemagick iproute2 util-linux
  xclip  # the text a window shows, selected and read back
  mutter  # a headless GNOME Wayland compositor, on a test's session bus
  gir1.2-gtk-3.0  # another program's window beside the program's on it
  dbus-daemon  # each test's own session bus
  libglib2.0-bin  # gdbus: who owns a name on a test's bus
  at-spi2-core gir1.2-atspi-2.0 python3-gi  # the accessibility bus, read as a screen reader does
  libgtk-3-bin  # gtk-launch: the installed program started through its desktop entry
  librsvg2-common  # the icon theme looked up as a desktop does, its SVG too
  dbus-x11     # as on most desktops: GLib would start a session bus for a program without one
  python3 nodejs
  clang-format  # the format test (scripts/format.sh --check)
  # packaging checks: the validators, dpkg-shlibdeps and `file` (the package build needs it)
  desktop-file-utils appstream dpkg-dev file
  # icon artwork (scripts/make-icons.sh)
  librsvg2-bin icnsutils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
