#!/usr/bin/env bash
# Builds everything and runs the tests. Tests that need an X server run on a private Xvfb
# started here; those that need a Wayland desktop (label wayland) inside a private headless GNOME
# session started here once (tests/support/headless-gnome-session.sh) and stopped at the end.
#   bash scripts/test.sh          the whole run, as CI does: the test suite; the suite again under
#                                 AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/);
#                                 the threaded parts under ThreadSanitizer (build-tsan/); every fuzz
#                                 target for a short time on its corpus (build-fuzz/). The hostile-room
#                                 cases are part of the suite.
#   bash scripts/test.sh --quick  the suite alone, for daily work, without the cases that last as
#                                 long as the client's own limits (label long)
# Further arguments go to every ctest run (e.g. -R finder). Each stage runs even when an earlier
# one failed; the run ends with a summary of the stages and a non-zero status on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
mode=full
hostile_filter=()
if [ "${1:-}" = --quick ]; then
  mode=quick
  hostile_filter=(-LE long)
  shift
fi
# Seconds each fuzz target runs in the whole run.
fuzz_seconds=${PLIVORA_FUZZ_SECONDS:-20}
started=$(date +%s)
summary=()
failed=0
stage() { # name, command...
  local name=$1 begin
  shift
  begin=$(date +%s)
  echo "test: == $name"
  if "$@"; then
    summary+=("passed  $name ($(($(date +%s) - begin)) s)")
  else
    summary+=("FAILED  $name ($(($(date +%s) - begin)) s)")
    failed=1
  fi
}

suite() {
  BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh && (cd "${BUILD_DIR:-build}" && side_by_side)
}

# The hostile-room cases (label hostile-room) spend most of their time waiting for the client's
# own limits, at about a quarter of a processor each: they run three at a time in a ctest of their
# own beside the rest, so that their waits overlap the other tests' work. Its report follows the
# other one's.
side_by_side() {
  local report rest hostile
  report=$(mktemp)
  ctest --output-on-failure -j 3 -L hostile-room "${hostile_filter[@]}" "${ctest_args[@]}" >"$report" 2>&1 &
  hostile=$!
  ctest --output-on-failure -j 2 -LE hostile-room "${ctest_args[@]}"
  rest=$?
  wait "$hostile"
  hostile=$?
  echo "test: the hostile-room cases, run beside the rest:"
  cat "$report"
  rm -f "$report"
  [ "$rest" -eq 0 ] && [ "$hostile" -eq 0 ]
}

# Left out: the packages (built and installed from the ordinary build) and the hostile-room cases,
# which hold real client and probe processes to time limits and frame rates that the sanitizer's
# slowdown would measure instead (the ordinary run has them).
sanitizer_suite() {
  BUILD_DIR=build-asan bash scripts/build.sh -DPLIVORA_SANITIZE=ON &&
    (cd build-asan && ctest --output-on-failure -j 2 -LE "packaging|hostile-room" "${ctest_args[@]}")
}

# The tests labelled "threads" in the test wiring: the parts whose threads share data.
thread_suite() {
  cmake -S . -B build-tsan -DPLIVORA_TSAN=ON -DPLIVORA_WERROR=ON >/dev/null &&
    cmake --build build-tsan -j "$(nproc)" --target plivora_thread_tests &&
    (cd build-tsan && QT_NO_GLIB=1 TSAN_OPTIONS="suppressions=$PWD/../tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
      ctest --output-on-failure -j 2 -L threads "${ctest_args[@]}")
}

ctest_args=("$@")
bash scripts/install-deps.sh
source scripts/xvfb.sh
start_xvfb 1920x1080x24
echo "test: X server for the display tests on $DISPLAY"

# The session's start is a stage of its own: without it the wayland tests skip, and the run fails.
if [ -x /usr/bin/mutter ]; then
  source tests/support/headless-gnome-session.sh
  stage "headless GNOME session" start_gnome_session
  echo "test: headless GNOME session for the wayland tests in ${PLIVORA_WAYLAND_SESSION:-(none)}"
fi

stage "suite" suite
if [ "$mode" = full ]; then
  stage "sanitizer suite (ASan + UBSan)" sanitizer_suite
  stage "thread checker (TSan)" thread_suite
  stage "fuzz targets, $fuzz_seconds s each" bash scripts/fuzz.sh all "$fuzz_seconds"
fi

if [ -n "${PLIVORA_WAYLAND_SESSION:-}" ]; then stop_gnome_session; fi

echo "test: ---- summary ----"
printf 'test: %s\n' "${summary[@]}"
echo "test: whole run $(($(date +%s) - started)) s"
exit $failed
