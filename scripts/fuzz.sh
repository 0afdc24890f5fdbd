#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs one of them.
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   scripts/fuzz.sh list
#
# Targets: settings, url, bridge_args, piece_path (fuzz/<target>_fuzz.cpp). The run starts
# from the seed corpus in fuzz/corpus/<target>/ and keeps what it finds in
# build-fuzz/corpus/<target>/; a crashing input lands in build-fuzz/artifacts/<target>/.
# One fuzzer process on one core; the build uses two.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(settings url bridge_args piece_path)
if [ "${1:-}" = list ]; then printf '%s\n' "${targets[@]}"; exit 0; fi
if [ $# -lt 2 ] || ! printf '%s\n' "${targets[@]}" | grep -qx "$1" || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh {$(IFS=\|; echo "${targets[*]}")} SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2

scripts/install-deps.sh
# The fuzzing compiler and its libFuzzer runtime.
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
    break
  fi
done

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARCH_FUZZ=ON -DQUILLMARCH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${target}_fuzz"

corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/"
mkdir -p "$corpus" "$artifacts"
dict=()
[ -f "fuzz/dict/$target.dict" ] && dict=("-dict=fuzz/dict/$target.dict")
# The piece target writes into a scratch folder of its own below this one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TMPDIR="$scratch" "$build/fuzz/${target}_fuzz" "$corpus" "fuzz/corpus/$target" "${dict[@]}" \
  -max_total_time="$seconds" -artifact_prefix="$artifacts" -print_final_stats=1 "$@"
