#!/usr/bin/env bash
# The user's journey in a real window: start on the sample inputs, generate, accept the
# confirmation, save the report through the real dialog, close. Then a start without MCdb.csv.
# Usage: desktop_journey.sh PROGRAM X11_CLOSE EXAMPLES_DIR EXPECTED_DIR
# PROGRAM is the executable, or a folder holding an installed program (korvath and everything
# beside it), which each journey copies whole. E2E_MAPS: where to copy the program's memory map
# once its window is up.
set -euo pipefail

program=$1
x11_close=$2
examples=$3
expected=$4

caption="Korvath - by Quillmark Lunnvik - 2.0.2"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-e2e-XXXXXX")
shots=${E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
app_pid=""
xvfb_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    if [ -z "${E2E_KEEP:-}" ] && [ "${failed:-0}" = 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
    failed=1
    echo "FAIL: $*" >&2
    import -display "$DISPLAY" -window root "$shots/failure.png" 2>/dev/null &&
        echo "screenshot: $shots/failure.png" >&2
    [ -f "$work/app.log" ] && { echo "--- program output:" >&2; cat "$work/app.log" >&2; }
    exit 1
}

# Finds a visible window by its exact title within the timeout (seconds); prints its id.
wait_window() {
    local title=$1 timeout=$2 id
    for ((i = 0; i < timeout * 10; i++)); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

wait_gone() {
    local title=$1 timeout=$2
    for ((i = 0; i < timeout * 10; i++)); do
        xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# Presses the OK button of a notice box by its keyboard default.
accept_box() {
    local id=$1
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers Return
    wait_gone Velmora 10 || fail "the box titled Velmora did not close"
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Puts the program into a folder of its own, as a user unpacks or copies it.
place_program() {
    local folder=$1
    if [ -d "$program" ]; then
        cp -R "$program/." "$folder/"
    else
        cp "$program" "$folder/korvath"
    fi
}

start_program() {
    local folder=$1
    "$folder/korvath" >"$work/app.log" 2>&1 &
    app_pid=$!
}

close_and_check_exit() {
    local id=$1
    "$x11_close" "$id" || fail "could not send the close request"
    local rc=0
    for ((i = 0; i < 100; i++)); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after the close request"
    wait "$app_pid" || rc=$?
    app_pid=""
    [ "$rc" = 0 ] || fail "exit code $rc"
}

# --- a virtual display with a Polish keyboard
for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
export DISPLAY=$display
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"
setxkbmap pl
unset QT_QPA_PLATFORM
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# --- journey 1: generate and save the report
app="$work/app"
mkdir -p "$app"
place_program "$app"
cp "$examples/MCdb.csv" "$examples/T1-PSTN.xml" "$app/"
start_program "$app"
main=$(wait_window "$caption" 30) || fail "the main window did not appear"
[ -z "${E2E_MAPS:-}" ] || cp "/proc/$app_pid/maps" "$E2E_MAPS"

# Generate is disabled until the table is loaded: click until the confirmation box appears.
box=""
for ((try = 0; try < 30; try++)); do
    click "$main" 540 30
    box=$(wait_window Velmora 2) && break
done
[ -n "$box" ] || fail "no confirmation box after pressing the generate button"
import -display "$DISPLAY" -window root "$shots/confirmation.png" 2>/dev/null || true
accept_box "$box"

report="$work/raporty z dnia/raport_łódź.txt"
mkdir -p "$(dirname "$report")"
click "$main" 656 361
dialog=$(wait_window "Zapisz raport generowania do pliku" 10) || fail "the save dialog did not open"
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$report"
xdotool key --clearmodifiers Return
box=$(wait_window Velmora 10) || fail "no notice after saving the report"
accept_box "$box"
close_and_check_exit "$main"

# --- what the journey left on disk
[ -f "$report" ] || fail "no report at $report"
cmp "$report" "$expected/raport.txt" || fail "the report differs from $expected/raport.txt"
got=$(cd "$app/Gotowe" && ls | sort)
want=$(cd "$expected/Gotowe" && ls | sort)
[ "$got" = "$want" ] || fail "Gotowe holds [$got], expected [$want]"
for f in $want; do
    cmp "$app/Gotowe/$f" "$expected/Gotowe/$f" || fail "Gotowe/$f differs from the expected file"
done

# --- journey 2: no MCdb.csv: the notice, then the window is ready (the save dialog opens)
bare="$work/bare"
mkdir -p "$bare"
place_program "$bare"
start_program "$bare"
main=$(wait_window "$caption" 30) || fail "the main window did not appear (no MCdb.csv)"
box=$(wait_window Velmora 10) || fail "no notice for the missing MCdb.csv"
accept_box "$box"
dialog=""
for ((try = 0; try < 20; try++)); do
    click "$main" 656 361
    dialog=$(wait_window "Zapisz raport generowania do pliku" 1) && break
done
[ -n "$dialog" ] || fail "the save command was not enabled after the missing-file notice"
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers Escape
wait_gone "Zapisz raport generowania do pliku" 10 || fail "the save dialog did not close on Escape"
close_and_check_exit "$main"
[ ! -e "$bare/Gotowe" ] || fail "a start without generating created Gotowe"

echo "e2e: 2 passed, 0 failed"
