#!/usr/bin/env python3
"""The line editor at a UTF-8 terminal: editing, history and completion in a
real terminal (tmux, a server of its own, no configuration, LANG=C.UTF-8),
and the runs where it must stay off on a pseudo-terminal, byte for byte.

    python3 tests/e2e/qfind_editing.py --program PATH [-k SUBSTRING]

Keys are sent as a person types them and the screen is read back as tmux
draws it. Each case runs the program in a scratch directory of its own with
its own history directory (XDG_STATE_HOME), and shows its exit status on
the screen when it ends.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from qfind_e2e import BANNER, FORMAT, PAGER, PROMPT, Card, card_list, report, shown  # noqa: E402
from qfind_terminal import Keys, run_case  # noqa: E402
from qfind_terminal import Case as TerminalCase  # noqa: E402

WAIT = 10  # seconds for each screen to appear

GATE = Card("ゲート", "アイス：バリア", ["最初の扉。"], "", "山田 架空", "C")
SIDE_DOOR = Card("Side Door", "イベント", ["扉を開ける。"], "", "A. Painter", "C")
SIDEWINDER = Card("Sidewinder", "アイス", [], "", "B. Painter", "U")
SIDECAR = Card("Sidecar", "プログラム", [], "", "C. Painter", "R")
RUNES = [Card("Rune%03d" % k, "プログラム", [], "", "D. Painter", "C") for k in range(1, 151)]
LISTS = {"corp.txt": card_list(GATE, SIDE_DOOR, SIDEWINDER, SIDECAR, SIDE_DOOR),
         "runner.txt": card_list(*RUNES)}


class Failure(Exception):
    pass


class Terminal:
    """One run of the program in tmux; `env` is added to a clean UTF-8
    environment."""

    def __init__(self, tmux, program, scratch, env=None, width=100, command=None):
        self.tmux, self.scratch = tmux, scratch
        self.socket = "qfind-edit-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.config = scratch / "tmux.conf"
        self.config.write_text("")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                    "TERM": "xterm-256color", "TMUX_TMPDIR": str(scratch), "HOME": str(scratch),
                    "XDG_STATE_HOME": str(scratch / "state")}
        self.env.update(env or {})
        if command is None:
            command = f"{program}; echo STATUS=$?; sleep 60"
        self.run("new-session", "-d", "-s", "qfind", "-x", str(width), "-y", "50", command)

    def run(self, *words):
        return subprocess.run([self.tmux, "-L", self.socket, "-f", str(self.config), *words], env=self.env,
                              cwd=self.scratch, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=WAIT, check=True)

    def screen(self):
        text = self.run("capture-pane", "-p", "-t", "qfind").stdout.decode("utf-8", "replace")
        return [line.rstrip() for line in text.rstrip("\n").split("\n")]

    def wait_for(self, lines):
        """Waits until the screen's last non-empty lines are `lines`."""
        deadline = time.monotonic() + WAIT
        while True:
            shown_lines = self.screen()
            while shown_lines and not shown_lines[-1]:
                shown_lines.pop()
            if shown_lines[-len(lines):] == lines:
                return
            if time.monotonic() > deadline:
                raise Failure("the screen shows:\n" + "\n".join(shown_lines) +
                              "\nexpected it to end with:\n" + "\n".join(lines))
            time.sleep(0.05)

    def type(self, text):
        self.run("send-keys", "-t", "qfind", "-l", text)

    def keys(self, *names):
        for name in names:
            self.run("send-keys", "-t", "qfind", name)

    def line(self, text):
        self.type(text)
        self.keys("Enter")

    def close(self):
        subprocess.run([self.tmux, "-L", self.socket, "-f", str(self.config), "kill-server"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WAIT)


def history_file(scratch):
    return scratch / "state" / "qfind" / "history"


# ---- the cases; each gets a fresh scratch directory and a way to start a run --

CASES = []


def case(function):
    CASES.append(function)
    return function


@case
def up_recalls_a_command_that_finds_the_same_cards(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.line("c a ゲート")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])
    t.line("")
    t.wait_for([PAGER, "", PROMPT])
    t.keys("Up")
    t.wait_for([PAGER, "", PROMPT + "c a ゲート"])
    t.keys("Enter")
    t.wait_for([PAGER, "", PROMPT + "c a ゲート", *shown(GATE), PAGER])


