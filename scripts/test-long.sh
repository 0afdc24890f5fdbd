#!/usr/bin/env bash
# The long variants of the end-to-end fault tests, which scripts/test.sh runs short: the
# program killed 100 times during exports (test_crash_consistency). Needs the test build of
# scripts/test.sh; arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build-test/app/quillmarch-studio ] || { echo "build the test build first: scripts/test.sh" >&2; exit 2; }
cd build-test
QUILLMARCH_E2E_LONG=1 ctest --output-on-failure --timeout 3600 -R '^e2e\.test_crash_consistency$' "$@"
