#!/usr/bin/env bash
# Fails when the given program loads Qt Widgets (used on a core-only test program).
set -euo pipefail
if ldd "$1" | grep -q 'libQt6Widgets'; then
  echo "$1 links Qt Widgets"
  exit 1
fi
echo "$1 does not link Qt Widgets"
