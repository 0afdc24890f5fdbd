#!/usr/bin/env bash
# Builds the release program and makes its Debian package in build/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# A package never carries a test build's trusted certificate or probe pages.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILLMARCH_BUILD_TESTS=OFF \
  -DQUILLMARCH_TRUSTED_TEST_CERT= -DQUILLMARCH_TEST_LOCAL_CONTENT= >/dev/null
cmake --build build --target quillmarch-studio -j"$(nproc)"
cd build
cpack -G DEB -B packages
