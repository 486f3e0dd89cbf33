#!/usr/bin/env bash
# Two real Borvik programs on one cabinet, on an X display of their own (Xvfb).
# The second start is turned away with a message naming the cabinet, closes
# when the message is answered and writes nothing; the first carries on. Once
# the first is killed with SIGKILL, the next start comes up, and its close
# leaves the cabinet sound.
#
#   TwoProgramsOnOneCabinet.sh <Borvik> <borvik_prepare_cabinet>
#
# Every wait is bounded, and every process started here is ended on the way out.
set -uo pipefail

borvik=$(realpath "$1")
prepare=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3  # the system's own, which python3-xlib serves

work=$(mktemp -d "${TMPDIR:-/tmp}/borvik-two-programs-XXXXXX")
started=()

cleanup() {
    local pid
    for pid in "${started[@]}"; do kill -9 "$pid" 2>/dev/null; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$work"/*.err; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
    done
    exit 1
}

# until_true <seconds> <command...>: polls every tenth of a second.
until_true() {
    local tenths=$(($1 * 10))
    shift
    while ((tenths-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

running() { kill -0 "$1" 2>/dev/null; }

# The visible windows of a process whose title matches a pattern.
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null; }
has_window() { [ -n "$(windows_of "$1" "$2")" ]; }

# Waits (bounded) for a process to end and answers its exit status in $status.
wait_exit() {
    until_true "$2" bash -c "! kill -0 $1 2>/dev/null" || return 1
    wait "$1"
    status=$?
}

# Every path below the cabinet's data location, the settings and the temporary
# directory: kind, size, modification time to the nanosecond, and every file's
# checksum. Anything written, made or deleted there changes it.
snapshot() {
    (cd "$work" && find data config tmp -printf '%y %p %s %T@\n' | sort &&
        find data config tmp -type f -exec sha256sum {} + | sort -k2)
}

start_borvik() {  # <name>: starts the program, its output in <name>.out/.err; pid in $pid
    "$borvik" >"$work/$1.out" 2>"$work/$1.err" &
    pid=$!
    started+=("$pid")
}

wait_main_window() {  # <pid> <name>
    local tenths=300
    while ((tenths-- > 0)); do
        has_window "$1" '^Borvik$' && return 0
        running "$1" || fail "$2 ended before its main window came up"
        sleep 0.1
    done
    fail "$2 showed no main window within 30 s"
}

# A display of our own; Xvfb picks a free number itself, so parallel runs never
# collide. -noreset: the server must not reset (and refuse connections meanwhile)
# when its last program goes.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
started+=("$!")
until_true 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# Nothing of the real user's: settings, cabinet and temporary files all live here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export TEMP="$work/tmp" TMPDIR="$work/tmp"
unset TMP SESSION_MANAGER
export DBUS_SESSION_BUS_ADDRESS="disabled:"
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
mkdir -p "$HOME" "$TEMP" && mkdir -m 700 "$XDG_RUNTIME_DIR" || fail "cannot make the temporary home"
settings="$XDG_CONFIG_HOME/Borvik/config.ini"
cabinet="$work/data/default/"
"$prepare" "$settings" "$work/data" || fail "cannot prepare the cabinet"

# The first program.
start_borvik first
first=$pid
wait_main_window "$first" "the first program"
first_window=$(windows_of "$first" '^Borvik$' | head -n1)

# What a start-up's clean-up would delete: a stale working copy and a storing
# temporary left by a cut-off run.
echo "stale" >"$cabinet/watchdir/BORVIK-9-20240101120000.txt"
echo "left" >"$work/tmp/borvik_enctmp_1.tmp"
touch -d "2024-01-01 12:00" "$work/tmp/borvik_enctmp_1.tmp"
before=$(snapshot)

# The second program on the same cabinet.
start_borvik second
second=$pid
until_true 30 grep -qF "Borvik is already running with this cabinet: $cabinet" "$work/second.err" ||
    fail "the second program did not say that the cabinet is in use"
until_true 30 has_window "$second" 'already running' || fail "the second program showed no message"
box=$(windows_of "$second" 'already running' | head -n1)
has_window "$second" '^Borvik$' && fail "the second program showed a main window"
running "$second" || fail "the second program ended before its message was answered"

timeout 10 xdotool windowfocus --sync "$box" || fail "cannot give the message the keyboard"
xdotool key --clearmodifiers Return
wait_exit "$second" 20 || fail "the second program did not end after its message was answered"
[ "$status" -eq 0 ] || fail "the second program ended with status $status"

after=$(snapshot)
[ "$before" == "$after" ] || fail "the second program wrote something:
$(diff <(echo "$before") <(echo "$after"))"
running "$first" || fail "the first program is gone"
[ "$(windows_of "$first" '^Borvik$' | head -n1)" == "$first_window" ] || fail "the first program lost its main window"

# A killed first program keeps nobody out.
kill -9 "$first"
wait_exit "$first" 10 || fail "the first program did not die"

start_borvik third
third=$pid
wait_main_window "$third" "the start after the kill"
grep -qF "already running" "$work/third.err" && fail "the start after the kill was turned away"
# It holds the cabinet and works in it: its start-up clean-up ran.
[ -e "$cabinet/watchdir/BORVIK-9-20240101120000.txt" ] && fail "the start after the kill left the stale copy"
[ -e "$work/tmp/borvik_enctmp_1.tmp" ] && fail "the start after the kill left the interrupted temporary"

# Its close stores the settings and leaves a sound database.
"$python" "$here/close-window.py" "$(windows_of "$third" '^Borvik$' | head -n1)" || fail "cannot ask the window to close"
wait_exit "$third" 20 || fail "the start after the kill did not end when its window was closed"
[ "$status" -eq 0 ] || fail "the start after the kill ended with status $status"
grep -q '^Height=800$' "$settings" || fail "the close stored no window size"
[ "$(sqlite3 "$work/data/default.db" 'pragma integrity_check')" == "ok" ] || fail "the database is damaged"
[ "$(sqlite3 "$work/data/default.db" 'select count(*) from folder')" == "3" ] || fail "the folders are not all there"

echo "PASS: the second program was turned away and wrote nothing; the start after a kill -9 came up and closed cleanly"
