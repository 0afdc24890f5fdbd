#!/usr/bin/env bash
# Builds the test build and runs every test: unit tests, then the program end to end in a
# real window under Xvfb against a local HTTPS stand-in of the studio; then the unit tests
# under the sanitizers (scripts/test-sanitizers.sh); then the Windows build's tests under Wine
# (scripts/build-windows.sh). Arguments go to ctest and pick tests of the test build
# (`scripts/test.sh -L e2e`); the sanitizer and Windows builds then do not run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

whole_run=0
[ $# -eq 0 ] && whole_run=1

# The Windows build (ICU and Brotli for MinGW on a fresh machine, then the cross build) is
# compiling alone, with nothing to wait for: it runs beside the Linux builds and tests at the
# lowest priority, so that it takes only the time they leave idle (the end-to-end tests spend
# most of theirs waiting for windows and pages) and never slows what they measure.
windows_log=build-windows/build.log
windows_job=""
stop_windows_build() {
  if [ -n "$windows_job" ]; then
    kill -- "-$windows_job" 2>/dev/null || true
    wait "$windows_job" 2>/dev/null || true
  fi
}
if [ "$whole_run" -eq 1 ]; then
  scripts/install-windows-deps.sh
  mkdir -p build-windows
  # A job of its own (its own process group), so that an early end stops all of it.
  set -m
  nice -n 19 scripts/build-windows.sh >"$windows_log" 2>&1 &
  windows_job=$!
  set +m
  trap stop_windows_build EXIT
fi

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

[ "$whole_run" -eq 1 ] || exit 0

# The whole run: the tests again under the sanitizers (a few minutes more).
scripts/test-sanitizers.sh

# Then the Windows build's tests under Wine, once its build has ended.
echo "Waiting for the Windows build (its output: $windows_log)"
windows_status=0
wait "$windows_job" || windows_status=$?
windows_job=""
if [ "$windows_status" -ne 0 ]; then
  cat "$windows_log" >&2
  echo "The Windows build failed (status $windows_status)" >&2
  exit 1
fi
scripts/build-windows.sh test
