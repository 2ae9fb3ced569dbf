"""What an installed tree of qfind must hold and do, for the install and the
package tests: the tree is what `cmake --install --strip` or the package put
under one prefix (a scratch prefix, a scratch root's usr/, or /usr)."""

import gzip
import os
import shutil
import subprocess
import tempfile

BANNER = [
    "手抜きQuelvarisカード検索システム",
    "Quelvaris FIND Version 0.1e-12",
    "QUITと入力するか入力を終えると終了します",
]

# qfind R P alley C A Sluicegate, with output not a terminal.
EXPECTED = BANNER + [
    "-" * 50,
    "カード名：Neon Alley",
    "タイプ：リソース：場所",
    "テキスト：",
    "あなたのターン開始時に、資金1を得る。",
    "",
    "イラストライター：",
    "入手頻度：C",
    "-" * 50,
    "カード名：Sluicegate",
    "タイプ：アイス：迷路",
    "テキスト：",
    "強度1。",
    "◆ランナーは次のアイスを飛ばせない。",
    "◆資金1を得る。",
    "「水門は一度開けば閉じない。」",
    "イラストライター：Nadia Fictive",
    "入手頻度：C",
]

# Paths under the prefix that every installed tree holds. Further programs
# in bin/ (each with its manual page) are welcome and checked alike.
FILES = [
    "bin/qfind",
    "share/man/man1/qfind.1.gz",
    "share/doc/qfind/examples/corp.txt",
    "share/doc/qfind/examples/runner.txt",
    "share/doc/qfind/README.md",
    "share/doc/qfind/card-lists.md",
    "share/doc/qfind/copyright",
    "share/doc/qfind/changelog.gz",
]


def sections(path):
    """The names of the ELF sections of `path`, as readelf lists them."""
    listing = subprocess.run(["readelf", "-S", "--wide", path], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, check=True).stdout.decode()
    names = set()
    for line in listing.splitlines():
        if "]" in line and line.lstrip().startswith("["):
            fields = line.split("]", 1)[1].split()
            if fields:
                names.add(fields[0])
    return names


def hardening_failures(path):
    """What the program at `path` lacks of the hardening of Debian's builds:
    PIE, full RELRO (BIND_NOW), stack protection and fortified calls."""
    def listing(option):
        return subprocess.run(["readelf", option, "--wide", path], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, check=True).stdout.decode()
    failures = []
    if "DYN" not in listing("-h"):
        failures.append("not position independent (PIE)")
    if "GNU_RELRO" not in listing("-l"):
        failures.append("no RELRO segment")
    if "BIND_NOW" not in listing("-d") and "NOW" not in listing("-d").split("Flags:")[-1]:
        failures.append("relocations not bound at start-up (BIND_NOW)")
    symbols = listing("--dyn-syms")
    if "__stack_chk_fail" not in symbols:
        failures.append("no stack protection (__stack_chk_fail)")
    if "_chk@" not in symbols.replace("__stack_chk_fail@", ""):
        failures.append("no fortified C library call (*_chk)")
    return failures


def run(program, arguments, cwd):
    return subprocess.run([program] + arguments, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)


def programs_in(prefix):
    """The names in bin/ under `prefix`: every program installed there."""
    return sorted(os.listdir(os.path.join(prefix, "bin")))


def check_tree(prefix, version, programs, hardened):
    """The failures found in the tree under `prefix`, whose bin/ holds
    `programs` (the names), as sentences; `hardened`: the programs must
    show the hardening flags."""
    failures = []
    for path in FILES:
        if not os.path.isfile(os.path.join(prefix, path)):
            failures.append("%s is missing" % path)
    if failures:
        return failures

    bindir = os.path.join(prefix, "bin")
    for name in programs:
        program = os.path.join(bindir, name)
        if not os.access(program, os.X_OK):
            failures.append("bin/%s is not executable" % name)
        left = sections(program) & {".symtab", ".debug_info", ".debug_line", ".comment"}
        if left:
            failures.append("bin/%s is not stripped: it has %s" % (name, ", ".join(sorted(left))))
        if hardened:
            failures += ["bin/%s: %s" % (name, f) for f in hardening_failures(program)]
        if not any(os.path.isfile(os.path.join(prefix, "share/man/man1", name + ending))
                   for ending in (".1.gz", ".1")):
            failures.append("bin/%s has no manual page" % name)

    title = gzip.open(os.path.join(prefix, "share/man/man1/qfind.1.gz")).readline()
    if not title.startswith(b".TH QFIND 1 ") or b'"qfind %s"' % version.encode() not in title:
        failures.append("the manual page's title line is %r, not of version %s" % (title, version))
    changelog = gzip.open(os.path.join(prefix, "share/doc/qfind/changelog.gz")).readline()
    if not changelog.startswith(b"qfind (%s) " % version.encode()):
        failures.append("the changelog begins %r, not with version %s" % (changelog, version))
    copyright_text = open(os.path.join(prefix, "share/doc/qfind/copyright")).read()
    if "the qfind authors" not in copyright_text or "No licence" not in copyright_text:
        failures.append("the copyright file names no authors or no licence state")

    # The installed program on the installed samples, in a directory of
    # their copies, as a user runs it.
    program = os.path.join(bindir, "qfind")
    with tempfile.TemporaryDirectory(prefix="qfind-lists-") as lists:
        for name in ("corp.txt", "runner.txt"):
            shutil.copy(os.path.join(prefix, "share/doc/qfind/examples", name), lists)
        found = run(program, ["R", "P", "alley", "C", "A", "Sluicegate"], lists)
        want = "".join(line + "\n" for line in EXPECTED).encode("cp932")
        if (found.returncode, found.stdout, found.stderr) != (0, want, b""):
            failures.append("installed qfind exited with %d and printed:\n%s\nexpected:\n%s%s" % (
                found.returncode, found.stdout.decode("cp932", errors="replace"),
                want.decode("cp932"), found.stderr.decode(errors="replace")))
        shown = run(program, ["--version"], lists)
        # The second line tells whether the build edits typed lines.
        # --version is for people: in a UTF-8 locale it is UTF-8 also here.
        editing = [b""] + [text.encode(code) for text in ("行編集：libedit\n", "行編集：なし\n")
                           for code in ("cp932", "utf-8")]
        if shown.returncode != 0 or shown.stdout not in [b"qfind %s\n" % version.encode() + e for e in editing]:
            failures.append("installed qfind --version gave %d, %r" % (shown.returncode, shown.stdout))
    return failures
