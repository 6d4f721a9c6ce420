#!/usr/bin/env bash
# Fails on a name that breaks the naming rule or a statement body without braces (the root
# .clang-tidy: clang-tidy's readability-identifier-naming and readability-braces-around-statements),
# in every tracked source file that a Linux build compiles, with the headers of src, tests, bench,
# tools and fuzz that they include. Runs on a fresh clone: it uses build/release, or configures a
# folder of its own (build/check-names, the release preset's settings) where there is none, and the
# fuzz preset, and makes only the files the sources include (Qt's moc output); nothing is
# compiled. The files only the Windows build compiles are read as that build compiles them (its
# compile database, Qt's Windows headers from the static kit included) where build/windows
# exists, else (*_windows.cpp, windows_*.cpp) with the cross compiler's own headers.
# --fix: clang-tidy puts the missing braces in (run clang-format afterwards).
# --windows: installs the Windows set-up first (tools/setup.sh windows), configures build/windows
# (the kit is built if missing) and fails on any tracked source file left unread; CI runs it so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fix=
at_once=$(nproc)
windows_required=
for argument in "$@"; do
    case $argument in
    --fix)
        # One file at a time, so that two runs never rewrite one header together.
        fix=--fix
        at_once=1
        ;;
    --windows) windows_required=1 ;;
    *)
        echo "check_names: unknown argument $argument (--fix, --windows)" >&2
        exit 2
        ;;
    esac
done
if [ -n "$windows_required" ]; then
    bash tools/setup.sh windows
    if [[ ! -f build/windows/compile_commands.json ]]; then
        bash tools/windows/build_qt_kit.sh >/dev/null
        cmake --preset windows >/dev/null
    fi
fi
# Makes a build folder's generated includes (Qt's moc output), nothing else.
generated_includes() {
    local autogen
    mapfile -t autogen < <(cmake --build "$1" --target help | grep -oE '\b[A-Za-z0-9_]+_autogen\b' | sort -u)
    cmake --build "$1" --target "${autogen[@]}" >/dev/null
}
if [ -n "$windows_required" ]; then
    generated_includes build/windows
fi
windows_database=
if [[ -f build/windows/compile_commands.json ]]; then
    windows_database=build/windows
fi

# The release build where there is one (CI has just built it), else a folder of the release
# preset's settings of its own.
names=build/release
if [[ ! -f $names/compile_commands.json ]]; then
    names=build/check-names
    cmake --preset release -B "$names" -DKORVATH_TEST_PACKAGE=OFF >/dev/null
fi
generated_includes "$names"
if [[ ! -f build/fuzz/compile_commands.json ]]; then
    cmake --preset fuzz >/dev/null
fi

# "database source" for every tracked source file in a compile database; the rest is listed.
# (the Windows build's database is tagged "windows-build"); the rest is listed, and fails the check
# with --windows.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
unchecked_list=$out/unchecked
mapfile -t jobs < <(python3 - "$root" "$names" "$windows_database" "$unchecked_list" <<'PY'
import json, subprocess, sys
root, names, windows_database, unchecked_list = sys.argv[1:5]
tracked = subprocess.run(["git", "ls-files", "*.cpp"], capture_output=True, text=True,
                         check=True).stdout.split()
known = {}
databases = [(names, names), ("build/fuzz", "build/fuzz")]
if windows_database:
    databases.append((windows_database, "windows-build"))
for database, tag in databases:
    for entry in json.load(open(f"{database}/compile_commands.json")):
        known.setdefault(entry["file"], tag)
unchecked = []
for name in tracked:
    database = known.get(f"{root}/{name}")
    if database:
        print(database, name)
    elif "windows" in name.rsplit("/", 1)[-1]:
        print("windows", name)
    else:
        unchecked.append(name)
if unchecked:
    print("check_names: not compiled here, not checked:", *unchecked, file=sys.stderr)
open(unchecked_list, "w").write("".join(f"{name}\n" for name in unchecked))
PY
)
if [ -n "$windows_required" ] && [ -s "$unchecked_list" ]; then
    echo "check_names: with --windows every tracked source file must be read" >&2
    exit 1
fi
rm "$unchecked_list"

# The Windows build's own files are read as the cross compiler sees them: its C++ library and
# Windows headers, clang's own built-in headers. Without the cross compiler they are not checked.
windows_flags=
windows_build_args=
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    mapfile -t cxx_includes < <(echo | x86_64-w64-mingw32-g++-posix -std=c++20 -xc++ -E -v - 2>&1 |
        sed -n '/search starts here:/,/End of search list/s|^ \(.*/include/c++.*\)|\1|p')
    cxx_includes+=(/usr/x86_64-w64-mingw32/include)
    windows_flags="--target=x86_64-w64-mingw32 -std=c++20 -nostdinc++ -I$root/src -I$root/tests
        -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX $(printf -- '-isystem %s ' "${cxx_includes[@]}")"
    # The Windows build's database names the cross compiler, whose target and C++ library clang
    # is told of.
    windows_build_args="--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++
        $(printf -- '--extra-arg=-isystem%s ' "${cxx_includes[@]}")"
elif [ -n "$windows_required" ]; then
    echo "check_names: no cross compiler x86_64-w64-mingw32-g++-posix after the set-up" >&2
    exit 1
else
    mapfile -t jobs < <(printf '%s\n' "${jobs[@]}" | grep -v '^windows ')
    echo "check_names: no cross compiler (bash tools/setup.sh windows): *_windows files not checked" >&2
fi
export windows_flags windows_build_args

# One clang-tidy per file, as many at once as there are cores; the diagnostics are gathered.
start=$SECONDS
printf '%s\n' "${jobs[@]}" | xargs -P "$at_once" -L 1 bash -c '
    log="$0/$(echo "$2" | tr / _).log"
    headers="^'"$root"'/(src|tests|bench|tools|fuzz)/"
    if [ "$1" = windows ]; then
        # shellcheck disable=SC2086
        clang-tidy --quiet '"$fix"' --header-filter="$headers" "$2" -- $windows_flags
    elif [ "$1" = windows-build ]; then
        # shellcheck disable=SC2086
        clang-tidy --quiet '"$fix"' --header-filter="$headers" -p build/windows $windows_build_args \
            --extra-arg=--driver-mode=g++ --extra-arg=-Wno-unknown-warning-option "$2"
    else
        clang-tidy --quiet '"$fix"' --header-filter="$headers" -p "$1" \
            --extra-arg=-Wno-unknown-warning-option "$2"
    fi >"$log" 2>&1 ||
        grep -qE "(^|: )(error|warning): " "$log" || echo "clang-tidy failed on $2" >>"$0/failed"
    ' "$out"
mapfile -t bad < <(cat "$out"/*.log | grep -E '^(/[^ ]+:[0-9]+:[0-9]+: )?(error|warning): ' |
    sed -E "s|^$root/||; s/: (error|warning): /: /; s/ \[[^]]*\]$//" | sort -u)
if ((${#bad[@]})) || [[ -f $out/failed ]]; then
    printf '%s\n' "${bad[@]}" >&2
    [[ -f $out/failed ]] && cat "$out/failed" >&2
    echo "check_names: ${#bad[@]} findings (.clang-tidy; docs/architecture.md, \"Names\")" >&2
    exit 1
fi
echo "check_names: names and braces of ${#jobs[@]} files checked in $((SECONDS - start)) s"
