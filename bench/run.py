#!/usr/bin/env python3
"""Time qfind against wc, grep, rg, iconv and cat on generated card lists.

Run from the top of the tree (`make bench` does): builds Release qfinds in
build-bench/ (this tree as it is, with the benchmark's own programs; the
same without hardening where the tree has that switch; and the program of
BASELINE for comparison), writes the card lists once into build-bench/data,
checks qfind's hit counts against the generator's, then times whole
processes side by side with hyperfine and prints one table of medians and
ratios and one of the ratios that have a target. Every ratio compares
commands of the same hyperfine run on the same file, since the machine may
be shared and noisy.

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
RELEASE = os.path.join(OUT, "release")
QFIND = os.path.join(RELEASE, "qfind")
QFIND_CHECK = os.path.join(RELEASE, "qfind-check")
FLOOR = os.path.join(RELEASE, "bench", "qfind-floor")
SCANNER_NAME = os.path.join(RELEASE, "bench", "qfind-scanner-name")
QFIND_SOFT = os.path.join(OUT, "release-no-hardening", "qfind")
QFIND_OLD = os.path.join(OUT, "old", "build", "qfind")
QFIND_OLD_SSE2 = os.path.join(OUT, "old", "build-no-avx2", "qfind")
GEN = os.path.join(ROOT, "bench", "gen_cards.py")

# The revision whose program the table shows as "old".
BASELINE = "1925d09"

# name: (size, a marked name every K records, seed)
LISTS = {
    "big": ("256M", 100, 1),
    "all": ("256M", 1, 2),
    "small": ("1M", 50, 3),
    "tiny": ("4K", 10, 4),
}
# For peak memory alone, written only where the disk and the memory leave
# room for it: the generator needs more than three times its size in memory.
HUGE = ("1G", 100, 5)
GIB = 1 << 30
HUGE_DISK = 3 * GIB     # free disk needed before it is written
HUGE_MEMORY = 5 * GIB   # available memory needed to write it (it takes 3.3 GiB)

# The lists that take milliseconds are timed in this many rounds, the
# 256 MB ones in a round for each run.
SMALL_ROUNDS = 10

# Every timed command runs in the C locale: grep then compares bytes, as
# qfind does, and qfind looks at no locale at all.
C_LOCALE = dict(os.environ, LC_ALL="C")
C_LOCALE.pop("QFIND_SCANNER", None)

# The label before each card's name in qfind's output: カード名：
NAME_LABEL = "カード名：".encode("cp932")

# The values of QFIND_SCANNER, best first, with the /proc/cpuinfo flag each
# needs (none: every processor runs it).
VARIANTS = (("avx512", "avx512bw"), ("avx2", "avx2"), ("sse2", "sse2"), ("portable", None))


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def ensure_tool(command, package):
    """The command, installed with apt-get if it is missing."""
    if shutil.which(command):
        return
    print(f"bench: installing {package}", flush=True)
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    install = sudo + ["apt-get", "install", "-y", "--no-install-recommends", package]
    if subprocess.run(install).returncode != 0:
        run(sudo + ["apt-get", "update"])
        run(install)


def cmake_build(source, where, *options, targets=()):
    run(["cmake", "-S", source, "-B", where, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DQFIND_TESTS=OFF", "-DQFIND_WERROR=ON", *options], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", where, *[a for t in targets for a in ("--target", t)]], stdout=subprocess.DEVNULL)


def cmake_option(source, name):
    """Whether the top CMakeLists.txt of the tree at `source` names the
    CMake option `name`."""
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        return name in f.read()


def build(old):
    """The builds; returns which of the optional ones there are."""
    have = {}
    cmake_build(ROOT, RELEASE, "-DQFIND_BENCH_TOOLS=ON", targets=("qfind", "qfind-check"))
    # The benchmark's own programs use the byte source's and the scanner's
    # interfaces; a change there must not stop the rest of the run.
    for tool, target in (("floor", "qfind-floor"), ("scanner name", "qfind-scanner-name")):
        have[tool] = subprocess.run(["cmake", "--build", RELEASE, "--target", target],
                                    stdout=subprocess.DEVNULL).returncode == 0
        if not have[tool]:
            print(f"bench: {target} does not build (cmake --build {RELEASE} --target {target} "
                  "says why); its rows are left out", flush=True)
    have["no hardening"] = cmake_option(ROOT, "QFIND_HARDENING")
    if have["no hardening"]:
        cmake_build(ROOT, os.path.dirname(QFIND_SOFT), "-DQFIND_HARDENING=OFF", targets=("qfind",))
    # The older tree from git, built the same way, and without its AVX2
    # variant where it has that switch: its SSE2 figure beside the new one.
    source = os.path.join(OUT, "old", "source")
    shutil.rmtree(source, ignore_errors=True)
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", ROOT, "archive", old], check=True, capture_output=True).stdout
    run(["tar", "-x", "-C", source], input=archive)
    cmake_build(source, os.path.dirname(QFIND_OLD), targets=("qfind",))
    have["old sse2"] = cmake_option(source, "QFIND_NO_AVX2")
    if have["old sse2"]:
        cmake_build(source, os.path.dirname(QFIND_OLD_SSE2), "-DQFIND_NO_AVX2=ON", targets=("qfind",))
    return have


def old_scanner_variant(*defines):
    """The scanner variant the old qfind, built with `defines`, uses here,
    from the old tree's own naming program; None where it has none."""
    source = os.path.join(OUT, "old", "source")
    tool = os.path.join(OUT, "old", "scanner-name" + "".join(d.lower().replace("_", "-") for d in defines))
    files = [os.path.join(source, "bench", "scanner_name.cc"), os.path.join(source, "src", "platform", "byte_scan.cc")]
    if not all(os.path.exists(f) for f in files):
        return None
    made = subprocess.run(["c++", "-std=c++20", "-O2", "-I", os.path.join(source, "include"),
                           *[f"-D{d}" for d in defines], *files, "-o", tool], capture_output=True)
    if made.returncode != 0:
        return None
    return subprocess.run([tool], check=True, capture_output=True, text=True).stdout.strip()


