#!/usr/bin/env bash
# The gifts tried by two programs in one room (see GiftTryout.cpp): starts a
# service of its own on spare ports with a fresh database, a program folder
# that points at it (its seal "猪头" lasts one minute, so the expiry shows),
# two virtual displays, the receiver (10003, a plain user) and the giver
# (10000, rich enough for a cheque) with two more accounts as visitors.
# Screenshots and tryout-report.txt go to OUT_DIR.
#   Client/ClientUI/app/gift-tryout.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build/ci}
out=$(realpath -m "${2:-build/gift-tryout}")
room_id=${TRYOUT_ROOM:-1004}
# Ports nobody listens on (other services may run on the usual ones).
free_port() {
  local p=$1
  while ss -ltnH | awk '{print $4}' | grep -q ":$p\$"; do p=$((p + 1)); done
  echo "$p"
}
hall=$(free_port "${TRYOUT_HALL_PORT:-7700}")
room=$(free_port "${TRYOUT_ROOM_PORT:-$((hall + 10))}")
web=$(free_port "${TRYOUT_WEB_PORT:-$((hall + 80))}")

cmake --build "$build" --target ChatRoom ChatRoomServer ChatRoomGiftTryout sealweb -j2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -n "${TRYOUT_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

cp -r "$build/app" "$work/app"
cp "$build/app/ChatRoomGiftTryout" "$work/app/"
sed -i "s/^ServerPort=.*/ServerPort=$hall/" "$work/app/loginsl.dat"
sed "s/:7480/:$web/" Data/deploy/WebAddress.ini >"$work/web.ini"
"$build/tools/sealweb" "$work/web.ini" "$work/app/WebAddress.dat"
# The service prices seals from the catalogue beside it: one short seal.
sed -i '/^ID=301\r\?$/,/^Time=/ s/^Time=.*/Time=1/' "$work/app/Seal/seal.ini"

mkdir -p "$work/server" "$work/channel" "$out"
rm -f "$out"/*.png "$out"/tryout-report.txt
"$work/app/ChatRoomServer" --data "$work/server" --hall-port "$hall" --web-port "$web" \
  --room-port "$room" >"$work/server/console.log" 2>&1 &
pids+=($!)
up=
for _ in $(seq 100); do
  curl -sf "http://127.0.0.1:$web/" >/dev/null && up=1 && break
  sleep 0.2
done
if [ -z "$up" ]; then
  echo "the service did not start:" >&2
  cat "$work/server/console.log" >&2
  exit 1
fi

# One display per program, so neither covers the other's windows.
shown=
display() {
  local n=$1
  while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  shown=$n
  sleep 1
}
display 140
d1=$shown
display $((d1 + 1))
d2=$shown

export LD_LIBRARY_PATH="$work/app${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export QTWEBENGINE_DISABLE_SANDBOX=1 ROOM_SHOT_ROOM_PORT=$room
DISPLAY=":$d2" "$work/app/ChatRoomGiftTryout" receiver "$out" "$work/channel" 10003 user123 \
  "$room_id" >"$out/receiver.log" 2>&1 &
receiver=$!
pids+=("$receiver")
status=0
DISPLAY=":$d1" "$work/app/ChatRoomGiftTryout" giver "$out" "$work/channel" 10000 admin123 \
  "$room_id" 10002:vip123 10006:patrol123 2>&1 | tee "$out/giver.log" || status=$?
wait "$receiver" || true
cp "$work/server/console.log" "$out/service.log" 2>/dev/null || true
echo "report: $out/tryout-report.txt"
cat "$out/tryout-report.txt" 2>/dev/null || true
exit "$status"
