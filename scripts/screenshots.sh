#!/usr/bin/env bash
# Screenshots of the desktop program: builds rowvane, starts it under Xvfb with a home of its own
# (so no real settings or demo databases are touched), lets it drive its main window into a few
# states and writes one PNG per state into <build>/screenshots/ (main-empty.png, progress.png,
# demo-paymentmethod.png, demo-script.png, demo-paymentstatus-changed.png, rules-menu.png, database.png,
# query.png, preferences.png; the authoring dialogs: scan-question.png, add-item-name.png, smart-fill.png,
# create-script-items.png, add-lookup.png, edit-lookup-advanced.png, choose-lookup.png,
# auto-lookups.png, text-style.png, replace-substrings.png; the guide windows guide-systemkey.png,
# guide-logging.png, guide-descriptiontables.png, guide-databaseversioning.png, guide-layering.png,
# guide-changetracking.png; the About box about.png).
#   ROWVANE_BUILD_DIR   the build folder (default build), as for run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${ROWVANE_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$(nproc 2>/dev/null || echo 2)" --target rowvane

OUT="$(cd "$BUILD_DIR" && pwd)/screenshots"
rm -rf "$OUT"
mkdir -p "$OUT"
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
mkdir -p "$HOME_DIR"/{appdata,config,data,cache,desktop}

APPDATA="$HOME_DIR/appdata" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_DATA_HOME="$HOME_DIR/data" \
XDG_CACHE_HOME="$HOME_DIR/cache" XDG_DESKTOP_DIR="$HOME_DIR/desktop" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD_DIR/rowvane" --screenshots "$OUT"
echo "screenshots in $OUT"
