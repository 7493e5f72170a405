#!/usr/bin/env bash
# Rowvane's two entry points:
#   ./run.sh demo    build what the demo needs, then run the headless demo comparison on the
#                    embedded demo databases (extra arguments go to rowvane-cli demo, e.g. --apply)
#   ./run.sh test    install what is missing, build, start the test database servers (PostgreSQL,
#                    MariaDB), run every test, stop the servers
#   ./run.sh test --sanitize          the same with AddressSanitizer and UndefinedBehaviorSanitizer,
#                                     built in its own folder (build-asan)
#   ./run.sh test --sanitize=thread   the same with ThreadSanitizer (build-tsan)
#                    arguments after the options go to ctest, e.g. -R 'tst_Compare|tst_DbAccess'
#   ./run.sh app     build the desktop program and start it (extra arguments go to rowvane,
#                    e.g. a project file)
#   ./run.sh build   install what is missing and build
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR="${ROWVANE_BUILD_DIR:-build}"
JOBS="$(nproc 2>/dev/null || echo 2)"

# The sanitizers of the run ("" for none, else a CMake list), chosen by test --sanitize.
SANITIZE=""

build() {
  ./scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DROWVANE_SANITIZE=$SANITIZE" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS" "$@"
}

# --sanitize means address and undefined; --sanitize=LIST names them (comma-separated).
# A sanitized tree lives beside the plain one so neither rebuilds the other.
choose_sanitizers() {
  case "$1" in
    --sanitize) SANITIZE="address;undefined" ;;
    --sanitize=*) SANITIZE="${1#--sanitize=}"; SANITIZE="${SANITIZE//,/;}" ;;
  esac
  case "$SANITIZE" in
    *thread*) BUILD_DIR="$BUILD_DIR-tsan" ;;
    *) BUILD_DIR="$BUILD_DIR-asan" ;;
  esac
  local here="$PWD"
  # Findings stop the program with a report on standard error; ctest shows it.
  # Leaks are checked; only those of third-party libraries are suppressed (scripts/lsan.supp).
  # Exit status 86 for a finding: 1 and 2 mean something to rowvane-cli, which the tests run.
  export ASAN_OPTIONS="exitcode=86:detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
  export LSAN_OPTIONS="exitcode=86:suppressions=$here/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="exitcode=86:halt_on_error=0:second_deadlock_stack=1:suppressions=$here/scripts/tsan.supp"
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
  if [ "${1:-}" = "--sanitize" ] || [[ "${1:-}" == --sanitize=* ]]; then
    choose_sanitizers "$1"
    shift
  fi
  build
  trap './scripts/pg.sh stop; ./scripts/mariadb.sh stop' EXIT
  ./scripts/pg.sh start
  ./scripts/mariadb.sh start
  export ROWVANE_TEST_PG ROWVANE_TEST_MARIADB
  ROWVANE_TEST_PG="$(./scripts/pg.sh env)"
  ROWVANE_TEST_MARIADB="$(./scripts/mariadb.sh env)"
  export ROWVANE_REQUIRE_PG=1 ROWVANE_REQUIRE_MARIADB=1
  local status=0
  (cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS" "$@") || status=$?
  exit "$status"
}

case "${1:-}" in
  demo) shift; run_demo "$@" ;;
  test) shift; run_tests "$@" ;;
  app) shift; run_app "$@" ;;
  build) build ;;
  *) echo "usage: $0 demo [--apply] | test [--sanitize[=thread]] [CTEST ARGS] | app [PROJECT.RVP] | build" >&2; exit 2 ;;
esac
