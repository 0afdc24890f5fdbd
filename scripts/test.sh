#!/usr/bin/env bash
# Builds the test build and runs every test: unit tests, then the program end to end in a
# real window under Xvfb against a local HTTPS stand-in of the studio; then the unit tests
# under the sanitizers (scripts/test-sanitizers.sh). Arguments go to ctest and pick tests of
# the test build (`scripts/test.sh -L e2e`); the sanitizer builds then do not run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build-test
mkdir -p "$build"
tests/e2e/make-cert.sh "$build/testcert" >/dev/null
# The test build trusts the test certificate, packs the probe pages of tests/e2e/local/
# into its local content and stops on any compiler warning.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_WERROR=ON \
  -DQUILLMARCH_TRUSTED_TEST_CERT="$PWD/$build/testcert/studio.pem" \
  -DQUILLMARCH_TEST_LOCAL_CONTENT="$PWD/tests/e2e/local" >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure --timeout 600 "$@")

# The whole run: the tests again under the sanitizers (a few minutes more).
if [ $# -eq 0 ]; then scripts/test-sanitizers.sh; fi
