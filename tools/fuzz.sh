#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS each (default 60), as many at
# once as there are cores, on a copy of its seed corpus under build/, so the kept corpus is not
# changed. Fails when any target finds a fault; the input is left in build/fuzz-work/<target>/ as
# crash-*, leak-*, timeout-* or oom-*.
# KORVATH_FUZZ_SEED fixes libFuzzer's random seed, so that a run can be repeated (CI uses 1).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash tools/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz --target korvath_fuzz_targets

work=build/fuzz-work
# The targets run side by side, one a core: each still gets its SECONDS of a core to itself.
run_target() {
    local target=$1 corpus="fuzz/corpus/$1/" binary="build/fuzz/fuzz/${1}_fuzz"
    rm -rf "${work:?}/$target"
    mkdir -p "$work/$target/corpus"
    cp -R "$corpus". "$work/$target/corpus/"
    rm -f "$work/$target/corpus/.gitattributes"
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$work/$target/")
    [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
    [ -n "${KORVATH_FUZZ_SEED:-}" ] && options+=(-seed="$KORVATH_FUZZ_SEED")
    if "$binary" "${options[@]}" "$work/$target/corpus" >"$work/$target/log" 2>&1; then
        echo passed >"$work/$target/outcome"
    else
        echo finding >"$work/$target/outcome"
    fi
}

targets=()
for corpus in fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
done
at_once=$(nproc)
running=0
for target in "${targets[@]}"; do
    echo "fuzz: $target for ${seconds}s"
    run_target "$target" &
    if ((++running >= at_once)); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

status=0
for target in "${targets[@]}"; do
    if [ "$(cat "$work/$target/outcome" 2>/dev/null)" = passed ]; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log")"
        echo "fuzz: $target: $runs executions, no finding"
    else
        echo "fuzz: $target: FINDING (see $work/$target/log)"
        tail -n 40 "$work/$target/log"
        status=1
    fi
done
exit "$status"
