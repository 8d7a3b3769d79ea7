#!/usr/bin/env bash
# Installs what is missing, builds the station and runs one whole production run without a
# display: the station started with "/s Default.ini" in a fresh copy of its program folder
# (build/ProductionRun/, so build/Station/ stays as the build laid it out), with the default
# configuration on the default simulated bench of twelve drives. Then prints where the day log
# and the per-port results are, and each port's line of the run from the day log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
STATION_TARGET=station scripts/build.sh build
folder=build/ProductionRun
rm -rf "$folder"
cp -r build/Station "$folder"
day_log="$folder/Log File/$(date +%Y%m%d).txt"
QT_QPA_PLATFORM=offscreen "$folder/station" /s Default.ini
echo "Day log:          $day_log"
echo "Per-port results: $folder/TestResult/ (library dumps; failed ports under Fail/)"
echo "Per-port traces:  $folder/Log File/Trace/"
tr -d '\r' <"$day_log"
