#!/usr/bin/env bash
# Checks every C++ file of the repository against .clang-format and lists those that would
# change (clang-format -i FILE fixes one). Exit status 1 when any would.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "check_format: $format not found (scripts/setup.sh installs it)" >&2; exit 2; }
bad=()
while IFS= read -r -d '' file; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(git ls-files -z -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.inl')
if [ ${#bad[@]} -gt 0 ]; then
  printf '%s\n' "${bad[@]}"
  echo "check_format: ${#bad[@]} file(s) differ from .clang-format" >&2
  exit 1
fi
echo "check_format: every C++ file follows .clang-format"
