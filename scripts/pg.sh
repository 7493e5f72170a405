#!/usr/bin/env bash
# A private PostgreSQL server for the database tests.
#   scripts/pg.sh start   initialise when needed, start when not running, create role and database
#   scripts/pg.sh stop    stop the server when it runs
#   scripts/pg.sh env     print the connection string the tests read (ROWVANE_TEST_PG)
# The server listens on 127.0.0.1 only, on the project's own port; its password is generated at
# initialisation and kept beside the data folder, readable by its owner only.
set -euo pipefail

PORT="${ROWVANE_PG_PORT:-54329}"
ROOT="${ROWVANE_PG_ROOT:-/tmp/rowvane-pg}"
DATA="$ROOT/data"
SOCK="$ROOT/socket"
PWFILE="$ROOT/password"
DBNAME="rowvane_test"
DBUSER="rowvane"

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$PGBIN" ]; then
  echo "PostgreSQL server binaries not found (package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

init() {
  mkdir -p "$ROOT"
  chmod 755 "$ROOT"
  if [ ! -f "$PWFILE" ]; then
    head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$PWFILE"
    chmod 600 "$PWFILE"
  fi
  if [ ! -f "$DATA/PG_VERSION" ]; then
    rm -rf "$DATA"
    mkdir -p "$DATA" "$SOCK" "$ROOT/log"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$DATA" "$SOCK" "$ROOT/log"; fi
    as_owner "$PGBIN/initdb" -D "$DATA" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
      --encoding=UTF8 --locale=C.UTF-8 >/dev/null
    {
      echo "port = $PORT"
      echo "listen_addresses = '127.0.0.1'"
      echo "unix_socket_directories = '$SOCK'"
      echo "fsync = off"
      echo "synchronous_commit = off"
      echo "full_page_writes = off"
    } >> "$DATA/postgresql.conf"
  fi
}

psql_admin() {
  as_owner psql -h "$SOCK" -p "$PORT" -U postgres -d postgres -v ON_ERROR_STOP=1 -qtA "$@"
}

start() {
  init
  if ! as_owner "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
    as_owner "$PGBIN/pg_ctl" -D "$DATA" -l "$ROOT/log/server.log" -w -t 60 start >/dev/null
  fi
  local pw
  pw=$(cat "$PWFILE")
  if [ "$(psql_admin -c "SELECT 1 FROM pg_roles WHERE rolname='$DBUSER'")" != "1" ]; then
    psql_admin -c "CREATE ROLE $DBUSER LOGIN PASSWORD '$pw'"
  else
    psql_admin -c "ALTER ROLE $DBUSER PASSWORD '$pw'"
  fi
  if [ "$(psql_admin -c "SELECT 1 FROM pg_database WHERE datname='$DBNAME'")" != "1" ]; then
    psql_admin -c "CREATE DATABASE $DBNAME OWNER $DBUSER"
  fi
}

stop() {
  if [ -f "$DATA/PG_VERSION" ] && as_owner "$PGBIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
    as_owner "$PGBIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null
  fi
}

env_line() {
  local pw
  pw=$(cat "$PWFILE")
  echo "DRIVER=PostgreSQL Unicode;Server=127.0.0.1;Port=$PORT;Database=$DBNAME;Uid=$DBUSER;Pwd=$pw;"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) env_line ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
