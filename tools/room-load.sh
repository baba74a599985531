#!/usr/bin/env bash
# The room fan-out benchmark: 2,000 users in one room, 2 streams of 50 lines/s
# each (spread over enough connections to keep the 300 ms pace), once as the
# machine is and once with two spinning processes the run starts itself.
# The users are plain sockets read by one thread (RoomLoad --raw 1), so the
# figures are the service's and the kernel's; a last run has them as engines
# of the client module, two thousand in one process, which shows what the
# module costs per line on top. Prints the machine's load average before
# each run: figures taken on a busy machine must say so.
#   tools/room-load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
seconds="${2:-10}"
tool="$build/app/RoomLoad"
[ -x "$tool" ] || cmake --build "$build" --target RoomLoad
run() {
    echo "== $1; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    shift
    "$tool" --clients 2000 --rate 100 --senders 2 --seconds "$seconds" "$@"
}
run "plain sockets, 0 busy processes" --raw 1 --busy 0
run "plain sockets, 2 busy processes" --raw 1 --busy 2
run "module engines, 0 busy processes" --busy 0
