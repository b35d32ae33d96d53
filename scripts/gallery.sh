#!/usr/bin/env bash
# Renders each window of the shipped description in English and in French, at 96 and at
# 72 dpi, into docs/gallery/ with the window-preview tool, and the configuration window in
# both profiles with configuration-preview (also with two screens). Builds the tools and the
# catalogues first (in build/, or $BUILD_DIR; GALLERY_SKIP_BUILD=1 uses tools already
# built there). Controls that the windows' code hides at
# start, and panels that cover the working view, are hidden so that each picture shows the
# view a user meets first.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
out_dir=docs/gallery
backdrop="#6B7280"

if [ ! -x "$build_dir/window-preview" ] || [ ! -x "$build_dir/configuration-preview" ] || [ "${GALLERY_SKIP_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build_dir" -DPLIVORA_WERROR=ON >/dev/null
  cmake --build "$build_dir" --target window-preview configuration-preview plivora_translations \
    -j "$(nproc)" >/dev/null
fi

declare -A hidden=(
  [UiCodeWindow]="SplashScreen,ApplyUpdateView,DownloadUpdateView,UpdateErrorView,LoaderImage,ButtonConnect,ButtonDoUpdate,ButtonDoUpdateText"
  [UiMainWindowAdvanced]="DisableMask,LoaderFlux,LoaderImage,ButtonFluxPauseAnim,ButtonFluxFullScreenMinimize"
  [UiNoteWindowAdvanced]="ButtonTagStar,ButtonTagExclamation,ButtonTagQuestion,ButtonTagThumbtack,ButtonTagDuplicate,ButtonTagReload,ButtonTagCheck,ButtonTagApproximate,ButtonTagForbidden"
  [UiWebWindowAdvanced]="ErrorLabel"
)
windows=(UiCodeWindow UiMainWindowAdvanced UiNoteWindowAdvanced UiWebWindowAdvanced)
# The configuration window is drawn by its own code (configuration-preview): the screen and
# language lists filled, its texts and switch pictures set, the import results hidden.
declare -A profiles=([UiConfigurationWindow]=1 [UiConfigurationWindowAdvanced]=2)
declare -A stored_language=([en]=English [fr]=Francais)

mkdir -p "$out_dir"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for window in "${windows[@]}"; do
  for language in en fr; do
    for dpi in 96 72; do
      "$build_dir/window-preview" "$window" --dpi "$dpi" \
        --qm "$build_dir/languages/plivoraclient_$language.qm" \
        --hide "${hidden[$window]}" --backdrop "$backdrop" \
        --out "$out_dir/$window-$language-$dpi.png" 2>"$log" ||
        { cat "$log" >&2; exit 1; }
    done
  done
done
for window in "${!profiles[@]}"; do
  for language in en fr; do
    for dpi in 96 72; do
      "$build_dir/configuration-preview" --profile "${profiles[$window]}" --dpi "$dpi" \
        --qm "$build_dir/languages/plivoraclient_$language.qm" --language "${stored_language[$language]}" \
        --backdrop "$backdrop" --out "$out_dir/$window-$language-$dpi.png" 2>"$log" ||
        { cat "$log" >&2; exit 1; }
    done
  done
  # Two screens, the list opened.
  "$build_dir/configuration-preview" --profile "${profiles[$window]}" --screens 2 --open-screen-list \
    --qm "$build_dir/languages/plivoraclient_en.qm" --backdrop "$backdrop" \
    --out "$out_dir/$window-two-screens-en-96.png" 2>"$log" || { cat "$log" >&2; exit 1; }
done

# The note and web link windows as their classes draw them (meeting-window-preview): the note
# in each colour and its tag view (the note shows no text of its own, so one language serves),
# and the link window empty, refusing and accepting a link, in both languages.
if [ ! -x "$build_dir/meeting-window-preview" ] || [ "${GALLERY_SKIP_BUILD:-0}" != 1 ]; then
  cmake --build "$build_dir" --target meeting-window-preview plivora_translations -j "$(nproc)" >/dev/null
fi
meeting_preview() {
  local out=$1
  shift
  "$build_dir/meeting-window-preview" "$@" --backdrop "$backdrop" --out "$out_dir/$out" 2>"$log" ||
    { cat "$log" >&2; exit 1; }
}
note_text=$'Agenda\nBudget 2027 to review'
for colour in yellow orange red green blue camel brown black gray; do
  meeting_preview "UiNoteWindowAdvanced-color-$colour.png" note --color "$colour" --text "$note_text"
done
meeting_preview UiNoteWindowAdvanced-tags.png note --color green --tag question --text "$note_text"
for language in en fr; do
  qm="$build_dir/languages/plivoraclient_$language.qm"
  meeting_preview "UiWebWindowAdvanced-empty-$language.png" web --qm "$qm"
  meeting_preview "UiWebWindowAdvanced-invalid-$language.png" web --qm "$qm" --text "htp://www.example.org"
  meeting_preview "UiWebWindowAdvanced-valid-$language.png" web --qm "$qm" \
    --text "https://www.example.org/agenda"
done
