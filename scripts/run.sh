#!/usr/bin/env bash
# Builds the client and runs it. Without an X display, a private Xvfb is started.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_xvfb 1920x1080x24
  echo "run: no X display; started Xvfb on $DISPLAY (view it with: x11vnc -display $DISPLAY, or take screenshots with: import -window root -display $DISPLAY shot.png)"
fi
exec_dir=${BUILD_DIR:-build}
"$exec_dir/plivora-client"
