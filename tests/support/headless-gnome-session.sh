#!/usr/bin/env bash
# A private headless GNOME Wayland session for the tests: its own D-Bus session bus, PipeWire,
# WirePlumber, mutter on a virtual 1920x1080 monitor, and the desktop portals.
#
#   headless-gnome-session.sh start [FOLDER]   starts it (in FOLDER, else a new folder under
#                                              /tmp), prints FOLDER; FOLDER/env holds the
#                                              variables a test needs (KEY=value lines)
#   headless-gnome-session.sh stop FOLDER      stops every process it started, by its id, and the
#                                              helpers the bus started for it; removes FOLDER
#   headless-gnome-session.sh run [FOLDER] [--] COMMAND...
#                                              runs COMMAND inside the session, as the session's
#                                              user (the bus refuses any other); FOLDER defaults
#                                              to $PLIVORA_WAYLAND_SESSION; exits 77 (skip) when
#                                              there is no session
#
# Run as root (CI), the session and the commands run as an unprivileged user:
# $PLIVORA_SESSION_UID (default 65534) through setpriv; as any other user, as that user.
# Each service is awaited by its bus name for at most $PLIVORA_SESSION_WAIT seconds (default 30).
# Sourced, it offers start_gnome_session (exports PLIVORA_WAYLAND_SESSION and stops the session
# when the calling script exits) and stop_gnome_session.
set -uo pipefail

gnome_session_user() {
  if [ "$(id -u)" -eq 0 ]; then echo "${PLIVORA_SESSION_UID:-65534}"; else id -u; fi
}

# The words that run a command inside the session, as its user: setpriv and env exec into the
# command, which keeps their process id. The session's variables replace the caller's display: a
# DISPLAY left in would let a client reach an X server instead of the compositor.
session_prefix() { # folder; sets prefix
  local uid vars=()
  uid=$(gnome_session_user)
  mapfile -t vars <"$1/env"
  prefix=()
  if [ "$uid" != "$(id -u)" ]; then prefix=(setpriv --reuid="$uid" --regid="$uid" --clear-groups); fi
  prefix+=(env -u DISPLAY -u XAUTHORITY -u SESSION_MANAGER "${vars[@]}")
}

session_env_command() { # folder, command...
  local prefix
  session_prefix "$1"
  shift
  "${prefix[@]}" "$@"
}

bus_name_owned() { # folder, name
  session_env_command "$1" dbus-send --session --print-reply=literal \
    --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner \
    "string:$2" >/dev/null 2>&1
}

# Polls GetNameOwner: calling the service itself would start a second copy by activation.
wait_for_bus_name() { # folder, name, who
  local folder=$1 name=$2 who=$3 deadline
  deadline=$(($(date +%s) + ${PLIVORA_SESSION_WAIT:-30}))
  until bus_name_owned "$folder" "$name"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "headless-gnome-session: $who did not take the bus name $name within ${PLIVORA_SESSION_WAIT:-30} s" \
        "(log: $folder/logs)" >&2
      return 1
    fi
    sleep 0.1
  done
}

wait_for_path() { # folder, path, who
  local folder=$1 path=$2 who=$3 deadline
  deadline=$(($(date +%s) + ${PLIVORA_SESSION_WAIT:-30}))
  until [ -e "$path" ]; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "headless-gnome-session: $who did not create $path within ${PLIVORA_SESSION_WAIT:-30} s" \
        "(log: $folder/logs)" >&2
      return 1
    fi
    sleep 0.1
  done
}

# Starts a service in the background and notes its process id.
launch() { # folder, log name, command...
  local folder=$1 log=$2
  shift 2
  local prefix
  session_prefix "$folder"
  "${prefix[@]}" "$@" >"$folder/logs/$log.log" 2>&1 </dev/null &
  echo "$! $log" >>"$folder/pids"
}

