#!/usr/bin/env bash
# build-brotli.sh <prefix> <Debian source version>: builds, from Debian's sources of the main
# suite, Brotli's decoder for MinGW-w64 into <prefix> (include/brotli/, lib/libbrotlidec.a,
# lib/libbrotlicommon.a): the portable core only decompresses; the packing tool, which
# compresses, runs on the build machine.
set -euo pipefail
toolchain=$(cd "$(dirname "$0")/../../cmake" && pwd)/mingw-w64-x86_64.cmake
# Built beside <prefix> and moved there when whole, so that <prefix> exists only complete.
final=$1
version=$2
prefix=$final.partial
work=$final.work
rm -rf "$work" "$prefix" "$final"
mkdir -p "$work"
cd "$work"

apt-get source --only-source "brotli=$version" >apt-get.log 2>&1 || { cat apt-get.log >&2; exit 1; }
src=$(echo "$work"/brotli-*/)
[ -f "$src/CMakeLists.txt" ] || { echo "apt-get source brotli gave no Brotli source tree" >&2; exit 1; }

cmake -S "$src" -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBROTLI_DISABLE_TESTS=ON -Wno-dev -Wno-deprecated >/dev/null
nice -n 15 cmake --build build -j2 --target brotlidec-static brotlicommon-static >build.log 2>&1 ||
  { tail -n 40 build.log >&2; exit 1; }
mkdir -p "$prefix/lib" "$prefix/include"
cp -r "$src/c/include/brotli" "$prefix/include/"
cp build/libbrotlidec-static.a "$prefix/lib/libbrotlidec.a"
cp build/libbrotlicommon-static.a "$prefix/lib/libbrotlicommon.a"

rm -rf "$work"
mv "$prefix" "$final"
