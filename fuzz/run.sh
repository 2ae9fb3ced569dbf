#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them, at most
# FUZZ_PARALLEL (default 2) at a time, then prints per target the seconds,
# executions, coverage (libFuzzer's cov: and ft:) and findings.
#
#   fuzz/run.sh time SECONDS [TARGET...]   fuzz each target that long
#   fuzz/run.sh smoke RUNS [TARGET...]     RUNS inputs each, seed 1
#
# New inputs go to build-fuzz/corpus/<target> (kept from run to run; the
# seeds in fuzz/corpus/<target> are only read), findings to
# build-fuzz/artifacts/<target>/, logs to build-fuzz/logs-<mode>/<target>.log.
# A finding stops its target's run; the exit status is 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=${1:?usage: fuzz/run.sh time SECONDS | smoke RUNS [TARGET...]}
amount=${2:?usage: fuzz/run.sh time SECONDS | smoke RUNS [TARGET...]}
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read_line read_card next_token compare run_query program check_list output_encoding input_encoding)
parallel=${FUZZ_PARALLEL:-2}
build=$root/build-fuzz
logs=$build/logs-$mode

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" >/dev/null
cmake --build "$build" >/dev/null

max_len_of() {
    case $1 in
        read_card | run_query | program | check_list) echo 8192 ;;
        read_line) echo 4096 ;;
        *) echo 1024 ;;
    esac
}

run_one() {
    local target=$1 corpus options
    local artifacts=$build/artifacts/$target/
    mkdir -p "$artifacts" "$logs"
    if [ "$mode" = smoke ]; then
        corpus=$build/smoke/$target
        rm -rf "$corpus"
        options=(-runs="$amount" -seed=1)
    else
        corpus=$build/corpus/$target
        options=(-max_total_time="$amount")
    fi
    mkdir -p "$corpus"
    local start=$SECONDS status=0
    # Absolute paths throughout: the run_query target changes the current
    # directory while a command runs.
    "$build/fuzz_$target" "${options[@]}" -max_len="$(max_len_of "$target")" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus" "$root/fuzz/corpus/$target" >"$logs/$target.log" 2>&1 || status=$?
    echo "$((SECONDS - start)) $status" >"$logs/$target.status"
}

for target in "${targets[@]}"; do
    [ -x "$build/fuzz_$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
    rm -f "$logs/$target.status"
done
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    run_one "$target" &
done
wait

found=0
printf '%-11s %8s %11s %6s %7s %9s\n' target seconds execs cov ft findings
for target in "${targets[@]}"; do
    log=$logs/$target.log
    read -r seconds status <"$logs/$target.status"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    findings=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log")
    count=$(printf '%s' "$findings" | grep -c . || true)
    [ "$status" = 0 ] || [ "$count" -gt 0 ] || count="exit $status"
    printf '%-11s %8s %11s %6s %7s %9s\n' "$target" "$seconds" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$count"
    if [ -n "$findings" ]; then
        printf '    %s\n' $findings
    fi
    [ "$status" = 0 ] || found=1
done
exit $found
