#!/usr/bin/env python3
"""qfind in a real terminal: tmux, on a server of its own with no
configuration, in a UTF-8 locale. Keys are sent as a person types them and
the screen is read back as tmux draws it, so what a person sees is tested,
not only the bytes.

    python3 tests/e2e/qfind_tmux.py --program PATH
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from qfind_e2e import BANNER, PAGER, PROMPT, shown  # noqa: E402
from qfind_encoding import GATE, LISTS  # noqa: E402

WAIT = 10  # seconds for each screen to appear


class Failure(Exception):
    pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the qfind binary")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    tmux = shutil.which("tmux")
    if tmux is None:
        sys.exit("no tmux")

    scratch = Path(tempfile.mkdtemp(prefix="qfind-tmux-"))
    socket = f"qfind-test-{os.getpid()}"
    config = scratch / "tmux.conf"
    config.write_text("")
    for name, content in LISTS.items():
        (scratch / name).write_bytes(content)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
           "TERM": "xterm-256color", "TMUX_TMPDIR": str(scratch)}

    def tmux_run(*words):
        return subprocess.run([tmux, "-L", socket, "-f", str(config), *words], env=env, cwd=scratch,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=WAIT, check=True)

    def screen():
        return tmux_run("capture-pane", "-p", "-t", "qfind").stdout.decode("utf-8", "replace")

    def wait_for(lines):
        """Waits until the screen's last non-empty lines are `lines`."""
        deadline = time.monotonic() + WAIT
        while True:
            shown_lines = screen().rstrip("\n").split("\n")
            if [line.rstrip() for line in shown_lines[-len(lines):]] == lines:
                return
            if time.monotonic() > deadline:
                raise Failure("the screen shows:\n" + "\n".join(shown_lines) +
                              "\nexpected it to end with:\n" + "\n".join(lines))
            time.sleep(0.05)

    def type_line(text):
        tmux_run("send-keys", "-t", "qfind", "-l", text)
        tmux_run("send-keys", "-t", "qfind", "Enter")

    failed = False
    try:
        tmux_run("new-session", "-d", "-s", "qfind", "-x", "100", "-y", "40",
                 f"{program}; sleep 30")
        wait_for([*BANNER, PROMPT])
        type_line("c a ゲート")
        wait_for([*BANNER, PROMPT + "c a ゲート", *shown(GATE), PAGER])
        type_line("")
        wait_for([PAGER, "", PROMPT])
        # Erasing with Backspace takes off the whole last character.
        tmux_run("send-keys", "-t", "qfind", "-l", "c a ゲートト")
        tmux_run("send-keys", "-t", "qfind", "BSpace")
        tmux_run("send-keys", "-t", "qfind", "Enter")
        wait_for([PROMPT + "c a ゲート", *shown(GATE), PAGER])
        type_line("q")
        wait_for([PAGER, "q", PROMPT])
        print("ok   tmux: Japanese shown, typed and erased at a real terminal")
    except (Failure, subprocess.SubprocessError) as problem:
        print("FAIL tmux: Japanese shown, typed and erased at a real terminal")
        for line in str(problem).split("\n"):
            print("     " + line)
        failed = True
    finally:
        subprocess.run([tmux, "-L", socket, "-f", str(config), "kill-server"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WAIT)
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
