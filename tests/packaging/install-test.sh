#!/usr/bin/env bash
# install-test.sh PACKAGE_DIR: the packages as a user receives them. Each is unpacked with
# dpkg -x into a scratch root (the system is never touched); the client's files, dependencies,
# menu entry, metainfo, documentation and manual pages are checked, the validators and lintian
# run on them, and the installed client is started on the current X server until its entry
# window shows.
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
[[ "$(dpkg-deb -f "$client_deb" Recommends)" == *xdg-desktop-portal* ]] ||
  fail "the client package does not recommend xdg-desktop-portal"

root=$work/root
dpkg -x "$client_deb" "$root"
app_id=net.plivora.Client
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
for file in usr/lib/plivora-client/plivora-client \
            usr/bin/plivora-network-file-tool \
            usr/share/plivora-client/languages/plivoraclient_en.qm \
            usr/share/plivora-client/languages/plivoraclient_fr.qm \
            usr/share/icons/hicolor/scalable/apps/plivora-client.svg \
            usr/share/icons/hicolor/48x48/apps/plivora-client.png \
            usr/share/icons/hicolor/256x256/apps/plivora-client.png \
            usr/share/doc/plivora-client/Muli-OFL.txt; do
  [ -s "$root/$file" ] || fail "missing or empty in the client package: /$file"
done
# Catalogues are architecture-independent data: nothing of them is left under /usr/lib.
[ -z "$(find "$root/usr/lib" -name '*.qm')" ] || fail "catalogues under /usr/lib: $(find "$root/usr/lib" -name '*.qm')"

# Each package's documentation: the machine-readable copyright, the Debian changelog whose first
# entry is the package's version, and a manual page for each program in /usr/bin.
check_documentation() { # ROOT PACKAGE DEB
  local doc=$1/usr/share/doc/$2
  head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$2: /usr/share/doc/$2/copyright is not in the machine-readable format"
  gzip -t "$doc/changelog.Debian.gz" || fail "$2: changelog.Debian.gz is not gzip"
  local first_entry
  first_entry=$(zcat "$doc/changelog.Debian.gz" | head -1)
  [[ "$first_entry" == *"($(dpkg-deb -f "$3" Version))"* ]] ||
    fail "$2: the changelog's first entry \"$first_entry\" is not version $(dpkg-deb -f "$3" Version)"
  local program
  for program in "$1"/usr/bin/*; do
    local page=$1/usr/share/man/man1/$(basename "$program").1.gz
    [ -s "$page" ] || fail "$2: no manual page for $(basename "$program")"
    # Rendered without a warning from the formatter.
    local warnings
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$2: the manual page of $(basename "$program") warns: $warnings"
  done
}
check_documentation "$root" plivora-client "$client_deb"
[ -z "$(dpkg-deb -f "$client_deb" Homepage)" ] || fail "the client package names a Homepage"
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

# Answered without a display; the client's version is the release the package holds (the package's
# version without its Debian revision).
package_version=$(dpkg-deb -f "$client_deb" Version)
version=$(env -u DISPLAY "$root/usr/bin/plivora-client" --version) || fail "plivora-client --version failed"
[ "$version" = "plivora-client ${package_version%-*}" ] ||
  fail "plivora-client --version says \"$version\", the package is $package_version"

# The installed client on the X server, in French: its window shows, the executable is the
# installed one, and it read the French catalogue from the package's data folder.
home=$work/home
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/runtime \
  LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 "$root/usr/bin/plivora-client" &
client_pid=$!
timeout 20 xdotool search --sync --all --pid "$client_pid" --name "Plivora Client" >/dev/null ||
  fail "the installed client showed no entry window within 20 s"
[ "$(readlink "/proc/$client_pid/exe")" = "$root/usr/lib/plivora-client/plivora-client" ] ||
  fail "the running client is not the installed one"
grep -q "$root/usr/share/plivora-client/languages/plivoraclient_fr.qm" "/proc/$client_pid/maps" ||
  fail "the installed client did not load its French catalogue"
kill "$client_pid"
wait "$client_pid" 2>/dev/null || true
client_pid=

# The emulator package: both programs run from the scratch root.
emulator_root=$work/emulator
dpkg -x "$emulator_deb" "$emulator_root"
for program in plivora-room-emulator plivora-stream-probe; do
  "$emulator_root/usr/bin/$program" --help >/dev/null || fail "$program --help failed"
done
check_documentation "$emulator_root" plivora-room-emulator "$emulator_deb"
# The administrators' tool answers from the client package.
tool_status=0
tool_usage=$("$root/usr/bin/plivora-network-file-tool" 2>&1) || tool_status=$?
[ "$tool_status" -eq 2 ] && [[ "$tool_usage" == "usage: plivora-network-file-tool "* ]] ||
  fail "plivora-network-file-tool without arguments: status $tool_status, \"$tool_usage\""

# lintian: an error fails the test; each warning left is explained in the README and overridden.
lintian_output=$(lintian --fail-on error --no-tag-display-limit "$client_deb" "$emulator_deb") || {
  echo "$lintian_output" >&2
  fail "lintian found errors"
}
if grep -q '^W: ' <<<"$lintian_output"; then
  echo "$lintian_output" >&2
  fail "lintian warnings that are neither fixed nor explained"
fi
echo "install-test: both packages install, the client starts and lintian has no error or warning"
