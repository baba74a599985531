#!/usr/bin/env bash
# Audio/video benchmark: publishers, viewers and the media relay on loopback,
# each role in its own process so its CPU use is its own. Prints one line per
# measurement (CPU in percent of one core). Needs the ci (or given) build:
#   tools/av-bench.sh [build-dir]    AV_BENCH_SECONDS=8 by default
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
bin="$build/bench/AVBench"
secs="${AV_BENCH_SECONDS:-8}"
export QT_QPA_PLATFORM=offscreen CHATROOM_AV_TEST_SOURCES=1
[ -x "$bin" ] || { echo "build $bin first (cmake --build $build --target AVBench)"; exit 1; }

port=$((20000 + RANDOM % 20000))
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }

log=$(mktemp)
trap 'cleanup; rm -f "$log"' EXIT
# Publishers run a little longer than the viewer that watches them; their
# lines go to $log.
section=()
publish() { "$bin" publish "$port" "$1" "$2" $((secs + 3)) >>"$log" & pids+=($!); section+=($!); }
finish() { wait "${section[@]}"; section=(); sed 's/^/publisher: /' "$log"; : >"$log"; }

"$bin" relay "$port" $((secs * 4 + 30)) >/dev/null &
pids+=($!)
sleep 0.5

echo "== one 320x240 stream: publisher and viewer"
publish 1 100
sleep 0.5
"$bin" view "$port" 1 "$secs" | sed 's/^/viewer: /'
finish

echo "== one 640x480 stream: publisher and viewer"
publish 2 200
sleep 0.5
"$bin" view "$port" 2 "$secs" | sed 's/^/viewer: /'
finish

echo "== 13 streams (3 public + 10 private) in one viewer"
holders=""
for h in $(seq 10 22); do
  publish "$h" 100
  holders="$holders${holders:+,}$h"
done
sleep 1
"$bin" view "$port" "$holders" "$secs" | sed 's/^/viewer: /'
finish

echo "== relay: one stream to 100 and 500 viewers"
"$bin" relayload 100 "$secs"
"$bin" relayload 500 "$secs"
