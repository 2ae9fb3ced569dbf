#!/bin/sh
# make demo: runs qfind on the sample card lists, in a scratch copy of them.
#
# At a UTF-8 terminal (a UTF-8 locale, or QFIND_ENCODING=utf-8) the program
# runs interactively: it shows and reads UTF-8 there itself. Otherwise (no
# terminal, or a locale that is not UTF-8) a few command-line searches are
# shown, with QFIND_ENCODING=utf-8 so that they read as UTF-8 wherever they
# go.
#
# Usage: tools/demo.sh PATH-TO-QFIND SAMPLES-DIRECTORY
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 PATH-TO-QFIND SAMPLES-DIRECTORY" >&2
    exit 2
fi
qfind=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
samples=$2
[ -x "$qfind" ] || { echo "$0: $qfind is not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qfind-demo.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
cp "$samples/corp.txt" "$samples/runner.txt" "$work/" || exit 1
cd "$work" || exit 1

# The locale's character set, or for a locale that is named but not
# installed its name, as qfind itself judges it.
utf8_locale() {
    case $(locale charmap 2>/dev/null) in
    UTF-8 | utf8) return 0 ;;
    esac
    name=${LC_ALL:-${LC_CTYPE:-${LANG:-}}}
    case $name in
    *[Uu][Tt][Ff]-8* | *[Uu][Tt][Ff]8*) return 0 ;;
    *) return 1 ;;
    esac
}

# UTF-8 asked for outright, or left to a UTF-8 locale.
utf8_wanted() {
    case ${QFIND_ENCODING:-auto} in
    [Uu][Tt][Ff]-8 | [Uu][Tt][Ff]8) return 0 ;;
    [Aa][Uu][Tt][Oo]) utf8_locale ;;
    *) return 1 ;;
    esac
}

if [ -t 0 ] && [ -t 1 ] && utf8_wanted; then
    cat <<'TEXT'
qfind on the sample card lists. Type a command of three words at COMMAND>,
for example:
    r p gate        Runner cards whose name holds "gate"
    c a ゲート      the Corporation card named ゲート exactly
After each card: Enter for the next one, Q and Enter to stop.
QUIT (or Ctrl-D) leaves the program; Ctrl-C is ignored.
The line edits as in a shell: Left, Right, Backspace, Ctrl-A, Ctrl-E and
so on; Up and Down recall earlier commands, also those of earlier runs;
Tab after the side and method words completes a card name
(c a ゲ and Tab), and a second Tab lists the names it could be.
QFIND_EDIT=off turns the editing off, QFIND_HISTORY=off the history.

TEXT
    "$qfind"
    exit $?
fi

if [ -t 1 ]; then
    echo "(Not a UTF-8 terminal here: showing command-line searches as UTF-8 instead."
    echo " On a terminal that shows UTF-8, LANG=C.UTF-8 make demo or"
    echo " QFIND_ENCODING=utf-8 make demo gives the interactive program.)"
    echo
fi
QFIND_ENCODING=utf-8
export QFIND_ENCODING

# Runs qfind with the given arguments, the command shown first.
show() {
    printf '$ qfind %s\n' "$*"
    "$qfind" "$@"
    echo
}

show R P alley
show C A ゲート
show C F sluice R X gate
printf '$ printf %s | qfind\n' "'# a comment\\nr a loopback\\n'"
printf '# a comment\nr a loopback\n' | "$qfind"
