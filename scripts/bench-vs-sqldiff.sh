#!/usr/bin/env bash
# rowvane-cli against sqldiff on one SQLite pair made by the benchmarks' table maker (bench_Job):
# N source rows, the target with 10% of the rows changed, 5% missing and 5% more of its own, in key
# order or (shuffled) in random order. Three runs of each job, taken in turn; the medians of the
# wall time and of the peak memory (/usr/bin/time) side by side, with their ratios to sqldiff:
#   rowvane-cli diff --mode sync --stream off   (both sides read whole)
#   rowvane-cli diff --mode sync --stream auto  (streamed when the pair allows it)
#   sqldiff --primarykey --table T dst.db src.db
# The two rowvane-cli scripts are compared byte for byte.
#   scripts/bench-vs-sqldiff.sh N [shuffled]
#   ROWVANE_BUILD_DIR   the build folder (default build); bench_Job and rowvane-cli must be built
#   BENCH_RUNS          runs per job (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."

N="${1:?usage: scripts/bench-vs-sqldiff.sh N [shuffled]}"
ORDER="${2:-}"
[ -z "$ORDER" ] || [ "$ORDER" = shuffled ] || { echo "the second argument is shuffled or nothing" >&2; exit 2; }
BUILD_DIR="${ROWVANE_BUILD_DIR:-build}"
RUNS="${BENCH_RUNS:-3}"
CLI="$BUILD_DIR/rowvane-cli"
MAKER="$BUILD_DIR/Bench/bench_Job"
for program in "$CLI" "$MAKER"; do
  [ -x "$program" ] || { echo "$program is not built (cmake --build $BUILD_DIR --target rowvane-cli bench_Job)" >&2; exit 2; }
done
command -v sqldiff >/dev/null || { echo "sqldiff is missing (Debian package sqlite3-tools)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 2; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK"/{appdata,config,data}
export APPDATA="$WORK/appdata" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"

"$MAKER" "$N" ${ORDER:+--shuffle} --pair "$WORK" | head -1
SRC="$WORK/src.db"
DST="$WORK/dst.db"
sync

# One run: "seconds kilobytes" of the command, its standard output into $2.
measure() {
  local name="$1" out="$2"
  shift 2
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$out" 2>"$WORK/$name.err" || {
    local status=$?
    # rowvane-cli ends with 1 when it wrote statements; sqldiff with 0.
    [ "$status" -eq 1 ] || { echo "$name failed ($status):" >&2; cat "$WORK/$name.err" >&2; exit 2; }
  }
  tail -1 "$WORK/time"
}

declare -A TIMES MEMS
JOBS=(whole stream sqldiff)
for ((run = 1; run <= RUNS; ++run)); do
  for job in "${JOBS[@]}"; do
    case "$job" in
      whole) cmd=("$CLI" diff --source "sqlite:$SRC" --target "sqlite:$DST" --key Id --table T --mode sync --stream off) ;;
      stream) cmd=("$CLI" diff --source "sqlite:$SRC" --target "sqlite:$DST" --key Id --table T --mode sync --stream auto) ;;
      sqldiff) cmd=(sqldiff --primarykey --table T "$DST" "$SRC") ;;
    esac
    result="$(measure "$job" "$WORK/$job.sql" "${cmd[@]}")"
    read -r seconds kilobytes <<<"$result"
    TIMES[$job]+="$seconds "
    MEMS[$job]+="$kilobytes "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

if cmp -s "$WORK/whole.sql" "$WORK/stream.sql"; then same="byte for byte the same"; else same="DIFFERENT"; fi
if "$CLI" diff --source "sqlite:$SRC" --target "sqlite:$DST" --key Id --table T --mode sync --stream require \
  >/dev/null 2>"$WORK/require.err" || [ $? -eq 1 ]; then
  streamed="streamed"
else
  streamed="read whole: $(sed 's/^rowvane-cli: //' "$WORK/require.err" | head -1)"
fi

base_t="$(echo "${TIMES[sqldiff]}" | median)"
base_m="$(echo "${MEMS[sqldiff]}" | median)"
printf '%s rows, target %s; medians of %d runs\n' "$N" "${ORDER:-in key order}" "$RUNS"
printf '%-36s %9s %7s %11s %7s\n' job seconds ratio "peak MiB" ratio
for job in "${JOBS[@]}"; do
  t="$(echo "${TIMES[$job]}" | median)"
  m="$(echo "${MEMS[$job]}" | median)"
  case "$job" in
    whole) label="rowvane-cli --stream off" ;;
    stream) label="rowvane-cli --stream auto" ;;
    sqldiff) label="sqldiff --primarykey" ;;
  esac
  awk -v l="$label" -v t="$t" -v m="$m" -v bt="$base_t" -v bm="$base_m" \
    'BEGIN { printf "%-36s %9.2f %7.2f %11.1f %7.2f\n", l, t, (bt > 0 ? t / bt : 0), m / 1024, (bm > 0 ? m / bm : 0) }'
done
echo "scripts of the two rowvane-cli runs: $same; --stream auto: $streamed"
