#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, AddressSanitizer and UBSan) and runs each for a
# short while, starting from its seed corpus. A crash, a leak, a timeout or an out-of-memory
# fails the run; the input that did it is left in build/fuzz/findings/<target>/, the fuzzer's
# output in build/fuzz/<target>.log.
# Usage: scripts/fuzz.sh [seconds per target, default 30] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_bucket_document fuzz_preferences fuzz_content fuzz_pointer_script)

"$root/scripts/setup.sh" fuzz lather_fuzzers
cd "$root"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  corpus=fuzz/corpus/${target#fuzz_}
  findings=build/fuzz/findings/$target
  work=build/fuzz/corpus/$target   # what the run adds to the seeds; never committed
  mkdir -p "$findings" "$work"
  log=build/fuzz/$target.log
  echo "fuzz: $target for ${seconds}s"
  if ! build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$corpus" > "$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target failed; the input is in $findings/" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr '\n' ' '
  echo
done
echo "fuzz: all targets ran clean"
