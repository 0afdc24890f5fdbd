#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/, a test build like build-test/, and runs all of them there: the unit tests and
# the end-to-end tests, where the window, the bridge and the navigation policy run in the real
# program (tests/e2e/harness.py gives it the sanitizer options and fails a test on any report
# in its error stream). Then the report export tests, where calls meet on several threads,
# with ThreadSanitizer in build-tsan/. Any report of a sanitizer fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build-asan
tests/e2e/make-cert.sh "$build/testcert" >/dev/null
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_SANITIZE=ON \
  -DQUILLMARCH_TRUSTED_TEST_CERT="$PWD/$build/testcert/studio.pem" \
  -DQUILLMARCH_TEST_LOCAL_CONTENT="$PWD/tests/e2e/local" >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure --timeout 600)

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_TSAN=ON >/dev/null
cmake --build build-tsan -j"$(nproc)" --target export_unit_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/export_unit_tests
