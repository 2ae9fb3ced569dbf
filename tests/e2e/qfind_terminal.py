#!/usr/bin/env python3
"""Whole-program tests of qfind on a pseudo-terminal (Linux).

    python3 tests/e2e/qfind_terminal.py --program PATH [-k SUBSTRING]

Each case starts the program on a new pseudo-terminal set up as an ordinary
terminal (canonical input, echo, Ctrl-C as the interrupt key, Ctrl-D as the
end of input, Ctrl-V to type a control character as it is), in a scratch
directory with the case's card lists, with the encoding pinned to the
program's own bytes (LC_ALL=C, QFIND_ENCODING=cp932) unless the case gives
an environment of its own. Standard input, standard output or neither can
be moved to a file instead.

A case is a script of what the terminal must show and what the user types.
Before every key the test waits a moment and then checks that the terminal
shows exactly what it should up to there, no more, so output that comes too
early, too late or not at all fails; every wait has a time limit, so a hang
fails too. What the terminal shows is compared with its CR LF line ends
taken as LF. What the user types is echoed by the terminal; the script
says what each key echoes. When the last thing a script does is type, the
echo of those keys may be lost: a pseudo-terminal whose program has ended
can drop output that it has not yet handed on, so that echo is not required.
"""

import argparse
import difflib
import os
import select
import shutil
import signal
import sys
import tempfile
import termios
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from qfind_e2e import (ABC, BANNER, FORMAT, PAGER, PROMPT, Card, card_list,  # noqa: E402
                       environment, report, shown, sj, visible)

WAIT = 10      # seconds: the longest wait for output or for the end
SETTLE = 0.15  # seconds of quiet before each key
IUTF8 = getattr(termios, "IUTF8", 0o40000)  # Linux's value, where the module lacks it


def lines(*groups):
    """Output lines, each with its line end; a group is a line or a list."""
    flat = []
    for group in groups:
        flat += group if isinstance(group, list) else [group]
    return b"".join(sj(line) + b"\n" for line in flat)


class Keys:
    """Bytes the user types, and what the terminal echoes for them."""

    def __init__(self, keys, echo):
        self.keys, self.echo = keys, echo


class FeedList:
    """The card list `name`, a FIFO that the program is waiting to open, is
    written with `content` and closed."""

    def __init__(self, name, content):
        self.name, self.content = name, content


def typed(text):
    """A line typed and ended with Enter (which sends CR)."""
    return Keys(sj(text) + b"\r", sj(text) + b"\n")


ENTER = typed("")
CTRL_C = Keys(b"\x03", b"^C")
CTRL_D = Keys(b"\x04", b"")
# Ctrl-V first, so that Ctrl-Z is passed on as the byte 0x1A; the terminal
# shows a caret while it waits for the quoted key.
CTRL_Z_ENTER = Keys(b"\x16\x1a\r", b"^\b^Z\n")

BANNER_OUT = lines(BANNER)
PROMPT_OUT = sj(PROMPT)
PAGER_OUT = lines(PAGER)

DOOR_1 = Card("Door One", "アイス", ["一枚目の扉。"], "", "A. Painter", "C")
DOOR_2 = Card("Door Two", "アイス", [], "「二枚目の扉。」", "B. Painter", "U")
LISTS = {"corp.txt": card_list(DOOR_1, ABC, DOOR_2), "runner.txt": card_list()}


def card_out(card):
    return lines(shown(card))


class Case:
    def __init__(self, name, script, status=0, args=(), stdin=None, stdout_file=None,
                 env=None, lists=None, utf8_terminal=False, fifo=None):
        """`script` alternates expected terminal output (bytes) and Keys or
        FeedList steps. `stdin`: bytes read from a file instead of the
        terminal. `stdout_file`: the bytes expected in a file that takes
        standard output. `env`: the environment (by default the encoding
        pinned to the program's bytes); `lists`: the card lists (by default
        LISTS); `utf8_terminal`: erasing takes the typed bytes as UTF-8, as a
        UTF-8 terminal has it. `fifo`: the name of a card list that is a FIFO."""
        self.name, self.script, self.status = name, script, status
        self.args, self.stdin, self.stdout_file = list(args), stdin, stdout_file
        self.env = environment() if env is None else env
        self.lists = LISTS if lists is None else lists
        self.utf8_terminal = utf8_terminal
        self.fifo = fifo


