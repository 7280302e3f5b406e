#!/usr/bin/env bash
# Builds the companion (release settings) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUMOKI_TEST_BUILD=OFF -DPLUMOKI_BUILD_TESTS=OFF >/dev/null
cmake --build build-release --target plumoki-desktop
exec build-release/src/plumoki-desktop
