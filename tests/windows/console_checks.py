#!/usr/bin/env python3
"""qfind.exe at a console, under Wine: Wine gives a program started on a
pseudo-terminal a console of its own, so the console test, the prompt, the
pager and Ctrl-C can be tried with typed keys.

    python3 tests/windows/console_checks.py --program qfind.exe --emulator CMD

Wine draws its console on the terminal with cursor movements and may stand
in for Shift-JIS bytes as it likes, so only ASCII marks in what it draws
are looked for: COMMAND>, the "Enter" of the pager prompt and card names
without blanks. Typed words are in small letters, so that their echo is
never taken for a card name.

The checks run with QFIND_ENCODING=cp932, so that the bytes mean the same
on any machine, but one: with the encoding left to the program, Wine's
console (whose code page is not 932) shows Japanese card data as the
characters themselves, and Japanese typed there finds its card.

Not covered here, as Wine's console does not pass them on: a typed Ctrl-Z
(it never reaches the program as a byte) and Ctrl-Break (no key for it on a
terminal).
"""

import argparse
import os
import pty
import re
import select
import shlex
import signal
import sys
import tempfile
import termios
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from qfind_e2e import Card, card_list, environment  # noqa: E402

TIMEOUT = 20  # seconds to wait for each mark
CARDS = {"corp.txt": card_list(Card("GateOne", "x"), Card("GateTwo", "x"), Card("GateThree", "x"),
                               Card("ゲート", "アイス")),
         "runner.txt": card_list(Card("Runner", "x"))}
PAGER = b"Enter"  # twice in every pager prompt


class Failure(Exception):
    pass


class Console:
    """The program on a pseudo-terminal, and what Wine drew there so far."""

    def __init__(self, command, cwd, pinned=True):
        self.drawn = b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            env = dict(environment("C.UTF-8"), TERM="xterm")
            if pinned:
                env["QFIND_ENCODING"] = "cp932"
            os.execvpe(command[0], command, env)

    def read(self, seconds):
        """Takes what is drawn within `seconds`; False once the program ended."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        self.drawn += data
        return bool(data)

    def text(self):
        """What was drawn, without the terminal's control sequences."""
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", self.drawn)

    def wait_for(self, mark, count=1):
        """Waits until `mark` has been drawn `count` times in all."""
        end = time.time() + TIMEOUT
        while self.text().count(mark) < count:
            if time.time() > end:
                raise Failure(f"{mark!r} not drawn {count} times in {TIMEOUT} s")
            if not self.read(0.2):
                raise Failure(f"the program ended before {mark!r} was drawn {count} times")

    def type(self, keys):
        # Wine's console switches the terminal to raw input once it is ready;
        # keys typed before that would be echoed and changed by the terminal.
        end = time.time() + TIMEOUT
        while termios.tcgetattr(self.fd)[3] & (termios.ICANON | termios.ECHO):
            if time.time() > end:
                raise Failure("the console never took over the terminal")
            self.read(0.1)
        self.settle(0.2)
        os.write(self.fd, keys)

    def settle(self, seconds=1.0):
        """Lets the console take the last keys before the next ones."""
        end = time.time() + seconds
        while time.time() < end and self.read(0.1):
            pass

    def finish(self):
        """Waits for the end of the run; gives the exit status."""
        end = time.time() + TIMEOUT
        while time.time() < end:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                while self.read(0.1):
                    pass
                return os.waitstatus_to_exitcode(status)
            self.read(0.2)
        raise Failure(f"no end after {TIMEOUT} s")

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)


def pager(console):
    console.wait_for(b"COMMAND>")
    console.type(b"c p gate\r")
    console.wait_for(b"GateOne")
    console.wait_for(PAGER, 2)
    console.type(b"\r")                 # Enter: the next card
    console.wait_for(b"GateTwo")
    console.wait_for(PAGER, 4)
    console.type(b"quit\r")             # q: stop; the rest of the line is dropped
    console.wait_for(b"COMMAND>", 2)
    console.settle()
    if b"GateThree" in console.text():
        raise Failure("the search went on after the answer quit")
    console.type(b"c f gateth\r")
    console.wait_for(b"GateThree")
    console.wait_for(PAGER, 6)
    console.type(b" q\r")               # only the first byte counts: go on
    console.wait_for(b"COMMAND>", 3)
    console.type(b"quit\r")
    status = console.finish()
    if status != 0:
        raise Failure(f"exit status {status}, expected 0")
    # "uit" left over from the answer would have been a command of its own,
    # with a prompt of its own after it.
    prompts = console.text().count(b"COMMAND>")
    if prompts != 3:
        raise Failure(f"{prompts} prompts drawn, expected 3")


def ctrl_c(console):
    console.wait_for(b"COMMAND>")
    console.type(b"\x03")               # at the prompt
    console.settle()
    console.type(b"c f gateo\r")
    console.wait_for(b"GateOne")
    console.wait_for(PAGER, 2)
    console.type(b"\x03")               # at the pager
    console.settle()
    console.type(b"\r")
    console.wait_for(b"COMMAND>", 2)
    console.type(b"quit\r")
    status = console.finish()
    if status != 0:
        raise Failure(f"exit status {status}, expected 0")


def japanese(console):
    console.wait_for("カード検索システム".encode())
    console.wait_for(b"COMMAND>")
    console.type("c a ゲート\r".encode())
    console.wait_for("カード名：ゲート".encode())
    console.wait_for("タイプ：アイス".encode())
    console.wait_for(PAGER, 2)
    console.type(b"\r")
    console.wait_for(b"COMMAND>", 2)
    console.type(b"quit\r")
    status = console.finish()
    if status != 0:
        raise Failure(f"exit status {status}, expected 0")


CHECKS = [
    ("console: prompt, pager answers Enter, quit and ' q'", pager, True),
    ("console: Ctrl-C at the prompt and at the pager is ignored", ctrl_c, True),
    ("console: Japanese shown and typed at a console whose code page is not 932", japanese, False),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="qfind.exe")
    parser.add_argument("--emulator", required=True, help="command line put before the program")
    options = parser.parse_args()
    command = shlex.split(options.emulator) + [os.path.abspath(options.program)]

    failed = 0
    for name, check, pinned in CHECKS:
        with tempfile.TemporaryDirectory(prefix="qfind-console-") as scratch:
            for file_name, content in CARDS.items():
                (Path(scratch) / file_name).write_bytes(content)
            console = Console(command, scratch, pinned)
            try:
                check(console)
                problem = None
            except Failure as failure:
                problem = str(failure)
            finally:
                console.kill()
        print(("FAIL " if problem else "ok   ") + name)
        if problem:
            print("     " + problem)
            print("     drawn: " + repr(console.text()[-600:]))
        failed += bool(problem)
        sys.stdout.flush()
    print(f"{len(CHECKS) - failed} passed, {failed} failed, {len(CHECKS)} checks")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
