#!/usr/bin/env bash
# Builds the client and runs it against a room emulator on loopback: the emulator shows a
# random room code and a window that plays the room display, the client gets a network
# configuration that points at the emulator only, and the code to type is printed. Without an
# X display, a private Xvfb is started.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=$(cd "${BUILD_DIR:-build}" && pwd)

# One client runs per user: a second client only hands the focus to the first and ends. So a
# second run shows the first run's window and code instead of starting a room nobody can find.
state_file="${XDG_RUNTIME_DIR:-/tmp}/plivora-run-$(id -u).state"
if [ -f "$state_file" ]; then
  read -r running_pid running_code running_room <"$state_file" || true
  if [ -n "${running_pid:-}" ] && kill -0 "$running_pid" 2>/dev/null; then
    "$build_dir/plivora-client" >/dev/null 2>&1 || true # raises the running window
    echo "run: the client is already running (pid $running_pid), with its room emulator on $running_room"
    echo "run: type the room code $running_code in its window"
    exit 0
  fi
fi
if pgrep -u "$(id -u)" -x plivora-client >/dev/null 2>&1; then
  echo "run: a client started another way is already running; it would take over this run's window" >&2
  echo "run: and cannot find this run's room. Close it first (or point it at an emulator, see README)." >&2
  exit 1
fi

work=$(mktemp -d)
emulator_pid=""
cleanup() {
  rm -f "$state_file"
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
# The room display: the stream port takes the client's screen and the window shows it; clicks and
# keys on that window drive the client's desktop when its remote control is on.
stream_port=$((RANDOM % 20000 + 30000))
# "--name=": with --stream-display a separate "--name" would be taken as the toolkit's own option.
"$build_dir/plivora-room-emulator" --address "$address" --port 0 --name="${ROOM_NAME:-Meeting room}" \
  --users "${ROOM_USERS:-3}" --max-users "${ROOM_MAX_USERS:-10}" \
  --stream-port "$stream_port" --stream-display >"$work/emulator.log" 2>&1 &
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

echo "run: room emulator on $address:$port, room display on stream port $stream_port (log: $work/emulator.log)"
echo "run: type the room code $code in the client window and press Return; on the toolbar, the"
echo "run: round stream button shares this screen, and the room display window shows it."
echo "run: with remote control on (toolbar preferences), clicks and keys on the room display drive this desktop."
"$work/client/plivora-client" &
client_pid=$!
echo "$client_pid $code $address:$port" >"$state_file"
wait "$client_pid"
