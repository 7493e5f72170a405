#!/usr/bin/env bash
# rowvane-cli on one PostgreSQL pair through psqlODBC and through libpq, against the floor of
# reading both tables with COPY ... TO STDOUT through psql. The pair is made in a schema of its own
# (dropped at the end): N source rows, the target with 10% of the rows changed, 5% missing and 5%
# more of its own. Three runs of each job, taken in turn; the medians of the wall time and of the
# peak memory (/usr/bin/time) side by side, with their ratios to the floor:
#   rowvane-cli diff --mode sync   through the ODBC alias   (DRIVER=PostgreSQL Unicode;...)
#   rowvane-cli diff --mode sync   through the libpq alias  (postgresql://...)
#   psql -c "\copy (SELECT * FROM t) TO /dev/null" for both tables
# The two scripts are compared byte for byte.
#   scripts/bench-pg-native.sh N
#   ROWVANE_TEST_PG     the ODBC connection string of the server (source /work/helpers/pg.env or
#                       scripts/pg.sh env)
#   ROWVANE_BUILD_DIR   the build folder (default build); rowvane-cli must be built
#   BENCH_RUNS          runs per job (default 3)
#   BENCH_STREAM        rowvane-cli's --stream (default auto)
set -euo pipefail
cd "$(dirname "$0")/.."

N="${1:?usage: scripts/bench-pg-native.sh N}"
BUILD_DIR="${ROWVANE_BUILD_DIR:-build}"
RUNS="${BENCH_RUNS:-3}"
STREAM="${BENCH_STREAM:-auto}"
CLI="$BUILD_DIR/rowvane-cli"
[ -x "$CLI" ] || { echo "$CLI is not built (cmake --build $BUILD_DIR --target rowvane-cli)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 2; }
command -v psql >/dev/null || { echo "psql is missing (Debian package postgresql-client)" >&2; exit 2; }
ODBC="${ROWVANE_TEST_PG:?ROWVANE_TEST_PG is not set}"

# The parts of the ODBC string, for psql and the libpq URI.
part() { tr ';' '\n' <<<"$ODBC" | awk -F= -v k="$1" 'tolower($1) == tolower(k) { sub(/^[^=]*=/, ""); print; exit }'; }
export PGHOST="$(part Server)" PGPORT="$(part Port)" PGDATABASE="$(part Database)" PGUSER="$(part Uid)" PGPASSWORD="$(part Pwd)"
SCHEMA="rv_bench_native_$$"
URI="postgresql://$PGUSER@$PGHOST:$PGPORT/$PGDATABASE?options=-csearch_path%3D$SCHEMA"  # the password from PGPASSWORD
ODBC_ALIAS="${ODBC%;};pqopt={options=-csearch_path=$SCHEMA};"

WORK="$(mktemp -d)"
trap 'psql -q -c "DROP SCHEMA IF EXISTS $SCHEMA CASCADE" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
mkdir -p "$WORK"/{appdata,config,data}
export APPDATA="$WORK/appdata" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"

rows() {  # the SELECT of rows $1..$2; every tenth row changed when $3 is 1
  cat <<EOF
SELECT id, (id * 7) % 1000 + CASE WHEN $3 = 1 AND id % 10 = 0 THEN 1 ELSE 0 END, (id % 10000) / 4.0,
  'Customer name ' || id || CASE WHEN $3 = 1 AND id % 10 = 0 THEN ' (changed)' ELSE '' END,
  'C' || lpad((id % 100000)::text, 5, '0'), ((id % 100000) || '.' || lpad((id % 100)::text, 2, '0'))::numeric,
  make_timestamp(2026, (id % 12 + 1)::int, (id % 28 + 1)::int, 12, (id % 60)::int, 0),
  make_date(1900 + (id % 100)::int, 1, (id % 28 + 1)::int), id % 2 = 1,
  CASE WHEN id % 3 = 0 THEN NULL ELSE 'Note for row ' || id END
FROM generate_series($1, $2) AS id
EOF
}
psql -q -v ON_ERROR_STOP=1 >/dev/null <<EOF
CREATE SCHEMA $SCHEMA;
SET search_path TO $SCHEMA;
CREATE TABLE s (Id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER, Price DOUBLE PRECISION, Name VARCHAR(40), Code VARCHAR(10),
  Amount DECIMAL(18,2), Changed TIMESTAMP, Born DATE, Active BOOLEAN, Note TEXT);
CREATE TABLE t (LIKE s INCLUDING ALL);
INSERT INTO s $(rows 1 "$N" 0);
INSERT INTO t $(rows $((N / 20 + 1)) $((N + N / 20)) 1);
VACUUM ANALYZE s;
VACUUM ANALYZE t;
EOF

# One run: "seconds kilobytes" of the command, its standard output into $2.
measure() {
  local name="$1" out="$2"
  shift 2
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$out" 2>"$WORK/$name.err" || {
    local status=$?
    # rowvane-cli ends with 1 when it wrote statements.
    [ "$status" -eq 1 ] || { echo "$name failed ($status):" >&2; cat "$WORK/$name.err" >&2; exit 2; }
  }
  tail -1 "$WORK/time"
}

