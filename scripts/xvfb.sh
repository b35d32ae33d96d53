# Sourced by the scripts: start_xvfb [WxHxD] starts a private Xvfb on a free display,
# exports DISPLAY and stops the server when the calling script exits.
start_xvfb() {
  local geometry=${1:-1920x1080x24}
  local n=99
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  # -noreset: without it Xvfb resets whenever its last client disconnects.
  Xvfb ":$n" -screen 0 "$geometry" -noreset -nolisten tcp >/tmp/xvfb-$n.log 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    if xdpyinfo >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "xvfb: the X server on $DISPLAY did not start (see /tmp/xvfb-$n.log)" >&2
  return 1
}
