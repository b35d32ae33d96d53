#!/usr/bin/env bash
# Screen stream benchmark: on private X servers at 1920x1080 and 1280x720 with moving content,
# streams the screen with plivora-stream-probe to plivora-room-emulator (which decodes every frame and reads
# the paint time back from the picture), then runs FFmpeg's own x11grab + libx264 pipeline
# with the same encoder settings on the same display as the reference.
# Then a paced run at 1920x1080: the room decodes each frame 40 ms late at the earliest for
# 5 s (its "PENDINGFRA" reports the true backlog, so the client is paced), then at full speed;
# the recovery time is how long after that the room gets 90 % of the unpaced rate again.
# Usage: bench/run-stream-bench.sh [SECONDS]   (default 22 s of measurement per run)
# BUILD_DIR selects the build directory (default: build). Takes about 3 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
measure=${1:-22}
warmup=3
cmake --build "$build" --target plivora-stream-probe plivora-room-emulator moving-pattern -j2 >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# CPU time (user + system) of a process in milliseconds.
cpu_ms() {
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$1/stat")
  echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

start_x() { # geometry -> sets DISPLAY, XVFB_PID
  Xvfb -displayfd 3 -screen 0 "$1x24" -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
  XVFB_PID=$!
  pids+=("$XVFB_PID")
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/display")"
  rm -f "$work/display"
}

# The last status line of the emulator's log.
last_status() { grep '^stream: ' "$1" | tail -n 1; }
field() { # line, extended regular expression with one group: prints the group's first match
  if [[ $1 =~ $2 ]]; then echo "${BASH_REMATCH[1]}"; fi
}

run_geometry() {
  local geometry=$1
  start_x "$geometry"
  "$build/moving-pattern" &
  local pattern_pid=$!
  pids+=("$pattern_pid")
  sleep 1

  # Ours: plivora-stream-probe to plivora-room-emulator.
  local port=$((39000 + RANDOM % 2000))
  "$build/plivora-room-emulator" --address 127.0.0.91 --port 0 --code BENCH --stream-port "$port" \
    --stream-timestamps 16,16 >"$work/emulator.log" 2>&1 &
  local emulator_pid=$!
  pids+=("$emulator_pid")
  sleep 0.5
  "$build/plivora-stream-probe" 127.0.0.91 "$port" 1 >"$work/probe.log" 2>&1 &
  local probe_pid=$!
  pids+=("$probe_pid")
  sleep "$warmup"
  local start_line start_probe start_x
  start_line=$(last_status "$work/emulator.log")
  start_probe=$(cpu_ms "$probe_pid")
  start_x=$(cpu_ms "$XVFB_PID")
  sleep "$measure"
  local end_line end_probe end_x
  end_line=$(last_status "$work/emulator.log")
  end_probe=$(cpu_ms "$probe_pid")
  end_x=$(cpu_ms "$XVFB_PID")
  kill -INT "$probe_pid"
  wait "$probe_pid" || true
  sleep 1.2
  kill "$emulator_pid"
  wait "$emulator_pid" 2>/dev/null || true

  local frames0 frames1 ours_fps ours_cpu
  frames0=$(field "$start_line" '([0-9]+) decoded')
  frames1=$(field "$end_line" '([0-9]+) decoded')
  ours_fps=$(awk -v a="$frames0" -v b="$frames1" -v t="$measure" 'BEGIN{printf "%.1f", (b-a)/t}')
  ours_cpu=$(awk -v p=$((end_probe - start_probe)) -v x=$((end_x - start_x)) -v a="$frames0" -v b="$frames1" \
    'BEGIN{printf "%.1f", (p+x)/(b-a)}')
  local ours_probe_cpu ours_x_cpu
  ours_probe_cpu=$(awk -v p=$((end_probe - start_probe)) -v t="$measure" 'BEGIN{printf "%.0f", p/t/10}')
  ours_x_cpu=$(awk -v p=$((end_x - start_x)) -v t="$measure" 'BEGIN{printf "%.0f", p/t/10}')

  # Reference: FFmpeg's pipeline, same display, same encoder settings, as fast as it goes.
  local ffmpeg_start_x ffmpeg_end_x
  ffmpeg_start_x=$(cpu_ms "$XVFB_PID")
  bash -c 'echo $$ >"$1/ffmpeg.pid"; exec ffmpeg -hide_banner -nostats -loglevel error -progress "$1/ffmpeg.progress" \
    -f x11grab -framerate 240 -video_size "$2" -i "$DISPLAY" -t "$3" \
    -c:v libx264 -preset ultrafast -tune zerolatency -b:v 5M -g 25 -f null - ' _ "$work" "$geometry" \
    "$((measure + warmup))" &
  local ffmpeg_pid=$!
  sleep "$warmup"
  local ffmpeg_frames0 ffmpeg_cpu0
  ffmpeg_frames0=$(grep '^frame=' "$work/ffmpeg.progress" | tail -n 1 | cut -d= -f2)
  ffmpeg_cpu0=$(cpu_ms "$ffmpeg_pid")
  ffmpeg_start_x=$(cpu_ms "$XVFB_PID")
  sleep $((measure - 1))
  local ffmpeg_frames1 ffmpeg_cpu1
  ffmpeg_frames1=$(grep '^frame=' "$work/ffmpeg.progress" | tail -n 1 | cut -d= -f2)
  ffmpeg_cpu1=$(cpu_ms "$ffmpeg_pid")
  ffmpeg_end_x=$(cpu_ms "$XVFB_PID")
  wait "$ffmpeg_pid" || true
  # The progress file is written every 0.5 s: the window is measure - 1 s, give or take that.
  local ffmpeg_fps ffmpeg_cpu
  ffmpeg_fps=$(awk -v a="$ffmpeg_frames0" -v b="$ffmpeg_frames1" -v t=$((measure - 1)) 'BEGIN{printf "%.1f", (b-a)/t}')
  ffmpeg_cpu=$(awk -v p=$((ffmpeg_cpu1 - ffmpeg_cpu0)) -v x=$((ffmpeg_end_x - ffmpeg_start_x)) \
    -v a="$ffmpeg_frames0" -v b="$ffmpeg_frames1" 'BEGIN{printf "%.1f", (p+x)/(b-a)}')

  kill "$pattern_pid" "$XVFB_PID" 2>/dev/null || true
  wait "$pattern_pid" "$XVFB_PID" 2>/dev/null || true

  ours_fps_last=$ours_fps
  echo "== $geometry (${measure} s measured after ${warmup} s) =="
  echo "ours:   $ours_fps frames/s decoded by the room; $(field "$end_line" ' ([0-9.]+) Mbit/s') Mbit/s;" \
    "errors $(field "$end_line" '([0-9]+) errors'); picture $(field "$end_line" ' ([0-9]+x[0-9]+),')"
  echo "        screen to decoded picture: median $(field "$end_line" 'median ([0-9]+) ms') ms," \
    "p95 $(field "$end_line" 'p95 ([0-9]+) ms') ms ($(field "$end_line" '\(([0-9]+) samples') samples)"
  echo "        CPU: client ${ours_probe_cpu}% + X server ${ours_x_cpu}%; $ours_cpu ms per frame (client + X server)"
  echo "        stages (client, last second): $(grep 'frames sent' "$work/probe.log" | tail -n 1 | sed 's/.*; grab/grab/')"
  echo "ffmpeg: $ffmpeg_fps frames/s encoded; $ffmpeg_cpu ms CPU per frame (ffmpeg + X server)"
  awk -v o="$ours_fps" -v f="$ffmpeg_fps" -v oc="$ours_cpu" -v fc="$ffmpeg_cpu" \
    'BEGIN{printf "ratio:  ours / ffmpeg = %.2f in frames per second, %.2f in CPU per frame\n", o/f, oc/fc}'
}

run_paced() { # geometry, unpaced frames per second
  local geometry=$1 unpaced=$2
  start_x "$geometry"
  "$build/moving-pattern" &
  local pattern_pid=$!
  pids+=("$pattern_pid")
  sleep 1
  local port=$((41000 + RANDOM % 2000))
  "$build/plivora-room-emulator" --address 127.0.0.92 --port 0 --code BENCH --stream-port "$port" \
    --stream-feedback pending --stream-decode-delay 40:5 >"$work/paced.log" 2>&1 &
  local emulator_pid=$!
  pids+=("$emulator_pid")
  sleep 0.5
  "$build/plivora-stream-probe" 127.0.0.92 "$port" 1 >"$work/probe-paced.log" 2>&1 &
  local probe_pid=$!
  pids+=("$probe_pid")
  sleep 9.5
  kill -INT "$probe_pid"
  wait "$probe_pid" || true
  kill "$emulator_pid"
  wait "$emulator_pid" 2>/dev/null || true
  kill "$pattern_pid" "$XVFB_PID" 2>/dev/null || true
  wait "$pattern_pid" "$XVFB_PID" 2>/dev/null || true
  local times paced_line
  times=$(grep 'frame times after the decode delay' "$work/paced.log" | sed 's/.*(ms): //')
  paced_line=$(grep '^stream: ' "$work/paced.log" | sed -n 4p)
  echo "== paced room, $geometry: 40 ms per decoded frame for 5 s, then full speed =="
  echo "paced:  $(field "$paced_line" ' ([0-9.]+) fps') frames/s decoded on average by the 3rd second of pacing"
  # The first time after which every 250 ms window holds 90 % of the unpaced rate.
  echo "$times" | awk -v rate="$unpaced" '{
      n = split($0, t, " "); need = 0.9 * rate * 0.25; recovered = -1
      for (start = 0; start <= 2750 && recovered < 0; start += 10) {
        ok = 1
        for (w = start; w + 250 <= 3000; w += 250) {
          c = 0; for (i = 1; i <= n; ++i) if (t[i] >= w && t[i] < w + 250) ++c
          if (c < need) { ok = 0; break }
        }
        if (ok) recovered = start
      }
      if (recovered < 0) print "recovery: not within 3 s (" n " frames in the 3 s after)"
      else printf "recovery: %d ms to 90 %% of the unpaced %.1f frames/s (%d frames in the 3 s after)\n", recovered, rate, n
    }'
}

run_geometry 1920x1080
unpaced_1080=$ours_fps_last
run_paced 1920x1080 "$unpaced_1080"
run_geometry 1280x720