def machine_variants():
    """The QFIND_SCANNER values this processor can run, best first."""
    with open("/proc/cpuinfo") as f:
        flags = set(next((l.split(":", 1)[1].split() for l in f if l.startswith("flags")), []))
    return [name for name, flag in VARIANTS if flag is None or flag in flags]


def scanner_says(value, have):
    """The variant the new scanner names with QFIND_SCANNER=value (None:
    unset), as a label; empty when the naming program did not build."""
    if not have["scanner name"]:
        return ""
    env = dict(C_LOCALE)
    if value is not None:
        env["QFIND_SCANNER"] = value
    return subprocess.run([SCANNER_NAME], env=env, check=True, capture_output=True, text=True).stdout.strip()


def generator_stamp():
    with open(GEN, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_list(name, size, every, seed, stamp):
    """The list in a directory of its own as corp.txt, with an empty
    runner.txt; written again only when missing or made otherwise."""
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
    return meta["gen"]


def huge_room():
    """Why the 1 GB list cannot be written here, or None when it can."""
    where = os.path.join(DATA, "huge")
    if os.path.exists(os.path.join(where, "meta.json")):
        return None
    free = shutil.disk_usage(DATA).free
    if free < HUGE_DISK:
        return f"{free / GIB:.1f} GiB free on disk, {HUGE_DISK // GIB} GiB needed"
    with open("/proc/meminfo") as f:
        available = next((int(l.split()[1]) * 1024 for l in f if l.startswith("MemAvailable:")), 0)
    if available < HUGE_MEMORY:
        return f"{available / GIB:.1f} GiB of memory available, {HUGE_MEMORY // GIB} GiB needed"
    return None


def make_lists():
    info = {}
    stamp = generator_stamp()
    os.makedirs(DATA, exist_ok=True)
    for name, (size, every, seed) in LISTS.items():
        info[name] = make_list(name, size, every, seed, stamp)
    skipped = huge_room()
    if skipped is None:
        info["huge"] = make_list("huge", *HUGE, stamp)
    else:
        print(f"bench: no 1 GB list: {skipped}", flush=True)
    return info, skipped


def pipe_directory():
    """A directory where corp.txt is standard input, so that
    `cat list | qfind` sends the list through a real pipe."""
    where = os.path.join(DATA, "pipe")
    os.makedirs(where, exist_ok=True)
    link = os.path.join(where, "corp.txt")
    if not os.path.islink(link):
        if os.path.exists(link):
            os.remove(link)
        os.symlink("/dev/stdin", link)
    open(os.path.join(where, "runner.txt"), "ab").close()
    return where


def found_cards(output):
    return output.count(b"\n" + NAME_LABEL)


def check_hits(info, pipe):
    """qfind must find exactly the names the generator planted, also when
    the list comes through a pipe; iconv must take the whole list."""
    for name, gen in info.items():
        where = os.path.join(DATA, name)
        for word, expected in gen["hits"].items():
            got = found_cards(run([QFIND, "C", "P", word.lower()], cwd=where, capture_output=True).stdout)
            if got != expected:
                sys.exit(f"bench: {name}: qfind found {got} cards for {word}, the list has {expected}")
    # hyperfine ignores exit codes (grep and rg give 1 when nothing is
    # found), so iconv's ratio means something only if it converts it all.
    with open(os.path.join(DATA, "big", "corp.txt"), "rb") as f:
        if subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], stdin=f, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, env=C_LOCALE).returncode != 0:
            sys.exit("bench: iconv -f CP932 -t UTF-8 does not convert the whole 256 MB list")
    gen = info["small"]
    with open(os.path.join(DATA, "small", "corp.txt"), "rb") as f:
        through = run([QFIND, "C", "P", gen["marker"].lower()], cwd=pipe, stdin=f, capture_output=True).stdout
    if found_cards(through) != gen["hits"][gen["marker"]]:
        sys.exit(f"bench: qfind found {found_cards(through)} cards in the list through a pipe, "
                 f"the list has {gen['hits'][gen['marker']]}")


