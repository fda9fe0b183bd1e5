#!/usr/bin/env bash
# Builds the benchmarks, writes the large sample database once (kept in
# the build folder) and runs them; extra arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${VANTO_BUILD_DIR:-build}
DB=$BUILD_DIR/bench/sample.db

bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTO_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target vanto_bench

if [ ! -f "$DB" ] || [ bench/gen_sample_db.sh -nt "$DB" ]; then
  echo "Writing the sample database $DB ..." >&2
  bash bench/gen_sample_db.sh "$DB"
fi
exec "$BUILD_DIR/bench/vanto_bench" --db="$DB" "$@"
