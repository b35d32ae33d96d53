#!/usr/bin/env bash
# Screen stream benchmark. On private X servers with moving content (1920x1080, 1280x720,
# 2560x1600, 3840x2160) streams the screen with plivora-stream-probe to plivora-room-emulator
# (which decodes every frame and reads the paint time back from the picture), then runs
# FFmpeg's own x11grab + libx264 pipeline with the same encoder settings on the same display as
# the reference. The client and FFmpeg run on one core, the X server, the pattern and the room
# on the other (taskset), so that the figures hold on a shared machine.
# Then at 1920x1080:
# - an unchanged screen and a small change (a line of text typed, a cursor blinking once a
#   second): the client's and the X server's share of a core, and for the small change the
#   delay from the change on screen to the room's decoded picture;
# - a paced room: it decodes each frame 40 ms late at the earliest for 5 s (its "PENDINGFRA"
#   reports the true backlog, so the client is paced), then at full speed. The recovery is how
#   long until the room gets 90 % of the unpaced rate again, counted from the end of the
#   room's delay (the earlier figure) and from the moment its backlog drained (the client's own).
# One summary table at the end.
# Usage: bench/run-stream-bench.sh [SECONDS]   (default 22 s of measurement per run)
# BUILD_DIR selects the build directory (default: build). Takes about 6 minutes; BENCH_RUNS=wayland
# runs only the 1920x1080 X run and the Wayland runs, BENCH_RUNS=paced only the 1920x1080 X run
# (the unpaced rate) and the paced room.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
measure=${1:-22}
warmup=3
cmake --build "$build" --target plivora-stream-probe plivora-room-emulator moving-pattern desktop-consent -j2 >/dev/null

# One core for the client and FFmpeg, another for the X server, the pattern and the room.
if [ "$(nproc)" -ge 2 ] && command -v taskset >/dev/null; then
  on_client_core=(taskset -c 0)
  on_room_core=(taskset -c 1)
  pinning="client and FFmpeg on core 0; X server, pattern and room on core 1"
else
  on_client_core=()
  on_room_core=()
  pinning="not pinned (one core, or no taskset)"
fi

work=$(mktemp -d)
pids=()
summary=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# CPU time (user + system) of a process in milliseconds; 0 once it has ended.
cpu_ms() {
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0)
  echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

start_x() { # geometry -> sets DISPLAY, XVFB_PID
  "${on_room_core[@]}" Xvfb -displayfd 3 -screen 0 "$1x24" -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
  XVFB_PID=$!
  server_pid=$XVFB_PID
  pids+=("$XVFB_PID")
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/display")"
  rm -f "$work/display"
}

start_pattern() { # mode -> sets PATTERN_PID
  "${on_room_core[@]}" "$build/moving-pattern" "--mode=$1" 2>/dev/null &
  PATTERN_PID=$!
  pids+=("$PATTERN_PID")
  sleep 1
}

stop_x() {
  kill "$PATTERN_PID" "$XVFB_PID" 2>/dev/null || true
  wait "$PATTERN_PID" "$XVFB_PID" 2>/dev/null || true
}

# The last status line of the emulator's log.
last_status() { grep '^stream: [0-9]' "$1" | tail -n 1; }
field() { # line, extended regular expression with one group: prints the group's first match
  if [[ $1 =~ $2 ]]; then echo "${BASH_REMATCH[1]}"; fi
}
percent() { # CPU milliseconds, seconds -> share of one core in per cent
  awk -v p="$1" -v t="$2" 'BEGIN{printf "%.1f", p/t/10}'
}

