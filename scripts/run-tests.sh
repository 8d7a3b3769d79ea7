#!/usr/bin/env bash
# Installs what is missing, builds the station and its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
