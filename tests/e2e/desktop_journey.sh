#!/usr/bin/env bash
# The user's journey in a real window: start on the sample inputs, generate, accept the
# confirmation, save the report through the real dialog, close. Then a start without MCdb.csv.
# Usage: KORVATH_CAPTION=<caption> KORVATH_BOX_TITLE=<title> desktop_journey.sh PROGRAM X11_CLOSE EXAMPLES_DIR EXPECTED_DIR
# PROGRAM is the executable, or a folder holding an installed program (korvath and everything
# beside it), which each journey copies whole. E2E_MAPS: where to copy the program's memory map
# once the first row's window is up.
# Every wait is bounded and waits for a condition; a failure names its step and leaves a
# screenshot of the display. The display has the Polish key map, so that a typed path's Polish
# letters are real keys (AltGr and a letter), as at a Polish keyboard; other text goes in through
# the clipboard.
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
    # Windows' own edit fields know no ctrl+a.
    select_all=(End shift+Home)
    dialog_path() { winepath -w "$1" 2>/dev/null; }
    # The journeys run alone: a wine server left running (a lasting one from an interrupted test
    # run would never end by itself) is ended before the first start waits for it to end.
    wineserver -k 2>/dev/null || true
    # Wine's own desktop menus, which it writes into the user's settings folder when a program
    # first runs in another locale, are not the program's doing.
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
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
# Starts the program in its folder, in the locale given (default: the environment's own).
start_program() {
    local folder=$1 locale=${2:-$own_locale}
    # A wine server keeps the user's regional formats of the locale it was started in for every
    # program that joins it: each start waits until the last one's server has ended.
    if ((${#launcher[@]})); then wineserver -w; fi
    LANG=$locale LC_ALL=$locale "${launcher[@]}" "$folder/$exe" "${program_arguments[@]}" \
        >"$work/app.log" 2>&1 &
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
# Without it xdotool types a letter that the key map lacks by remapping a spare key code for the
# moment of the key press; a program that reads the key map late (wine on a busy machine) then
# sees another letter or none.
step="Polish key map"
timeout 10 setxkbmap -display "$DISPLAY" pl || fail "setxkbmap pl failed"
[[ $(timeout 10 setxkbmap -display "$DISPLAY" -query) =~ layout:\ +pl ]] ||
    fail "the display's key map is not the Polish one"
unset QT_QPA_PLATFORM
# The environment's own locale for the program (the default row, the start without MCdb.csv);
# the script itself counts characters in UTF-8.
own_locale=${LC_ALL:-${LANG:-C.UTF-8}}
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# The user's settings folder, which a run must leave empty.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

# The report expected in a code page: the sample run's Windows-1250 report converted as the
# system converts it (a letter the code page lacks becomes its base letter, else "?"), behind the
# UTF-8 mark for 65001.
expected_report() {
    python3 - "$expected/raport.txt" "$1" "$2" <<'EOF_PY'
import sys, unicodedata
source, code_page, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
text = open(source, "rb").read().decode("cp1250")
if code_page == 65001:
    data = b"\xef\xbb\xbf" + text.encode("utf-8")
else:
    def one(c, codec=f"cp{code_page}"):
        for candidate in (c, unicodedata.normalize("NFD", c)[0]):
            try:
                return candidate.encode(codec)
            except UnicodeEncodeError:
                pass
        return b"?"
    data = b"".join(one(c) for c in text)
open(out, "wb").write(data)
EOF_PY
}

# The system's ANSI code page that a program started in this locale has: wine writes it into the
# registry at each start from the locale. Linux has none; the report is Windows-1250 there.
code_page_of() {
    if ((${#launcher[@]})); then
        wineserver -w
        LANG=$1 LC_ALL=$1 wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' \
            /v ACP 2>/dev/null | awk '$1 == "ACP" {print $3}' | tr -d '\r'
    else
        echo 1250
    fi
}

# What the focused line of the dialog holds, copied out through the clipboard.
field_text() {
    local dialog=$1 got=""
    for ((try = 0; try < 5; try++)); do
        set_clipboard "<nothing copied>"
        focus "$dialog"
        xdo key --clearmodifiers "${select_all[@]}" ctrl+c || true
        for ((i = 0; i < 20; i++)); do
            got=$(clipboard)
            [ "$got" != "<nothing copied>" ] && { echo "$got"; return 0; }
            sleep 0.1
        done
    done
    fail "nothing could be copied out of the file-name field"
}

# Types text into the focused line of the dialog, then reads it back as enter_text does.
type_text() {
    local dialog=$1 text=$2 got=""
    for ((try = 0; try < 3; try++)); do
        focus "$dialog"
        xdo key --clearmodifiers "${select_all[@]}" BackSpace || true
        xdo type --clearmodifiers --delay 30 "$text" || true
        got=$(field_text "$dialog")
        [ "$got" = "$text" ] && return 0
    done
    fail "typed [$text], the file-name field holds [$got]"
}

# Keys of the user's registry that the program or Qt might write for it (nothing may be kept
# between runs).
program_keys() {
    wine reg query 'HKCU\Software' 2>/dev/null | tr -d '\r' | grep -iE "QtProject|Trolltech|$box_title|korvath" || true
}
if ((${#launcher[@]})); then
    # Left by earlier programs in this prefix (the window tests), not by this one.
    for key in $(program_keys); do wine reg delete "$key" /f >/dev/null 2>&1 || true; done
fi

# One journey: the program in FOLDER (under the work folder) started in LOCALE, a run on the
# sample inputs, the report saved beside FOLDER's first part with its path entered by INPUT
# (clipboard or typed); with CHECK_NAME the proposed name must be "raport_" + the date with dots.
# Afterwards the area files and the report (in the locale's code page) are checked byte for byte.
save_journey() {
    local locale=$1 folder=$2 input=$3 check_name=$4
    local app="$work/$folder"
    step="start in $locale from $folder"
    mkdir -p "$app"
    place_program "$app"
    cp "$examples/MCdb.csv" "$examples/T1-PSTN.xml" "$app/"
    start_program "$app" "$locale"
    main=$(wait_window "$caption" 30) || fail "the main window did not appear"
    # The first row's: a later row's folder has blanks, which a memory map's reader splits at.
    [ -z "${E2E_MAPS:-}" ] || [ "$row_index" != 0 ] || cp "/proc/$app_pid/maps" "$E2E_MAPS"

    # Generate is disabled until the table is loaded: click until the confirmation box appears.
    step="generate in $locale"
    box=""
    for ((try = 0; try < 30; try++)); do
        click "$main" 540 30
        box=$(wait_window "$box_title" 2) && break
    done
    [ -n "$box" ] || fail "no confirmation box after pressing the generate button"
    timeout 20 import -display "$DISPLAY" -window root "$shots/confirmation.png" 2>/dev/null || true
    step="accept the confirmation in $locale"
    accept_box "$box"

    # X11's primary selection holds what the keyboard selects in the log, as a text box's does
    # (Windows has none).
    if [ "${E2E_WINE:-}" != 1 ]; then
        step="the log's first line selected by keys in $locale"
        local first_line="Uruhomiono program: $caption" selected=""
        focus "$main"
        click "$main" 300 150
        xdo key --clearmodifiers ctrl+Home shift+End
        for ((i = 0; i < 50; i++)); do
            selected=$(timeout 5 xclip -o -selection primary 2>/dev/null || true)
            [ "$selected" = "$first_line" ] && break
            sleep 0.1
        done
        [ "$selected" = "$first_line" ] || fail "the primary selection holds [$selected]"
    fi

    step="save the report in $locale"
    # Beside the folder's first part: under wine the save dialog cuts a path entered past about
    # 255 bytes (the deep folder itself is written into by tests/app/folders_test.cpp).
    local report="$work/${folder%%/*}/raporty z dnia/raport_łódź.txt"
    mkdir -p "$(dirname "$report")"
    local today
    today=$(date +%d.%m.%Y)
    click "$main" 656 361
    dialog=$(wait_window "Zapisz raport generowania do pliku" 10) || fail "the save dialog did not open"
    if [ -n "$check_name" ]; then
        local proposed
        proposed=$(field_text "$dialog")
        # A save just after midnight may see the next day.
        # Day without or with a leading zero (wine's Polish short date has none, Windows' has).
        [[ "$proposed" =~ ^raport_0?([0-9]+)\.([0-9]{2})\.([0-9]{4})\.txt$ ]] ||
            fail "the proposed name is [$proposed], expected [raport_$today.txt]"
        local named
        named=$(printf '%02d.%s.%s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}")
        # A save just after midnight may see the next day.
        [ "$named" = "$today" ] || [ "$named" = "$(date +%d.%m.%Y)" ] ||
            fail "the proposed name is [$proposed], expected [raport_$today.txt]"
    fi
    if [ "$input" = typed ]; then
        type_text "$dialog" "$(dialog_path "$report")"
    else
        enter_text "$dialog" "$(dialog_path "$report")"
    fi
    focus "$dialog"
    xdo key --clearmodifiers Return
    box=$(wait_window "$box_title" 10) || fail "no notice after saving the report"
    step="accept the saved notice in $locale"
    accept_box "$box"
    step="the window's look"
    if [ "$row_index" = 0 ] && [ -n "${E2E_WINDOW_SHOT:-}${E2E_SAME_LOOK_AS:-}" ]; then
        # Until the box's closing has been drawn, the window may still show it: pictures are
        # taken until the window matches the one it must look like, or else until two in a row
        # are the same.
        local differing="no picture" settled=""
        for ((try = 0; try < 50; try++)); do
            timeout 20 import -display "$DISPLAY" -window "$main" "$shots/window.png" ||
                fail "no picture of the main window"
            if [ -n "${E2E_SAME_LOOK_AS:-}" ]; then
                differing=$(compare -metric AE "$E2E_SAME_LOOK_AS" "$shots/window.png" null: 2>&1) || true
                [ "$differing" = 0 ] && { settled=1; break; }
            elif [ -f "$shots/window-before.png" ] &&
                [ "$(compare -metric AE "$shots/window-before.png" "$shots/window.png" null: 2>&1)" = 0 ]; then
                settled=1
                break
            fi
            cp "$shots/window.png" "$shots/window-before.png"
            sleep 0.2
        done
        [ -n "${E2E_SAME_LOOK_AS:-}" ] && [ -z "$settled" ] &&
            fail "the window looks different from $E2E_SAME_LOOK_AS ($differing pixels differ)"
        [ -n "$settled" ] || fail "the main window did not stop changing"
        [ -z "${E2E_WINDOW_SHOT:-}" ] || cp "$shots/window.png" "$E2E_WINDOW_SHOT"
    fi
    step="close after saving in $locale"
    close_and_check_exit "$main"
    step="nothing kept in $locale"
    [ -z "$(ls -A "$XDG_CONFIG_HOME")" ] ||
        fail "the run left files in the user's settings folder: $(ls -A "$XDG_CONFIG_HOME")"
    if ((${#launcher[@]})); then
        local key left=""
        # Qt's settings key, made when the file dialog merely reads it, is removed again at the
        # program's end: no key may be left, empty or not.
        for key in $(program_keys); do
            left+="$key $(wine reg query "$key" /s 2>/dev/null | tr -d '\r' | grep 'REG_' || true) "
        done
        [ -z "$left" ] || fail "the run left in the user's registry: $left"
    fi

    # --- what the journey left on disk
    step="check the files of $locale"
    [ -f "$report" ] || fail "no report at $report; the folder holds [$(ls "$(dirname "$report")")]"
    local code_page
    code_page=$(code_page_of "$locale")
    [ -n "$code_page" ] || fail "no code page known for $locale"
    expected_report "$code_page" "$work/expected-$code_page.txt"
    cmp "$report" "$work/expected-$code_page.txt" ||
        fail "the report differs from the expected one in code page $code_page"
    local got want
    got=$(cd "$app/Gotowe" && ls | sort)
    want=$(cd "$expected/Gotowe" && ls | sort)
    [ "$got" = "$want" ] || fail "Gotowe holds [$got], expected [$want]"
    for f in $want; do
        cmp "$app/Gotowe/$f" "$expected/Gotowe/$f" || fail "Gotowe/$f differs from the expected file"
    done
    echo "e2e: $locale, code page $code_page, ${#app} characters deep, path $input: passed"
}

# --- the journeys: one row a locale, a folder and how the report's path is entered. Under wine
# the Polish locale (code page 1250, dates with dots) from a folder of Polish, Cyrillic and CJK
# letters deeper than 260 characters, its path pasted (the Cyrillic and CJK letters are on no
# Polish keyboard), and the environment's own locale from a shorter such folder, its path typed
# on the Polish key map. On Linux the same two ways in the environment's locale. Every row checks
# the area files and the report in that locale's code page.
unicode_folder="Łukasz Żółć/Дані 数据"
deep_folder="$unicode_folder"
while ((${#work} + ${#deep_folder} <= 260)); do
    deep_folder+="/Ελληνικά 📞 głębiej"
done
if ((${#launcher[@]})); then
    journeys=("pl_PL.UTF-8|$deep_folder|clipboard|name"
        "$own_locale|$unicode_folder|typed|")
else
    journeys=("$own_locale|app|clipboard|"
        "$own_locale|$unicode_folder|typed|")
fi
# One row is enough where the journey shows something else (Qt's arguments, the unpacked archive).
[ -z "${E2E_ONE_JOURNEY:-}" ] || journeys=("${journeys[0]}")
row_index=0
for row in "${journeys[@]}"; do
    IFS='|' read -r locale folder input check_name <<<"$row"
    save_journey "$locale" "$folder" "$input" "$check_name"
    row_index=$((row_index + 1))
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

echo "e2e: $((${#journeys[@]} + 1)) passed, 0 failed"
