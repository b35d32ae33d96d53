#!/usr/bin/env bash
# Fuzzes one parser (or all of them) with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
#   bash scripts/fuzz.sh TARGET|all SECONDS
# TARGET is a name from fuzz/CMakeLists.txt (e.g. meeting_messages). The run starts from the
# committed corpus (fuzz/corpus/TARGET) and keeps what it finds in build-fuzz/corpus/TARGET; a
# crashing input is written to build-fuzz/crashes/ and the script ends with a non-zero status.
# FUZZ_CMAKE_ARGS adds configure options (e.g. -DCMAKE_CXX_COMPILER_LAUNCHER=ccache).
# The last line of each run ("... cov: N ft: N ...") gives the executions and the coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: bash scripts/fuzz.sh TARGET|all SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
bash scripts/install-deps.sh >/dev/null
bash scripts/fetch-font.sh >/dev/null
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DPLIVORA_FUZZ=ON -DBUILD_TESTING=OFF ${FUZZ_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target fuzz_targets >/dev/null

if [ "$target" = all ]; then
  targets=$(cd fuzz/corpus && ls)
else
  targets=$target
fi
mkdir -p "$build_dir/crashes"
status=0
for name in $targets; do
  binary="$build_dir/fuzz/fuzz_$name"
  if [ ! -x "$binary" ] || [ ! -d "fuzz/corpus/$name" ]; then
    echo "fuzz: no target named $name (see fuzz/corpus/)" >&2
    exit 2
  fi
  mkdir -p "$build_dir/corpus/$name"
  log="$build_dir/fuzz-$name.log"
  echo "fuzz: $name for $seconds s"
  # -rss_limit_mb: a parser that grows memory without bound is a finding too.
  if QT_QPA_PLATFORM=offscreen "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
      -print_final_stats=1 -artifact_prefix="$build_dir/crashes/$name-" \
      "$build_dir/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    grep -E "^#[0-9]+.*(DONE|pulse)" "$log" | tail -1 || true
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
  else
    echo "fuzz: $name FAILED, see $log" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" >&2 || true
    status=1
  fi
done
exit $status