# Ours on the running X server: plivora-stream-probe to plivora-room-emulator, measure seconds
# after the warm-up. Sets ours_fps, ours_cpu (ms per frame, client + X server), ours_probe_cpu,
# ours_x_cpu (per cent of a core), ours_line (the room's last status line) and ours_stages.
stream_ours() { # address [command that runs the probe, e.g. inside the Wayland session]
  local address=$1
  shift
  local port=$((39000 + RANDOM % 2000))
  "${on_room_core[@]}" "$build/plivora-room-emulator" --address "$address" --port 0 --code BENCH --stream-port "$port" \
    --stream-timestamps 16,16 >"$work/emulator.log" 2>&1 &
  local emulator_pid=$!
  pids+=("$emulator_pid")
  sleep 0.5
  local started_ns
  started_ns=$(date +%s%N)
  "$@" "${on_client_core[@]}" "$build/plivora-stream-probe" "$address" "$port" 1 >"$work/probe.log" 2>&1 &
  local launcher=$!
  pids+=("$launcher")
  # The probe itself, also when a command runs it as another user.
  local probe_pid=""
  for _ in $(seq 1 100); do
    probe_pid=$(pgrep -f "^[^ ]*plivora-stream-probe $address $port 1" | head -n 1 || true)
    [ -n "$probe_pid" ] && break
    sleep 0.05
  done
  pids+=("$probe_pid")
  # From the start of the probe to the room's first decoded picture (the dialog included, if any).
  ours_first_ms="-"
  for _ in $(seq 1 1500); do
    if grep -q 'first picture decoded' "$work/emulator.log"; then
      ours_first_ms=$((($(date +%s%N) - started_ns) / 1000000))
      break
    fi
    sleep 0.02
  done
  sleep "$warmup"
  local start_line start_probe start_x
  start_line=$(last_status "$work/emulator.log")
  start_probe=$(cpu_ms "$probe_pid")
  start_x=$(cpu_ms "$server_pid")
  sleep "$measure"
  local end_probe end_x
  ours_line=$(last_status "$work/emulator.log")
  end_probe=$(cpu_ms "$probe_pid")
  end_x=$(cpu_ms "$server_pid")
  kill -INT "$probe_pid"
  wait "$launcher" || true
  sleep 1.2
  kill "$emulator_pid"
  wait "$emulator_pid" 2>/dev/null || true

  local frames0 frames1 decoded0 decoded1
  frames0=$(field "$start_line" '([0-9]+) decoded')
  frames1=$(field "$ours_line" '([0-9]+) decoded')
  # Over the room's own times of the two lines' last pictures: the lines come about once a
  # second, late on a loaded core, and their spacing would be off by up to a second.
  decoded0=$(field "$start_line" 'last decoded at ([0-9]+) ms')
  decoded1=$(field "$ours_line" 'last decoded at ([0-9]+) ms')
  ours_fps=$(awk -v a="${frames0:-0}" -v b="${frames1:-0}" -v t="$measure" -v d0="${decoded0:-0}" \
    -v d1="${decoded1:-0}" 'BEGIN{if (d1 > d0) t = (d1 - d0) / 1000; printf "%.1f", (b-a)/t}')
  ours_cpu=$(awk -v p=$((end_probe - start_probe)) -v x=$((end_x - start_x)) -v a="${frames0:-0}" \
    -v b="${frames1:-0}" 'BEGIN{if (b > a) printf "%.1f", (p+x)/(b-a); else print "-"}')
  ours_probe_cpu=$(percent $((end_probe - start_probe)) "$measure")
  ours_x_cpu=$(percent $((end_x - start_x)) "$measure")
  ours_stages=$(grep 'frames sent' "$work/probe.log" | tail -n 1 | sed 's/.*; grab/grab/')
}

delay_of() { # status line -> "median/p95 (samples)"
  local median
  median=$(field "$1" 'median ([0-9]+) ms')
  if [ -z "$median" ]; then echo "-"; return; fi
  echo "$median/$(field "$1" 'p95 ([0-9]+) ms') ($(field "$1" '\(([0-9]+) samples'))"
}

