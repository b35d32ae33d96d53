#!/usr/bin/env bash
# Builds the client and runs it against a room emulator on loopback: the emulator shows a
# random room code, the client gets a network configuration that points at the emulator only,
# and the code to type is printed. Without an X display, a private Xvfb is started.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=$(cd "${BUILD_DIR:-build}" && pwd)

work=$(mktemp -d)
emulator_pid=""
cleanup() {
  if [ -n "$emulator_pid" ]; then kill "$emulator_pid" 2>/dev/null || true; fi
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb.sh
  start_xvfb 1920x1080x24
  trap cleanup EXIT # start_xvfb set its own trap; ours stops the X server too
  echo "run: no X display; started Xvfb on $DISPLAY (view it with: x11vnc -display $DISPLAY, or take screenshots with: import -window root -display $DISPLAY shot.png)"
fi

# A loopback address of its own keeps the emulator's discovery port clear of other rooms.
address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
"$build_dir/room-emulator" --address "$address" --port 0 --name "${ROOM_NAME:-Meeting room}" \
  --users "${ROOM_USERS:-3}" --max-users "${ROOM_MAX_USERS:-10}" >"$work/emulator.log" 2>&1 &
emulator_pid=$!
for _ in $(seq 1 100); do
  grep -q '^room code: ' "$work/emulator.log" && break
  kill -0 "$emulator_pid" 2>/dev/null || break
  sleep 0.1
done
code=$(sed -n 's/^room code: //p' "$work/emulator.log")
port=$(grep -o " on $address:[0-9]*" "$work/emulator.log" | head -n 1 | sed 's/.*://')
if [ -z "$code" ] || [ -z "$port" ]; then
  echo "run: the room emulator did not start:" >&2
  cat "$work/emulator.log" >&2
  exit 1
fi

# The client reads network.json from its own folder: a copy of the client in a folder of its
# own, with the catalogues beside it, reads exactly this loopback-only configuration.
mkdir -p "$work/client"
cp "$build_dir/plivora-client" "$work/client/"
ln -s "$build_dir/languages" "$work/client/languages"
printf '{\n    "servers": ["%s:%s"],\n    "udpUnicast": true\n}\n' "$address" "$port" >"$work/client/network.json"

echo "run: room emulator on $address:$port (log: $work/emulator.log)"
echo "run: type the room code $code in the client window"
"$work/client/plivora-client"
