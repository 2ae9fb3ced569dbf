#!/usr/bin/env bash
# Whole-program runs under faults of the environment: standard input closed
# or unreadable, a card list that cannot be read, standard output that
# cannot be written. Each case checks the exit status and the exact output.
#
#   tests/faults/faults.sh build/qfind
source "$(dirname "$0")/common.sh"

# カードリストファイルのオープンが出来ません
open_failed=$'\x83J\x81[\x83h\x83\x8A\x83X\x83g\x83t\x83@\x83C\x83\x8B\x82\xCC\x83I\x81[\x83v\x83\x93\x82\xAA\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1'
# 検索中にエラーが発生
search_failed=$'\x8C\x9F\x8D\xF5\x92\x86\x82\xC9\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6'

# check NAME EXPECTED_STATUS EXPECTED_OUTPUT_FILE STATUS OUTPUT_FILE
check() {
    if [ "$4" != "$2" ]; then
        fail "$1" "exit status $4, expected $2"
    elif [ -n "$3" ] && ! cmp -s "$3" "$5"; then
        fail "$1" "output differs: $(od -c "$5" | head -5)"
    else
        pass "$1"
    fi
}

fresh banner
timeout 10 "$qfind" </dev/null >banner.txt
status=$?
banner=$scratch/banner/banner.txt
if [ "$status" = 0 ] && [ "$(wc -l <banner.txt)" = 3 ]; then
    pass "empty standard input: the banner alone, status 0"
else
    fail "empty standard input" "status $status, $(wc -l <banner.txt) lines"
fi

fresh stdin-closed
timeout 10 "$qfind" <&- >out.txt
check "standard input closed: status 255, the banner alone" 255 "$banner" $? out.txt

fresh stdin-directory
mkdir typed
timeout 10 "$qfind" <typed >out.txt
check "standard input a directory: status 255, the banner alone" 255 "$banner" $? out.txt

fresh list-directory
rm corp.txt
mkdir corp.txt
{ cat "$banner"; printf '%s\n' "$search_failed"; } >expected.txt
timeout 10 "$qfind" C A x </dev/null >out.txt
check "corp.txt a directory, command line: the search error, status 255" 255 expected.txt $? out.txt
printf 'C A x\n' | timeout 10 "$qfind" >out.txt
check "corp.txt a directory, prompt loop: the search error, status 0" 0 expected.txt $? out.txt
timeout 10 "$qfind" R A x C A x R A x </dev/null >out.txt
check "corp.txt a directory after a good group: later groups not run" 255 expected.txt $? out.txt

# Permissions do not bind root, so there the case runs as nobody, on a copy
# of the program in a directory that nobody may enter.
fresh list-unreadable
chmod 000 runner.txt
{ cat "$banner"; printf '%s\n' "$open_failed"; } >expected.txt
as=()
program=$qfind
if [ "$(id -u)" = 0 ]; then
    chmod 711 "$scratch"
    chmod 755 .
    cp "$qfind" ./qfind
    as=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
    program=./qfind
fi
timeout 10 "${as[@]}" "$program" R A x C A x </dev/null >out.txt
check "runner.txt unreadable: the open failure, later groups not run, status 255" 255 expected.txt $? out.txt

# Output that cannot be written is lost, the commands go on as usual (no
# crash, no hang), and the status tells that output was lost.
fresh full
timeout 10 "$qfind" C P a R P a </dev/null >/dev/full
check "standard output full, command line: status 255" 255 "" $? /dev/null
timeout 10 "$qfind" C P a X A a </dev/null >/dev/full
check "standard output full, refused group: status 255" 255 "" $? /dev/null
timeout 10 "$qfind" C A nothing </dev/null >/dev/full
check "standard output full, the banner alone: status 255" 255 "" $? /dev/null
printf 'C P a\nR F x\nX\nQUIT\n' | timeout 10 "$qfind" >/dev/full
check "standard output full, prompt loop: status 255" 255 "" $? /dev/null
timeout 10 "$qfind" C P a </dev/null >&-
check "standard output closed: status 255" 255 "" $? /dev/null

# A card list larger than any buffer, its output too: the same cards over
# and over give the same output over and over, across every buffer boundary.
fresh large
timeout 10 "$qfind" C P a </dev/null | tail -n +4 >once.txt
for i in $(seq 1 3000); do cat "$samples/corp.txt"; done >corp.txt
{ cat "$banner"; for i in $(seq 1 3000); do cat once.txt; done; } >expected.txt
timeout 60 "$qfind" C P a </dev/null >out.txt
check "a large card list: every card found, in order" 0 expected.txt $? out.txt
timeout 60 "$qfind" C P a </dev/null >/dev/full
check "a large card list into a full output: status 255" 255 "" $? /dev/null
# More output than the pipe holds, and its reader gone at once.
timeout 60 "$qfind" C P a </dev/null | true
check "standard output a pipe whose reader has gone: status 255" 255 "" "${PIPESTATUS[0]}" /dev/null
printf 'C P a\nQUIT\n' | timeout 60 "$qfind" | true
check "the same in the prompt loop: status 255" 255 "" "${PIPESTATUS[1]}" /dev/null

# A small stack: nothing large is kept on it, so a search over a list far
# larger than a buffer runs in 16 KiB of it, as grep does. The list is
# made here by repeating the sample list.
# A sanitized build needs far more stack of its own, so it is not tried.
# The system puts the environment on the same stack, and a random gap of up
# to two pages before it: with the environment of a build, even /bin/true
# may not start in 16 KiB. So these runs have an empty environment, cleared
# before the stack is made small. As the gap moves from run to run, each
# case runs eight times, up to the first run that differs: an array of
# 8 KiB on the stack fails about half the runs, a sound build none.
if ! nm "$qfind" 2>/dev/null | grep -q __asan_init; then
    fresh small-stack
    for _ in $(seq 40); do cat "$samples/corp.txt"; done >corp.txt
    env -i timeout 10 "$qfind" C P a </dev/null >expected.txt
    want=$?
    for _ in 1 2 3 4 5 6 7 8; do
        env -i sh -c 'ulimit -s 16 && exec timeout 10 "$0" C P a' "$qfind" </dev/null >out.txt
        status=$?
        [ "$status" = "$want" ] && cmp -s expected.txt out.txt || break
    done
    check "a 16 KiB stack: the same search, the same status" "$want" expected.txt "$status" out.txt
    # qfind-check, built beside qfind, reads and reports as well in one.
    checker=$(dirname "$qfind")/qfind-check
    printf 'x\r\n--\r\n' >>corp.txt
    env -i timeout 10 "$checker" corp.txt runner.txt </dev/null >expected.txt 2>&1
    want=$?
    for _ in 1 2 3 4 5 6 7 8; do
        env -i sh -c 'ulimit -s 16 && exec timeout 10 "$0" corp.txt runner.txt' "$checker" </dev/null >out.txt 2>&1
        status=$?
        [ "$status" = "$want" ] && cmp -s expected.txt out.txt || break
    done
    check "a 16 KiB stack: qfind-check's same report, the same status" "$want" expected.txt "$status" out.txt
fi

finish
