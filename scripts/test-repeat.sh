#!/usr/bin/env bash
# Runs the end-to-end tests N times (default 5) and prints, per test, in how many runs it
# failed: a test that fails now and then shows here, where one run would pass it.
#   scripts/test-repeat.sh [N] [ctest arguments]
#   scripts/test-repeat.sh 10 -R 'single_instance|stale_instance'
# Builds build-test/ first as scripts/test.sh does. Each run's output is kept in
# build-test/test-repeat/run-K.log, with the failures' artifacts in run-K-artifacts/.
# Exits 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi
if [ "$runs" -lt 1 ]; then
  echo "usage: $0 [N >= 1] [ctest arguments]" >&2
  exit 2
fi

build=build-test
out="$build/test-repeat"
rm -rf "$out"
mkdir -p "$out"
# Install, configure and build only: a test name that matches nothing runs nothing.
if ! scripts/test.sh -R '^$' >"$out/build.log" 2>&1; then
  cat "$out/build.log" >&2
  exit 1
fi
for run in $(seq "$runs"); do
  started=$(date +%s)
  status=0
  (cd "$build" && ctest -L e2e --timeout 600 --output-junit "test-repeat/run-$run.xml" "$@") \
    >"$out/run-$run.log" 2>&1 || status=$?
  if [ -d "$build/e2e-artifacts" ]; then
    cp -r "$build/e2e-artifacts" "$out/run-$run-artifacts"
  fi
  echo "run $run of $runs: ctest status $status, $(($(date +%s) - started)) s" >&2
done

# Per test: in how many runs it failed (a test ctest could not run counts as failed).
python3 - "$out" "$runs" <<'EOF'
import sys
import xml.etree.ElementTree as ET

folder, runs = sys.argv[1], int(sys.argv[2])
failed, seen = {}, {}
for run in range(1, runs + 1):
    try:
        cases = ET.parse(f"{folder}/run-{run}.xml").getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"run {run}: no results ({e})")
        failed["(whole run)"] = failed.get("(whole run)", 0) + 1
        continue
    for case in cases:
        name = case.get("name")
        seen[name] = seen.get(name, 0) + 1
        bad = case.find("failure") is not None or case.get("status") in ("fail", "notrun")
        failed[name] = failed.get(name, 0) + bad

if not seen:
    print("no end-to-end test ran (is build-test/ a test build?)")
    sys.exit(1)
width = max(map(len, seen))
for name in sorted(seen):
    print(f"{name:<{width}}  failed {failed[name]} of {seen[name]} runs")
total = sum(failed.values())
print(f"{len(seen)} tests, {runs} runs: {total} failed test runs")
sys.exit(1 if total else 0)
EOF
