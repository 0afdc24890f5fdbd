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

build=build-windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_WERROR=ON \
  -DQUILLMARCH_WINDOWS_ICU="$icu" -DQUILLMARCH_WINDOWS_BROTLI="$brotli" >/dev/null
nice -n 15 cmake --build "$build" -j2

if [ "${1:-}" = test ]; then
  shift
  (cd "$build" && ctest --output-on-failure --timeout 600 "$@")
fi
