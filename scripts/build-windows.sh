#!/usr/bin/env bash
# Builds the Windows build in build-windows/: the portable core and its unit tests, cross-built
# with MinGW-w64. `scripts/build-windows.sh test [ctest arguments]` then runs the tests under
# Wine. ICU and Brotli are built for MinGW from Debian's sources once, into a cache outside the
# clone keyed by their versions and by the scripts that build them, and again only when absent.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh

cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillmarch-studio/windows-deps
mkdir -p "$cache"

# windows_dependency <name>: the folder of <name> built for Windows, built first when absent.
windows_dependency() {
  local name=$1 script=scripts/windows/build-$1.sh version recipe folder
  version=$(apt-cache showsrc --only-source "$name" | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  [ -n "$version" ] || { echo "apt-cache knows no source of $name" >&2; return 1; }
  recipe=$(cat "$script" cmake/mingw-w64-x86_64.cmake | sha256sum | cut -c1-12)
  folder=$cache/$name-$version-$recipe
  if [ ! -d "$folder" ]; then
    echo "Building $name $version for Windows into $folder" >&2
    local started=$SECONDS
    "$script" "$folder" "$version" || { echo "Building $name for Windows failed" >&2; return 1; }
    echo "Built $name in $((SECONDS - started)) s" >&2
  fi
  echo "$folder"
}
icu=$(windows_dependency icu) || exit 1
brotli=$(windows_dependency brotli) || exit 1

# The WebView2 SDK, the package Microsoft.Web.WebView2 of this version, restored with the .NET
# SDK's dotnet client once into the same cache. Without the client the build goes on without the
# window (install-windows-deps.sh has said so); on CI, where the client is, that is an error.
webview2_version=1.0.4314.35
webview2=""
if command -v dotnet >/dev/null; then
  webview2=$cache/webview2-$webview2_version
  if [ ! -d "$webview2" ]; then
    echo "Fetching the WebView2 SDK $webview2_version into $webview2" >&2
    scripts/windows/fetch-webview2-sdk.sh "$webview2" "$webview2_version" ||
      { echo "Fetching the WebView2 SDK failed" >&2; exit 1; }
  fi
elif [ "${CI:-}" = true ]; then
  echo "CI builds the WebView2 window: the dotnet client is missing" >&2
  exit 1
fi

build=build-windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_WERROR=ON \
  -DQUILLMARCH_WINDOWS_ICU="$icu" -DQUILLMARCH_WINDOWS_BROTLI="$brotli" \
  -DQUILLMARCH_WINDOWS_WEBVIEW2_SDK="$webview2" >/dev/null
nice -n 15 cmake --build "$build" -j2

if [ "${1:-}" = test ]; then
  shift
  (cd "$build" && ctest --output-on-failure --timeout 600 "$@")
fi