@case
def tab_completes_a_unique_name_that_the_search_finds(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.type("c a ゲ")
    t.keys("Tab")
    t.wait_for([*BANNER, PROMPT + "c a ゲート"])
    t.keys("Enter")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])


@case
def tab_completes_side_and_method_words(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.keys("Tab", "Tab")
    t.wait_for([*BANNER, PROMPT, "C  R", PROMPT])
    t.type("c")
    t.keys("Tab", "Tab", "Tab")
    t.wait_for([PROMPT + "c", "A  F  P", PROMPT + "c"])
    t.type("x")
    t.keys("Tab")
    t.wait_for([PROMPT + "c", "A  F  P", PROMPT + "c x"])


@case
def tab_tab_lists_the_names_of_an_ambiguous_prefix(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    # What the names share is all that was typed: the first Tab leaves the
    # word, the second lists each name once, in the order of the list.
    t.type("c f side")
    t.keys("Tab")
    time.sleep(0.3)
    t.wait_for([*BANNER, PROMPT + "c f side"])
    t.keys("Tab")
    t.wait_for([*BANNER, PROMPT + "c f side", "Side Door   Sidewinder  Sidecar", PROMPT + "c f side"])


@case
def tab_fills_the_shared_beginning_then_lists_100_and_how_many_more(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.type("r f ru")
    t.keys("Tab")
    t.wait_for([*BANNER, PROMPT + "r f Rune"])
    t.keys("Tab")
    rows = [["Rune%03d" % (row + 10 * column + 1) for column in range(10)] for row in range(10)]
    t.wait_for([PROMPT + "r f Rune", *["  ".join(row) for row in rows], "ほか50件", PROMPT + "r f Rune"])


@case
def a_name_with_a_blank_is_completed_quoted_and_found(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.type('c a "side d')
    t.keys("Tab")
    t.wait_for([*BANNER, PROMPT + 'c a "Side Door"'])
    t.keys("Enter")
    t.wait_for([PROMPT + 'c a "Side Door"', *shown(SIDE_DOOR), PAGER])
    t.line("")
    t.wait_for([PAGER, "", *shown(SIDE_DOOR), PAGER])
    # By a part of the name, unquoted as typed.
    t.line("q")
    t.type("c p door")
    t.keys("Tab")
    t.wait_for([PAGER, "q", PROMPT + 'c p "Side Door"'])


@case
def backspace_over_a_wide_character_leaves_a_clean_screen(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.type("c a ゲーx")
    t.keys("Left", "BSpace", "Right", "BSpace")
    t.type("ト")
    t.wait_for([*BANNER, PROMPT + "c a ゲト"])
    t.keys("BSpace")
    t.type("ート")
    t.wait_for([*BANNER, PROMPT + "c a ゲート"])
    t.keys("Home")
    t.type("#")
    t.keys("End", "C-a", "Delete", "C-e", "Enter")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])
    t.line("q")
    t.type("c a xyz ゲート")
    t.keys("C-w", "C-w", "C-w")
    t.type("r p door")
    t.keys("C-a", "C-k")
    t.type("c p door")
    t.keys("C-u")
    t.line("c a ゲート")
    t.wait_for([PAGER, "q", PROMPT + "c a ゲート", *shown(GATE), PAGER])


@case
def ctrl_c_at_the_prompt_and_at_the_pager_does_nothing(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.type("c a ゲ")
    t.keys("C-c")
    t.type("ート")
    t.keys("C-c", "Enter")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])
    t.keys("C-c")
    t.line("")
    t.wait_for([PAGER, "", PROMPT])
    t.line("quit")
    t.wait_for([PAGER, "", PROMPT + "quit", "STATUS=0"])


@case
def ctrl_d_ends_with_status_0_on_a_line_of_its_own(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    # On a line that holds text it deletes instead.
    t.type("c a ゲートx")
    t.keys("Left", "C-d", "C-d", "Enter")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])
    t.keys("C-d")
    t.wait_for([PAGER, PROMPT])
    t.keys("C-d")
    t.wait_for([PAGER, PROMPT, "STATUS=0"])


@case
def a_comment_line_gives_no_second_prompt(start, scratch):
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.line("# look for the gate")
    t.wait_for([*BANNER, PROMPT + "# look for the gate"])
    time.sleep(0.3)
    t.wait_for([*BANNER, PROMPT + "# look for the gate"])
    t.line("c a ゲート")
    t.wait_for([*BANNER, PROMPT + "# look for the gate", "c a ゲート", *shown(GATE), PAGER])
    t.line("")
    t.line("c x y")
    t.wait_for([PAGER, "", PROMPT + "c x y", "使用できるのは", "A    完全一致検索", "F    前方一致検索",
                "P    部分一致検索", "のいずれかです", PROMPT])
    t.line("quit")
    t.wait_for([PROMPT + "quit", "STATUS=0"])
    # The comment and the command after it are kept; the pager's answer,
    # empty lines and a repeat are not.
    history = history_file(scratch)
    assert history.read_text() == "# look for the gate\nc a ゲート\nc x y\nquit\n", history.read_text()
    # Made by the program: only the user may read it.
    modes = [path.stat().st_mode & 0o777 for path in (history, history.parent, history.parent.parent)]
    assert modes == [0o600, 0o700, 0o700], ["%o" % mode for mode in modes]


@case
def the_history_is_written_capped_and_read_by_the_next_run(start, scratch):
    history = history_file(scratch)
    history.parent.mkdir(parents=True)
    history.write_text("".join("c a old%04d\n" % k for k in range(1, 1006)))
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.line("c a ゲート")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])
    t.line("q")
    t.line("c a ゲート")
    t.wait_for([PAGER, "q", PROMPT + "c a ゲート", *shown(GATE), PAGER])
    t.line("q")
    t.keys("C-d")
    t.wait_for([PAGER, "q", PROMPT, "STATUS=0"])
    t.close()
    lines = history.read_text().split("\n")
    if lines[-1] != "" or len(lines) != 1001 or lines[0] != "c a old0007" or lines[-2] != "c a ゲート":
        raise Failure("history of %d lines, from %r to %r" % (len(lines) - 1, lines[0], lines[-2]))
    if history.stat().st_mode & 0o777 != 0o600:
        raise Failure("history mode %o" % history.stat().st_mode)
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.keys("Up")
    t.wait_for([*BANNER, PROMPT + "c a ゲート"])
    t.keys("Up")
    t.wait_for([*BANNER, PROMPT + "c a old1005"])
    t.keys("Down", "Enter")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])


