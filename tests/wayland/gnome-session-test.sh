#!/usr/bin/env bash
# The harness itself: a session of its own starts with every service on its bus, gives a test
# the Wayland environment (and no X display) as the session's user, and stops with no process
# of it left; a service that does not come is named. Exit 77 (skip) without mutter.
set -uo pipefail
harness=$(dirname "$0")/../support/headless-gnome-session.sh
[ -x /usr/bin/mutter ] || { echo "mutter is not installed: skipped"; exit 77; }
fail() { echo "gnome-session-test: $*" >&2; [ -n "${folder:-}" ] && bash "$harness" stop "$folder"; exit 1; }

folder=$(DISPLAY=:99 bash "$harness" start) || fail "the session did not start"
[ -d "$folder/runtime" ] || fail "no runtime folder in $folder"
[ "$(stat -c %a "$folder/runtime")" = 700 ] || fail "the runtime folder is not private"

for name in org.freedesktop.portal.Desktop org.freedesktop.impl.portal.desktop.gnome \
  org.gnome.Mutter.ScreenCast org.gnome.Mutter.RemoteDesktop; do
  bash "$harness" run "$folder" -- dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner "string:$name" >/dev/null ||
    fail "$name has no owner on the session bus"
done

expected_uid=$(id -u)
[ "$expected_uid" -eq 0 ] && expected_uid=${PLIVORA_SESSION_UID:-65534}
seen=$(DISPLAY=:99 bash "$harness" run "$folder" -- sh -c \
  'echo "$(id -u) $XDG_SESSION_TYPE $WAYLAND_DISPLAY ${DISPLAY:-none} ${DBUS_SESSION_BUS_ADDRESS%%=*}"')
[ "$seen" = "$expected_uid wayland wayland-1 none unix:path" ] || fail "inside the session: $seen"
[ -S "$folder/runtime/wayland-1" ] || fail "no compositor socket"

# Every process of the session, the started ones and those the bus started for it.
mapfile -t started < <(cut -d' ' -f1 "$folder/pids")
[ "${#started[@]}" -eq 6 ] || fail "expected 6 started processes, got ${#started[@]}"
runtime=$folder/runtime
bash "$harness" stop "$folder"
mapfile -t left < <(grep -lszxF "XDG_RUNTIME_DIR=$runtime" /proc/[0-9]*/environ)
# An ended process that its new parent has not reaped yet is a zombie: it runs no more.
for pid in "${started[@]}"; do
  state=$(ps -o stat= -p "$pid" 2>/dev/null)
  if [ -n "$state" ] && [ "${state:0:1}" != Z ]; then left+=("$pid $state"); fi
done
[ "${#left[@]}" -eq 0 ] || { folder=; fail "left running: ${left[*]}"; }
[ ! -e "$folder" ] || { folder=; fail "the session folder was left"; }

# A name that never comes: the wait ends at its limit and names the service.
message=$(
  source "$harness"
  mkdir -p /tmp/gnome-session-test.$$ && : >"/tmp/gnome-session-test.$$/env"
  PLIVORA_SESSION_WAIT=1 wait_for_bus_name "/tmp/gnome-session-test.$$" org.example.Never "the example service" 2>&1
  rm -rf "/tmp/gnome-session-test.$$"
)
[[ "$message" == *"the example service did not take the bus name org.example.Never within 1 s"* ]] ||
  fail "the wait for a missing service said: $message"
echo "gnome-session-test: passed"
