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

# The longest input a target is given. libFuzzer's own choice stays near the largest seed, so a
# target whose parser takes more from the client says how much:
#   meeting_messages: one framed body at the largest cap of a parsed type, 1 MiB (type 18, the
#                     accepted extensions), with its length field; type 11's 64 MiB is a picture
#                     that is saved, not parsed;
#   settings_file:    the largest settings file read (SettingsFile::kMaxFileBytes).
max_len_of() {
  case $1 in
    meeting_messages) echo $((1024 * 1024 + 4)) ;;
    settings_file) echo $((64 * 1024)) ;;
    *) echo 0 ;; # libFuzzer's own choice
  esac
}

if [ "$target" = all ]; then
  targets=$(cd fuzz/corpus && ls)
else
  targets=$target
fi
mkdir -p "$build_dir/crashes"
for name in $targets; do
  if [ ! -x "$build_dir/fuzz/fuzz_$name" ] || [ ! -d "fuzz/corpus/$name" ]; then
    echo "fuzz: no target named $name (see fuzz/corpus/)" >&2
    exit 2
  fi
done

# One target: its report goes to the log and, once it ended, in one piece to the output.
fuzz_one() { # name
  local name=$1 binary="$build_dir/fuzz/fuzz_$1" log="$build_dir/fuzz-$1.log"
  mkdir -p "$build_dir/corpus/$name"
  # -rss_limit_mb: a parser that grows memory without bound is a finding too.
  if QT_QPA_PLATFORM=offscreen "$binary" -max_total_time="$seconds" -max_len="$(max_len_of "$name")" \
      -timeout=10 -rss_limit_mb=1024 \
      -print_final_stats=1 -artifact_prefix="$build_dir/crashes/$name-" \
      "$build_dir/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    echo "fuzz: $name for $seconds s, inputs up to $(max_len_of "$name") bytes (0: libFuzzer's choice)"
    grep -E "^#[0-9]+.*(DONE|pulse)" "$log" | tail -1 || true
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
  else
    echo "fuzz: $name FAILED, see $log" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" >&2 || true
    return 1
  fi
}

# As many targets at once as there are processors; each is one process.
status=0
running=0
for name in $targets; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