CASES = []


def case(*args, **kwargs):
    CASES.append(Case(*args, **kwargs))


# ---- the prompt loop -----------------------------------------------------------

case("prompt: before each read, none after a comment line, none after QUIT", [
    BANNER_OUT, PROMPT_OUT,
    typed("# a comment"), typed("C A abc"), card_out(ABC), PAGER_OUT, ENTER, PROMPT_OUT,
    ENTER, lines(FORMAT), PROMPT_OUT,
    typed("C A nothing"), PROMPT_OUT,
    typed("QUIT"),
])
# The prompt's line is ended, so that the shell's prompt has a line of its own.
case("prompt: Ctrl-D ends the run", [BANNER_OUT, PROMPT_OUT, CTRL_D, b"\n"])
case("prompt: a typed Ctrl-Z ends the run", [
    BANNER_OUT, PROMPT_OUT, typed("C A nothing"), PROMPT_OUT, CTRL_Z_ENTER])
case("prompt: Ctrl-C at the prompt and at the pager changes nothing", [
    BANNER_OUT, PROMPT_OUT, CTRL_C, typed("C A abc"), card_out(ABC), PAGER_OUT,
    CTRL_C, ENTER, PROMPT_OUT,
    CTRL_C, CTRL_C, typed("quit"),
])

# ---- pager answers ---------------------------------------------------------------
# Two cards match "door". Only the first byte of an answer counts and the
# rest of the typed line is dropped, so after any answer the program waits
# for a new line; the prompt loop then goes on as usual.

for label, answer, stops in [
    ("Enter", ENTER, False),
    ("q", typed("q"), True),
    ("Q", typed("Q"), True),
    ("quit", typed("quit"), True),
    ("next", typed("next"), False),
    ("blank q", typed(" q"), False),
    ("a Japanese character", typed("あ"), False),
    ("Ctrl-Z and Enter", CTRL_Z_ENTER, False),
    ("Ctrl-D", CTRL_D, False),
]:
    second = [] if stops else [card_out(DOOR_2), PAGER_OUT, ENTER]
    case(f"pager: {label}", [
        BANNER_OUT, PROMPT_OUT, typed("C P door"), card_out(DOOR_1), PAGER_OUT, answer,
        *second, PROMPT_OUT,
        typed("C A abc"), card_out(ABC), PAGER_OUT, ENTER, PROMPT_OUT, typed("quit"),
    ])

case("pager: stopping one command-line group does not stop the next", [
    BANNER_OUT, card_out(DOOR_1), PAGER_OUT, typed("q"), card_out(ABC), PAGER_OUT, ENTER,
], args=["C", "F", "door", "C", "A", "abc"])

# ---- output is on the screen before the program waits ----------------------------
# Each line goes to the terminal when it is complete, also when the program
# then waits for something other than the user: here the opening of a card
# list that is a FIFO, which waits until the list's writer comes.

case("terminal output: the banner is shown before a card list that waits", [
    BANNER_OUT, FeedList("corp.txt", card_list(DOOR_1, ABC)), card_out(ABC), PAGER_OUT, ENTER,
], args=["C", "A", "abc"], fifo="corp.txt")

# ---- one of the two redirected ---------------------------------------------------

case("stdout to a file: prompts go into it, no pager prompt",
     [typed("C P door"), typed("quit")],
     stdout_file=BANNER_OUT + PROMPT_OUT + card_out(DOOR_1) + card_out(DOOR_2) + PROMPT_OUT)

# The pager looks at the next byte of the input file and leaves it there, so
# the prompt loop still reads the line it begins.
case("stdin from a file: q from the next line stops, and that line is read",
     [BANNER_OUT, card_out(DOOR_1), PAGER_OUT], stdin=b"C P door\nquit\nC A abc\n")
