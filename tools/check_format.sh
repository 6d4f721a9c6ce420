#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (the root .clang-format),
# or when a name breaks the naming rule (the root .clang-tidy, clang-tidy's
# readability-identifier-naming). The names are checked in every tracked source file that a build
# here compiles, with the headers of src, tests, bench, tools and fuzz that they include: the
# release build's compile commands (build it first, e.g. bash tools/test.sh) and the fuzz preset's
# (configured here when missing; nothing is built).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${files[@]}"
echo "check_format: ${#files[@]} files formatted"

release=build/release/compile_commands.json
if [[ ! -f $release ]]; then
    echo "check_format: $release is missing: build the release preset first" >&2
    exit 1
fi
if [[ ! -f build/fuzz/compile_commands.json ]]; then
    cmake --preset fuzz >/dev/null
fi

# "database source" for every tracked source file in a compile database; the rest is listed.
mapfile -t jobs < <(python3 - "$root" <<'PY'
import json, subprocess, sys
root = sys.argv[1]
tracked = subprocess.run(["git", "ls-files", "*.cpp"], capture_output=True, text=True,
                         check=True).stdout.split()
known = {}
for database in ("build/release", "build/fuzz"):
    for entry in json.load(open(f"{database}/compile_commands.json")):
        known.setdefault(entry["file"], database)
unchecked = []
for name in tracked:
    database = known.get(f"{root}/{name}")
    if database:
        print(database, name)
    else:
        unchecked.append(name)
if unchecked:
    print("check_format: not compiled here, names not checked:", *unchecked, file=sys.stderr)
PY
)

# One clang-tidy per file, as many at once as there are cores; the diagnostics are gathered.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS
printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -L 1 bash -c '
    log="$0/$(echo "$2" | tr / _).log"
    clang-tidy --quiet -p "$1" --extra-arg=-Wno-unknown-warning-option \
        --header-filter="^'"$root"'/(src|tests|bench|tools|fuzz)/" "$2" >"$log" 2>&1 ||
        grep -qE "(^|: )(error|warning): " "$log" || echo "clang-tidy failed on $2" >>"$0/failed"
    ' "$out"
mapfile -t bad < <(cat "$out"/*.log | grep -E '^(/[^ ]+:[0-9]+:[0-9]+: )?(error|warning): ' |
    sed -E "s|^$root/||; s/: (error|warning): /: /; s/ \[[^]]*\]$//" | sort -u)
if ((${#bad[@]})) || [[ -f $out/failed ]]; then
    printf '%s\n' "${bad[@]}" >&2
    [[ -f $out/failed ]] && cat "$out/failed" >&2
    echo "check_format: ${#bad[@]} findings of the naming check (.clang-tidy; README, \"Names\")" >&2
    exit 1
fi
echo "check_format: names of ${#jobs[@]} files checked in $((SECONDS - start)) s"
