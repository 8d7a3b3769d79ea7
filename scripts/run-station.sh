#!/usr/bin/env bash
# Installs what is missing, builds the station, lays out its program folder (build/Station/)
# and starts it; arguments are passed to the station.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
STATION_TARGET=station scripts/build.sh build
exec build/Station/station "$@"
