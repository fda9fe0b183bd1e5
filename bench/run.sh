#!/usr/bin/env bash
# Builds the benchmarks, writes the two sample databases once (kept in the
# build folder) and runs them:
#   vanto_bench           the dataset layer on a plain 1,000,000-row table
#   vanto_workshop_bench  the parts page's statements and the row store on a
#                         large workshop in the program's own schema
#   vanto_qtycheck_bench  the quantity check of a 500-position project there
#   vanto_startup_bench   the program's start on an empty and on the large workshop
# Extra arguments go to the benchmark binaries (e.g. --benchmark_filter=...).
# VANTO_BENCH_SERVERS=1 also runs the workshop, stock, quantity-check and
# start-up benchmarks on MariaDB and PostgreSQL: test servers of their own are
# started, the workshop is copied into them and the servers stopped after
# (VANTO_BENCH_KINDS=mariadb narrows the kinds, VANTO_BENCH_SCALE sizes the
# workshop written for the run, 1 = 100,000 parts).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${VANTO_BUILD_DIR:-build}
DB=$BUILD_DIR/bench/sample.db
WORKSHOP=$BUILD_DIR/bench/workshop.sq3
SCALE=${VANTO_BENCH_SCALE:-1}
[ "$SCALE" = 1 ] || WORKSHOP=$BUILD_DIR/bench/workshop-$SCALE.sq3

bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTO_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target vanto_bench vanto_gen_workshop vanto_workshop_bench vanto_stock_bench vanto_qtycheck_bench vanto_startup_bench vanto_tabs_bench vanto

if [ ! -f "$DB" ] || [ bench/gen_sample_db.sh -nt "$DB" ]; then
  echo "Writing the sample database $DB ..." >&2
  bash bench/gen_sample_db.sh "$DB"
fi
if [ ! -f "$WORKSHOP" ] || [ "$BUILD_DIR/bench/vanto_gen_workshop" -nt "$WORKSHOP" ]; then
  echo "Writing the workshop database $WORKSHOP ..." >&2
  "$BUILD_DIR/bench/vanto_gen_workshop" "$WORKSHOP" "$SCALE"
fi
"$BUILD_DIR/bench/vanto_bench" --db="$DB" "$@"
"$BUILD_DIR/bench/vanto_workshop_bench" --db="$WORKSHOP" "$@"
"$BUILD_DIR/bench/vanto_stock_bench" --db="$WORKSHOP" "$@"
"$BUILD_DIR/bench/vanto_qtycheck_bench" --db="$WORKSHOP" "$@"
"$BUILD_DIR/bench/vanto_tabs_bench" --db="$WORKSHOP"
if [ "${VANTO_BENCH_SERVERS:-0}" != 1 ]; then
  "$BUILD_DIR/bench/vanto_startup_bench" --db="$WORKSHOP"
  exit 0
fi

eval "$(bash scripts/test-servers.sh start)"
trap 'bash scripts/test-servers.sh stop "$VANTO_TEST_SERVERS_DIR"' EXIT
NAME=vanto_bench_workshop
KINDS=${VANTO_BENCH_KINDS:-mariadb,postgresql}
for kind in ${KINDS//,/ }; do
  "$BUILD_DIR/bench/vanto_gen_workshop" --server="$kind" "$WORKSHOP" "$NAME"
  "$BUILD_DIR/bench/vanto_workshop_bench" --server="$kind" --server-db="$NAME" "$@"
  "$BUILD_DIR/bench/vanto_stock_bench" --server="$kind" --server-db="$NAME" "$@"
  "$BUILD_DIR/bench/vanto_qtycheck_bench" --server="$kind" --server-db="$NAME" "$@"
  "$BUILD_DIR/bench/vanto_tabs_bench" --server="$kind" --server-db="$NAME"
done
"$BUILD_DIR/bench/vanto_startup_bench" --db="$WORKSHOP" --server-db="$NAME"
