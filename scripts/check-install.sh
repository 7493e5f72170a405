#!/usr/bin/env bash
# The installation puts every file where the programs look for it: both programs in bin/, the
# manual "Rowvane Help.html" beside them and the introduction in their Doc/ folder (each the same
# as in the sources), the desktop entry, the project file type and the icon. Installs the build
# into a temporary prefix, lists whatever is missing or differs and fails when there is any; the
# installed rowvane-cli must run.
#
#   scripts/check-install.sh BUILD_DIR [SOURCE_DIR]   (SOURCE_DIR: the script's parent by default)
set -euo pipefail

BUILD_DIR="${1:?usage: check-install.sh BUILD_DIR [SOURCE_DIR]}"
SOURCE_DIR="${2:-$(cd "$(dirname "$0")/.." && pwd)}"
PREFIX="$(mktemp -d)"
trap 'rm -rf "$PREFIX"' EXIT

cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null

problems=0
for file in bin/rowvane bin/rowvane-cli "bin/Rowvane Help.html" bin/Doc/Intro.html \
  share/applications/rowvane.desktop share/mime/packages/rowvane-project.xml \
  share/icons/hicolor/scalable/apps/rowvane.svg; do
  if [ ! -f "$PREFIX/$file" ]; then
    echo "missing after install: $file"
    problems=1
  fi
done
for pair in "bin/Rowvane Help.html|Doc/Rowvane Help.html" "bin/Doc/Intro.html|Doc/Intro.html"; do
  installed="${pair%%|*}"
  source="${pair##*|}"
  if [ -f "$PREFIX/$installed" ] && ! cmp -s "$PREFIX/$installed" "$SOURCE_DIR/$source"; then
    echo "installed $installed differs from $source"
    problems=1
  fi
done
if [ -x "$PREFIX/bin/rowvane-cli" ] && ! "$PREFIX/bin/rowvane-cli" --version >/dev/null; then
  echo "the installed rowvane-cli does not run"
  problems=1
fi
exit "$problems"
