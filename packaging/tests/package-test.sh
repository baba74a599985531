#!/usr/bin/env bash
# Builds the two Debian packages from a finished build, unpacks them into a
# scratch root, starts the installed service the way its systemd unit does
# (an unprivileged user, its own data folder), then starts the installed
# client by name from a read-only copy of its program folder and logs in
# through its login window. The login must leave the profile in the user's
# XDG data folder and nothing in the program folder.
#
#   package-test.sh BUILD_DIR LOGIN_DRIVER_SO
set -euo pipefail
build=$(cd "$1" && pwd)
driver=$2

work=$(mktemp -d /tmp/chatroom-package.XXXXXX)
chmod 755 "$work"
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

# Root may write anywhere: the programs then run as "nobody", for whom the
# installed files are read-only, as they are for a desktop user.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
own() { [ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$@"; true; }

# ------------------------------------------------------------------ packages
step "cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
client_deb=$(echo "$work"/pkg/chatroom_*.deb)
server_deb=$(echo "$work"/pkg/chatroom-server_*.deb)
[ -f "$client_deb" ] && [ -f "$server_deb" ] || { ls "$work/pkg"; fail "packages missing"; }

depends=$(dpkg-deb -f "$client_deb" Depends)
for dep in libqt6widgets6 libqt6webenginecore6 libqt6webenginecore6-bin fonts-wqy-microhei libssl3 \
  gstreamer1.0-plugins-good gstreamer1.0-plugins-base; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "client does not depend on $dep: $depends"
done
[[ "$(dpkg-deb -f "$server_deb" Depends)" == *libsqlite3-0* ]] || fail "service does not depend on libsqlite3-0"
dpkg-deb -e "$server_deb" "$work/server-control"
grep -qx /etc/chatroom-server/server.ini "$work/server-control/conffiles" || fail "server.ini is no conffile"
for script in postinst prerm postrm; do
  [ -x "$work/server-control/$script" ] || fail "service package lacks an executable $script"
done

root=$work/root
dpkg-deb -x "$client_deb" "$root"
dpkg-deb -x "$server_deb" "$root"
program=$root/opt/chatroom

# ------------------------------------------------------------ client layout
step "client layout"
[ "$(readlink -f "$root/usr/bin/chatroom")" = "$(readlink -f "$program/ChatRoom")" ] ||
  fail "usr/bin/chatroom does not lead to the program"
for f in ChatRoom libClientModule.so libClientSocket.so libAVEngine.so ResModule.rcc WebAddress.dat loginsl.dat \
  SkinRes/Default/skin1.skn GiftItem/gift.xml emotions/faceconfig.xml ColorWord/word.xml \
  Seal/seal.ini LICENSES/CC-BY-4.0.txt; do
  [ -e "$program/$f" ] || fail "the package lacks $f"
done
for f in usr/share/doc/chatroom/copyright usr/share/icons/hicolor/256x256/apps/chatroom.png \
  usr/share/icons/hicolor/48x48/apps/chatroom.png; do
  [ -s "$root/$f" ] || fail "the package lacks $f"
done
# Nothing a run writes may ship, and every piece of data the build makes must.
for f in Users Log lastlogin.dat Reply.dat AVSet.ini update.run registry.ini; do
  [ ! -e "$program/$f" ] || fail "the package ships the user file $f"
done
for entry in "$build"/app/*; do
  name=${entry##*/}
  [ -e "$program/$name" ] && continue
  case $name in
    Users | Log | lastlogin.dat | Reply.dat | AVSet.ini | update.run | loginRoomIP.ini | Debug1.txt) continue ;;
  esac
  # Tools and the service are executables of their own; a module is not.
  if [ -f "$entry" ] && [ "$(head -c 4 "$entry")" = $'\x7fELF' ] && [[ $name != *.so ]]; then
    continue
  fi
  fail "the build's program folder holds $name, which the package does not ship (packaging/CMakeLists.txt)"
done
missing=$(ldd "$program/ChatRoom" | grep 'not found' || true)
[ -z "$missing" ] || fail "the installed program misses libraries: $missing"

desktop=$root/usr/share/applications/chatroom.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects chatroom.desktop"
[ -e "$root/usr/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" ] || fail "the entry's Exec is not installed"
[ -e "$root/usr/share/icons/hicolor/48x48/apps/$(sed -n 's/^Icon=//p' "$desktop").png" ] ||
  fail "the entry's Icon is not installed"

