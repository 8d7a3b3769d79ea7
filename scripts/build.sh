#!/usr/bin/env bash
# Configures and builds into a build folder:
#   scripts/build.sh <folder> [cmake options...]
# STATION_TARGET names one target to build instead of all.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
cmake -S . -B "$folder" -G Ninja -DSTATION_WERROR=ON "$@" >/dev/null
cmake --build "$folder" ${STATION_TARGET:+--target "$STATION_TARGET"}
