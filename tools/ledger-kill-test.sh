#!/usr/bin/env bash
# The ledger against kill -9: the service (its own process) under the gift
# load of 50 givers is killed with SIGKILL at a random moment, ROUNDS times
# (20), and restarted each time. After every kill, before the restart: the
# database passes PRAGMA integrity_check, every gift acknowledged to a giver
# is in the ledger, and the gold held plus the gold the ledger took out is
# the initial total exactly (no coin created or lost).
#   tools/ledger-kill-test.sh [rounds] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-20}"
build="${2:-build/ci}"
server="$build/app/ChatRoomServer"
load="$build/bench/GiftLoad"
clients="${KILL_TEST_CLIENTS:-50}"
for bin in "$server" "$load"; do
  [ -x "$bin" ] || { echo "build $bin first (cmake --build $build --target ChatRoomServer GiftLoad)"; exit 1; }
done

data=$(mktemp -d)
pid=""
loader=""
cleanup() {
  [ -n "$loader" ] && kill "$loader" 2>/dev/null
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$data"
}
trap cleanup EXIT
total=$("$load" prepare --data "$data/db" --clients "$clients")
acked="$data/acked.txt"
: >"$acked"
port=$((20000 + RANDOM % 20000))
failed=0
for round in $(seq "$rounds"); do
  "$server" --data "$data/db" --host 127.0.0.1 --hall-port 0 --web-port 0 --media-port 0 \
    --room-port "$port" --connections-per-address 10000 --new-connections-per-address 10000 \
    >>"$data/server.out" 2>&1 &
  pid=$!
  up=0
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then up=1; break; fi
    sleep 0.1
  done
  [ "$up" = 1 ] || { echo "round $round: the service did not start"; cat "$data/server.out"; exit 1; }
  # Request numbers of their own each round: a retry of an old one would be
  # answered as done without a new balance.
  "$load" run --port "$port" --clients "$clients" --gifts 1000000 --window 16 \
    --base $((round * 100000000)) --acked "$acked" >"$data/load.out" 2>&1 &
  loader=$!
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 0.5 + r / 32767 * 2.5 }')"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  wait "$loader" 2>/dev/null || true
  loader=""
  if result=$("$load" audit --data "$data/db" --total "$total" --acked "$acked"); then
    echo "round $round: $result"
  else
    echo "round $round FAILED: $result"
    failed=1
  fi
done
exit "$failed"
