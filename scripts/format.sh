#!/usr/bin/env bash
# Formats our C++ files as .clang-format says, or with --check only reports the files that
# differ (the format test of the test build runs it so).
#
#   scripts/format.sh [--check]
#
# Our files: the C++ sources and headers under app/, shell/, tests/, bench/ and fuzz/ that git
# tracks (every such file below those folders outside a git checkout). Nothing generated or
# brought in from elsewhere lives there.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

# Another major version lays some lines out differently: the one of Debian 12 sets the style.
clang_format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$clang_format" ]; then
  echo "clang-format not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

folders=(app shell tests bench fuzz)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  patterns=()
  for folder in "${folders[@]}"; do patterns+=("$folder/*.cpp" "$folder/*.hpp" "$folder/*.h"); done
  mapfile -t files < <(git ls-files -- "${patterns[@]}")
else
  mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)
fi

if $check; then
  "$clang_format" --dry-run --Werror "${files[@]}"
else
  "$clang_format" -i "${files[@]}"
fi
