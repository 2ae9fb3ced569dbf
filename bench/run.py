#!/usr/bin/env python3
"""Time qfind against wc, grep and cat on generated card lists.

Run from the top of the tree (`make bench` does): builds Release qfinds in
build-bench/ (this tree as it is, the same without the AVX2 scanner, and the
older reader of BASELINE for comparison), writes the card lists once into
build-bench/data, checks qfind's hit counts against the generator's, then
times whole processes side by side with hyperfine and prints one table of
medians and ratios. Every ratio compares commands of the same hyperfine run
on the same file, since the machine may be shared and noisy.

    python3 bench/run.py [--runs N] [--quick] [--old REVISION]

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
QFIND_SSE2 = os.path.join(OUT, "release-no-avx2", "qfind")
QFIND_CHECK = os.path.join(OUT, "release", "qfind-check")
QFIND_OLD = os.path.join(OUT, "old", "build", "qfind")
GEN = os.path.join(ROOT, "bench", "gen_cards.py")

# The last revision with the line-at-a-time reader, whose figures the table
# shows beside the new ones.
BASELINE = "14477a5"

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


def cmake_build(source, where, *options):
    run(["cmake", "-S", source, "-B", where, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DQFIND_TESTS=OFF", "-DQFIND_WERROR=ON", *options], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", where], stdout=subprocess.DEVNULL)


def build(old):
    cmake_build(ROOT, os.path.join(OUT, "release"))
    cmake_build(ROOT, os.path.join(OUT, "release-no-avx2"), "-DQFIND_NO_AVX2=ON")
    # The older tree from git, built the same way.
    source = os.path.join(OUT, "old", "source")
    shutil.rmtree(source, ignore_errors=True)
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", ROOT, "archive", old], check=True, capture_output=True).stdout
    run(["tar", "-x", "-C", source], input=archive)
    cmake_build(source, os.path.join(OUT, "old", "build"))


def scanner_variant(*defines):
    """The scanner variant that a qfind built with `defines` uses here."""
    tool = os.path.join(OUT, "scanner-name" + "".join(d.lower().replace("_", "-") for d in defines))
    run(["c++", "-std=c++20", "-O2", "-I", os.path.join(ROOT, "include"), *[f"-D{d}" for d in defines],
         os.path.join(ROOT, "bench", "scanner_name.cc"), os.path.join(ROOT, "src", "platform", "byte_scan.cc"),
         "-o", tool])
    return subprocess.run([tool], check=True, capture_output=True, text=True).stdout.strip()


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


def hyperfine(where, commands, runs, warmup, output="pipe", shell=False):
    """Median wall seconds of each command, all in one hyperfine run; with
    `shell`, the commands are shell pipelines."""
    export = os.path.join(OUT, "hyperfine.json")
    cmd = ["hyperfine", "-i", "--style", "basic", "--warmup", str(warmup), "--runs", str(runs),
           "--output", output, "--export-json", export] + ([] if shell else ["-N"]) + [c for _, c in commands]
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
    parser.add_argument("--old", default=BASELINE, help="the revision to compare with")
    args = parser.parse_args()
    runs = 5 if args.quick else args.runs
    small_runs = 30 if args.quick else 200

    ensure_hyperfine()
    build(args.old)
    variant = scanner_variant()
    variant_off = scanner_variant("QFIND_NO_AVX2")
    info = make_lists()
    check_hits(info)

    big, every, small = (os.path.join(DATA, n) for n in ("big", "all", "small"))
    absent = info["big"]["absent"]
    marker = info["big"]["marker"].lower()
    grep = ["grep"]
    rows = []  # (case, command, median, reference label, ratio)
    new = f"qfind ({variant})"
    off = f"qfind ({variant_off}, AVX2 off)"

    def add(case, medians, ref):
        for label, t in medians.items():
            rows.append((case, label, ms(t), ref if label != ref else "",
                         f"{t / medians[ref]:.2f}" if label != ref else ""))

    def versus(case, medians, a, b):
        rows.append((case, f"{a} / {b}", "", "", f"{medians[a] / medians[b]:.2f}"))

    print("bench: 1. no-hit scan", flush=True)
    t1 = hyperfine(big, [
        ("wc -l", "wc -l corp.txt"),
        ("grep -c -i -F", " ".join(grep + ["-c", "-i", "-F", absent, "corp.txt"])),
        ("qfind old", f"{QFIND_OLD} C P {absent}"),
        (new, f"{QFIND} C P {absent}"),
        (off, f"{QFIND_SSE2} C P {absent}"),
    ], runs, 3)
    add("1. no-hit, 256 MB", t1, "wc -l")
    for label in ("qfind old", new, off):
        versus("", t1, label, "grep -c -i -F")

    print("bench: 2. 1 % hits to a file", flush=True)
    hit_file = os.path.join(OUT, "hits.out")
    t2 = hyperfine(big, [
        ("qfind no hit", f"{QFIND} C P {absent}"),
        ("qfind 1 % hit", f"{QFIND} C P {marker}"),
        ("qfind old 1 % hit", f"{QFIND_OLD} C P {marker}"),
        ("grep -i -F (1 % hit)", " ".join(grep + ["-i", "-F", marker, "corp.txt"])),
    ], runs, 3, output=hit_file)
    add("2. 1 % hits, 256 MB, to a file", t2, "qfind no hit")

    print("bench: 3. every record a hit, into a pipe", flush=True)
    t3 = hyperfine(every, [
        ("cat", "cat corp.txt"),
        ("qfind old all hit", f"{QFIND_OLD} C P {marker}"),
        ("qfind all hit", f"{QFIND} C P {marker}"),
    ], runs, 3)
    add("3. all hit, 256 MB, into a pipe", t3, "cat")

    print("bench: 4. 1 MB list", flush=True)
    t4 = hyperfine(small, [
        ("/bin/true", "/bin/true"),
        ("grep -i -F", " ".join(grep + ["-i", "-F", marker, "corp.txt"])),
        ("qfind old", f"{QFIND_OLD} C P {marker}"),
        ("qfind", f"{QFIND} C P {marker}"),
    ], small_runs, 20)
    add("4. 1 MB list, 2 % hits, into a pipe", t4, "grep -i -F")

    print("bench: 5. the list through a pipe", flush=True)
    t5 = hyperfine(big, [
        ("cat piped to wc -l", "cat corp.txt | wc -l"),
        ("cat piped to qfind old", f"cat corp.txt | {QFIND_OLD} C P {absent}"),
        ("cat piped to qfind", f"cat corp.txt | {QFIND} C P {absent}"),
    ], runs, 3, shell=True)
    add("5. no-hit, standard input a pipe", t5, "cat piped to wc -l")

    print("bench: 7. qfind-check", flush=True)
    t7 = hyperfine(big, [
        ("qfind no hit", f"{QFIND} C P {absent}"),
        ("qfind-check", f"{QFIND_CHECK} corp.txt"),
        ("iconv -f CP932 -t UTF-8", "iconv -f CP932 -t UTF-8 corp.txt -o /dev/null"),
    ], runs, 3)
    add("7. qfind-check of the 256 MB list", t7, "qfind no hit")
    versus("", t7, "qfind-check", "iconv -f CP932 -t UTF-8")

    print("bench: 6. peak resident memory", flush=True)
    rss_runs = 3 if args.quick else 7
    rss = {}
    for name, where in (("1 MB", small), ("256 MB", big)):
        rss[("qfind", name)] = peak_rss(where, [QFIND, "C", "P", absent], rss_runs)
        rss[("qfind old", name)] = peak_rss(where, [QFIND_OLD, "C", "P", absent], rss_runs)
        rss[("grep", name)] = peak_rss(where, ["grep", "-c", "-i", "-F", absent, "corp.txt"], rss_runs)
        rss[("qfind-check", name)] = peak_rss(where, [QFIND_CHECK, "corp.txt"], rss_runs)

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
    emit(f"Scanner: {variant} (chosen at run time); with -DQFIND_NO_AVX2=ON: {variant_off}; "
         f"old: revision {args.old}")
    emit("")
    emit("| case | command | median | ratio to | ratio |")
    emit("|---|---|---|---|---|")
    for case, label, t, ref, ratio in rows:
        emit(f"| {case} | {label} | {t} | {ref} | {ratio} |")
    emit("")
    emit("| peak RSS (median) | 1 MB list | 256 MB list | 256 MB / 1 MB |")
    emit("|---|---|---|---|")
    for who in ("qfind", "qfind old", "grep", "qfind-check"):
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
