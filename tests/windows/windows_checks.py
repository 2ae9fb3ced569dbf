#!/usr/bin/env python3
"""What the Windows build of qfind must do beyond the whole-program cases of
tests/e2e, run under Wine.

    python3 tests/windows/windows_checks.py --program qfind.exe --emulator CMD

- every line of standard output ends in CR LF, whatever the line holds;
- standard input is read in binary mode, so that our own text rules see
  every byte: CR CR LF leaves one CR at the end of the line, where the C
  runtime's text mode would first make it CR LF and leave none;
- the NUL device is no terminal: output sent there never waits at the pager;
- a "*" argument reaches the program as it is, not as file names;
- standard input closed at start-up is a read error, not a hang;
- a failed run gives the exit code 255 as Windows sees it, not -1;
- a Japanese argument, given in the shell's UTF-8, reaches the program
  through the wide command line and finds its card in any code page.

Every run has QFIND_ENCODING=cp932 and LANG=C.UTF-8, so that the bytes mean
the same on any machine.

Expected output is built with the functions of tests/e2e/qfind_e2e.py.
"""

import argparse
import os
import shlex
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from qfind_e2e import (ABC, BLUE_GATE, FORMAT, LISTS, SIDE, Card, card_list,  # noqa: E402
                       environment, out, shown)

TIMEOUT = 20  # seconds per run; a hang fails the check
HOLD_OPEN = "hold open"  # standard input: a pipe that neither delivers nor ends
CLOSED = "closed"        # standard input: no descriptor 0 at all

STAR = Card("Star*", "*")
PATTERN_LISTS = {"corp.txt": card_list(STAR, ABC), "runner.txt": LISTS["runner.txt"]}
ABC_CR = Card("abc\r")
GATE = Card("門は説明用", "ゲート")
JAPANESE_LISTS = {"corp.txt": card_list(GATE, ABC), "runner.txt": LISTS["runner.txt"]}
# Wine takes the arguments in the locale's encoding, so the locale is UTF-8;
# the program's encoding is pinned.
ENVIRONMENT = dict(environment("C.UTF-8"), QFIND_ENCODING="cp932")
CR_LISTS = {"corp.txt": card_list(ABC_CR, ABC), "runner.txt": LISTS["runner.txt"]}


def windows_path(path):
    """The path as the program sees it under Wine (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(command, stdin, files):
    """Runs `command` in a scratch directory holding `files`; gives the
    exit status, standard output and standard error, or None after a hang."""
    with tempfile.TemporaryDirectory(prefix="qfind-win-") as scratch:
        for name, content in files.items():
            (Path(scratch) / name).write_bytes(content)
        # Output goes to files, not pipes: a Wine service started on the way
        # may keep what it was given open long after the program has ended.
        # A process group of its own, so that a hang is ended with every
        # process that Wine started for the run.
        out_path, err_path = Path(scratch) / "stdout", Path(scratch) / "stderr"
        with open(out_path, "wb") as stdout, open(err_path, "wb") as stderr:
            options = dict(cwd=scratch, stdout=stdout, stderr=stderr, start_new_session=True,
                           env=ENVIRONMENT)
            held = None  # the writing end of a held-open pipe, closed after the run
            if stdin is CLOSED:
                options["preexec_fn"] = lambda: os.close(0)
            elif stdin is HOLD_OPEN:
                options["stdin"], held = os.pipe()
            else:
                stdin_path = Path(scratch) / "stdin"
                stdin_path.write_bytes(stdin)
                options["stdin"] = os.open(stdin_path, os.O_RDONLY)
            try:
                with subprocess.Popen(command, **options) as child:
                    if "stdin" in options:
                        os.close(options["stdin"])
                    try:
                        child.wait(timeout=TIMEOUT)
                    except subprocess.TimeoutExpired:
                        os.killpg(child.pid, signal.SIGKILL)
                        child.wait()
                        return None
            finally:
                if held is not None:
                    os.close(held)
        return child.returncode, out_path.read_bytes(), err_path.read_bytes()


def crlf(expect):
    return expect.replace(b"\n", b"\r\n")


def checks(emulator, program):
    """(name, command, standard input, card lists, expected status, expected
    output)."""
    exe = emulator + [program]
    # cmd.exe does the redirection, so that the program's standard output is
    # the NUL device itself.
    to_nul = emulator + ["cmd", "/c", windows_path(program)]
    prompt_loop = b'C A abc\nX A abc\n\nC A "Blue Gate"\n'
    return [
        ("output lines end in CR LF", exe, prompt_loop, LISTS, 0,
         crlf(out(shown(ABC), SIDE, FORMAT, shown(BLUE_GATE)))),
        ("CR CR LF in a line of standard input leaves one CR", exe, b"C A abc\r\r\nC A abc\r\n", CR_LISTS, 0,
         crlf(out(shown(ABC_CR), shown(ABC)))),
        # With the pager on, each card would wait for an answer that never comes.
        ("output to NUL does not wait at the pager", to_nul + ["C", "P", "a", ">", "NUL"],
         HOLD_OPEN, LISTS, 0, b""),
        ("a * argument is not expanded", exe + ["C", "P", "*"], b"", PATTERN_LISTS, 0,
         crlf(out(shown(STAR)))),
        ("standard input closed: the prompt loop ends with a read error", exe, CLOSED, LISTS, 255,
         crlf(out())),
        # Under Wine the exit status reaches us cut to a byte; cmd.exe sees
        # the whole exit code.
        ("the exit code after a failure is 255",
         emulator + ["cmd", "/v:on", "/c", windows_path(program), "C", "&", "echo", "!ERRORLEVEL!"],
         b"", LISTS, 255, crlf(out(FORMAT)) + b"255\r\n"),
        ("standard input closed: command-line mode works", exe + ["C", "A", "abc"], CLOSED, LISTS, 0,
         crlf(out(shown(ABC)))),
        ("a Japanese argument arrives through the wide command line",
         exe + ["C", "P", "門は"], b"", JAPANESE_LISTS, 0, crlf(out(shown(GATE)))),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="qfind.exe")
    parser.add_argument("--emulator", required=True, help="command line put before the program")
    options = parser.parse_args()
    program = os.path.abspath(options.program)

    failed = 0
    all_checks = checks(shlex.split(options.emulator), program)
    for name, command, stdin, files, status, expect in all_checks:
        got = run(command, stdin, files)
        if got is None:
            problem = f"no end after {TIMEOUT} s"
        elif got[0] != status:
            problem = f"exit status {got[0]}, expected {status}"
        elif got[1] != expect:
            problem = f"standard output differs:\n       expected {expect!r}\n       actual   {got[1]!r}"
        else:
            problem = None
        print(("FAIL " if problem else "ok   ") + name)
        if problem:
            print("     " + problem)
            if got and got[2]:
                print(f"     standard error {got[2]!r}")
        failed += bool(problem)
        sys.stdout.flush()
    print(f"{len(all_checks) - failed} passed, {failed} failed, {len(all_checks)} checks")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
