#!/usr/bin/env bash
# Two real Borvik programs on one cabinet, each with settings of its own that
# name the same cabinet, on an X display of their own (Xvfb). The second start
# is turned away with a message naming the cabinet, closes when the message is
# answered and writes nothing; the first carries on. Once the first is killed
# with SIGKILL, the next start comes up, and its close leaves the cabinet sound.
#
#   TwoProgramsOnOneCabinet.sh <Borvik> <borvik_prepare_cabinet>
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/ProgramsOnADisplay.sh" "$1" borvik-two-programs
prepare=$(realpath "$2")

settings="$XDG_CONFIG_HOME/Borvik/config.ini"
cabinet="$work/data/default/"
"$prepare" "$settings" "$work/data" || fail "cannot prepare the cabinet"
# A document whose stale working copy the start after the kill deletes.
sqlite3 "$work/data/default.db" "insert into document (id, folder_id, name, type) values (9, 1, 'Nine', '.txt')" ||
    fail "cannot add the stale copy's document"
# The second program's settings: a configuration home of its own, naming the same cabinet.
other_settings="$work/config2"
mkdir -p "$other_settings/Borvik" && cp -p "$settings" "$other_settings/Borvik/" || fail "cannot copy the settings"

# The first program.
start_borvik first
first=$pid
wait_main_window "$first" "the first program"
first_window=$(windows_of "$first" '^Borvik$' | head -n1)

# What a start-up's clean-up would delete: a stale working copy of a document
# still in the cabinet, exactly as the program wrote it, and a storing
# temporary left by a cut-off run.
stale="$cabinet/watchdir/BORVIK-9-20240101120000.txt"
echo "stale" >"$stale"
state=$(stat -c '%d:%i:%s:%.9Y:%.9Z' "$(realpath "$stale")" | tr -d .)
sqlite3 "$work/data/default.db" \
    "insert into working_copy (file_name, file_state) values ('$(realpath "$stale")', '$state')" ||
    fail "cannot record the stale copy"
echo "left" >"$work/tmp/borvik_enctmp_1.tmp"
touch -d "2024-01-01 12:00" "$work/tmp/borvik_enctmp_1.tmp"
before=$(snapshot data config config2 tmp)

# The second program on the same cabinet.
XDG_CONFIG_HOME="$other_settings" start_borvik second
second=$pid
until_true 30 grep -qF "Borvik is already running with this cabinet: $cabinet" "$work/second.err" ||
    fail "the second program did not say that the cabinet is in use"
answer_already_running "$second" "the second program"

after=$(snapshot data config config2 tmp)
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
"$python" "$here/../support/close-window.py" "$(windows_of "$third" '^Borvik$' | head -n1)" || fail "cannot ask the window to close"
wait_exit "$third" 20 || fail "the start after the kill did not end when its window was closed"
[ "$status" -eq 0 ] || fail "the start after the kill ended with status $status"
grep -q '^Height=800$' "$settings" || fail "the close stored no window size"
[ "$(sqlite3 "$work/data/default.db" 'pragma integrity_check')" == "ok" ] || fail "the database is damaged"
[ "$(sqlite3 "$work/data/default.db" 'select count(*) from folder')" == "3" ] || fail "the folders are not all there"

echo "PASS: the second program was turned away and wrote nothing; the start after a kill -9 came up and closed cleanly"