case("stdin from a file: the next command line is not lost",
     [BANNER_OUT, card_out(DOOR_1), PAGER_OUT, card_out(DOOR_2), PAGER_OUT,
      card_out(ABC), PAGER_OUT],
     stdin=b"C P door\r\nC A abc")
# An empty line as the answer goes on and is then read as a command; a
# Ctrl-Z as the answer goes on, and ends the input for the prompt loop.
case("stdin from a file: an empty line and a Ctrl-Z as answers",
     [BANNER_OUT, card_out(DOOR_1), PAGER_OUT, card_out(DOOR_2), PAGER_OUT, lines(FORMAT),
      card_out(ABC), PAGER_OUT],
     stdin=b"C P door\r\n\r\nC A abc\r\n\x1aC A abc\r\n")

# A Ctrl-Z ends the input file for good: the pager's reset does not bring
# back the q after it, so both cards are shown and nothing more is read.
case("stdin from a file: nothing after a Ctrl-Z is an answer",
     [BANNER_OUT, card_out(DOOR_1), PAGER_OUT, card_out(DOOR_2), PAGER_OUT],
     stdin=b"C P door\x1aq\n")


def filler(size):
    """Comment lines of `size` bytes in all."""
    lines = []
    while size > 0:
        n = min(size, 100)
        lines.append(b"#" + b"c" * (n - 2) + b"\n" if n >= 2 else b"\n")
        size -= n
    return b"".join(lines)


# The answer line CR, q, LF reads as q wherever it stands in a command file,
# here at each of the usual buffer sizes. The program reads such a file in
# one go, so none of these CRs ends a read; the pager_answer unit test gives
# the pager a CR at the end of the bytes at hand.
for size in [512, 1024, 2048, 4096, 8192, 16384, 32768, 65536]:
    command = b"C P door\n"
    case(f"stdin from a file: CR q as the answer, the CR at byte {size}",
         [BANNER_OUT, card_out(DOOR_1), PAGER_OUT, lines(FORMAT)],
         stdin=filler(size - 1 - len(command)) + command + b"\rq\n")

# ---- running ---------------------------------------------------------------------

class Failure(Exception):
    pass


def normal_terminal(fd, utf8=False):
    """Sets `fd` up as an ordinary interactive terminal."""
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(fd)
    # IUTF8 makes erasing treat the typed bytes as UTF-8.
    iflag = (iflag | termios.ICRNL) & ~(termios.INLCR | termios.IGNCR | IUTF8)
    iflag |= IUTF8 if utf8 else 0
    oflag |= termios.OPOST | termios.ONLCR
    lflag |= (termios.ICANON | termios.ECHO | termios.ECHOE | termios.ECHOK | termios.ECHOCTL
              | termios.ECHOKE | termios.ISIG | termios.IEXTEN)
    lflag &= ~termios.NOFLSH
    cc[termios.VINTR], cc[termios.VEOF] = b"\x03", b"\x04"
    cc[termios.VSUSP], cc[termios.VLNEXT] = b"\x1a", b"\x16"
    termios.tcsetattr(fd, termios.TCSANOW, [iflag, oflag, cflag, lflag, ispeed, ospeed, cc])