gnome_session_start() { # [folder]
  local folder=${1:-} uid runtime home
  uid=$(gnome_session_user)
  if [ -z "$folder" ]; then folder=$(mktemp -d /tmp/plivora-gnome-session.XXXXXX); fi
  mkdir -p "$folder/logs"
  chmod 0755 "$folder"
  runtime=$folder/runtime
  home=$folder/home
  mkdir -p "$runtime" "$home/.config" "$home/.local/share" "$home/.cache" "$home/.local/state"
  chmod 0700 "$runtime" "$home"
  if [ "$uid" != "$(id -u)" ]; then
    chown -R "$uid:$uid" "$runtime" "$home"
    chown "$uid:$uid" "$folder/logs"
  fi
  : >"$folder/pids"
  cat >"$folder/env" <<EOF
XDG_RUNTIME_DIR=$runtime
HOME=$home
XDG_CONFIG_HOME=$home/.config
XDG_DATA_HOME=$home/.local/share
XDG_CACHE_HOME=$home/.cache
XDG_STATE_HOME=$home/.local/state
DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
WAYLAND_DISPLAY=wayland-1
XDG_SESSION_TYPE=wayland
XDG_CURRENT_DESKTOP=GNOME
GSETTINGS_BACKEND=memory
NO_AT_BRIDGE=1
GTK_A11Y=none
EOF
  local begin
  begin=$(date +%s%N)
  launch "$folder" dbus dbus-daemon --session --address="unix:path=$runtime/bus" --nofork --nopidfile &&
    wait_for_path "$folder" "$runtime/bus" "dbus-daemon" &&
    wait_for_bus_name "$folder" org.freedesktop.DBus "dbus-daemon" &&
    session_env_command "$folder" dbus-update-activation-environment WAYLAND_DISPLAY \
      XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME \
      XDG_SESSION_TYPE GSETTINGS_BACKEND NO_AT_BRIDGE GTK_A11Y >>"$folder/logs/dbus.log" 2>&1 &&
    launch "$folder" pipewire pipewire &&
    wait_for_path "$folder" "$runtime/pipewire-0" "pipewire" &&
    launch "$folder" wireplumber wireplumber &&
    launch "$folder" mutter mutter --wayland --headless --no-x11 --wayland-display=wayland-1 \
      --virtual-monitor 1920x1080 &&
    wait_for_path "$folder" "$runtime/wayland-1" "mutter" &&
    wait_for_bus_name "$folder" org.gnome.Mutter.ScreenCast "mutter" &&
    wait_for_bus_name "$folder" org.gnome.Mutter.RemoteDesktop "mutter" &&
    launch "$folder" portal-gnome /usr/libexec/xdg-desktop-portal-gnome &&
    wait_for_bus_name "$folder" org.freedesktop.impl.portal.desktop.gnome "xdg-desktop-portal-gnome" &&
    launch "$folder" portal /usr/libexec/xdg-desktop-portal &&
    wait_for_bus_name "$folder" org.freedesktop.portal.Desktop "xdg-desktop-portal"
  local status=$?
  if [ $status -ne 0 ]; then
    gnome_session_stop "$folder" keep-logs
    return 1
  fi
  echo "headless-gnome-session: up in $((($(date +%s%N) - begin) / 1000000)) ms" >&2
  echo "$folder"
}

# The processes whose environment names the private runtime folder: what the bus started.
session_helpers() { # runtime folder
  local environ pid
  # One pass over every environment (NUL-separated variables); unreadable ones are skipped.
  grep -lszxF "XDG_RUNTIME_DIR=$1" /proc/[0-9]*/environ | while read -r environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" != "$$" ] && [ "$pid" != "$BASHPID" ] && echo "$pid"
  done
}

stop_pids() { # pid...
  [ $# -eq 0 ] && return 0
  kill -TERM "$@" 2>/dev/null
  local pid left
  for _ in $(seq 1 50); do
    left=0
    for pid in "$@"; do
      if kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" != Z ]; then left=1; fi
    done
    [ $left -eq 0 ] && return 0
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null
  return 0
}

gnome_session_stop() { # folder [keep-logs]
  local folder=$1 keep=${2:-}
  [ -d "$folder" ] || return 0
  local started=() pid name
  if [ -f "$folder/pids" ]; then
    # Signalled in the reverse order of the start: the portals before the compositor before the bus.
    while read -r pid name; do started=("$pid" "${started[@]}"); done <"$folder/pids"
  fi
  stop_pids "${started[@]}"
  local helpers
  mapfile -t helpers < <(session_helpers "$folder/runtime")
  stop_pids "${helpers[@]}"
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  if [ -n "$keep" ]; then
    echo "headless-gnome-session: logs kept in $folder/logs" >&2
    for log in "$folder"/logs/*.log; do
      echo "--- $log (last lines)" >&2
      tail -n 15 "$log" >&2
    done
  else
    rm -rf "$folder"
  fi
}

gnome_session_run() { # [folder] [--] command...
  local folder=${PLIVORA_WAYLAND_SESSION:-}
  if [ $# -gt 0 ] && [ "$1" != -- ] && [ -f "$1/env" ]; then
    folder=$1
    shift
  fi
  [ "${1:-}" = -- ] && shift
  if [ -z "$folder" ] || [ ! -f "$folder/env" ]; then
    echo "headless-gnome-session: no session (PLIVORA_WAYLAND_SESSION is not set): skipped" >&2
    return 77
  fi
  session_env_command "$folder" "$@"
}

start_gnome_session() {
  PLIVORA_WAYLAND_SESSION=$(gnome_session_start) || return 1
  export PLIVORA_WAYLAND_SESSION
  # Beside what the caller already does on exit (scripts/xvfb.sh stops its server there).
  local previous
  previous=$(trap -p EXIT | sed -e "s/^trap -- '//" -e "s/' EXIT\$//")
  trap "gnome_session_stop \"\${PLIVORA_WAYLAND_SESSION:-}\"; ${previous}" EXIT
}

stop_gnome_session() {
  gnome_session_stop "${PLIVORA_WAYLAND_SESSION:-}"
  unset PLIVORA_WAYLAND_SESSION
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  command=${1:-}
  shift || true
  case "$command" in
    start) gnome_session_start "$@" ;;
    stop) gnome_session_stop "${1:?the session folder}" ;;
    run) gnome_session_run "$@" ;;
    *)
      sed -n '2,19p' "$0" >&2
      exit 2
      ;;
  esac
fi
