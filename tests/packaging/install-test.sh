#!/usr/bin/env bash
# install-test.sh PACKAGE_DIR: the packages as a user receives them. Each is unpacked with
# dpkg -x into a scratch root (the system is never touched); the client's files, dependencies,
# menu entry and metainfo are checked, the validators run on the installed files, and the
# installed client is started on the current X server until its entry window shows.
set -euo pipefail
packages=$1
work=$(mktemp -d)
client_pid=
cleanup() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install-test: $*" >&2; exit 1; }

the_package() {
  local found=("$packages"/"$1"_*.deb)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "expected one $1 package in $packages"
  echo "${found[0]}"
}
client_deb=$(the_package plivora-client)
emulator_deb=$(the_package plivora-room-emulator)

# Dependencies: the Debian libraries the programs link, found by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$client_deb" Depends)
for library in libqt5widgets5 libqt5svg5 libqt5network5 libavcodec libswscale libcrypto++ libjsoncpp libx11-6 libxtst6; do
  [[ "$depends" == *"$library"* ]] || fail "the client package does not depend on $library: $depends"
done
[[ "$(dpkg-deb -f "$emulator_deb" Depends)" == *libqt5* ]] || fail "the emulator package has no Qt dependency"
# Without it a Wayland session without X could not open the windows.
[[ "$(dpkg-deb -f "$client_deb" Recommends)" == *qtwayland5* ]] || fail "the client package does not recommend qtwayland5"

root=$work/root
dpkg -x "$client_deb" "$root"
app_id=net.plivora.Client
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
for file in usr/lib/plivora-client/plivora-client \
            usr/lib/plivora-client/languages/plivoraclient_en.qm \
            usr/lib/plivora-client/languages/plivoraclient_fr.qm \
            usr/share/icons/hicolor/scalable/apps/plivora-client.svg \
            usr/share/icons/hicolor/48x48/apps/plivora-client.png \
            usr/share/icons/hicolor/256x256/apps/plivora-client.png \
            usr/share/doc/plivora-client/Muli-OFL.txt; do
  [ -s "$root/$file" ] || fail "missing or empty in the client package: /$file"
done
[ "$(readlink "$root/usr/bin/plivora-client")" = ../lib/plivora-client/plivora-client ] ||
  fail "/usr/bin/plivora-client does not lead to the installed client"
identify -format '%wx%h' "$root/usr/share/icons/hicolor/256x256/apps/plivora-client.png" | grep -qx 256x256 ||
  fail "the 256x256 icon has another size"

# The menu entry starts a program of the package and names an icon the package installs.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not in /usr/bin of the package"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

# Answered without a display; the client's version is the package's.
version=$(env -u DISPLAY "$root/usr/bin/plivora-client" --version) || fail "plivora-client --version failed"
[ "$version" = "plivora-client $(dpkg-deb -f "$client_deb" Version)" ] ||
  fail "plivora-client --version says \"$version\", the package is $(dpkg-deb -f "$client_deb" Version)"

# The installed client on the X server, in French: its window shows, the executable is the
# installed one, and it read the French catalogue from beside itself.
home=$work/home
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/runtime \
  LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 "$root/usr/bin/plivora-client" &
client_pid=$!
timeout 20 xdotool search --sync --all --pid "$client_pid" --name "Plivora Client" >/dev/null ||
  fail "the installed client showed no entry window within 20 s"
[ "$(readlink "/proc/$client_pid/exe")" = "$root/usr/lib/plivora-client/plivora-client" ] ||
  fail "the running client is not the installed one"
grep -q "$root/usr/lib/plivora-client/languages/plivoraclient_fr.qm" "/proc/$client_pid/maps" ||
  fail "the installed client did not load its French catalogue"
kill "$client_pid"
wait "$client_pid" 2>/dev/null || true
client_pid=

# The emulator package: both programs run from the scratch root.
emulator_root=$work/emulator
dpkg -x "$emulator_deb" "$emulator_root"
for program in room-emulator stream-probe; do
  "$emulator_root/usr/bin/$program" --help >/dev/null || fail "$program --help failed"
done
echo "install-test: both packages install and the client starts"
