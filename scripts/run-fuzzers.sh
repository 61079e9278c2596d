#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and AddressSanitizer and runs each for a
# bounded time (DORV_FUZZ_SECONDS, default 20). A crash, or one input that runs longer
# than DORV_FUZZ_INPUT_SECONDS (default 10), fails the run. Each target starts from the
# inputs kept in tests/fuzz-seeds/<target>/ (those that once found a fault among them) and
# uses the tags of its format from tests/fuzz-seeds/<target>.dict.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${DORV_FUZZ_BUILD:-$root/build-fuzz}"
secs="${DORV_FUZZ_SECONDS:-20}"
input_secs="${DORV_FUZZ_INPUT_SECONDS:-10}"

if ! grep -rqs --include=CMakeLists.txt 'dorv_add_fuzzer(' "$root/designer" "$root/plugin" "$root/platform"; then
  echo "fuzz: no fuzz targets"
  exit 0
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDORV_FUZZ=ON >/dev/null
cmake --build "$build" --target dorv_fuzzers -j "$(nproc)"

# One fuzzer a core at a time, each for its whole time.
fuzz_one() {
  local f=$1 name corpus seeds dict args
  name=$(basename "$f")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz-seeds/$name"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  dict="$root/tests/fuzz-seeds/$name.dict"
  [ -f "$dict" ] && args=("-dict=$dict" "${args[@]}")
  if ! "$f" -max_total_time="$secs" -timeout="$input_secs" -print_final_stats=0 -rss_limit_mb=2048 \
        -artifact_prefix="$build/" "${args[@]}" >"$build/$name.log" 2>&1; then
    tail -n 40 "$build/$name.log"
    echo "fuzz: $name FAILED"
    return 1
  fi
  echo "fuzz: $name ran ${secs}s"
}

status=0
slots=$(nproc)
running=0
for f in "$build"/fuzz/*; do
  [ -x "$f" ] || continue
  if [ "$running" -ge "$slots" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$f" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
