#!/usr/bin/env python3
"""Time qfind against wc, grep and cat on generated card lists.

Run from the top of the tree (`make bench` does): builds a Release qfind in
build-bench/release, writes the card lists once into build-bench/data, checks
qfind's hit counts against the generator's, then times whole processes side
by side with hyperfine and prints one table of medians and ratios. Every
ratio compares commands of the same hyperfine run on the same file, since the
machine may be shared and noisy.

    python3 bench/run.py [--runs N] [--quick]

Everything runs with LC_ALL=C, so that grep compares bytes, as qfind does.
"""

import argparse
import hashlib
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "build-bench")
DATA = os.path.join(OUT, "data")
QFIND = os.path.join(OUT, "release", "qfind")
GEN = os.path.join(ROOT, "bench", "gen_cards.py")

# name: (size, a marked name every K records, seed)
LISTS = {
    "big": ("256M", 100, 1),
    "all": ("256M", 1, 2),
    "small": ("1M", 50, 3),
}

# Every timed command runs in the C locale: grep then compares bytes, as
# qfind does, and qfind looks at no locale at all.
C_LOCALE = dict(os.environ, LC_ALL="C")

# The label before each card's name in qfind's output: カード名：
NAME_LABEL = "カード名：".encode("cp932")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def ensure_hyperfine():
    if shutil.which("hyperfine"):
        return
    print("bench: installing hyperfine", flush=True)
    install = ["apt-get", "install", "-y", "--no-install-recommends", "hyperfine"]
    if subprocess.run(install).returncode != 0:
        run(["apt-get", "update"])
        run(install)