@case
def qfind_history_off_keeps_none(start, scratch):
    history = history_file(scratch)
    history.parent.mkdir(parents=True)
    history.write_text("c a ゲート\n")
    t = start({"QFIND_HISTORY": "off"})
    t.wait_for([*BANNER, PROMPT])
    t.keys("Up")
    time.sleep(0.3)
    t.line("c x y")
    t.wait_for([*BANNER, PROMPT + "c x y", "使用できるのは", "A    完全一致検索", "F    前方一致検索",
                "P    部分一致検索", "のいずれかです", PROMPT])
    # Within the run, lines are still recalled.
    t.keys("Up")
    t.wait_for([PROMPT + "c x y"])
    t.keys("C-u", "C-d")
    t.wait_for([PROMPT, "STATUS=0"])
    if history.read_text() != "c a ゲート\n":
        raise Failure("the history was written: %r" % history.read_text())


@case
def a_history_that_cannot_be_written_changes_nothing(start, scratch):
    # A file where the directory should be; then a link to elsewhere, which
    # is never followed.
    (scratch / "state").write_text("not a directory")
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.line("quit")
    t.wait_for([*BANNER, PROMPT + "quit", "STATUS=0"])
    t.close()
    (scratch / "state").unlink()
    (scratch / "state").mkdir()
    (scratch / "elsewhere").mkdir()
    (scratch / "elsewhere" / "history").write_text("c a ゲート\n")
    (scratch / "state" / "qfind").symlink_to(scratch / "elsewhere")
    t = start()
    t.wait_for([*BANNER, PROMPT])
    t.keys("Up")
    time.sleep(0.3)
    t.line("")
    t.wait_for([*BANNER, PROMPT, *FORMAT, PROMPT])
    t.line("quit")
    t.wait_for([*FORMAT, PROMPT + "quit", "STATUS=0"])
    if sorted(os.listdir(scratch / "elsewhere")) != ["history"] or \
            (scratch / "elsewhere" / "history").read_text() != "c a ゲート\n":
        raise Failure("the history went through the link")


