#!/usr/bin/env bash
# Builds the test build and runs every test: unit (C++ and page), integration and end to end.
# The last line is CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMOKI_TEST_BUILD=ON \
  -DPLUMOKI_SERVICE_ORIGIN=https://localhost:47443 >/dev/null
cmake --build build-test
log=$(mktemp)
status=0
(cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 900) 2>&1 | tee "$log" || status=$?
grep -E "tests passed|tests failed" "$log" | tail -n 1
rm -f "$log"
exit "$status"