run_geometry() {
  local geometry=$1
  start_x "$geometry"
  start_pattern moving
  stream_ours 127.0.0.91

  # Reference: FFmpeg's pipeline, same display, same encoder settings, as fast as it goes.
  local ffmpeg_start_x ffmpeg_end_x
  "${on_client_core[@]}" bash -c 'echo $$ >"$1/ffmpeg.pid"; exec ffmpeg -hide_banner -nostats -loglevel error \
    -progress "$1/ffmpeg.progress" -f x11grab -framerate 240 -video_size "$2" -i "$DISPLAY" -t "$3" \
    -c:v libx264 -preset ultrafast -tune zerolatency -b:v 5M -g 25 -f null - ' _ "$work" "$geometry" \
    "$((measure + warmup))" &
  local ffmpeg_pid=$!
  sleep "$warmup"
  local ffmpeg_frames0 ffmpeg_cpu0
  ffmpeg_frames0=$(grep -s '^frame=' "$work/ffmpeg.progress" | tail -n 1 | cut -d= -f2 || true)
  ffmpeg_cpu0=$(cpu_ms "$ffmpeg_pid")
  ffmpeg_start_x=$(cpu_ms "$XVFB_PID")
  sleep $((measure - 1))
  local ffmpeg_frames1 ffmpeg_cpu1
  ffmpeg_frames1=$(grep -s '^frame=' "$work/ffmpeg.progress" | tail -n 1 | cut -d= -f2 || true)
  ffmpeg_cpu1=$(cpu_ms "$ffmpeg_pid")
  ffmpeg_end_x=$(cpu_ms "$XVFB_PID")
  wait "$ffmpeg_pid" || true
  rm -f "$work/ffmpeg.progress"
  # The progress file is written every 0.5 s: the window is measure - 1 s, give or take that.
  # FFmpeg may fail (an X request refused under load): its figures are then left out.
  local ffmpeg_fps="-" ffmpeg_cpu="-" ratio
  if [ -n "$ffmpeg_frames0" ] && [ -n "$ffmpeg_frames1" ] && [ "$ffmpeg_frames1" -gt "$ffmpeg_frames0" ]; then
    ffmpeg_fps=$(awk -v a="$ffmpeg_frames0" -v b="$ffmpeg_frames1" -v t=$((measure - 1)) 'BEGIN{printf "%.1f", (b-a)/t}')
    ffmpeg_cpu=$(awk -v p=$((ffmpeg_cpu1 - ffmpeg_cpu0)) -v x=$((ffmpeg_end_x - ffmpeg_start_x)) \
      -v a="$ffmpeg_frames0" -v b="$ffmpeg_frames1" 'BEGIN{printf "%.1f", (p+x)/(b-a)}')
  fi
  ratio=$(awk -v oc="$ours_cpu" -v fc="$ffmpeg_cpu" 'BEGIN{if (oc == "-" || fc == "-" || fc == 0) print "-"; else printf "%.2f", oc/fc}')
  stop_x

  ours_fps_last=$ours_fps
  echo "== $geometry, moving (${measure} s measured after ${warmup} s) =="
  echo "ours:   $ours_fps frames/s decoded by the room; $(field "$ours_line" ' ([0-9.]+) Mbit/s') Mbit/s;" \
    "errors $(field "$ours_line" '([0-9]+) errors'); picture $(field "$ours_line" ' ([0-9]+x[0-9]+),')"
  echo "        screen to decoded picture (median/p95 ms): $(delay_of "$ours_line")"
  echo "        CPU: client ${ours_probe_cpu}% + X server ${ours_x_cpu}%; $ours_cpu ms per frame (client + X server)"
  echo "        stages (client, last second): $ours_stages"
  echo "ffmpeg: $ffmpeg_fps frames/s encoded; $ffmpeg_cpu ms CPU per frame (ffmpeg + X server)"
  echo "ratio:  ours / ffmpeg = $ratio in CPU per frame"
  summary+=("$(printf '%-22s %7s %13s %6s %7s %6s %8s | %7s %8s %6s' "$geometry moving" "$ours_fps" \
    "$(delay_of "$ours_line" | cut -d' ' -f1)" "$(field "$ours_line" ' ([0-9.]+) Mbit/s')" "$ours_probe_cpu" \
    "$ours_x_cpu" "$ours_cpu" "$ffmpeg_fps" "$ffmpeg_cpu" "$ratio")")
}

run_quiet() { # geometry, pattern mode (still or typing)
  local geometry=$1 mode=$2
  start_x "$geometry"
  start_pattern "$mode"
  stream_ours 127.0.0.93
  stop_x
  echo "== $geometry, $mode (${measure} s measured after ${warmup} s) =="
  echo "ours:   $ours_fps frames/s decoded by the room; $(field "$ours_line" ' ([0-9.]+) Mbit/s') Mbit/s;" \
    "errors $(field "$ours_line" '([0-9]+) errors')"
  echo "        CPU: client ${ours_probe_cpu}% + X server ${ours_x_cpu}% of a core"
  if [ "$mode" = typing ]; then
    echo "        change on screen to decoded picture (median/p95 ms): $(delay_of "$ours_line")"
  fi
  echo "        stages (client, last second): $ours_stages"
  # The still screen's one stamp only dates its first picture: no delay figure.
  local delay="-"
  [ "$mode" = typing ] && delay=$(delay_of "$ours_line" | cut -d' ' -f1)
  summary+=("$(printf '%-22s %7s %13s %6s %7s %6s %8s | %7s %8s %6s' "$geometry $mode" "$ours_fps" \
    "$delay" "$(field "$ours_line" ' ([0-9.]+) Mbit/s')" "$ours_probe_cpu" \
    "$ours_x_cpu" "$ours_cpu" "-" "-" "-")")
}

