#!/usr/bin/env bash
# Gifts end to end: the service (its own process, fresh database, room 1001
# without a gift speed limit) and GIFT_BENCH_CLIENTS givers (50) on loopback,
# each sending GIFT_BENCH_GIFTS gifts (1000) with GIFT_BENCH_WINDOW requests
# outstanding (4). Prints gifts/s and the p50/p99 time from SendGift to the
# giver's OnBalance, the machine's load, and checks at the end that the gold
# held plus the gold the ledger took out equals the initial total exactly.
#   tools/gift-bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
server="$build/app/ChatRoomServer"
load="$build/bench/GiftLoad"
clients="${GIFT_BENCH_CLIENTS:-50}"
gifts="${GIFT_BENCH_GIFTS:-1000}"
window="${GIFT_BENCH_WINDOW:-4}"
for bin in "$server" "$load"; do
  [ -x "$bin" ] || { echo "build $bin first (cmake --build $build --target ChatRoomServer GiftLoad)"; exit 1; }
done

data=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$data"; }
trap cleanup EXIT
total=$("$load" prepare --data "$data" --clients "$clients")
port=$((20000 + RANDOM % 20000))
"$server" --data "$data" --host 127.0.0.1 --hall-port 0 --web-port 0 --media-port 0 \
  --room-port "$port" --connections-per-address 10000 --new-connections-per-address 10000 \
  >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
"$load" run --port "$port" --clients "$clients" --gifts "$gifts" --window "$window" || status=$?
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
kill "$pid"
wait "$pid" || true
pid=""
"$load" audit --data "$data" --total "$total" || status=1
exit "$status"
