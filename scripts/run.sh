#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILLMARCH_BUILD_TESTS=OFF >/dev/null
cmake --build build --target quillmarch-studio -j"$(nproc)"
exec build/app/quillmarch-studio "$@"
