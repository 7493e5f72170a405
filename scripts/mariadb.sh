#!/usr/bin/env bash
# A private MariaDB server for the database tests.
#   scripts/mariadb.sh start   initialise when needed, start when not running, create user and database
#   scripts/mariadb.sh stop    stop the server when it runs
#   scripts/mariadb.sh env     print the connection string the tests read (ROWVANE_TEST_MARIADB)
# The server reads no option file, listens on 127.0.0.1 only, on the project's own port and
# socket, and keeps text as utf8mb4. Its user's password is generated at initialisation and kept
# beside the data folder, readable by its owner only. The user may create and drop the
# databases named rv_...: every test makes a scratch database of its own and drops it.
set -euo pipefail

PORT="${ROWVANE_MARIADB_PORT:-33069}"
ROOT="${ROWVANE_MARIADB_ROOT:-/tmp/rowvane-mariadb}"
DATA="$ROOT/data"
SOCK="$ROOT/run/mariadb.sock"
PIDFILE="$ROOT/run/mariadb.pid"
LOG="$ROOT/log/server.log"
PWFILE="$ROOT/password"
DBNAME="rowvane_test"
DBUSER="rowvane"

for tool in mariadb-install-db mariadbd mariadb; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "MariaDB server programs not found (package mariadb-server)" >&2
    exit 1
  fi
done
MARIADBD=$(command -v mariadbd || echo /usr/sbin/mariadbd)

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u mysql -- "$@"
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
  mkdir -p "$ROOT/run" "$ROOT/log"
  if [ "$(id -u)" -eq 0 ]; then chown mysql:mysql "$ROOT/run" "$ROOT/log"; fi
  if [ ! -d "$DATA/mysql" ]; then
    rm -rf "$DATA"
    mkdir -p "$DATA"
    if [ "$(id -u)" -eq 0 ]; then chown mysql:mysql "$DATA"; fi
    as_owner mariadb-install-db --no-defaults --datadir="$DATA" --auth-root-authentication-method=normal \
      --skip-test-db >"$ROOT/log/install.log" 2>&1
  fi
}

running() {
  [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null
}

sql_admin() {
  as_owner mariadb --no-defaults -S "$SOCK" -u root --default-character-set=utf8mb4 -N -B "$@"
}

start() {
  init
  if ! running; then
    as_owner "$MARIADBD" --no-defaults --datadir="$DATA" --socket="$SOCK" --port="$PORT" \
      --bind-address=127.0.0.1 --pid-file="$PIDFILE" --skip-log-bin --log-error="$LOG" \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_bin \
      --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 </dev/null >/dev/null 2>&1 &
    local i
    for i in $(seq 1 120); do
      if sql_admin -e 'SELECT 1' >/dev/null 2>&1; then break; fi
      if [ "$i" -eq 120 ]; then
        echo "The MariaDB server did not start; see $LOG" >&2
        exit 1
      fi
      sleep 0.5
    done
  fi
  local pw
  pw=$(cat "$PWFILE")
  local host
  for host in 127.0.0.1 localhost; do
    sql_admin -e "CREATE USER IF NOT EXISTS '$DBUSER'@'$host' IDENTIFIED BY '$pw';
                  ALTER USER '$DBUSER'@'$host' IDENTIFIED BY '$pw';
                  GRANT ALL PRIVILEGES ON \`$DBNAME\`.* TO '$DBUSER'@'$host';
                  GRANT ALL PRIVILEGES ON \`rv\\_%\`.* TO '$DBUSER'@'$host';"
  done
  sql_admin -e "CREATE DATABASE IF NOT EXISTS \`$DBNAME\` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"
}

stop() {
  if running; then
    local pid
    pid=$(cat "$PIDFILE")
    kill "$pid"
    local i
    for i in $(seq 1 120); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.5
    done
    echo "The MariaDB server (pid $pid) did not stop" >&2
    exit 1
  fi
}

env_line() {
  local pw
  pw=$(cat "$PWFILE")
  echo "DRIVER=MariaDB Unicode;Server=127.0.0.1;Port=$PORT;Database=$DBNAME;Uid=$DBUSER;Pwd=$pw;"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) env_line ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
