# Shared by the whole-program fault scripts: a scratch directory with the
# sample card lists, and a tally that ends in "N passed, N failed".
set -u
qfind=$(realpath "${1:?usage: $0 path/to/qfind}")
samples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../samples" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qfind-faults-XXXXXX")
trap 'chmod -R u+rwx "$scratch"; rm -rf "$scratch"' EXIT
passed=0
failed=0

# A directory of its own for each case, with both sample lists in it.
fresh() {
    local dir=$scratch/$1
    mkdir -p "$dir"
    cp "$samples/corp.txt" "$samples/runner.txt" "$dir/"
    cd "$dir"
}

pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
