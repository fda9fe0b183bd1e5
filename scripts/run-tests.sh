#!/usr/bin/env bash
# Installs what is missing, builds Vanto and its tests, starts the test
# database servers, runs every test and stops the servers. Exits with ctest's code.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${VANTO_BUILD_DIR:-build}
JOBS=$(nproc)

bash scripts/install-deps.sh
# No debug info: a quarter of every compile, and a test run reads none of it.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTO_TESTS=ON -DVANTO_DEBUG_INFO=none
cmake --build "$BUILD_DIR" -j "$JOBS"

# The export lines carry the per-run test password: evaluated, never printed.
servers=$(bash scripts/test-servers.sh start)
eval "$servers"
unset servers
trap 'bash scripts/test-servers.sh stop "$VANTO_TEST_SERVERS_DIR"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rc=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j "$JOBS" || rc=$?

# The MariaDB server of Debian 12 has been seen to die of a signal of its own
# under this load; then the failures say nothing about Vanto: show its log
# and start fresh servers. Any failed test is run once more, and the tests
# that failed the first time stay named in the log either way.
if [ "$rc" -ne 0 ]; then
  first_failed=$(cat "$BUILD_DIR/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  echo "run-tests: these tests failed in the first run:" >&2
  echo "$first_failed" >&2
  mpid=$(cat "$VANTO_TEST_SERVERS_DIR/mariadb/server.pid" 2>/dev/null || true)
  if [ -n "$mpid" ] && ! kill -0 "$mpid" 2>/dev/null; then
    echo "run-tests: the MariaDB test server died during the run; its log ends:" >&2
    tail -n 40 "$VANTO_TEST_SERVERS_DIR/mariadb/error.log" >&2 || true
    bash scripts/test-servers.sh stop "$VANTO_TEST_SERVERS_DIR" || true
    servers=$(bash scripts/test-servers.sh start)
    eval "$servers"
    unset servers
  fi
  rc=0
  ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j "$JOBS" --rerun-failed || rc=$?
  # Named again at the end, so that a green rerun does not hide them.
  echo "run-tests: failed in the first run (rerun $([ "$rc" -eq 0 ] && echo passed || echo failed)):" >&2
  echo "$first_failed" >&2
fi
exit "$rc"
