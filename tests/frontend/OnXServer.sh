#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb), with Qt on the X platform,
# so that input goes through a real X server.
#
#   OnXServer.sh <command> [arguments...]
set -uo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/borvik-x-server-XXXXXX")
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Xvfb picks a free display number itself, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.err" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS="disabled:" NO_AT_BRIDGE=1
unset SESSION_MANAGER
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
