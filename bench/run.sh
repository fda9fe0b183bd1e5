#!/usr/bin/env bash
# Builds the benchmarks, writes the two sample databases once (kept in the
# build folder) and runs them:
#   vanto_bench           the dataset layer on a plain 1,000,000-row table
#   vanto_workshop_bench  the parts page's statements and the row store on a
#                         large workshop in the program's own schema
#   vanto_qtycheck_bench  the quantity check of a 500-position project there
#   vanto_startup_bench   the program's start on an empty and on the large workshop
# Extra arguments go to the benchmark binaries (e.g. --benchmark_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${VANTO_BUILD_DIR:-build}
DB=$BUILD_DIR/bench/sample.db
WORKSHOP=$BUILD_DIR/bench/workshop.sq3

bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTO_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target vanto_bench vanto_gen_workshop vanto_workshop_bench vanto_stock_bench vanto_qtycheck_bench vanto_startup_bench vanto

if [ ! -f "$DB" ] || [ bench/gen_sample_db.sh -nt "$DB" ]; then
  echo "Writing the sample database $DB ..." >&2
  bash bench/gen_sample_db.sh "$DB"
fi
if [ ! -f "$WORKSHOP" ] || [ "$BUILD_DIR/bench/vanto_gen_workshop" -nt "$WORKSHOP" ]; then
  echo "Writing the workshop database $WORKSHOP ..." >&2
  "$BUILD_DIR/bench/vanto_gen_workshop" "$WORKSHOP"
fi
"$BUILD_DIR/bench/vanto_bench" --db="$DB" "$@"
"$BUILD_DIR/bench/vanto_workshop_bench" --db="$WORKSHOP" "$@"
"$BUILD_DIR/bench/vanto_stock_bench" --db="$WORKSHOP" "$@"
"$BUILD_DIR/bench/vanto_qtycheck_bench" --db="$WORKSHOP" "$@"
"$BUILD_DIR/bench/vanto_startup_bench" --db="$WORKSHOP"
