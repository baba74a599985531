#!/usr/bin/env bash
# Live audio and video tried as users would: a service of its own on spare
# ports (its media relay beside the rooms), a program folder pointing at it,
# and three runs of the program under virtual displays in room 1001: A
# (室主小王) takes the public mic and later a private one, B (蓝色会员) watches
# and tries the frame's switches, the capture and both settings windows, C
# (普通用户) only looks on. Each run prints PASS/FAIL lines and leaves
# pictures in OUT_DIR; B-live.png, B-expert.png and B-video-device.png are
# the README's.
#   Client/ClientUI/av/tools/av-check.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../../../.."
build=${1:-build/ci}
out=$(realpath -m "${2:-$build/av-check}")
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
hall=$(free_port)
web=$(free_port)
room=$(free_port)
media=$(free_port)

cmake --build "$build" --target ChatRoom ChatRoomServer AVEngine ChatRoomAVCheck sealweb
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  if [ -n "${AV_CHECK_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

cp -r "$build/app" "$work/app"
cp "$build/app/ChatRoomAVCheck" "$work/app/"
rm -rf "$work/app/Users" "$work/app/AVSet.ini"
sed -i "s/^ServerPort=.*/ServerPort=$hall/" "$work/app/loginsl.dat"
sed "s/:7480/:$web/" Data/deploy/WebAddress.ini >"$work/web.ini"
"$build/tools/sealweb" "$work/web.ini" "$work/app/WebAddress.dat"

mkdir -p "$work/server" "$out"
"$build/app/ChatRoomServer" --data "$work/server" --hall-port "$hall" --web-port "$web" \
  --room-port "$room" --media-port "$media" >"$work/server/console.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  curl -sf "http://127.0.0.1:$web/" >/dev/null && break
  sleep 0.2
done

# Each client is a program folder of its own, as on separate machines.
for part in A B C; do cp -r "$work/app" "$work/$part"; done
export QTWEBENGINE_DISABLE_SANDBOX=1 ROOM_SHOT_ROOM_PORT=$room
start=$(($(date +%s%3N) + 40000))
run() {
  LD_LIBRARY_PATH=$work/$1 xvfb-run -a -s "-screen 0 1280x800x24" \
    "$work/$1/ChatRoomAVCheck" "$1" "$start" "$out" "$2" "$3" 1001 >"$out/$1.log" 2>"$out/$1.err"
}
status=0
run A 10001 owner123 & a=$!
run B 10002 vip123 & b=$!
run C 10003 user123 & c=$!
wait "$a" || status=1
wait "$b" || status=1
wait "$c" || status=1
cat "$out"/A.log "$out"/B.log "$out"/C.log
exit $status
