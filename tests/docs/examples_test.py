#!/usr/bin/env python3
"""Runs every example of the README (and of the other documents named) and
compares what it prints with what the document shows.

Usage: examples_test.py QFIND SAMPLES-DIRECTORY DOCUMENT...

An example is a fenced block right after one of these comments:

    <!-- example: shell -->
        Lines that begin with "$ " are shell commands; every other line is
        what they print. The commands run one after another in one bash,
        with `qfind` (and `qfind-check`, built beside it) on the PATH, in a
        scratch copy of the sample lists (corp.txt and runner.txt), with
        LANG=C.UTF-8, as in a user's shell, no other locale setting and no
        QFIND_ENCODING; standard input is empty and not a terminal. What they print (standard output and standard
        error together) must be the other lines, exactly.

    <!-- example: terminal -->
        The first line is "$ qfind", maybe with arguments; the rest is the
        screen as a person at a UTF-8 terminal sees it. The program runs on
        a pseudo-terminal in a scratch copy of the sample lists, with
        LANG=C.UTF-8 and no other locale setting, and the line editor off
        (QFIND_EDIT=off: the screen is taken from the bytes the terminal
        gets, which the editor's redrawing would change, not from what a
        person sees). What follows "COMMAND>" on a line, and the line
        after each pager line, is what the person types: it is typed (as
        UTF-8) once the screen has reached that point. The screen must be
        the block, exactly.

    <!-- example: file NAME -->
        The block is a file, as shown (UTF-8, LF line ends), that is put
        into the scratch directory of every later example of the same
        document.
"""

import difflib
import os
import pty
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

PAGER_LINE = "-とりあえずEnterなら次、QとしてからEnterで中止だ--"
PROMPT = "COMMAND>"
STEP_SECONDS = 10

MARK = re.compile(r"^<!-- example: (shell|terminal|file ([\w.-]+)) -->\s*$")
FENCE = re.compile(r"^(```+|~~~+)")


def find_examples(document):
    """Yields (line number, kind, block lines) for every marked block; the
    kind of a file block is (file, name)."""
    lines = open(document, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        mark = MARK.match(lines[i])
        i += 1
        if not mark:
            continue
        kind = ("file", mark.group(2)) if mark.group(2) else mark.group(1)
        start = i
        while i < len(lines) and not lines[i].strip():
            i += 1
        fence = FENCE.match(lines[i]) if i < len(lines) else None
        if not fence:
            yield start, kind, None
            continue
        close = fence.group(1)
        i += 1
        first = i
        while i < len(lines) and lines[i].rstrip() != close:
            i += 1
        yield first, kind, lines[first:i]
        i += 1


def differences(expected, got):
    """None when equal, else a diff from the document's text to what ran."""
    if got == expected:
        return None
    diff = difflib.unified_diff(expected.splitlines(), got.splitlines(),
                                "document", "program", lineterm="")
    return "output differs:\n" + "\n".join(diff)


def scratch_lists(samples, files, into):
    """The sample lists and the document's files so far, in `into`."""
    for name in ("corp.txt", "runner.txt"):
        shutil.copy(os.path.join(samples, name), os.path.join(into, name))
    for name, text in files.items():
        with open(os.path.join(into, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


def clean_environment():
    """This environment without its locale settings and QFIND_ENCODING."""
    return {k: v for k, v in os.environ.items()
            if k not in ("LANG", "LANGUAGE", "QFIND_ENCODING") and not k.startswith("LC_")}


def run_shell(qfind, samples, files, block):
    commands = [line[2:] for line in block if line.startswith("$ ")]
    expected = "".join(line + "\n" for line in block if not line.startswith("$ "))
    if not commands:
        return "the block holds no command line"
    with tempfile.TemporaryDirectory(prefix="qfind-examples-") as scratch:
        bin_dir = os.path.join(scratch, "bin")
        lists = os.path.join(scratch, "lists")
        os.mkdir(bin_dir)
        os.mkdir(lists)
        os.symlink(qfind, os.path.join(bin_dir, "qfind"))
        checker = os.path.join(os.path.dirname(qfind), "qfind-check")
        if os.path.exists(checker):
            os.symlink(checker, os.path.join(bin_dir, "qfind-check"))
        scratch_lists(samples, files, lists)
        env = dict(clean_environment(), LANG="C.UTF-8",
                   PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        run = subprocess.run(["bash", "-c", "\n".join(commands) + "\n"], cwd=lists, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=60)
    return differences(expected, run.stdout.decode("utf-8", errors="replace"))


def typed_lines(screen):
    """(length of the screen before it, line) for each line typed in a
    terminal transcript."""
    pairs = []
    at = 0
    previous = None
    for line in screen.splitlines(keepends=True):
        text = line.rstrip("\n")
        if text.startswith(PROMPT):
            pairs.append((at + len(PROMPT), text[len(PROMPT):]))
        elif previous == PAGER_LINE:
            pairs.append((at, text))
        previous = text
        at += len(line)
    return pairs


def screen_text(raw):
    return raw.replace(b"\r\n", b"\n").decode("utf-8", errors="replace")


def run_terminal(qfind, samples, files, block):
    words = shlex.split(block[0][2:]) if block and block[0].startswith("$ ") else []
    if words[:1] != ["qfind"]:
        return "the first line is not \"$ qfind ...\""
    arguments = [w.encode("utf-8") for w in words[1:]]
    expected = "".join(line + "\n" for line in block[1:])

    with tempfile.TemporaryDirectory(prefix="qfind-examples-") as scratch:
        scratch_lists(samples, files, scratch)
        master, slave = pty.openpty()
        child = subprocess.Popen([qfind.encode()] + arguments, cwd=scratch,
                                 env=dict(clean_environment(), LANG="C.UTF-8", QFIND_EDIT="off"),
                                 stdin=slave, stdout=slave, stderr=slave, close_fds=True)
        os.close(slave)
        raw = b""

        def read_until(length):
            nonlocal raw
            deadline = time.monotonic() + STEP_SECONDS
            while length is None or len(screen_text(raw)) < length:
                left = deadline - time.monotonic()
                if left <= 0:
                    return
                ready, _, _ = select.select([master], [], [], left)
                if not ready:
                    continue
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the program has ended and closed the terminal
                    return
                if not chunk:
                    return
                raw += chunk

        for at, line in typed_lines(expected):
            read_until(at)
            os.write(master, line.encode("utf-8") + b"\n")
        read_until(None)
        try:
            status = child.wait(timeout=STEP_SECONDS)
        except subprocess.TimeoutExpired:
            child.kill()
            status = child.wait()
        os.close(master)
    problem = differences(expected, screen_text(raw))
    return problem and "exit status %d, %s" % (status, problem)


def main():
    qfind, samples = os.path.abspath(sys.argv[1]), sys.argv[2]
    count = 0
    failures = 0
    for document in sys.argv[3:]:
        files = {}
        found = 0
        for number, kind, block in find_examples(document):
            found += 1
            if block is None:
                problem = "no fenced block follows the mark"
            elif kind == "shell":
                problem = run_shell(qfind, samples, files, block)
            elif kind == "terminal":
                problem = run_terminal(qfind, samples, files, block)
            else:
                files[kind[1]] = "".join(line + "\n" for line in block)
                continue
            count += 1
            if problem:
                failures += 1
                print("FAIL: %s line %d (%s example): %s" % (document, number, kind, problem))
        if found == 0:
            failures += 1
            print("FAIL: no marked example found in", document)
    print("examples: %d passed, %d failed" % (count - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
