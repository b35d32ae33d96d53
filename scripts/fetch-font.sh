#!/usr/bin/env bash
# Installs the Muli typeface into the embedded bundle (":/MainWidget/Muli-Regular.ttf") with
# its SIL Open Font License beside it. The font comes from the npm package @fontsource/muli,
# which ships web formats only; the regular WOFF is unpacked into the original TrueType file.
# Idempotent: a font that is already in place with the expected checksum is left alone. The
# font is also kept in git, so a machine without the registry still builds; if it cannot be
# obtained at all, the client falls back to the default sans font.
set -euo pipefail
cd "$(dirname "$0")/.."

package="@fontsource/muli@4.1.0"
woff="package/files/muli-latin-400-normal.woff"
target_dir="resources/MainWidget"
font="$target_dir/Muli-Regular.ttf"
licence="$target_dir/Muli-OFL.txt"
expected_sha256="5b4e4bb13ac7fe5f6ce7a530c612ec7cc22ff7dd5cfb12dd8ed7f59ecab1dad3"

font_ok() {
  [ -f "$font" ] && [ -f "$licence" ] &&
    [ "$(sha256sum "$font" | cut -d' ' -f1)" = "$expected_sha256" ]
}

if font_ok; then
  echo "fetch-font: Muli already installed"
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch-font: npm is missing; the client will use the default sans font" >&2
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# npm checks the tarball against the registry's integrity record.
if ! (cd "$work" && npm pack --silent "$package" >/dev/null 2>&1); then
  echo "fetch-font: $package could not be fetched; the client will use the default sans font" >&2
  exit 0
fi
tar -xzf "$work"/*.tgz -C "$work" "$woff"
python3 scripts/artwork/woff_to_ttf.py "$work/$woff" "$work/Muli-Regular.ttf"
actual=$(sha256sum "$work/Muli-Regular.ttf" | cut -d' ' -f1)
if [ "$actual" != "$expected_sha256" ]; then
  echo "fetch-font: unexpected font checksum $actual; not installed" >&2
  exit 1
fi
install -m 0644 "$work/Muli-Regular.ttf" "$font"
install -m 0644 scripts/artwork/Muli-OFL.txt "$licence"
echo "fetch-font: installed $font"
