#!/usr/bin/env python3
"""Whole-program runs of qfind on descriptors and limits that a parent
program may hand it: non-blocking pipes and terminals, outputs that fail,
a pipe whose reader has gone, a file size limit and a small stack.

    python3 tests/faults/io_faults.py PATH/TO/qfind [-k SUBSTRING]

Each case runs the program in a scratch directory holding the sample card
lists (or a larger list made of many copies of them) and checks the exit
status and the bytes it wrote. What a run must print is taken from the
same command run with ordinary blocking files, so that a case shows that
nothing is lost or added by the descriptor or limit it tests.
"""

import argparse
import fcntl
import os
import pty
import resource
import select
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SAMPLES = Path(__file__).resolve().parents[2] / "samples"
TIMEOUT = 20  # seconds: a run that has not ended by then has hung
SCRATCH = []  # the scratch directories made, removed at the end
# The bytes checked are the program's own: no conversion, whatever the
# locale of the machine.
os.environ.update(LC_ALL="C", QFIND_ENCODING="cp932")


class Failure(Exception):
    pass


def scratch_lists(copies=1):
    """A scratch directory with corp.txt and runner.txt, each made of
    `copies` copies of the sample list."""
    cwd = Path(tempfile.mkdtemp(prefix="qfind-io-"))
    SCRATCH.append(cwd)
    for name in ("corp.txt", "runner.txt"):
        (cwd / name).write_bytes((SAMPLES / name).read_bytes() * copies)
    return cwd


def plain_run(program, cwd, args=(), stdin=b""):
    """Status and output of an ordinary run: input and output plain files."""
    with tempfile.TemporaryFile() as given, tempfile.TemporaryFile() as taken:
        given.write(stdin)
        given.seek(0)
        status = subprocess.run([program, *args], cwd=cwd, stdin=given, stdout=taken,
                                timeout=TIMEOUT).returncode
        taken.seek(0)
        return status, taken.read()


def expect(what, want, got):
    if want != got:
        raise Failure(f"{what}: expected {want!r}, got {got!r}")


def expect_bytes(what, want, got):
    if want != got:
        at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
        raise Failure(f"{what}: {len(got)} bytes, expected {len(want)}; they differ from byte {at}")


def non_blocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def read_all(fd):
    data = b""
    while chunk := os.read(fd, 65536):
        data += chunk
    return data


CASES = []


def case(function):
    CASES.append(function)
    return function


# ---- non-blocking descriptors: "not now" is no failure -------------------------

@case
def non_blocking_output_read_late(program):
    """A non-blocking output pipe that its reader empties only after a while:
    every byte arrives, and the run succeeds."""
    cwd = scratch_lists(copies=200)
    want_status, want = plain_run(program, cwd, ["C", "P", "a"])
    read_end, write_end = os.pipe()
    non_blocking(write_end)
    child = subprocess.Popen([program, "C", "P", "a"], cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=write_end)
    os.close(write_end)
    time.sleep(1)
    got = read_all(read_end)
    os.close(read_end)
    expect("exit status", want_status, child.wait(TIMEOUT))
    expect_bytes("output", want, got)


@case
def non_blocking_input_fed_late(program):
    """An empty non-blocking input pipe that is written only later: the
    prompt loop waits for its commands instead of ending."""
    cwd = scratch_lists()
    commands = b"C P gate\nR A \"Neon Alley\"\nQUIT\n"
    want_status, want = plain_run(program, cwd, stdin=commands)
    read_end, write_end = os.pipe()
    non_blocking(read_end)
    child = subprocess.Popen([program], cwd=cwd, stdin=read_end, stdout=subprocess.PIPE)
    os.close(read_end)
    time.sleep(0.5)
    os.write(write_end, commands[:9])
    time.sleep(0.3)
    os.write(write_end, commands[9:])
    os.close(write_end)
    got, _ = child.communicate(timeout=TIMEOUT)
    expect("exit status", want_status, child.returncode)
    expect_bytes("output", want, got)


@case
def non_blocking_terminal_pager_waits(program):
    """On a terminal that was left non-blocking the pager still waits for
    the answer: nothing is shown after its prompt until Enter is typed."""
    cwd = scratch_lists()
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            non_blocking(0)
            os.execv(program, [program, "R", "P", "alley", "C", "A", "nothing"])
        finally:
            os._exit(127)
    shown = b""
    ended = None

    def take(seconds):
        nonlocal shown
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            if select.select([master], [], [], left)[0]:
                try:
                    data = os.read(master, 4096)
                except OSError:
                    return
                if not data:
                    return
                shown += data
    try:
        prompt = "-とりあえずEnterなら次、QとしてからEnterで中止だ--".encode("cp932")
        take(1.5)
        if not shown.rstrip().endswith(prompt):
            raise Failure(f"the pager prompt is not the last thing shown: {shown[-120:]!r}")
        if (ended := os.waitpid(pid, os.WNOHANG))[0]:
            raise Failure("the run ended without waiting for the pager's answer")
        os.write(master, b"\r")
        deadline = time.monotonic() + TIMEOUT
        while not (ended := os.waitpid(pid, os.WNOHANG))[0]:
            if time.monotonic() > deadline:
                raise Failure("no end after the answer")
            take(0.05)
        expect("exit status", 0, os.waitstatus_to_exitcode(ended[1]))
    finally:
        if not (ended and ended[0]):
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        os.close(master)


