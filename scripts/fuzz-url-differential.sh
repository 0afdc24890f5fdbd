#!/usr/bin/env bash
# Compares the web address parser with Node's URL class on the url fuzz target's inputs: the
# seed corpus in fuzz/corpus/url/ and what scripts/fuzz.sh url found in build-fuzz/corpus/url/.
#
#   scripts/fuzz-url-differential.sh [CORPUS_FOLDER...]
#
# urltool comes from build-test/ (scripts/test.sh), built here when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-test
# Configured every time: a build folder from before urltool existed does not know it yet.
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j2 --target urltool >/dev/null
folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  folders=(fuzz/corpus/url)
  [ -d build-fuzz/corpus/url ] && folders+=(build-fuzz/corpus/url)
fi
exec node fuzz/url_node_differential.js "$build/tests/tools/urltool" "${folders[@]}"
