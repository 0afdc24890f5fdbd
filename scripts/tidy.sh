#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over our C++ files of a configured build
# (build-test/ by default: scripts/test.sh makes it), two files at a time, and prints what it
# finds. A few minutes; not part of the test run.
#
#   scripts/tidy.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure that build first (scripts/test.sh does)" >&2
  exit 2
fi
if ! command -v run-clang-tidy >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang-tidy
fi
# Our sources only: not the files the build generates into its own folder. The compile
# commands are GCC's; clang's -Wconversion would add its signed/unsigned warnings, which the
# build leaves out (CMakeLists.txt).
run-clang-tidy -p "$build" -j 2 -quiet -extra-arg=-Wno-sign-conversion \
  "^$PWD/(app|shell|tests|bench|fuzz)/"