def build():
    run(["cmake", "-S", ROOT, "-B", os.path.join(OUT, "release"), "-G", "Ninja",
         "-DCMAKE_BUILD_TYPE=Release", "-DQFIND_TESTS=OFF", "-DQFIND_WERROR=ON"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", os.path.join(OUT, "release")], stdout=subprocess.DEVNULL)


def generator_stamp():
    with open(GEN, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_lists():
    """Each list in a directory of its own as corp.txt, with an empty
    runner.txt; written again only when missing or made otherwise."""
    info = {}
    stamp = generator_stamp()
    for name, (size, every, seed) in LISTS.items():
        where = os.path.join(DATA, name)
        os.makedirs(where, exist_ok=True)
        meta_path = os.path.join(where, "meta.json")
        want = {"size": size, "every": every, "seed": seed}
        meta = None
        if os.path.exists(meta_path) and os.path.exists(os.path.join(where, "corp.txt")):
            with open(meta_path) as f:
                meta = json.load(f)
            if meta.get("want") != want or meta.get("stamp") != stamp:
                meta = None
        if meta is None:
            print(f"bench: writing {name} card list ({size})", flush=True)
            out = run([sys.executable, GEN, "--size", size, "--every", str(every), "--seed", str(seed),
                       os.path.join(where, "corp.txt")], capture_output=True, text=True).stdout
            meta = {"want": want, "stamp": stamp, "gen": json.loads(out)}
            with open(meta_path, "w") as f:
                json.dump(meta, f)
        open(os.path.join(where, "runner.txt"), "ab").close()
        info[name] = meta["gen"]
    return info


def check_hits(info):
    """qfind must find exactly the names the generator planted."""
    for name, gen in info.items():
        where = os.path.join(DATA, name)
        for word, expected in gen["hits"].items():
            out = run([QFIND, "C", "P", word.lower()], cwd=where, capture_output=True).stdout
            got = out.count(b"\n" + NAME_LABEL)
            if got != expected:
                sys.exit(f"bench: {name}: qfind found {got} cards for {word}, the list has {expected}")


def hyperfine(where, commands, runs, warmup, output="pipe"):
    """Median wall seconds of each command, all in one hyperfine run."""
    export = os.path.join(OUT, "hyperfine.json")
    cmd = ["hyperfine", "-N", "-i", "--style", "basic", "--warmup", str(warmup), "--runs", str(runs),
           "--output", output, "--export-json", export] + [c for _, c in commands]
    run(cmd, cwd=where, stdout=subprocess.DEVNULL, env=C_LOCALE)
    with open(export) as f:
        results = json.load(f)["results"]
    return {label: r["median"] for (label, _), r in zip(commands, results)}


def peak_rss(where, argv, runs):
    """Median peak resident set, in KiB, over `runs` runs. Address space
    layout randomisation moves a process's peak by some 150 KiB from one
    run to the next, whatever it reads, so it is turned off for these runs
    where setarch can do that."""
    fixed = ["setarch", "-R"] if shutil.which("setarch") else []
    samples = []
    for _ in range(runs):
        r = subprocess.run(fixed + ["/usr/bin/time", "-f", "%M"] + argv, cwd=where, env=C_LOCALE,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        samples.append(int(r.stderr.strip().splitlines()[-1]))
    return statistics.median(samples)


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=21, help="timed runs of each 256 MB command")
    parser.add_argument("--quick", action="store_true", help="few runs, for trying things out")
    args = parser.parse_args()
    runs = 5 if args.quick else args.runs
    small_runs = 30 if args.quick else 200

    ensure_hyperfine()
    build()
    info = make_lists()
    check_hits(info)

    big, every, small = (os.path.join(DATA, n) for n in ("big", "all", "small"))
    absent = info["big"]["absent"]
    marker = info["big"]["marker"].lower()
    grep = ["grep"]
    rows = []  # (case, command, median, reference label, ratio)

    def add(case, medians, ref):
        for label, t in medians.items():
            rows.append((case, label, ms(t), ref if label != ref else "",
                         f"{t / medians[ref]:.2f}" if label != ref else ""))

    print("bench: 1. no-hit scan", flush=True)
    t1 = hyperfine(big, [
        ("wc -l", "wc -l corp.txt"),
        ("grep -c -i -F", " ".join(grep + ["-c", "-i", "-F", absent, "corp.txt"])),
        ("qfind C P (no hit)", f"{QFIND} C P {absent}"),
    ], runs, 3)
    add("1. no-hit, 256 MB", t1, "wc -l")
    rows.append(("", "qfind / grep", "", "", f"{t1['qfind C P (no hit)'] / t1['grep -c -i -F']:.2f}"))

    print("bench: 2. 1 % hits to a file", flush=True)
    hit_file = os.path.join(OUT, "hits.out")
    t2 = hyperfine(big, [
        ("qfind C P (no hit)", f"{QFIND} C P {absent}"),
        ("qfind C P (1 % hit)", f"{QFIND} C P {marker}"),
        ("grep -i -F (1 % hit)", " ".join(grep + ["-i", "-F", marker, "corp.txt"])),
    ], runs, 3, output=hit_file)
    add("2. 1 % hits, 256 MB, to a file", t2, "qfind C P (no hit)")

    print("bench: 3. every record a hit, into a pipe", flush=True)
    t3 = hyperfine(every, [
        ("cat", "cat corp.txt"),
        ("qfind C P (all hit)", f"{QFIND} C P {marker}"),
    ], runs, 3)
    add("3. all hit, 256 MB, into a pipe", t3, "cat")

    print("bench: 4. 1 MB list", flush=True)
    t4 = hyperfine(small, [
        ("grep -i -F", " ".join(grep + ["-i", "-F", marker, "corp.txt"])),
        ("qfind C P", f"{QFIND} C P {marker}"),
    ], small_runs, 20)
    add("4. 1 MB list, 2 % hits, into a pipe", t4, "grep -i -F")

    print("bench: 5. peak resident memory", flush=True)
    rss_runs = 3 if args.quick else 7
    rss = {}
    for name, where in (("1 MB", small), ("256 MB", big)):
        rss[("qfind", name)] = peak_rss(where, [QFIND, "C", "P", absent], rss_runs)
        rss[("grep", name)] = peak_rss(where, ["grep", "-c", "-i", "-F", absent, "corp.txt"], rss_runs)

    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
    except (OSError, StopIteration):
        pass
    out = []
    emit = out.append  # the table goes to the screen and to build-bench/latest.md
    emit(f"Machine: {cpu}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}")
    emit(f"Date: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    emit(f"Lists: 256 MB {info['big']['records']} records ({info['big']['hits'][info['big']['marker']]} hits), "
         f"all-hit 256 MB {info['all']['records']} records, 1 MB {info['small']['records']} records")
    emit(f"Medians of {runs} runs (1 MB list: {small_runs}), hyperfine {hyperfine_version()}")
    emit("")
    emit("| case | command | median | ratio to | ratio |")
    emit("|---|---|---|---|---|")
    for case, label, t, ref, ratio in rows:
        emit(f"| {case} | {label} | {t} | {ref} | {ratio} |")
    emit("")
    emit("| peak RSS (median) | 1 MB list | 256 MB list | 256 MB / 1 MB |")
    emit("|---|---|---|---|")
    for who in ("qfind", "grep"):
        a, b = rss[(who, "1 MB")], rss[(who, "256 MB")]
        emit(f"| {who} | {a:.0f} KiB | {b:.0f} KiB | {b / a:.3f} |")
    emit(f"| qfind / grep | {rss[('qfind', '1 MB')] / rss[('grep', '1 MB')]:.2f} | "
         f"{rss[('qfind', '256 MB')] / rss[('grep', '256 MB')]:.2f} | |")
    text = "\n".join(out) + "\n"
    with open(os.path.join(OUT, "latest.md"), "w") as f:
        f.write(text)
    sys.stdout.write("\n" + text)


def hyperfine_version():
    return subprocess.run(["hyperfine", "--version"], capture_output=True, text=True).stdout.split()[-1]


if __name__ == "__main__":
    main()
