#!/usr/bin/env bash
# Rowvane's two entry points:
#   ./run.sh demo    build what the demo needs, then run the headless demo comparison on the
#                    embedded demo databases (extra arguments go to rowvane-cli demo, e.g. --apply)
#   ./run.sh test    install what is missing, build, start the test database servers (PostgreSQL,
#                    MariaDB), run every test, stop the servers
#   ./run.sh app     build the desktop program and start it (extra arguments go to rowvane,
#                    e.g. a project file)
#   ./run.sh build   install what is missing and build
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR="${ROWVANE_BUILD_DIR:-build}"
JOBS="$(nproc 2>/dev/null || echo 2)"

build() {
  ./scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS" "$@"
}

run_demo() {
  build --target rowvane-cli
  exec "$BUILD_DIR/rowvane-cli" demo "$@"
}

run_app() {
  build --target rowvane
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh app: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Start the desktop program on a virtual display instead:" >&2
    echo "  xvfb-run -a -s '-screen 0 1600x1000x24' $BUILD_DIR/rowvane" >&2
    echo "or look at it through scripts/screenshots.sh, which writes PNGs to $BUILD_DIR/screenshots/." >&2
    exit 1
  fi
  exec "$BUILD_DIR/rowvane" "$@"
}

run_tests() {
  build
  trap './scripts/pg.sh stop; ./scripts/mariadb.sh stop' EXIT
  ./scripts/pg.sh start
  ./scripts/mariadb.sh start
  export ROWVANE_TEST_PG ROWVANE_TEST_MARIADB
  ROWVANE_TEST_PG="$(./scripts/pg.sh env)"
  ROWVANE_TEST_MARIADB="$(./scripts/mariadb.sh env)"
  export ROWVANE_REQUIRE_PG=1 ROWVANE_REQUIRE_MARIADB=1
  local status=0
  (cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS") || status=$?
  exit "$status"
}

case "${1:-}" in
  demo) shift; run_demo "$@" ;;
  test) run_tests ;;
  app) shift; run_app "$@" ;;
  build) build ;;
  *) echo "usage: $0 demo|test|app|build" >&2; exit 2 ;;
esac
