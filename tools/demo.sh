#!/bin/sh
# make demo: runs qfind on the sample card lists so that a person at a UTF-8
# terminal reads proper Japanese. qfind itself always writes Shift-JIS.
#
# At a terminal, with a luit that can translate Shift-JIS, the program runs
# interactively under `luit -encoding SJIS` in a scratch copy of the samples.
# Otherwise (no terminal, no luit, or a luit without its Shift-JIS tables)
# a few command-line searches are shown through iconv instead.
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

# luit lists SJIS among its encodings even when the tables it needs (Debian's
# xfonts-encodings) are missing, and then fails or crashes. So it is tried
# first on a pseudo-terminal of its own with a known word, カード.
luit_reads_sjis() {
    command -v luit >/dev/null 2>&1 || return 1
    command -v script >/dev/null 2>&1 || return 1
    command -v timeout >/dev/null 2>&1 || return 1
    seen=$(timeout 10 script -qec "luit -encoding SJIS -- printf '\\203J\\201[\\203h'" /dev/null \
        </dev/null 2>/dev/null) || return 1
    case $seen in
    *カード*) return 0 ;;
    *) return 1 ;;
    esac
}

if [ -t 0 ] && [ -t 1 ]; then
    if luit_reads_sjis; then
        cat <<'TEXT'
qfind on the sample card lists, under luit -encoding SJIS.
Type a command of three words at COMMAND>, for example:
    r p gate        Runner cards whose name holds "gate"
    c a ゲート      the Corporation card named ゲート exactly
After each card: Enter for the next one, Q and Enter to stop.
QUIT (or Ctrl-D) leaves the program; Ctrl-C is ignored.

TEXT
        luit -encoding SJIS -- "$qfind"
        exit $?
    fi
    echo "(No luit that reads Shift-JIS here: it needs Debian's x11-utils and"
    echo " xfonts-encodings. Showing command-line searches through iconv instead.)"
    echo
fi

# Runs qfind with the given arguments and shows its output as UTF-8. The
# first argument is the command as a person would read it.
show() {
    shown=$1
    shift
    printf '$ qfind %s | iconv -f CP932 -t UTF-8\n' "$shown"
    "$qfind" "$@" | iconv -f CP932 -t UTF-8
    echo
}

sjis() {
    printf '%s' "$1" | iconv -f UTF-8 -t CP932
}

show 'R P alley' R P alley
show 'C A "$(printf %s ゲート | iconv -f UTF-8 -t CP932)"' C A "$(sjis ゲート)"
show 'C F sluice R X gate' C F sluice R X gate
printf '$ printf %s | qfind | iconv -f CP932 -t UTF-8\n' "'# a comment\\nr a loopback\\n'"
printf '# a comment\nr a loopback\n' | "$qfind" | iconv -f CP932 -t UTF-8
