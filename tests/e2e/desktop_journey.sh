#!/usr/bin/env bash
# The user's journey in a real window: start on the sample inputs, generate, accept the
# confirmation, save the report through the real dialog, close. Then a start without MCdb.csv.
# Usage: KORVATH_CAPTION=<caption> KORVATH_BOX_TITLE=<title> desktop_journey.sh PROGRAM X11_CLOSE EXAMPLES_DIR EXPECTED_DIR
# PROGRAM is the executable, or a folder holding an installed program (korvath and everything
# beside it), which each journey copies whole. E2E_MAPS: where to copy the program's memory map
# once its window is up.
# Every wait is bounded; a failure names its step and leaves a screenshot of the display.
# Text goes into the dialog through the clipboard, never typed: typed letters outside the
# keyboard map (the report path's Polish letters) can be dropped.
# With E2E_WINE=1, PROGRAM is korvath.exe and runs under wine (in $WINEPREFIX).
# E2E_PROGRAM_ARGUMENTS: arguments to start the program with (it must behave as without them).
# E2E_WINDOW_SHOT: where to keep a picture of the main window after the report was saved;
# E2E_SAME_LOOK_AS: a picture that the window must then match pixel for pixel.
set -eEuo pipefail

program=$1
x11_close=$2
examples=$3
expected=$4

caption=${KORVATH_CAPTION:?KORVATH_CAPTION must hold the caption of the main window}
box_title=${KORVATH_BOX_TITLE:?KORVATH_BOX_TITLE must hold the title of the boxes}
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-e2e-XXXXXX")
shots=${E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
app_pid=""
xvfb_pid=""
clip_pid=""
exe=korvath
launcher=()
select_all=(ctrl+a)
dialog_path() { echo "$1"; }
if [ "${E2E_WINE:-}" = 1 ]; then
    exe=korvath.exe
    launcher=(wine)
    # Wine's own menu builder writes menus/ into the settings folder for any program it starts.
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
    # Windows' own edit fields know no ctrl+a.
    select_all=(End shift+Home)
    dialog_path() { winepath -w "$1" 2>/dev/null; }
fi
step="start"

# Ends a child and waits until it is gone (killed outright after 5 s), so that a display is
# never shared with a server that is still shutting down: that one would unlink the socket of
# the next server that takes its number.
stop() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    (sleep 5 && kill -9 "$pid") >/dev/null 2>&1 &
    local watchdog=$!
    wait "$pid" 2>/dev/null || true
    kill "$watchdog" 2>/dev/null || true
}

