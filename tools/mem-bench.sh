#!/usr/bin/env bash
# Memory benchmark of the client: RSS and PSS of its whole process tree (the
# program and the browser engine's helpers) at the login window, in the hall
# and with one room open, under a virtual display. Starts a service of its
# own on spare ports and a program folder pointing at it.
#   tools/mem-bench.sh [BUILD_DIR] [SETTLE_SECONDS]
# MEM_BENCH_NO_BUILD=1 measures BUILD_DIR as it is (another checkout's build,
# for a before/after comparison).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
settle=${2:-8}
hall=${MEM_BENCH_HALL_PORT:-7700}
web=${MEM_BENCH_WEB_PORT:-7780}
room=${MEM_BENCH_ROOM_PORT:-7710}

if [ "${MEM_BENCH_NO_BUILD:-}" != 1 ]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cmake --build "$build" --target ChatRoom ChatRoomServer ChatRoomMemBench sealweb -j2 >/dev/null
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for port in "$hall" "$web" "$room"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "mem-bench: port $port is taken (another service?); set MEM_BENCH_HALL_PORT," \
      "MEM_BENCH_WEB_PORT, MEM_BENCH_ROOM_PORT" >&2
    exit 1
  fi
done
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$build/app" "$work/app"
cp "$build/app/ChatRoomMemBench" "$work/app/"
sed -i "s/^ServerPort=.*/ServerPort=$hall/" "$work/app/loginsl.dat"
sed "s/:7480/:$web/" Data/deploy/WebAddress.ini >"$work/web.ini"
"$build/tools/sealweb" "$work/web.ini" "$work/app/WebAddress.dat"

mkdir -p "$work/server"
"$build/app/ChatRoomServer" --data "$work/server" --hall-port "$hall" --web-port "$web" \
  --room-port "$room" >"$work/server/console.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  curl -sf "http://127.0.0.1:$web/" >/dev/null && break
  sleep 0.2
done

export LD_LIBRARY_PATH="$work/app${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1280x800x24" "$work/app/ChatRoomMemBench" 10003 user123 "$settle"
