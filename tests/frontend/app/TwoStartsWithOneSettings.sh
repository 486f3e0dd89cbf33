#!/usr/bin/env bash
# Two real Borvik programs started with the same settings (a double click on
# the launcher), on an X display of their own (Xvfb). The second start is
# turned away with a message naming the settings, before it shows anything
# else, and ends by itself once the message is answered; the settings, the
# cabinet and the temporary directory are byte for byte as they were. Once
# while the first is still in its first-start dialogs, once while it shows
# its main window.
#
#   TwoStartsWithOneSettings.sh <Borvik> <borvik_prepare_cabinet>
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/ProgramsOnADisplay.sh" "$1" borvik-two-starts
prepare=$(realpath "$2")

settings_dir="$XDG_CONFIG_HOME/Borvik/"
in_use="Borvik is already running with these settings: $settings_dir"

# second_start_turned_away <what the first shows>: starts the second program
# and checks that it says so, shows nothing else and writes nothing.
second_start_turned_away() {
    local before after second
    mkdir -p "$work/data"
    before=$(snapshot home config data tmp)
    start_borvik second
    second=$pid
    until_true 30 grep -qF "$in_use" "$work/second.err" ||
        fail "the second start while the first $1 did not say that the settings are in use"
    has_window "$second" 'Please Read|Initial Configuration' && fail "the second start showed a first-start dialog"
    answer_already_running "$second" "the second start while the first $1"
    grep -qF "this cabinet" "$work/second.err" && fail "the second start went on to the cabinet"
    after=$(snapshot home config data tmp)
    [ "$before" == "$after" ] || fail "the second start while the first $1 wrote something:
$(diff <(echo "$before") <(echo "$after"))"
    rm -f "$work/second.out" "$work/second.err"
}

# The first start of all: no settings yet, the disclaimer is up.
start_borvik first
first=$pid
wait_window "$first" '^Please Read$' "the first start"
second_start_turned_away "shows its disclaimer"
running "$first" || fail "the first start is gone"
has_window "$first" '^Please Read$' || fail "the first start lost its disclaimer"
[ -e "$settings_dir/config.ini" ] && fail "a settings file was written"
kill -9 "$first"
wait_exit "$first" 10 || fail "the first start did not die"

# A first program that has come up with its main window.
"$prepare" "$settings_dir/config.ini" "$work/data" || fail "cannot prepare the cabinet"
start_borvik main
first=$pid
wait_main_window "$first" "the first program"
first_window=$(windows_of "$first" '^Borvik$' | head -n1)
second_start_turned_away "shows its main window"
running "$first" || fail "the first program is gone"
[ "$(windows_of "$first" '^Borvik$' | head -n1)" == "$first_window" ] || fail "the first program lost its main window"

echo "PASS: a second start with the same settings was turned away, showing nothing else and writing nothing, both during the first start's disclaimer and beside its main window"
