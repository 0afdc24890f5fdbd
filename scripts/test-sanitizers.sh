#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs
# all of them there (the end-to-end tests need a test build and run in scripts/test.sh only);
# then the report export tests, where calls meet on several threads, with ThreadSanitizer in
# build-tsan/. Any report of a sanitizer fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
(cd build-asan && ctest --output-on-failure --timeout 600)

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_TSAN=ON >/dev/null
cmake --build build-tsan -j"$(nproc)" --target unit_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/unit_tests --gtest_filter='Export*'
