#!/bin/sh
# Fuzzes the layout file reader with libFuzzer for a bounded time (default 60 s).
#   tests/fuzz/run-layout-store-fuzz.sh [seconds]
# New interesting inputs stay in the build folder; crashes land in tests/fuzz/crashes/layout_store/,
# where the normal build replays them (ctest -R layout_store_fuzz_replay) once they are fixed.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
mkdir -p "$out/corpus"

clang++-14 -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src/lib" -I"$root/config" \
  "$root/tests/fuzz/layout_store_fuzz.cpp" \
  "$root/src/lib/layout/layout_json.cpp" \
  "$root/src/lib/layout/layout_store.cpp" \
  "$root/src/lib/util/utf8.cpp" \
  -o "$out/layout_store_fuzz"

exec "$out/layout_store_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=16384 \
  -artifact_prefix="$root/tests/fuzz/crashes/layout_store/" \
  "$out/corpus" "$root/tests/fuzz/corpus/layout_store"
