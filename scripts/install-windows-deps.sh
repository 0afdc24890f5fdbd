#!/usr/bin/env bash
# Installs what the Windows cross build needs, when missing: the MinGW-w64 toolchain, Wine for
# its tests, and the source entries of Debian's main suite, from which ICU and Brotli are built
# for MinGW (Debian has no MinGW builds of them).
set -euo pipefail

packages=(
  # the cross toolchain (GCC with POSIX threads: std::thread and std::mutex) and windres
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # the build machine's side: CMake, and a native compiler for the configuration of ICU's
  # native tree
  cmake make g++
  icu-devtools  # icupkg and genccode, for the data of ICU's Windows build
  # GoogleTest's sources (/usr/src/googletest), built for MinGW by the build
  googletest
  # the Windows tests run under Wine, without a display
  wine64
  # apt-get source
  dpkg-dev
  # the installer (makensis)
  nsis
  # the end-to-end tests under Wine: a display, a window manager, reading windows back,
  # screenshots
  xvfb openbox x11-utils xdotool imagemagick
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# The source entries: one for the suite bookworm of each binary entry of it, beside the binary
# entries, which stay (an update that sees only source entries drops the binary lists). Only
# the main suite: apt-get source does not serve the security suite's versions.
deb822_sources=/etc/apt/sources.list.d/quillmarch-windows-sources.sources
one_line_sources=/etc/apt/sources.list.d/quillmarch-windows-sources.list
added_sources=0
if [ ! -e "$deb822_sources" ] && [ ! -e "$one_line_sources" ]; then
  shopt -s nullglob
  # deb822 stanzas of Types deb whose Suites include bookworm: their URIs and Signed-By (with
  # its continuation lines, for a key written in place).
  deb822=$(awk -v RS= '
    /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ && /(^|\n)Suites:[^\n]*[ \t]bookworm([ \t]|\n|$)/ {
      n = split($0, lines, "\n"); keep = ""; field = ""
      for (i = 1; i <= n; i++) {
        if (lines[i] ~ /^[^ \t#]/) field = lines[i]
        if (field ~ /^(URIs|Signed-By):/) keep = keep lines[i] "\n"
      }
      printf "Types: deb-src\nSuites: bookworm\nComponents: main\n%s\n", keep
    }' /dev/null /etc/apt/sources.list.d/*.sources)
  # One-line entries: "deb [options] URI bookworm components".
  one_line=$(awk '$1 == "deb" {
      i = 2
      if ($2 ~ /^\[/) while ($i !~ /\]$/) i++
      if ($2 ~ /^\[/) i++
      if ($(i + 1) == "bookworm") { $1 = "deb-src"; NF = i + 2; $NF = "main"; print }
    }' /dev/null /etc/apt/sources.list.d/*.list $(ls /etc/apt/sources.list 2>/dev/null))
  shopt -u nullglob
  if [ -z "$deb822$one_line" ]; then
    echo "No Debian entry of the suite bookworm in /etc/apt: cannot add its sources" >&2
    exit 1
  fi
  [ -z "$deb822" ] || printf '%s\n' "$deb822" | $sudo tee "$deb822_sources" >/dev/null
  [ -z "$one_line" ] || printf '%s\n' "$one_line" | $sudo tee "$one_line_sources" >/dev/null
  added_sources=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$added_sources" -eq 1 ]; then
  $sudo apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The window's WebView2 SDK is a NuGet package, fetched by build-windows.sh with the .NET SDK's
# dotnet client, which Debian does not package.
command -v dotnet >/dev/null ||
  echo "the WebView2 window needs the .NET SDK's dotnet client to fetch the Microsoft.Web.WebView2 package; building without it" >&2