class Run:
    """The program on a pseudo-terminal, and everything the terminal showed."""

    def __init__(self, program, case, scratch):
        cwd = scratch / "cwd"
        cwd.mkdir()
        for name, content in case.lists.items():
            (cwd / name).write_bytes(content)
        if case.fifo is not None:
            (cwd / case.fifo).unlink()
            os.mkfifo(cwd / case.fifo)
        self.cwd = cwd
        stdin_path = scratch / "stdin"
        if case.stdin is not None:
            stdin_path.write_bytes(case.stdin)
        self.stdout_path = scratch / "stdout"
        self.pid, self.master = os.forkpty()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                normal_terminal(0, case.utf8_terminal)
                if case.stdin is not None:
                    os.dup2(os.open(stdin_path, os.O_RDONLY), 0)
                if case.stdout_file is not None:
                    os.dup2(os.open(self.stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 1)
                # As a shell would start it, whatever this test inherited.
                for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP, signal.SIGPIPE):
                    signal.signal(number, signal.SIG_DFL)
                os.execve(program, [program, *case.args], case.env)
            except BaseException:
                traceback.print_exc()  # onto the terminal, where the failure shows it
            os._exit(127)
        self.shown = b""
        self.status = None

    def screen(self):
        return self.shown.replace(b"\r\n", b"\n")

    def read(self, timeout):
        """Takes what the terminal shows within `timeout`; False once closed."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the program's side of the terminal is closed
            data = b""
        self.shown += data
        return bool(data)

    def running(self):
        if self.status is None:
            pid, raw = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(raw)
        return self.status is None

    def settle(self, expected):
        """Waits until the terminal shows `expected` and then stays quiet."""
        deadline = time.monotonic() + WAIT
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            before = len(self.shown)
            if not self.read(0.02):
                break
            now = time.monotonic()
            if len(self.shown) != before:
                quiet_since = now
            screen = self.screen()
            if len(screen) > len(expected) or (screen == expected and now - quiet_since >= SETTLE):
                break
        if self.screen() != expected:
            raise Failure(self.mismatch(expected))

    def feed_list(self, step):
        # Opening without waiting fails until the program has begun to open
        # the FIFO for reading; a program that never does fails the case.
        deadline = time.monotonic() + WAIT
        while True:
            try:
                fifo = os.open(self.cwd / step.name, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise Failure(f"{step.name} not opened after {WAIT} s")
                time.sleep(0.02)
        try:
            os.set_blocking(fifo, True)
            os.write(fifo, step.content)
        finally:
            os.close(fifo)

    def finish(self, expected, status, echo_from=None):
        """Waits for the end. `echo_from`: where in `expected` the echo of
        the last keys begins, when nothing is expected after it; that echo
        may be cut short or lost."""
        deadline = time.monotonic() + WAIT
        while self.running():
            if time.monotonic() > deadline:
                raise Failure(f"no end after {WAIT} s")
            self.read(0.02)
        while self.read(0.2):
            pass
        screen = self.screen()
        echo_lost = (echo_from is not None and len(screen) >= echo_from
                     and expected.startswith(screen))
        if screen != expected and not echo_lost:
            raise Failure(self.mismatch(expected))
        if self.status != status:
            raise Failure(f"exit status {self.status}, expected {status}")

    def mismatch(self, expected):
        diff = difflib.unified_diff(visible(expected), visible(self.screen()),
                                    "expected", "terminal", lineterm="")
        state = "running" if self.running() else f"ended with {self.status}"
        return "\n".join([f"the terminal differs ({state}; - expected, + shown):",
                          *["  " + line for line in diff]])

    def stop(self):
        if self.running():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)


def run_case(program, case):
    """Runs one case; returns failure lines (empty when it passed)."""
    scratch = Path(tempfile.mkdtemp(prefix="qfind-tty-"))
    run = Run(program, case, scratch)
    expected = b""
    echo_from = None
    try:
        for step in case.script:
            if isinstance(step, bytes):
                expected += step
                echo_from = None
                continue
            run.settle(expected)
            if not run.running():
                raise Failure(f"ended with status {run.status} before the user was done")
            if isinstance(step, FeedList):
                run.feed_list(step)
                continue
            os.write(run.master, step.keys)
            echo_from = len(expected)
            expected += step.echo
        run.finish(expected, case.status, echo_from)
        if case.stdout_file is not None:
            got = run.stdout_path.read_bytes()
            if got != case.stdout_file:
                diff = difflib.unified_diff(visible(case.stdout_file), visible(got),
                                            "expected", "actual", lineterm="")
                raise Failure("\n".join(["the output file differs (- expected, + actual):",
                                         *["  " + line for line in diff]]))
        return []
    except Failure as failure:
        return str(failure).split("\n")
    finally:
        run.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the qfind binary")
    parser.add_argument("-k", dest="select", default="", help="run cases whose name holds this")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}")

    chosen = [c for c in CASES if options.select in c.name]
    if not chosen:
        sys.exit(f"no case name holds {options.select!r}")
    failed = 0
    for c in chosen:
        failed += report(c.name, run_case(program, c))
    print(f"{len(chosen) - failed} passed, {failed} failed, {len(chosen)} cases")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
