# Sourced by the scripts that drive real Borvik programs on an X display of
# their own (Xvfb): the temporary home, the display, starting, watching and
# ending the programs. Every wait is bounded, and every process started here
# is ended on the way out.
#
#   source ProgramsOnADisplay.sh <Borvik> <name of the temporary directory>
set -uo pipefail

borvik=$(realpath "$1")
python=/usr/bin/python3  # the system's own, which python3-xlib serves

work=$(mktemp -d "${TMPDIR:-/tmp}/$2-XXXXXX")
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

# Kind, size, modification time to the nanosecond of every path below the
# directories given (relative to $work), and every file's checksum: anything
# written, made or deleted there changes it.
snapshot() {
    (cd "$work" && find "$@" -printf '%y %p %s %T@\n' | sort &&
        find "$@" -type f -exec sha256sum {} + | sort -k2)
}

start_borvik() {  # <name>: starts the program, its output in <name>.out/.err; pid in $pid
    "$borvik" >"$work/$1.out" 2>"$work/$1.err" &
    pid=$!
    started+=("$pid")
}

wait_window() {  # <pid> <title pattern> <name>: the program shows that window within 30 s
    local tenths=300
    while ((tenths-- > 0)); do
        has_window "$1" "$2" && return 0
        running "$1" || fail "$3 ended before its window $2 came up"
        sleep 0.1
    done
    fail "$3 showed no window $2 within 30 s"
}

wait_main_window() { wait_window "$1" '^Borvik$' "$2"; }  # <pid> <name>

# The second program shows the message box, nothing else, and ends by itself
# once the message is answered, with the status of a start turned away
# because Borvik is already running (3): <pid> <name>.
answer_already_running() {
    until_true 30 has_window "$1" 'already running' || fail "$2 showed no message"
    local box
    box=$(windows_of "$1" 'already running' | head -n1)
    has_window "$1" '^Borvik$' && fail "$2 showed a main window"
    running "$1" || fail "$2 ended before its message was answered"
    timeout 10 xdotool windowfocus --sync "$box" || fail "cannot give the message the keyboard"
    xdotool key --clearmodifiers Return
    wait_exit "$1" 20 || fail "$2 did not end after its message was answered"
    [ "$status" -eq 3 ] || fail "$2 ended with status $status"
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