# The first time, from the moment FROM (ms after the decode delay ended), after which every 250 ms
# window up to FROM + 3 s holds 90 % of the unpaced rate; -1: not within those 3 s.
recovery_ms() { # frame times (ms after the decode delay ended), unpaced frames per second, from
  echo "$1" | awk -v rate="$2" -v from="$3" '{
      n = split($0, t, " "); need = 0.9 * rate * 0.25; recovered = -1
      for (start = from; start <= from + 2750 && recovered < 0; start += 10) {
        ok = 1
        for (w = start; w + 250 <= from + 3000; w += 250) {
          c = 0; for (i = 1; i <= n; ++i) if (t[i] >= w && t[i] < w + 250) ++c
          if (c < need) { ok = 0; break }
        }
        if (ok) recovered = start - from
      }
      print recovered
    }'
}

run_paced() { # geometry, unpaced frames per second
  local geometry=$1 unpaced=$2
  start_x "$geometry"
  start_pattern moving
  local port=$((41000 + RANDOM % 2000))
  "${on_room_core[@]}" "$build/plivora-room-emulator" --address 127.0.0.92 --port 0 --code BENCH --stream-port "$port" \
    --stream-feedback pending --stream-decode-delay 40:5 >"$work/paced.log" 2>&1 &
  local emulator_pid=$!
  pids+=("$emulator_pid")
  sleep 0.5
  "${on_client_core[@]}" "$build/plivora-stream-probe" 127.0.0.92 "$port" 1 >"$work/probe-paced.log" 2>&1 &
  local probe_pid=$!
  pids+=("$probe_pid")
  # 5 s paced, then the 4 s of frame times that the room lists.
  for _ in $(seq 1 150); do
    grep -q 'frame times after the decode delay' "$work/paced.log" && break
    sleep 0.1
  done
  kill -INT "$probe_pid"
  wait "$probe_pid" || true
  kill "$emulator_pid"
  wait "$emulator_pid" 2>/dev/null || true
  stop_x
  local times paced_line drained paced_fps recovery_end recovery_drained=-1
  times=$(grep 'frame times after the decode delay' "$work/paced.log" | sed 's/.*(ms): //')
  paced_line=$(grep '^stream: [0-9]' "$work/paced.log" | sed -n 4p)
  drained=$(field "$(grep 'backlog drained' "$work/paced.log")" 'drained ([0-9]+) ms')
  paced_fps=$(field "$paced_line" ' ([0-9.]+) fps')
  recovery_end=$(recovery_ms "$times" "$unpaced" 0)
  [ -n "$drained" ] && recovery_drained=$(recovery_ms "$times" "$unpaced" "$drained")
  echo "== paced room, $geometry: 40 ms per decoded frame for 5 s, then full speed =="
  echo "paced:    $paced_fps frames/s decoded on average by the 3rd second of pacing"
  echo "backlog:  drained ${drained:-?} ms after the room's decode delay ended"
  echo "recovery: to 90 % of the unpaced $unpaced frames/s: $recovery_end ms after the delay ended," \
    "$recovery_drained ms after the backlog drained (-1: not within 3 s)"
  # Where a late recovery comes from: the room's pictures in each 250 ms from the drain.
  echo "frames:   per 250 ms from the drain: $(echo "$times" | awk -v from="${drained:-0}" '{
      for (i = 1; i <= NF; ++i) if ($i >= from && $i < from + 3000) ++c[int(($i - from) / 250)]
      for (w = 0; w < 12; ++w) printf "%d ", c[w]
    }')(90 %: $(awk -v r="$unpaced" 'BEGIN{printf "%.1f", 0.9 * r / 4}'))"
  paced_summary="recovery to 90 % of $unpaced frames/s: $recovery_end ms after the room's delay ended"
  paced_summary+=", $recovery_drained ms after its backlog drained (${drained:-?} ms after the end)"
}

