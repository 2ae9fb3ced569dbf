#!/usr/bin/env python3
"""qfind-check's command line, exit status and output, and --convert.

    python3 tests/check/command_test.py PROGRAM SAMPLES-DIRECTORY

Each case runs the checker in a scratch directory with the locale C unless
it says otherwise, and compares standard output, standard error and the
exit status exactly.
"""

import os
import subprocess
import sys
import tempfile

from check_cases import write_files

CARD = b"One\r\nIce\r\nEnd the run.\r\n\r\n\r\nA. Painter\r\nC\r\n--\r\n"
BROKEN = b"One\r\nIce\r\n\r\n\r\nA. Painter\r\nC\r\n---\r\n"
HELP_START = b"Usage: qfind-check [OPTION]... [FILE]...\n"
USAGE = (b"Usage: qfind-check [--verbose] [--strict] [FILE]... | --convert [FILE]\n"
         b"Try 'qfind-check --help' for more information.\n")
DUPLICATE_NOTE = b'list.txt:9:1: note: the same name as the card from line 1: "One"\n'


def run(program, arguments, files=None, stdin=b"", env=None, **kwargs):
    with tempfile.TemporaryDirectory() as scratch:
        write_files(scratch, files or {})
        environment = dict(os.environ, LC_ALL="C")
        environment.pop("QFIND_ENCODING", None)
        environment.update(env or {})
        kwargs.setdefault("stdout", subprocess.PIPE)
        return subprocess.run([program, *arguments], cwd=scratch, stderr=subprocess.PIPE, timeout=20, input=stdin,
                              env=environment, **kwargs)


def checked(failures, name, done, stdout, stderr, status):
    if (stdout is not None and done.stdout != stdout) or (stderr is not None and done.stderr != stderr) \
            or done.returncode != status:
        failures.append(name)
        print(f"FAIL {name}: status {done.returncode}, expected {status}")
        print(f"  standard output: {done.stdout[:400]!r}\n  expected:        {stdout!r}")
        print(f"  standard error:  {done.stderr[:400]!r}\n  expected:        {stderr!r}")


def options_and_files(program, failures):
    lists = {"list.txt": CARD + CARD}
    cases = [
        ("default lists", [], {"corp.txt": CARD, "runner.txt": BROKEN}, b"",
         b"corp.txt: 1 card, 0 errors, 0 warnings\n"
         b'runner.txt:7:1: error: the separator line has 3 hyphens; it must be exactly "--"\n', None, 1),
        ("an option after a file", ["list.txt", "--verbose"], lists, b"",
         DUPLICATE_NOTE + b"list.txt: 2 cards, 0 errors, 0 warnings\n", b"", 0),
        ("no options after --", ["--", "-x", "--verbose"], {"-x": CARD, "--verbose": CARD}, b"",
         b"-x: 1 card, 0 errors, 0 warnings\n--verbose: 1 card, 0 errors, 0 warnings\n", b"", 0),
        ("- is standard input", ["--verbose", "-"], {}, CARD + CARD,
         b'<stdin>:9:1: note: the same name as the card from line 1: "One"\n'
         b"<stdin>: 2 cards, 0 errors, 0 warnings\n", b"", 0),
        ("a file that cannot be opened, and the next one", ["absent.txt", "list.txt"], lists, b"",
         b"absent.txt: error: cannot open the file: No such file or directory\n"
         b"list.txt: 2 cards, 0 errors, 0 warnings\n", b"", 2),
        ("a directory", ["dir"], {"dir/": b""}, b"",
         b"dir: error: reading failed, the rest of the file is not checked: Is a directory\n"
         b"dir: 0 cards, 1 error, 0 warnings (not read to the end)\n", b"", 2),
        ("an unknown option, also after a file", ["list.txt", "--fast"], lists, b"",
         b"", b"qfind-check: unknown option --fast\n" + USAGE, 2),
        ("--convert of two files", ["--convert", "a", "b"], {}, b"",
         b"", b"qfind-check: --convert takes one file at most\n" + USAGE, 2),
        ("version", ["--version"], {}, b"", b"qfind-check (qfind) 0.1\n", b"", 0),
    ]
    for name, arguments, files, stdin, stdout, stderr, status in cases:
        done = run(program, arguments, files, stdin)
        if name == "default lists":
            done.stdout = done.stdout[:len(stdout)]
        checked(failures, name, done, stdout, stderr, status)
    done = run(program, ["--help"])
    done.stdout = done.stdout[:len(HELP_START)]
    checked(failures, "help", done, HELP_START, b"", 0)


def output_failures(program, failures):
    # A report that cannot be written is a failure of the run.
    for name, arguments in (("a full disk", ["list.txt"]), ("a full disk, help", ["--help"])):
        with open("/dev/full", "wb") as full:
            done = run(program, arguments, {"list.txt": CARD}, stdout=full)
        done.stdout = b""
        checked(failures, name, done, b"", b"", 2)
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "list.txt"), "wb") as f:
            f.write(CARD)
        closed = subprocess.run(["sh", "-c", f'"{program}" list.txt >&-'], cwd=scratch, capture_output=True,
                                timeout=20, env=dict(os.environ, LC_ALL="C"))
        checked(failures, "a closed output", closed, b"", b"", 2)

        # After a broken pipe nothing more is read: the next file would
        # never give its bytes.
        os.mkfifo(os.path.join(scratch, "never"))
        reader, writer = os.pipe()
        os.close(reader)
        try:
            pipe = subprocess.run([program, "list.txt", "never"], cwd=scratch, stdout=writer,
                                  stderr=subprocess.PIPE, timeout=10, env=dict(os.environ, LC_ALL="C"))
            pipe.stdout = b""
            checked(failures, "a broken pipe", pipe, b"", b"", 2)
        except subprocess.TimeoutExpired:
            failures.append("a broken pipe")
            print("FAIL a broken pipe: the run went on after it")
        finally:
            os.close(writer)