floor() {
  psql -q -v ON_ERROR_STOP=1 -c "\\copy (SELECT * FROM $SCHEMA.s) TO /dev/null" -c "\\copy (SELECT * FROM $SCHEMA.t) TO /dev/null"
}

declare -A TIMES MEMS
JOBS=(odbc native copy)
for ((run = 1; run <= RUNS; ++run)); do
  for job in "${JOBS[@]}"; do
    case "$job" in
      odbc) cmd=("$CLI" diff --source "$ODBC_ALIAS" --target "$ODBC_ALIAS" --key Id --source-query "SELECT * FROM s ORDER BY Id"
        --target-query "SELECT * FROM t ORDER BY Id" --target-table t --mode sync --stream "$STREAM") ;;
      native) cmd=("$CLI" diff --source "$URI" --target "$URI" --key Id --source-query "SELECT * FROM s ORDER BY Id"
        --target-query "SELECT * FROM t ORDER BY Id" --target-table t --mode sync --stream "$STREAM") ;;
      copy) cmd=(floor) ;;
    esac
    if [ "$job" = copy ]; then
      export -f floor
      export SCHEMA
      result="$(measure "$job" "$WORK/$job.out" bash -c floor)"
    else
      result="$(measure "$job" "$WORK/$job.sql" "${cmd[@]}")"
    fi
    read -r seconds kilobytes <<<"$result"
    TIMES[$job]+="$seconds "
    MEMS[$job]+="$kilobytes "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

if cmp -s "$WORK/odbc.sql" "$WORK/native.sql"; then same="byte for byte the same"; else same="DIFFERENT"; fi
base_t="$(echo "${TIMES[copy]}" | median)"
base_m="$(echo "${MEMS[copy]}" | median)"
printf '%s rows in each table, --stream %s; medians of %d runs\n' "$N" "$STREAM" "$RUNS"
printf '%-36s %9s %7s %11s %7s\n' job seconds ratio "peak MiB" ratio
for job in "${JOBS[@]}"; do
  t="$(echo "${TIMES[$job]}" | median)"
  m="$(echo "${MEMS[$job]}" | median)"
  case "$job" in
    odbc) label="rowvane-cli through psqlODBC" ;;
    native) label="rowvane-cli through libpq" ;;
    copy) label="psql copy of both tables" ;;
  esac
  awk -v l="$label" -v t="$t" -v m="$m" -v bt="$base_t" -v bm="$base_m" \
    'BEGIN { printf "%-36s %9.2f %7.2f %11.1f %7.2f\n", l, t, (bt > 0 ? t / bt : 0), m / 1024, (bm > 0 ? m / bm : 0) }'
done
echo "scripts through ODBC and through libpq: $same ($(wc -l <"$WORK/odbc.sql") lines)"
