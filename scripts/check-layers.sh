#!/usr/bin/env bash
# Folders depend one way: a file may include files of its own folder and of the folders below it
# in the order below, never of a folder above it. Lists every include that climbs and fails when
# there is any; a folder of Library/ or Source/ that has no place in the order fails too.
#
#   scripts/check-layers.sh [ROOT]      (ROOT: the repository, the script's parent by default)
#
# Only quoted includes are ours; an include relative to the including file is resolved first.
set -euo pipefail

# Low to high. A subfolder is a layer of its own.
LAYERS=(
  Library                      # the maker's library
  Source                       # Globals_Prj: clipboard format, helper file names
  Source/Data                  # in-memory table, database access, the error classes
  Source/Utils                 # field types, text styles, alias text, file replacement
  Source/System/Impl           # persistent properties, configuration, project notification
  Source/Entities              # the project document, items, lookups, undo
  Source/Engine                # the comparison engine
  Source/System/ExtraObjects   # comparison and action modules, their seams, the file writer
  Source/Logic                 # catalogue scan, lookup discovery, text style commands, demo
  Source/System                # the program-wide top: main data module, composition root
  Source/App                   # the command-line program
  Library/Widgets              # the library's widget parts
  Source/Components            # grids and table models
  Source/UI                    # windows and dialogs
)

# Folders that see only some of the layers below them (besides their own folder).
declare -A ONLY_SEES=(
  [Source/Engine]="Library Source/Data"
)

ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
ROOT="$(cd "$ROOT" && pwd)"

declare -A RANK=()
for i in "${!LAYERS[@]}"; do RANK[${LAYERS[$i]}]=$i; done

upward=0
unplaced=0
# The folder of a path, in DIR (no subshell: this runs once per include).
dir_of() { if [[ "$1" == */* ]]; then DIR="${1%/*}"; else DIR=.; fi; }

cd "$ROOT"
folders=()
[[ -d Library ]] && folders+=(Library)
[[ -d Source ]] && folders+=(Source)
((${#folders[@]} == 0)) && { echo "Layers point one way: nothing to check under $ROOT."; exit 0; }

# Every folder that holds a unit has its place.
while IFS= read -r -d '' dir; do
  if [[ -z "${RANK[$dir]+x}" ]]; then
    echo "$dir: folder has no place in the layer order (scripts/check-layers.sh)"
    unplaced=$((unplaced + 1))
  fi
done < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%h\0' | sort -zu)

# Every quoted include: FILE:LINE:TEXT.
while IFS= read -r hit; do
  rel="${hit%%:*}"
  rest="${hit#*:}"
  line="${rest%%:*}"
  target="${rest#*:}"
  target="${target#*\"}"
  target="${target%%\"*}"
  dir_of "$rel"
  dir="$DIR"
  [[ -z "${RANK[$dir]+x}" ]] && continue  # reported above
  case "$target" in
    Library/* | Source/*) path="$target" ;;
    *)
      path="$(realpath -m --relative-to=. "$dir/$target")"
      case "$path" in
        Library/* | Source/*) ;;
        *) continue ;;  # not one of ours
      esac
      ;;
  esac
  dir_of "$path"
  tdir="$DIR"
  [[ "$tdir" == "$dir" ]] && continue
  ok=0
  if [[ -n "${RANK[$tdir]+x}" ]]; then
    if [[ -n "${ONLY_SEES[$dir]+x}" ]]; then
      for seen in ${ONLY_SEES[$dir]}; do [[ "$seen" == "$tdir" ]] && ok=1; done
    elif ((RANK[$tdir] <= RANK[$dir])); then
      ok=1
    fi
  fi
  if ((!ok)); then
    echo "$rel:$line: $target"
    upward=$((upward + 1))
  fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "${folders[@]}" | sort -t: -k1,1 -k2,2n || true)

if ((upward > 0 || unplaced > 0)); then
  echo
  ((upward > 0)) && echo "$upward includes point from a lower folder to a higher one (or to one the folder may not see)."
  ((unplaced > 0)) && echo "$unplaced folders have no place in the order."
  echo "The order, low to high: ${LAYERS[*]}"
  for dir in "${!ONLY_SEES[@]}"; do echo "$dir sees only: ${ONLY_SEES[$dir]}"; done
  exit 1
fi
echo "Layers point one way: no include climbs the order (${LAYERS[*]})."
