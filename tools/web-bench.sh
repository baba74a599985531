#!/usr/bin/env bash
# Web pages under load: WEB_BENCH_CLIENTS keep-alive clients (200) fetch the
# lobby for WEB_BENCH_SECONDS (10) while WEB_BENCH_SLOW slowloris connections
# (50) from another loopback address send one header byte a second. Prints
# wrk's requests/s and latency distribution, the service's CPU time and the
# machine's load. Needs wrk (Debian package "wrk") and the ci (or given) build:
#   tools/web-bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
bin="$build/app/ChatRoomServer"
secs="${WEB_BENCH_SECONDS:-10}"
clients="${WEB_BENCH_CLIENTS:-200}"
slow="${WEB_BENCH_SLOW:-50}"
[ -x "$bin" ] || { echo "build $bin first (cmake --build $build --target ChatRoomServer)"; exit 1; }
command -v wrk >/dev/null || { echo "needs wrk (apt install wrk)"; exit 1; }

data=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$data"; }
trap cleanup EXIT
port=$((20000 + RANDOM % 20000))
"$bin" --data "$data" --hall-port 0 --room-port 0 --web-port "$port" >/dev/null 2>&1 &
server=$!
pids+=("$server")
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

if [ "$slow" -gt 0 ]; then
  python3 - "$port" "$slow" "$((secs + 5))" <<'PY' &
import socket, sys, time
port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
request = b"GET /lobby?user=10003 HTTP/1.1\r\nHost: bench\r\nX-Slow: " + b"a" * 10000
held, sent, end = [], {}, time.time() + seconds
while time.time() < end:
    while len(held) < count:
        s = socket.socket()
        s.bind(("127.0.0.2", 0))
        try:
            s.connect(("127.0.0.1", port))
        except OSError:
            s.close()
            break
        held.append(s)
        sent[s] = 0
    for s in list(held):
        try:
            s.send(request[sent[s]:sent[s] + 1])
            sent[s] += 1
        except OSError:
            held.remove(s)
            s.close()
    time.sleep(1)
PY
  pids+=($!)
  sleep 1
fi

key=$(printf '%s' user123 | md5sum | cut -d' ' -f1)
url="http://127.0.0.1:$port/lobby?user=10003&key=$key"
echo "== $clients keep-alive clients, $slow slowloris connections, ${secs}s; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
wrk -t2 -c"$clients" -d"${secs}s" --latency --timeout 10s "$url" | sed -n '/Latency/,$p'
ticks=$(getconf CLK_TCK)
read -r utime stime < <(awk '{print $14, $15}' "/proc/$server/stat")
echo "service CPU: $(( (utime + stime) * 1000 / ticks )) ms; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
