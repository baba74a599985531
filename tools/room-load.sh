#!/usr/bin/env bash
# The room fan-out benchmark: 2,000 users in one room, 2 streams of 50 lines/s
# each (spread over enough connections to keep the 300 ms pace), once as the
# machine is and once with two spinning processes the run starts itself.
# Prints the machine's load average before each run: figures taken on a busy
# machine must say so.
#   tools/room-load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
seconds="${2:-10}"
tool="$build/app/RoomLoad"
[ -x "$tool" ] || cmake --build "$build" --target RoomLoad
for busy in 0 2; do
    echo "== $busy busy processes; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    "$tool" --clients 2000 --rate 100 --senders 2 --seconds "$seconds" --busy "$busy"
done