# The 1920x1080 moving pattern on a headless GNOME session (Wayland): the probe shares through the
# desktop's portal and PipeWire, and the compositor stands where the X server stands above. The
# desktop's dialog is answered by the tests' tool, which clicks as a person would; its time is part of
# the first figure. A second stream asks for the screen only, with the permission the first one left,
# and starts without a dialog where the desktop keeps it.
run_wayland() {
  # shellcheck source=../tests/support/headless-gnome-session.sh
  source tests/support/headless-gnome-session.sh
  if ! start_gnome_session; then
    echo "== Wayland: no headless GNOME session could start; skipped =="
    return
  fi
  local in_session=(bash tests/support/headless-gnome-session.sh run --)
  server_pid=$(pgrep -u "$(gnome_session_user)" -x mutter | head -n 1)
  "${in_session[@]}" "${on_room_core[@]}" "$build/moving-pattern" --mode=moving 2>/dev/null &
  pids+=("$!")
  sleep 2
  "${in_session[@]}" "$build/tests/wayland/desktop-consent" accept >"$work/consent.log" 2>&1 &
  local consent=$!
  pids+=("$consent")
  for _ in $(seq 1 100); do grep -q ready "$work/consent.log" && break; sleep 0.1; done
  stream_ours 127.0.0.94 "${in_session[@]}"
  kill "$consent" 2>/dev/null || true
  local dialog_first=$ours_first_ms token
  token=$(sed -n 's/^plivora-stream-probe: restore token //p' "$work/probe.log" | tail -n 1)
  echo "== 1920x1080, moving, Wayland (portal + PipeWire; ${measure} s measured after ${warmup} s) =="
  echo "ours:   $ours_fps frames/s decoded by the room; $(field "$ours_line" ' ([0-9.]+) Mbit/s') Mbit/s;" \
    "errors $(field "$ours_line" '([0-9]+) errors'); picture $(field "$ours_line" ' ([0-9]+x[0-9]+),')"
  echo "        screen to decoded picture (median/p95 ms): $(delay_of "$ours_line")"
  echo "        CPU: client ${ours_probe_cpu}% + compositor ${ours_x_cpu}%; $ours_cpu ms per frame"
  echo "        stages (client, last second): $ours_stages"
  echo "        start to first decoded picture: $dialog_first ms with the desktop's dialog"
  summary+=("$(printf '%-22s %7s %13s %6s %7s %6s %8s | %7s %8s %6s' "1920x1080 Wayland" "$ours_fps" \
    "$(delay_of "$ours_line" | cut -d' ' -f1)" "$(field "$ours_line" ' ([0-9.]+) Mbit/s')" "$ours_probe_cpu" \
    "$ours_x_cpu" "$ours_cpu" "-" "-" "-")")
  # Again with the permission kept: a short run, only the start matters.
  local saved_measure=$measure
  measure=2
  stream_ours 127.0.0.95 "${in_session[@]}" env PLIVORA_PROBE_RESTORE_TOKEN="$token"
  measure=$saved_measure
  echo "        start to first decoded picture: $ours_first_ms ms with the permission kept (no dialog)"
  wayland_summary="Wayland start to first decoded picture: $dialog_first ms with the dialog, $ours_first_ms ms without"
  stop_gnome_session || true # its processes are not this shell's children: their waits fail
}

echo "pinning: $pinning"
run_geometry 1920x1080
unpaced_1080=$ours_fps_last
if [ "${BENCH_RUNS:-all}" = wayland ]; then
  run_wayland
elif [ "${BENCH_RUNS:-all}" = paced ]; then
  run_paced 1920x1080 "$unpaced_1080"
else
  run_quiet 1920x1080 still
  run_quiet 1920x1080 typing
  run_paced 1920x1080 "$unpaced_1080"
  run_geometry 1280x720
  run_geometry 2560x1600
  run_geometry 3840x2160
  run_wayland
fi

echo
echo "== summary ($pinning; ${measure} s measured per run) =="
printf '%-22s %7s %13s %6s %7s %6s %8s | %7s %8s %6s\n' "run" "fps" "delay med/p95" "Mbit/s" \
  "client%" "X%" "ms/frame" "ffm fps" "ffm ms/f" "ratio"
printf '%s\n' "${summary[@]}"
echo "paced 1920x1080: $paced_summary"
echo "${wayland_summary:-Wayland: not measured}"