cleanup() {
    [ -n "$app_pid" ] && stop "$app_pid"
    [ -n "$clip_pid" ] && stop "$clip_pid"
    if ((${#launcher[@]})); then wineserver -k 2>/dev/null || true; fi
    [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
    if [ -z "${E2E_KEEP:-}" ] && [ "${failed:-0}" = 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
    trap - ERR
    failed=1
    echo "FAIL at step \"$step\": $*" >&2
    if [ -n "${DISPLAY:-}" ] &&
        timeout 20 import -display "$DISPLAY" -window root "$shots/failure.png" 2>/dev/null; then
        echo "screenshot: $shots/failure.png" >&2
    fi
    [ -f "$work/app.log" ] && { echo "--- program output:" >&2; cat "$work/app.log" >&2; }
    exit 1
}
trap 'fail "command failed: $BASH_COMMAND"' ERR

# xdotool's --sync waits without a limit of its own.
xdo() { timeout 10 xdotool "$@"; }

# Finds a visible window by its exact title within the timeout (seconds); prints its id.
wait_window() {
    local title=$1 timeout=$2 id
    for ((i = 0; i < timeout * 10; i++)); do
        id=$(timeout 5 xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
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
        timeout 5 xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

focus() { xdo windowactivate --sync "$1" 2>/dev/null || xdo windowfocus --sync "$1" || true; }

# Presses the OK button of a notice box by its keyboard default, again if a key went astray.
accept_box() {
    local id=$1
    for ((try = 0; try < 5; try++)); do
        focus "$id"
        xdo key --clearmodifiers Return || true
        wait_gone "$box_title" 3 && return 0
    done
    fail "the box titled $box_title did not close"
}

click() { xdo mousemove --window "$1" "$2" "$3" click 1; }

# What the clipboard holds now, or nothing within 5 s.
clipboard() { timeout 5 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true; }

# Makes text the clipboard's content, served by xclip until another client takes it over.
set_clipboard() {
    local text=$1
    [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null || true
    printf '%s' "$text" | xclip -quiet -selection clipboard -t UTF8_STRING -i >/dev/null 2>&1 &
    clip_pid=$!
    for ((i = 0; i < 50; i++)); do
        [ "$(clipboard)" = "$text" ] && return 0
        sleep 0.1
    done
    fail "the clipboard did not take the text [$text]"
}

# Puts text into the focused line of the dialog through the clipboard and reads it back from
# the field (select all, copy) before it counts as entered; tries again if it does not match.
enter_text() {
    local dialog=$1 text=$2 got=""
    for ((try = 0; try < 5; try++)); do
        set_clipboard "$text"
        focus "$dialog"
        xdo key --clearmodifiers "${select_all[@]}" ctrl+v || true
        # A marker in the clipboard, so that a copy that did not happen cannot pass for one.
        set_clipboard "<nothing copied>"
        xdo key --clearmodifiers "${select_all[@]}" ctrl+c || true
        for ((i = 0; i < 20; i++)); do
            got=$(clipboard)
            [ "$got" = "$text" ] && return 0
            [ "$got" != "<nothing copied>" ] && break
            sleep 0.1
        done
    done
    fail "the file-name field holds [$got], expected [$text]"
}

# Puts the program into a folder of its own, as a user unpacks or copies it.
place_program() {
    local folder=$1
    if [ -d "$program" ]; then
        cp -R "$program/." "$folder/"
    else
        cp "$program" "$folder/$exe"
    fi
}

read -r -a program_arguments <<<"${E2E_PROGRAM_ARGUMENTS:-}"
start_program() {
    local folder=$1
    "${launcher[@]}" "$folder/$exe" "${program_arguments[@]}" >"$work/app.log" 2>&1 &
    app_pid=$!
}

close_and_check_exit() {
    local id=$1
    timeout 10 "$x11_close" "$id" || fail "could not send the close request"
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

# --- a virtual display; Xvfb itself picks a free display number and tells it when ready. It
# must not reset when its last client leaves: a new client would be refused meanwhile.
step="virtual display"
unset DISPLAY
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
xdo getdisplaygeometry >/dev/null || fail "no connection to the display $DISPLAY"
unset QT_QPA_PLATFORM
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# The user's settings folder, which a run must leave empty.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

# --- journey 1: generate and save the report
step="start on the sample inputs"
app="$work/app"
mkdir -p "$app"
place_program "$app"
cp "$examples/MCdb.csv" "$examples/T1-PSTN.xml" "$app/"
start_program "$app"
main=$(wait_window "$caption" 30) || fail "the main window did not appear"
[ -z "${E2E_MAPS:-}" ] || cp "/proc/$app_pid/maps" "$E2E_MAPS"

# Generate is disabled until the table is loaded: click until the confirmation box appears.
step="generate"
box=""
for ((try = 0; try < 30; try++)); do
    click "$main" 540 30
    box=$(wait_window "$box_title" 2) && break
done
[ -n "$box" ] || fail "no confirmation box after pressing the generate button"
timeout 20 import -display "$DISPLAY" -window root "$shots/confirmation.png" 2>/dev/null || true
step="accept the confirmation"
accept_box "$box"

step="save the report"
report="$work/raporty z dnia/raport_łódź.txt"
mkdir -p "$(dirname "$report")"
click "$main" 656 361
dialog=$(wait_window "Zapisz raport generowania do pliku" 10) || fail "the save dialog did not open"
enter_text "$dialog" "$(dialog_path "$report")"
focus "$dialog"
xdo key --clearmodifiers Return
box=$(wait_window "$box_title" 10) || fail "no notice after saving the report"
step="accept the saved notice"
accept_box "$box"
step="the window's look"
if [ -n "${E2E_WINDOW_SHOT:-}${E2E_SAME_LOOK_AS:-}" ]; then
    # Until the box's closing has been drawn, the window may still show it.
    sleep 1
    timeout 20 import -display "$DISPLAY" -window "$main" "$shots/window.png" ||
        fail "no picture of the main window"
    [ -z "${E2E_WINDOW_SHOT:-}" ] || cp "$shots/window.png" "$E2E_WINDOW_SHOT"
    if [ -n "${E2E_SAME_LOOK_AS:-}" ]; then
        differing=$(compare -metric AE "$E2E_SAME_LOOK_AS" "$shots/window.png" null: 2>&1) || true
        [ "$differing" = 0 ] ||
            fail "the window looks different from $E2E_SAME_LOOK_AS ($differing pixels differ)"
    fi
fi
step="close after saving"
close_and_check_exit "$main"
step="nothing kept"
[ -z "$(ls -A "$XDG_CONFIG_HOME")" ] ||
    fail "the run left files in the user's settings folder: $(ls -A "$XDG_CONFIG_HOME")"
if ((${#launcher[@]})) && wine reg query 'HKCU\Software\QtProject' >/dev/null 2>&1; then
    fail "the run left HKEY_CURRENT_USER\\Software\\QtProject in the registry"
fi

# --- what the journey left on disk
step="check the files"
[ -f "$report" ] || fail "no report at $report; the folder holds [$(ls "$(dirname "$report")")]"
cmp "$report" "$expected/raport.txt" || fail "the report differs from $expected/raport.txt"
got=$(cd "$app/Gotowe" && ls | sort)
want=$(cd "$expected/Gotowe" && ls | sort)
[ "$got" = "$want" ] || fail "Gotowe holds [$got], expected [$want]"
for f in $want; do
    cmp "$app/Gotowe/$f" "$expected/Gotowe/$f" || fail "Gotowe/$f differs from the expected file"
done

# --- journey 2: no MCdb.csv: the notice, then the window is ready (the save dialog opens)
step="start without MCdb.csv"
bare="$work/bare"
mkdir -p "$bare"
place_program "$bare"
start_program "$bare"
main=$(wait_window "$caption" 30) || fail "the main window did not appear (no MCdb.csv)"
box=$(wait_window "$box_title" 10) || fail "no notice for the missing MCdb.csv"
accept_box "$box"
step="save dialog after the notice"
dialog=""
for ((try = 0; try < 20; try++)); do
    click "$main" 656 361
    dialog=$(wait_window "Zapisz raport generowania do pliku" 1) && break
done
[ -n "$dialog" ] || fail "the save command was not enabled after the missing-file notice"
closed=""
for ((try = 0; try < 5; try++)); do
    focus "$dialog"
    xdo key --clearmodifiers Escape || true
    wait_gone "Zapisz raport generowania do pliku" 3 && { closed=1; break; }
done
[ -n "$closed" ] || fail "the save dialog did not close on Escape"
step="close without MCdb.csv"
close_and_check_exit "$main"
[ ! -e "$bare/Gotowe" ] || fail "a start without generating created Gotowe"

echo "e2e: 2 passed, 0 failed"