@case
def ctrl_z_suspends_and_the_line_is_redrawn_on_return(start, scratch):
    bash = shutil.which("bash")
    t = start(command=f"{bash} --norc --noprofile")
    t.line("PS1='$ '; cd '%s'; qfind" % scratch)
    t.wait_for([*BANNER, PROMPT])
    t.type("c a ゲ")
    t.keys("C-z")
    t.wait_for([PROMPT + "c a ゲ", "[1]+  Stopped                 qfind", "$"])
    t.line("fg")
    t.wait_for(["$ fg", "qfind", PROMPT + "c a ゲ"])
    t.line("ート")
    t.wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])


# ---- where the editor stays off: the bytes of today ------------------------------

PATH = os.environ.get("PATH", "/usr/bin:/bin")


def utf8(*groups):
    flat = []
    for group in groups:
        flat += group if isinstance(group, list) else [group]
    return b"".join(line.encode() + b"\n" for line in flat)


def typed(text):
    return Keys(text.encode() + b"\r", text.encode() + b"\n")


PLAIN_CASES = []
for label, env in [("QFIND_EDIT=off", {"TERM": "xterm", "QFIND_EDIT": "off"}), ("TERM=dumb", {"TERM": "dumb"}),
                   ("TERM unset", {})]:
    PLAIN_CASES.append(TerminalCase(f"{label}: the terminal's own line, byte for byte", [
        utf8(BANNER), PROMPT.encode(), Keys("c a ゲーx\x7f\r".encode(), "c a ゲーx\b \b\n".encode()),
        PROMPT.encode(), typed("c a ゲート"), utf8(shown(GATE), PAGER), typed(""), PROMPT.encode(),
        typed("quit")], env={"PATH": PATH, "LANG": "C.UTF-8", **env}, lists=LISTS, utf8_terminal=True))
PLAIN_CASES.append(TerminalCase("LANG=C at TERM=xterm: the terminal's own line, byte for byte", [
    b"".join(line.encode("cp932") + b"\n" for line in BANNER), PROMPT.encode(),
    Keys(b"c a \x83Q\x81[\x83g\r", b"c a \x83Q\x81[\x83g\n"),
    b"".join(line.encode("cp932") + b"\n" for line in shown(GATE) + [PAGER]), Keys(b"\r", b"\n"),
    PROMPT.encode(), Keys(b"quit\r", b"quit\n")],
    env={"PATH": PATH, "LANG": "C", "TERM": "xterm"}, lists=LISTS))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the qfind binary")
    parser.add_argument("-k", dest="select", default="", help="run cases whose name holds this")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    tmux = shutil.which("tmux")
    if tmux is None:
        sys.exit("no tmux")
    bin_dir = Path(tempfile.mkdtemp(prefix="qfind-edit-bin-"))
    (bin_dir / "qfind").symlink_to(program)

    failed = 0
    chosen = 0
    for function in CASES:
        name = function.__name__.replace("_", " ")
        if options.select not in name:
            continue
        chosen += 1
        scratch = Path(tempfile.mkdtemp(prefix="qfind-edit-"))
        for list_name, content in LISTS.items():
            (scratch / list_name).write_bytes(content)
        runs = []

        def start(env=None, command=None):
            env = dict(env or {})
            env["PATH"] = str(bin_dir) + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
            runs.append(Terminal(tmux, program, scratch, env, command=command))
            return runs[-1]

        problem = None
        try:
            function(start, scratch)
        except (Failure, AssertionError, subprocess.SubprocessError) as caught:
            problem = str(caught) or traceback.format_exc()
        finally:
            for run in runs:
                run.close()
            shutil.rmtree(scratch, ignore_errors=True)
        lines = [line for line in (problem or "").split("\n") if line]
        failed += report(name, lines or ([problem] if problem else []))
    for plain in PLAIN_CASES:
        if options.select not in plain.name:
            continue
        chosen += 1
        failed += report(plain.name, run_case(program, plain))
    shutil.rmtree(bin_dir, ignore_errors=True)
    print(f"{chosen - failed} passed, {failed} failed, {chosen} cases")
    return 1 if failed or not chosen else 0


if __name__ == "__main__":
    sys.exit(main())