def encodings(program, failures):
    name = "カード.txt"
    data = {name: "門\r\nIce\r\n\r\n\r\nA\r\nC\r\n---\r\n".encode("cp932")}
    first = f'{name}:7:1: error: the separator line has 3 hyphens; it must be exactly "--"\n'
    note = f'{name}:1:1: note: read as name: line 1 "門"; type: line 2 "Ice"; text: none; after-text: '
    for what, env, encoding in (("a UTF-8 locale, piped", {"LC_ALL": "C.UTF-8"}, "utf-8"),
                                ("QFIND_ENCODING=utf-8", {"QFIND_ENCODING": "utf-8"}, "utf-8"),
                                ("QFIND_ENCODING=cp932 over a UTF-8 locale",
                                 {"LC_ALL": "C.UTF-8", "QFIND_ENCODING": "cp932"}, "cp932")):
        done = run(program, [name.encode("utf-8")], {name: data[name]}, env=env)
        # The file name is shown as it was given, whatever the report's encoding.
        lines = done.stdout.split(b"\n")
        want_first = first.encode("utf-8")[:-1]
        want_note = name.encode("utf-8") + note[len(name):].encode(encoding)
        if lines[0] != want_first or not lines[2].startswith(want_note) or done.returncode != 1:
            failures.append(what)
            print(f"FAIL {what}: {done.stdout[:300]!r}")


def ctrl_z_then_endless(program, failures):
    # What follows a Ctrl-Z is never read to its end.
    with tempfile.TemporaryDirectory() as scratch:
        try:
            done = subprocess.run(["sh", "-c", f"{{ printf 'x\\r\\n\\032'; cat /dev/zero; }} | \"{program}\" -"],
                                  cwd=scratch, capture_output=True, timeout=20, env=dict(os.environ, LC_ALL="C"))
            # Whether the bytes after the Ctrl-Z came with it in one read
            # decides when they are told, not whether.
            done.stdout = b"".join(sorted(done.stdout.splitlines(keepends=True)))
            checked(failures, "Ctrl-Z and endless data", done,
                    b'<stdin>: 0 cards, 0 errors, 3 warnings\n'
                    b"<stdin>: warning: the file holds no card\n"
                    b'<stdin>:1:1: warning: the file ends before this card\'s separator line "--"; a search drops '
                    b"the card\n"
                    b"<stdin>:2:1: warning: the end mark Ctrl-Z ends the list here; the bytes after it are never "
                    b"read\n", b"", 0)
        except subprocess.TimeoutExpired:
            failures.append("Ctrl-Z and endless data")
            print("FAIL Ctrl-Z and endless data: never ended")


def convert(program, samples, failures):
    for list_name in ("corp.txt", "runner.txt"):
        with open(os.path.join(samples, list_name), "rb") as f:
            original = f.read()
        text = original.decode("cp932").encode("utf-8")
        summary = f"cards.txt: 26 cards, 0 errors, 0 warnings\n".encode()
        for what, made in (("CR LF", text), ("LF", text.replace(b"\r\n", b"\n")),
                           ("a byte-order mark and LF", b"\xef\xbb\xbf" + text.replace(b"\r\n", b"\n"))):
            done = run(program, ["--convert", "cards.txt"], {"cards.txt": made})
            checked(failures, f"--convert of {list_name} with {what}", done, original, summary, 0)
        done = run(program, ["--convert"], stdin=text)
        checked(failures, f"--convert of {list_name} from standard input", done, original,
                summary.replace(b"cards.txt", b"<stdin>"), 0)
    lacking = "門\nIce\n\nab\t€\nA\nC\n--\n".encode("utf-8")
    done = run(program, ["--convert", "cards.txt"], {"cards.txt": lacking})
    checked(failures, "--convert of a character with no Shift-JIS form", done, b"",
            b"cards.txt:4:9: error: this character has no Shift-JIS form; the list is not written\n", 1)
    done = run(program, ["--convert", "-"], stdin=b"One\nI\xffce\n")
    checked(failures, "--convert of bytes that are no UTF-8", done, b"",
            b"<stdin>:2:2: error: bytes that are not valid UTF-8; the list is not written\n", 1)
    # The list is written and checked like any other.
    done = run(program, ["--convert", "cards.txt"], {"cards.txt": b"One\nIce\n\n\nA\nC\n---\n"})
    checked(failures, "--convert of a broken list", done, b"One\r\nIce\r\n\r\n\r\nA\r\nC\r\n---\r\n", None, 1)
    if not done.stderr.startswith(b'cards.txt:7:1: error: the separator line has 3 hyphens'):
        failures.append("--convert's report")
        print(f"FAIL --convert's report: {done.stderr!r}")


def main():
    program, samples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    options_and_files(program, failures)
    output_failures(program, failures)
    encodings(program, failures)
    ctrl_z_then_endless(program, failures)
    convert(program, samples, failures)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