# ---- outputs that fail (a full or closed output: faults.sh) --------------------

@case
def reader_gone_command_line(program):
    """The reader of the output pipe has gone: status 255, and the groups
    after the one that found it are not carried out (the second group would
    wait on a FIFO that nobody writes)."""
    cwd = scratch_lists(copies=100)
    (cwd / "runner.txt").unlink()
    os.mkfifo(cwd / "runner.txt")
    read_end, write_end = os.pipe()
    os.close(read_end)
    status = subprocess.run([program, "C", "P", "a", "R", "P", "a"], cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=write_end, timeout=TIMEOUT).returncode
    os.close(write_end)
    expect("exit status", 255, status)


def status_within(child, doing):
    """The exit status of `child`, which must end within TIMEOUT seconds
    now that the reader of its output has gone."""
    try:
        return child.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        raise Failure(f"{doing} after {TIMEOUT} s with its reader gone")


@case
def reader_gone_search_ends(program):
    """The search itself ends when the reader of its output has gone: a
    card list that is a FIFO, written and then held open, is not read on
    (the search would wait on it for ever)."""
    cwd = scratch_lists()
    (cwd / "corp.txt").unlink()
    os.mkfifo(cwd / "corp.txt")
    cards = (SAMPLES / "corp.txt").read_bytes() * 200
    head = subprocess.Popen(["head", "-c", "10"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    child = subprocess.Popen([program, "C", "P", "a"], cwd=cwd, stdin=subprocess.DEVNULL, stdout=head.stdin)
    head.stdin.close()
    # The FIFO opens for writing once the program has opened it to read.
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            writer = os.open(cwd / "corp.txt", os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:
            if child.poll() is not None or time.monotonic() > deadline:
                raise Failure(f"never opened its list (status {child.poll()})")
            time.sleep(0.01)
    os.set_blocking(writer, True)
    try:
        try:
            os.write(writer, cards)
        except BrokenPipeError:
            pass
        expect("exit status", 255, status_within(child, "still reading its list"))
    finally:
        os.close(writer)
        head.wait()


@case
def reader_gone_prompt_loop(program):
    """The same in the prompt loop, with commands that never end: the run
    ends at once instead of reading them for ever."""
    cwd = scratch_lists()
    feeder = subprocess.Popen(["yes", "c p gate"], stdout=subprocess.PIPE)
    head = subprocess.Popen(["head", "-c", "10"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    try:
        child = subprocess.Popen([program], cwd=cwd, stdin=feeder.stdout, stdout=head.stdin)
        feeder.stdout.close()
        head.stdin.close()
        expect("exit status", 255, status_within(child, "still running"))
    finally:
        feeder.kill()
        feeder.wait()
        head.wait()


@case
def file_size_limit(program):
    """A file size limit below the output: the output stops at the limit,
    and the run ends with 255 instead of being killed by a signal."""
    cwd = scratch_lists(copies=20)
    _, want = plain_run(program, cwd, ["C", "P", "a", "R", "P", "a"])
    limit = 10000
    with tempfile.TemporaryFile() as taken:
        status = subprocess.run(
            [program, "C", "P", "a", "R", "P", "a"], cwd=cwd, stdin=subprocess.DEVNULL, stdout=taken,
            timeout=TIMEOUT,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))).returncode
        taken.seek(0)
        got = taken.read()
    expect("exit status", 255, status)
    expect_bytes("output", want[:limit], got)


# ---- a small stack -------------------------------------------------------------

@case
def small_stack(program):
    """A stack of 64 KiB, which plain tools run in with room to spare: the
    same output. The environment is left empty, since its strings take room
    on the same stack."""
    cwd = scratch_lists()
    for args, stdin in [(["R", "P", "alley"], b""), ([], b"C P gate\nR F n\n")]:
        want_status, want = plain_run(program, cwd, args, stdin)
        with tempfile.TemporaryFile() as given:
            given.write(stdin)
            given.seek(0)
            done = subprocess.run(
                [program, *args], cwd=cwd, stdin=given, stdout=subprocess.PIPE, timeout=TIMEOUT, env={},
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_STACK, (65536, 65536)))
        expect("exit status", want_status, done.returncode)
        expect_bytes("output", want, done.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("-k", dest="select", default="")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    chosen = [c for c in CASES if options.select in c.__name__]
    failed = 0
    for c in chosen:
        try:
            c(program)
            print("ok   " + c.__name__)
        except (Failure, OSError, subprocess.TimeoutExpired) as failure:
            failed += 1
            print(f"FAIL {c.__name__}: {failure}")
        sys.stdout.flush()
    for scratch in SCRATCH:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(chosen) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
