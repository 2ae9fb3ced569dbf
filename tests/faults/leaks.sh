#!/usr/bin/env bash
# Whole-program runs under valgrind: every one must report no error and end
# with no byte of the heap in use.
#
#   tests/faults/leaks.sh build/qfind
source "$(dirname "$0")/common.sh"

# judge NAME EXPECTED_STATUS STATUS LOG
judge() {
    if [ "$3" != "$2" ]; then
        fail "$1" "exit status $3, expected $2; $(cat "$4")"
    elif ! grep -q 'ERROR SUMMARY: 0 errors' "$4" || ! grep -q 'in use at exit: 0 bytes in 0 blocks' "$4"; then
        fail "$1" "$(cat "$4")"
    else
        pass "$1 ($(grep -o 'total heap usage: .*' "$4"); 0 errors, 0 bytes in use at exit)"
    fi
}

# run NAME EXPECTED_STATUS ARGS... (standard input from $input)
input=/dev/null
run() {
    local name=$1 expected=$2 log=$scratch/valgrind-$passed-$failed.log
    shift 2
    timeout 120 valgrind --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
        --error-exitcode=99 --log-file="$log" "$qfind" "$@" <"$input" >/dev/null
    local status=$?
    judge "$name" "$expected" "$status" "$log"
}

fresh hits
run "partial search with hits" 0 C P a
run "two groups, exact and prefix" 0 R F x C A nothing
run "refused group" 255 C A x X A x

fresh prompt
printf '%s\n' '# comment' 'C P a' 'R f G' 'X A a' 'C Q a' '' 'C A "a b"' 'quit' >commands.txt
input=commands.txt
run "prompt loop" 0
input=/dev/null

fresh missing
rm corp.txt runner.txt
run "card lists missing" 255 C A x

fresh malformed
printf 'N\r\nT\r\n\r\nA\r\nI\r\nR\r\n-x-\r\n' >corp.txt
run "malformed card list" 255 C P N

fresh closed
input=/dev/null
timeout 120 valgrind --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    --error-exitcode=99 --log-file="$scratch/closed.log" "$qfind" <&- >/dev/null
judge "standard input closed" 255 $? "$scratch/closed.log"

finish