def hyperfine(where, commands, runs, warmup, output="pipe", shell=False, env=None, rounds=None):
    """The wall seconds of each command's `runs` runs, in the order they
    ran, with `shell` as shell pipelines. The runs are shared out over `rounds` hyperfine runs
    of all the commands (one run each per round unless said otherwise), the
    warm-up runs in the first: a burst of load from elsewhere then falls on
    a run or two of every command, not on all the runs of one."""
    export = os.path.join(OUT, "hyperfine.json")
    times = [[] for _ in commands]
    rounds = min(rounds or runs, runs)
    each = -(-runs // rounds)
    for round_ in range(rounds):
        cmd = ["hyperfine", "-i", "--style", "basic", "--warmup", str(warmup if round_ == 0 else 0),
               "--runs", str(each), "--output", output, "--export-json", export] + \
              ([] if shell else ["-N"]) + [c for _, c in commands]
        # Its warnings (outliers, a first run slower) are left unshown.
        done = subprocess.run(cmd, cwd=where, capture_output=True, env=env or C_LOCALE)
        if done.returncode != 0:
            sys.stderr.buffer.write(done.stdout + done.stderr)
            sys.exit(f"bench: hyperfine failed in {where}")
        with open(export) as f:
            for kept, result in zip(times, json.load(f)["results"]):
                kept.extend(result["times"])
    return {label: t for (label, _), t in zip(commands, times)}


def pair(times, a, b):
    """The ratio of command a to command b: the median of the ratios of
    their runs in the same place of the same round."""
    return statistics.median(x / y for x, y in zip(times[a], times[b]))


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


def file_pages_in_large_pages():
    """How much of the page cache holds files in pages of 2 MiB, in MB
    (FileHugePages of /proc/meminfo), or None where the system does not
    say. A list held so is mapped a window at a time with one fault, and
    every figure of a run, `wc -l`'s too, is faster for it."""
    try:
        with open("/proc/meminfo") as f:
            kib = next(int(l.split()[1]) for l in f if l.startswith("FileHugePages:"))
    except (OSError, StopIteration, ValueError, IndexError):
        return None
    return kib // 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=21, help="timed runs of each 256 MB command")
    parser.add_argument("--quick", action="store_true", help="few runs, for trying things out")
    parser.add_argument("--old", default=BASELINE, help="the revision to compare with")
    args = parser.parse_args()
    runs = 6 if args.quick else args.runs
    small_runs = 30 if args.quick else 200
    tiny_runs = 50 if args.quick else 300
    rss_runs = 3 if args.quick else 7

    ensure_tool("hyperfine", "hyperfine")
    ensure_tool("rg", "ripgrep")
    have = build(args.old)
    variants = machine_variants()
    best = variants[0]
    info, huge_skipped = make_lists()
    pipe = pipe_directory()
    check_hits(info, pipe)
    large_before = file_pages_in_large_pages()

    big, every, small, tiny = (os.path.join(DATA, n) for n in ("big", "all", "small", "tiny"))
    absent = info["big"]["absent"]
    marker = info["big"]["marker"].lower()
    rows = []     # (case, command, median, reference label, ratio)
    targets = []  # (what, ratio, target, held)

    # The columns of the targets: the program as it chooses (the best
    # variant), then forced AVX2 where the machine has better, and forced SSE2.
    columns = [("qfind", None)] + [(f"qfind QFIND_SCANNER={v}", v) for v in ("avx2", "sse2")
                                   if v in variants and v != best]

    def forced(value, command):
        return command if value is None else f"env QFIND_SCANNER={value} {command}"

    def add(case, times, ref):
        for label, t in times.items():
            rows.append((case, label, ms(statistics.median(t)), ref if label != ref else "",
                         f"{pair(times, label, ref):.2f}" if label != ref else ""))

    def versus(case, times, a, b):
        rows.append((case, f"{a} / {b}", "", "", f"{pair(times, a, b):.2f}"))

    def aim(what, ratio, limit=None):
        targets.append((what, f"{ratio:.2f}", "" if limit is None else f"≤ {limit:.2f}",
                        "" if limit is None else ("yes" if ratio <= limit else "no")))

    print("bench: 1. no-hit scan", flush=True)
    c1 = [
        ("wc -l", "wc -l corp.txt"),
        ("grep -c -i -F", f"grep -c -i -F {absent} corp.txt"),
        ("rg -c -i -F", f"rg -c -i -F {absent} corp.txt"),
    ]
    if have["floor"]:
        c1.append(("floor", FLOOR))
    c1.append(("qfind old", f"{QFIND_OLD} C P {absent}"))
    if have["old sse2"]:
        c1.append(("qfind old, AVX2 off", f"{QFIND_OLD_SSE2} C P {absent}"))
    c1.append(("qfind", f"{QFIND} C P {absent}"))
    for v in variants:
        c1.append((f"qfind QFIND_SCANNER={v}", forced(v, f"{QFIND} C P {absent}")))
    if have["no hardening"]:
        c1.append(("qfind, hardening off", f"{QFIND_SOFT} C P {absent}"))
    t1 = hyperfine(big, c1, runs, 3)
    add("1. no-hit, 256 MB", t1, "wc -l")
    for label in [l for l, _ in c1 if l.startswith("qfind")]:
        versus("", t1, label, "grep -c -i -F")
    for label in [l for l, _ in c1 if l.startswith("qfind") and "old" not in l]:
        versus("", t1, label, "rg -c -i -F")
        versus("", t1, label, "qfind old")
    aim("no hit / wc -l", pair(t1, "qfind", "wc -l"), 1.6 if best == "avx512" else None)
    aim("no hit / rg -c -i -F", pair(t1, "qfind", "rg -c -i -F"))
    aim("no hit / old", pair(t1, "qfind", "qfind old"), 0.75 if best == "avx2" else None)
    for v in variants:
        label = f"qfind QFIND_SCANNER={v}"
        aim(f"{v}: no hit / wc -l", pair(t1, label, "wc -l"), 1.6 if v == "avx512" else None)
        if v == "avx2":
            aim("avx2: no hit / old", pair(t1, label, "qfind old"), 0.75)
        if v == "sse2":
            aim("sse2: no hit / grep -c -i -F", pair(t1, label, "grep -c -i -F"), 0.8)
    if have["old sse2"]:
        aim("old, AVX2 off: no hit / grep -c -i -F", pair(t1, "qfind old, AVX2 off", "grep -c -i -F"))
    if have["floor"]:
        aim("floor / wc -l", pair(t1, "floor", "wc -l"))
        aim("no hit / floor", pair(t1, "qfind", "floor"))
    if have["no hardening"]:
        aim("no hit: hardened / hardening off", pair(t1, "qfind", "qfind, hardening off"))

    print("bench: 2. 1 % hits to a file", flush=True)
    hit_file = os.path.join(OUT, "hits.out")
    c2 = []
    for label, v in columns:
        c2.append((f"{label} no hit", forced(v, f"{QFIND} C P {absent}")))
        c2.append((f"{label} 1 % hit", forced(v, f"{QFIND} C P {marker}")))
    c2 += [
        ("qfind old 1 % hit", f"{QFIND_OLD} C P {marker}"),
        ("grep -i -F (1 % hit)", f"grep -i -F {marker} corp.txt"),
    ]
    t2 = hyperfine(big, c2, runs, 3, output=hit_file)
    add("2. 1 % hits, 256 MB, to a file", t2, "qfind no hit")
    for label, v in columns:
        aim(f"{v or 'qfind'}: 1 % hit to a file / no hit", pair(t2, f"{label} 1 % hit", f"{label} no hit"), 1.1)

    print("bench: 3. every record a hit, into a pipe", flush=True)
    c3 = [("cat", "cat corp.txt"), ("qfind old all hit", f"{QFIND_OLD} C P {marker}")]
    c3 += [(f"{label} all hit", forced(v, f"{QFIND} C P {marker}")) for label, v in columns]
    t3 = hyperfine(every, c3, runs, 3)
    add("3. all hit, 256 MB, into a pipe", t3, "cat")
    aim("old: all hit into a pipe / cat", pair(t3, "qfind old all hit", "cat"))
    for label, v in columns:
        aim(f"{v or 'qfind'}: all hit into a pipe / cat", pair(t3, f"{label} all hit", "cat"),
            None if v == "sse2" else 2.0)

    # Start-up weighs here: the variable is set for the whole hyperfine run
    # rather than by `env` before the command, which would add a process.
    print("bench: 4. 1 MB list and start-up", flush=True)
    for label, v in columns:
        env = C_LOCALE if v is None else dict(C_LOCALE, QFIND_SCANNER=v)
        c4 = [
            ("/bin/true", "/bin/true"),
            ("grep -i -F", f"grep -i -F {marker} corp.txt"),
            ("rg -c -i -F", f"rg -c -i -F {marker} corp.txt"),
            ("qfind old", f"{QFIND_OLD} C P {marker}"),
            (label, f"{QFIND} C P {marker}"),
        ]
        t4 = hyperfine(small, c4, small_runs, 20, env=env, rounds=SMALL_ROUNDS)
        run_of = "" if v is None else f" (run with QFIND_SCANNER={v})"
        add(f"4. 1 MB list, 2 % hits, into a pipe{run_of}", t4, "rg -c -i -F")
        aim(f"{v or 'qfind'}: 1 MB list / rg -c -i -F", pair(t4, label, "rg -c -i -F"), 0.5)
        if v is None:
            aim("old: 1 MB list / rg -c -i -F", pair(t4, "qfind old", "rg -c -i -F"))
        c4s = [("/bin/true", "/bin/true"), ("qfind old", f"{QFIND_OLD} C P {marker}"),
               (label, f"{QFIND} C P {marker}")]
        if v is None and have["no hardening"]:
            c4s.append(("qfind, hardening off", f"{QFIND_SOFT} C P {marker}"))
        t4s = hyperfine(tiny, c4s, tiny_runs, 20, env=env, rounds=SMALL_ROUNDS)
        add(f"4. start-up, {info['tiny']['bytes'] // 1024} KiB list{run_of}", t4s, "/bin/true")
        aim(f"{v or 'qfind'}: start-up / /bin/true", pair(t4s, label, "/bin/true"), 1.3)
        if v is None:
            aim("old: start-up / /bin/true", pair(t4s, "qfind old", "/bin/true"))
            if have["no hardening"]:
                aim("start-up: hardened / hardening off", pair(t4s, "qfind", "qfind, hardening off"))

    # corp.txt in the pipe directory is a link to /dev/stdin: qfind opens
    # it as ever and reads the list from the pipe.
    print("bench: 5. the list through a pipe", flush=True)
    listed = os.path.join(big, "corp.txt")
    c5 = [
        ("cat | wc -l", f"cat {listed} | wc -l"),
        ("cat | qfind old", f"cat {listed} | {QFIND_OLD} C P {absent}"),
    ]
    c5 += [(f"cat | {label}", f"cat {listed} | " + (f"QFIND_SCANNER={v} " if v else "") + f"{QFIND} C P {absent}")
           for label, v in columns]
    t5 = hyperfine(pipe, c5, runs, 3, shell=True)
    add("5. no-hit, the list through a pipe", t5, "cat | wc -l")
    aim("old: through a pipe / cat | wc -l", pair(t5, "cat | qfind old", "cat | wc -l"))
    for label, v in columns:
        aim(f"{v or 'qfind'}: through a pipe / cat | wc -l", pair(t5, f"cat | {label}", "cat | wc -l"), 1.0)

    print("bench: 7. qfind-check", flush=True)
    t7 = hyperfine(big, [
        ("iconv -f CP932 -t UTF-8", "iconv -f CP932 -t UTF-8 corp.txt"),
        ("qfind no hit", f"{QFIND} C P {absent}"),
        ("qfind-check", f"{QFIND_CHECK} corp.txt"),
    ], runs, 3, output="null")
    add("7. qfind-check of the 256 MB list, to /dev/null", t7, "iconv -f CP932 -t UTF-8")
    aim("qfind-check / iconv -f CP932 -t UTF-8", pair(t7, "qfind-check", "iconv -f CP932 -t UTF-8"), 0.5)

    print("bench: 6. peak resident memory", flush=True)
    sizes = [("1 MB", small), ("256 MB", big)]
    if "huge" in info:
        sizes.append(("1 GB", os.path.join(DATA, "huge")))
    programs = [
        ("qfind", [QFIND, "C", "P", absent]),
        ("qfind old", [QFIND_OLD, "C", "P", absent]),
        ("grep", ["grep", "-c", "-i", "-F", absent, "corp.txt"]),
        ("rg", ["rg", "-c", "-i", "-F", absent, "corp.txt"]),
        ("qfind-check", [QFIND_CHECK, "corp.txt"]),
    ]
    rss = {(who, size): peak_rss(where, argv, rss_runs) for size, where in sizes for who, argv in programs}
    largest = sizes[-1][0]
    # The 1 MB list fits in one window, mapped whole: it takes less than the
    # larger lists, which are seen a window at a time. From there on the
    # memory must not grow with the list.
    aim(f"qfind peak memory at {largest} / 256 MB", rss[("qfind", largest)] / rss[("qfind", "256 MB")], 1.01)
    aim(f"qfind peak memory at {largest} / 1 MB", rss[("qfind", largest)] / rss[("qfind", "1 MB")])
    most = max(rss[("qfind", size)] for size, _ in sizes)
    targets.append(("qfind peak memory, largest of all lists (KiB)", f"{most:.0f}", "≤ 4096",
                    "yes" if most <= 4096 else "no"))

    large_after = file_pages_in_large_pages()
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            about = dict(l.split(":", 1) for l in f.read().split("\n\n", 1)[0].splitlines() if ":" in l)
        about = {k.strip(): v.strip() for k, v in about.items()}
        cpu = about["model name"]
        if "cpu family" in about and "model" in about:
            cpu += f" (family {about['cpu family']} model {about['model']})"
    except (OSError, KeyError):
        pass
    named = ", ".join(f"QFIND_SCANNER={v}: {scanner_says(v, have) or '?'}" for v in variants)
    old_variant = old_scanner_variant()
    old_sse2_variant = old_scanner_variant("QFIND_NO_AVX2") if have["old sse2"] else None
    out = []
    emit = out.append  # the tables go to the screen and to build-bench/latest.md
    emit(f"Machine: {cpu}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}; "
         f"scanner variants it runs: {', '.join(variants)}")
    emit(f"Date: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    emit(f"Lists: 256 MB {info['big']['records']} records ({info['big']['hits'][info['big']['marker']]} hits), "
         f"all-hit 256 MB {info['all']['records']} records, 1 MB {info['small']['records']} records, "
         f"start-up {info['tiny']['bytes']} bytes {info['tiny']['records']} records, "
         + (f"1 GB {info['huge']['records']} records" if "huge" in info else f"no 1 GB list ({huge_skipped})"))
    if large_before is not None and large_after is not None:
        emit(f"Page cache: files held in pages of 2 MiB {large_before} MB before the timed runs, "
             f"{large_after} MB after (FileHugePages)")
    def shared(n, rounds):
        return -(-n // rounds) * rounds
    emit(f"Medians of {runs} runs, one a round (1 MB list and start-up: "
         f"{shared(small_runs, SMALL_ROUNDS)} and {shared(tiny_runs, SMALL_ROUNDS)} in {SMALL_ROUNDS}; "
         f"peak memory: {rss_runs}); each ratio the median of the ratios of runs of the same round, "
         f"{tool_version('hyperfine')}, {tool_version('rg')}")
    emit(f"Scanner named by the program: {scanner_says(None, have) or '?'} when it chooses; {named}")
    emit(f"Old: revision {args.old}, scanner {old_variant or '?'}"
         + (f"; with -DQFIND_NO_AVX2=ON: {old_sse2_variant or '?'}" if have["old sse2"] else ""))
    emit(f"Builds: floor {'yes' if have['floor'] else 'no'}, "
         f"-DQFIND_HARDENING=OFF {'yes' if have['no hardening'] else 'no (no such option)'}")
    emit("")
    emit("| case | command | median | ratio to | ratio |")
    emit("|---|---|---|---|---|")
    for row in rows:
        emit(table_row(row))
    emit("")
    emit("| peak RSS (median) | " + " | ".join(f"{s} list" for s, _ in sizes) + f" | {largest} / 1 MB |")
    emit("|---|" + "---|" * (len(sizes) + 1))
    for who, _ in programs:
        cells = " | ".join(f"{rss[(who, s)]:.0f} KiB" for s, _ in sizes)
        emit(f"| {who} | {cells} | {rss[(who, largest)] / rss[(who, '1 MB')]:.3f} |")
    emit("| qfind / grep | " + " | ".join(f"{rss[('qfind', s)] / rss[('grep', s)]:.2f}" for s, _ in sizes) + " | |")
    emit("")
    emit("| target | ratio | target | held |")
    emit("|---|---|---|---|")
    for row in targets:
        emit(table_row(row))
    text = "\n".join(out) + "\n"
    with open(os.path.join(OUT, "latest.md"), "w") as f:
        f.write(text)
    sys.stdout.write("\n" + text)


def table_row(cells):
    """A row of a Markdown table; a pipe in a cell is a shell pipe."""
    return "| " + " | ".join(c.replace("|", "\\|") for c in cells) + " |"


def tool_version(command):
    return " ".join(subprocess.run([command, "--version"], capture_output=True, text=True).stdout.split()[:2])


if __name__ == "__main__":
    main()
