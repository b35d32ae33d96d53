#!/usr/bin/env bash
# run-on-own-xvfb.sh WxHxD COMMAND...: runs COMMAND on a private X server of that geometry.
# Xvfb picks a free display itself (-displayfd), so tests running in parallel never collide.
set -euo pipefail
geometry=$1
shift
workdir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "$geometry" -noreset -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -rf "$workdir"' EXIT
for _ in $(seq 1 100); do
  if [ -s "$workdir/display" ]; then break; fi
  sleep 0.1
done
if [ ! -s "$workdir/display" ]; then
  echo "run-on-own-xvfb: the X server did not start" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$workdir/display")"
export QT_QPA_PLATFORM=xcb
"$@"