# ------------------------------------------------------------------ service
unit=$root/usr/lib/systemd/system/chatroom-server.service
[ -f "$unit" ] || fail "the service package lacks its unit"
[ -f "$root/etc/chatroom-server/server.ini" ] || fail "the service package lacks server.ini"
if command -v systemd-analyze >/dev/null; then
  step "systemd-analyze verify"
  # The unit names installed paths; verify it against the scratch root's.
  mkdir "$work/unit"
  sed "s|ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/unit/chatroom-server.service"
  systemd-analyze verify --man=no --recursive-errors=no "$work/unit/chatroom-server.service" ||
    fail "systemd-analyze rejects the unit"
fi

step "service started as its unit starts it"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ -n "$exec_start" ] || fail "the unit has no ExecStart"
read -r -a command <<<"$exec_start"
command=("${command[@]/#\/usr\//$root/usr/}")
command=("${command[@]/#\/etc\//$root/etc/}")
command=("${command[@]/#\/var\/lib\//$work/var/lib/}")
# StateDirectory= gives the service user a folder of its own.
state=$work/var/lib/$(sed -n 's/^StateDirectory=//p' "$unit")
mkdir -p "$state"
own "$state"
# Spare ports instead of the configured ones (flags win over server.ini).
"${as_user[@]}" "${command[@]}" --hall-port 0 --web-port 0 --room-port 0 >"$work/server.out" 2>&1 &
server_pid=$!
hall_port=
for _ in $(seq 300); do
  hall_port=$(sed -n 's/.*started: hall [^ ]*:\([0-9]*\),.*/\1/p' "$work/server.out")
  [ -n "$hall_port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.out"; fail "the service ended"; }
  sleep 0.2
done
[ -n "$hall_port" ] || { cat "$work/server.out"; fail "the service did not start"; }
[ -f "$state/chatroom.db" ] || fail "the service keeps no database in its state folder"

# ------------------------------------------------------------------- client
step "client logs in from a read-only program folder"
mkdir -p "$work/ro/bin"
cp -a "$program" "$work/ro/chatroom"
ln -s ../chatroom/ChatRoom "$work/ro/bin/chatroom"
chmod -R a-w "$work/ro/chatroom"
listing() { (cd "$work/ro/chatroom" && find . | sort); }
before=$(listing)

home=$work/home
mkdir -p "$home/.config/ChatRoom" "$work/run"
# The user's own hall server list wins over the installed one.
printf '[server]\r\nServerCount=1\r\nServerPort=%s\r\nServer1=127.0.0.1\r\n' "$hall_port" \
  >"$home/.config/ChatRoom/loginsl.dat"
chmod 700 "$work/run"
own "$home" "$work/run"
result=$work/result.txt
touch "$result"
chmod 666 "$result"
# The browser engine's own sandbox cannot start inside this test's container.
"${as_user[@]}" env -i PATH="$work/ro/bin:/usr/bin:/bin" HOME="$home" XDG_RUNTIME_DIR="$work/run" \
  LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
  LD_PRELOAD="$driver" CHATROOM_DRIVE_RESULT="$result" \
  CHATROOM_DRIVE_ACCOUNT=10003 CHATROOM_DRIVE_PASSWORD=user123 \
  timeout 200 chatroom >"$work/client.out" 2>&1 || true
show() { cat "$result" "$work/client.out" >&2; }
grep -qx login-window "$result" || { show; fail "the login window did not show"; }
grep -qx hall "$result" || { show; fail "the login did not reach the hall"; }

data=$home/.local/share/ChatRoom
[ -f "$data/Users/10003/Config.dat" ] || { show; fail "no profile in the XDG data folder"; }
grep -q '^isp=0' "$data/Users/10003/Config.dat" || fail "the profile lacks its login keys"
grep -q '^userid=10003' "$data/lastlogin.dat" || fail "no last login in the XDG data folder"
[ -f "$home/.config/ChatRoom/registry.ini" ] || fail "no settings in the XDG config folder"
[ "$(listing)" = "$before" ] || fail "the run changed the program folder: $(diff <(echo "$before") <(listing))"
echo "package test passed: $(basename "$client_deb"), $(basename "$server_deb")"
