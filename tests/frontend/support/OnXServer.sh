#!/usr/bin/env bash
# Runs a command on an X display of its own (Xvfb), with Qt on the X platform,
# so that input goes through a real X server.
#
#   OnXServer.sh [--openbox] [--screen <width>x<height>] <command> [arguments...]
#
# --openbox: with a real window manager on the display, which frames, places,
#            minimises and restores the windows the way a user's desktop does.
# --screen:  the screen's size; 1280x1024 when not given.
set -uo pipefail

window_manager=
screen=1280x1024
while [ $# -gt 0 ]; do
    case "$1" in
    --openbox) window_manager=openbox; shift ;;
    --screen) screen=$2; shift 2 ;;
    *) break ;;
    esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/borvik-x-server-XXXXXX")
xvfb=
manager=
cleanup() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Xvfb picks a free display number itself, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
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

if [ "$window_manager" == openbox ]; then
    # Its settings and cache in here, none of the user's; its stock configuration.
    XDG_CONFIG_HOME="$work/wm-config" XDG_CACHE_HOME="$work/wm-cache" \
        openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$work/openbox.log" 2>&1 &
    manager=$!
    # Managing once it names itself on the root window.
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$manager" 2>/dev/null || break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }
fi
"$@"
