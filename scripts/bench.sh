#!/usr/bin/env bash
# Builds the release build of the benchmarks (build-bench/) and prints every figure beside its
# yardstick, measured in the same run. Options go to bench/run_bench.py:
#   --runs N (default 5), --only native,startup,second,idle,bridge,export,scene,hidden,window,
#   --json FILE
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build-bench
tests/e2e/make-cert.sh "$build/testcert" >/dev/null
# A release build that trusts the test certificate, so that it can reach the local stand-in
# of the studio; nothing else differs from the shipped program.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DQUILLMARCH_TRUSTED_TEST_CERT="$PWD/$build/testcert/studio.pem" >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target quillmarch-studio export_piece_bench launch_timer trivial_program write_pieces \
  bare_web_view
exec python3 bench/run_bench.py --build-dir "$build" "$@"
