#!/usr/bin/env python3
"""How qevtool check grows with its input.

Every input is generated afresh in a temporary directory, which is removed at
the end (--keep leaves it in place). The cases:
  zeros      files of 1 MB and 10 MB of zero bytes, which check takes for a
             binary index (its first two bytes are zero) whose table and data
             region are all wrong: the kind of file a failed or killed index
             build leaves; check reads each byte once, so the 10 MB file
             takes about ten times as long as the 1 MB one;
  --files    check --files over a text TAG list of 500 000 entries naming 50
             TAG files of 20 000 lines in runs of one file each, against
             `qev TTT LIST OUT -P` of the same list: both name and measure
             each TAG file once, so they take about as long.
The cases that show qevtool's paths stay linear in their input, each at two
sizes ten times apart (the second figure about ten times the first) with the
peak memory beside:
  dump       several lists in one run: 5 text TAG lists against 1 list of
             the same entries, of 10^5 and 10^6 entries in all;
  find       a key whose group in a binary index is 10 MB and 100 MB (half
             its lines the key's, half another key's of the same hash): the
             group is read as a stream, so memory stays flat;
  guess      find and places on a text index of 10^5 and 10^6 entries that
             opens with 64 KiB of comment lines (and with 32 KiB), whose kind
             is guessed from the entries past them; the script tells whether
             places took it for an index;
  places, check --files
             of text TAG lists of 10^5 and 10^6 entries.
For each case the script prints the best wall and processor time of three
runs (--runs N for another number) and the peak resident memory (VmHWM,
sampled every half millisecond) of the largest run. Nothing passes or fails
on time; a status other than the expected one stops the script.

Usage: check_benchmark.py [QEVTOOL_BINARY] [--qev QEV_BINARY] [--runs N] [--keep]
(defaults: build/qevtool, qev beside it)
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from run_benchmark import watch

TAG_FILES = 50
TAG_FILE_LINES = 20_000
LIST_LINES = 500_000
SIZES = (100_000, 1_000_000)
DUMP_PARTS = 5
GROUP_SIZES = (10 * 1_000_000, 100 * 1_000_000)
GROUP_KEY = b"AKEY"
# The first byte of a key leaves its hash alone: this key shares the group.
OTHER_KEY = b"BKEY"
# 64 KiB, and half of it, which the kind guess reads past.
COMMENT_SIZES = (32 * 1024, 64 * 1024)
RUNS = 3
MB = 1 << 20
TABLE_SLOTS = 1026


def best_time(argv, cwd, accept, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        with open(os.devnull, "wb") as sink:
            status = subprocess.call(argv, cwd=cwd, stdout=sink, stderr=sink)
        elapsed = time.perf_counter() - start
        if status not in accept:
            sys.exit("%s ended with status %d" % (" ".join(argv), status))
        best = elapsed if best is None else min(best, elapsed)
    return best


def measure(argv, cwd, accept, runs):
    """Best wall and processor seconds of `runs` runs, the highest VmHWM seen in any, and the status."""
    best_wall = best_cpu = None
    peak = 0
    for _ in range(runs):
        with open(os.devnull, "wb") as sink:
            start = time.perf_counter()
            child = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=sink, stderr=sink)
            highest, status, usage = watch(child)
            wall = time.perf_counter() - start
        status = os.waitstatus_to_exitcode(status)
        if status not in accept:
            sys.exit("%s ended with status %d" % (" ".join(argv), status))
        cpu = usage.ru_utime + usage.ru_stime
        peak = max(peak, highest)
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu, peak, status


def show_pair(title, label_of, figures):
    """Two sizes of one case and the ratio of the second to the first."""
    print(title)
    for size, (wall, cpu, peak, status) in figures:
        print("  %-12s wall %7.3f s  cpu %7.3f s  peak %6.1f MiB  status %d" % (label_of(size), wall, cpu,
                                                                             peak / MB, status))
    (_, small), (_, large) = figures
    print("  ratio        wall %6.1fx   cpu %6.1fx   peak %6.2fx" % (large[0] / small[0], large[1] / small[1],
                                                                   large[2] / small[2]))


def entries_text(count):
    return "10^%d" % (len(str(count)) - 1)


def write_zeros(path, size):
    with open(path, "wb") as out:
        out.write(bytes(size))


def write_tag_files(directory):
    for number in range(TAG_FILES):
        with open(os.path.join(directory, "T%02d.TXT" % number), "wb") as out:
            for line in range(TAG_FILE_LINES):
                out.write(b"line %d of file %d\r\n" % (line + 1, number))


def tag_list_lines(count, first=0):
    """`count` entries, from entry `first` on, naming the TAG files in runs of one file each."""
    per_file = LIST_LINES // TAG_FILES
    return [b"T%02d.TXT(%d):entry %d\r\n" % (i // per_file % TAG_FILES, i % per_file % TAG_FILE_LINES + 1, i)
            for i in range(first, first + count)]


def write_tag_list(path, count=LIST_LINES, first=0):
    with open(path, "wb") as out:
        out.write(b"".join(tag_list_lines(count, first)))


def key_hash(key):
    """The hash of an upper-case index key: v = 1, v = (v * c mod 65536) XOR c for each byte, the low 10 bits."""
    v = 1
    for c in key:
        v = ((v * c) & 0xFFFF) ^ c
    return v & 1023


def write_one_group_index(path, group_bytes):
    """A binary index of one group of about `group_bytes` bytes: lines of GROUP_KEY and OTHER_KEY in turn."""
    assert key_hash(GROUP_KEY) == key_hash(OTHER_KEY)
    pair = b"%s=T00.TXT (0000001)\r\n%s=T01.TXT (0000002)\r\n" % (GROUP_KEY, OTHER_KEY)
    body = pair * (group_bytes // len(pair))
    first = TABLE_SLOTS * 4 + 1
    slots = [0] * TABLE_SLOTS
    slots[key_hash(GROUP_KEY) + 1] = first
    slots[TABLE_SLOTS - 1] = first + len(body) + 1
    with open(path, "wb") as out:
        out.write(struct.pack("<%dI" % TABLE_SLOTS, *slots))
        out.write(b"\0")
        out.write(body)
        out.write(b"\0")


def write_commented_index(path, count, comment_bytes):
    """A text index of `count` entries after exactly `comment_bytes` of comment lines."""
    comment = b"; a comment line before the index lines, as a hand-kept index may have\r\n"
    head = comment * (comment_bytes // len(comment))
    with open(path, "wb") as out:
        out.write(head + b";" + b"-" * (comment_bytes - len(head) - 3) + b"\r\n")
        out.write(b"".join(b"KEY%d = %s\r\n" % (i, line.split(b":", 1)[0])
                           for i, line in enumerate(tag_list_lines(count))))


def linear_cases(qevtool, work, runs):
    """Each path at two sizes ten times apart: the ratio of the second to the first shows how it grows."""
    for count in SIZES:
        write_tag_list(os.path.join(work, "list-%d.tgl" % count), count)
        part = count // DUMP_PARTS
        for k in range(DUMP_PARTS):
            write_tag_list(os.path.join(work, "part-%d-%d.tgl" % (count, k)), part, k * part)
        for comments in COMMENT_SIZES:
            write_commented_index(os.path.join(work, "commented-%d-%d.idx" % (comments, count)), count, comments)
    label = entries_text
    everything = tuple(range(256))
    for name, argv_of, accept in (
            ("dump of 1 list", lambda n: ["dump", "list-%d.tgl" % n], (0,)),
            ("dump of %d lists of the same entries" % DUMP_PARTS,
             lambda n: ["dump"] + ["part-%d-%d.tgl" % (n, k) for k in range(DUMP_PARTS)], (0,)),
            ("places", lambda n: ["places", "list-%d.tgl" % n], (0,)),
            ("check --files", lambda n: ["check", "--files", "list-%d.tgl" % n], (0,))):
        show_pair(name, label, [(n, measure([qevtool] + argv_of(n), work, accept, runs)) for n in SIZES])
    for comments in COMMENT_SIZES:
        # Any status: the kind that the guess took is told after the figures, not required.
        index = "commented-%d-%%d.idx" % comments
        for name, argv_of in (("find of the last key", lambda n: ["find", "KEY%d" % (n - 1), index % n]),
                              ("places", lambda n: ["places", index % n])):
            show_pair("%s in a text index after %d KiB of comment lines" % (name, comments // 1024), label,
                      [(n, measure([qevtool] + argv_of(n), work, everything, runs)) for n in SIZES])
        result = subprocess.run([qevtool, "places", index % SIZES[0]], cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        places = result.stdout.count(b"\n")
        told = result.stderr.decode(errors="replace").strip().splitlines()
        print("  the guess: places of the %s index gave %d places of %d entries%s" % (
            entries_text(SIZES[0]), places, SIZES[0], "" if places == SIZES[0] else "; it ends: " + told[-1]))
    figures = []
    for size in GROUP_SIZES:
        write_one_group_index(os.path.join(work, "group.bdx"), size)
        figures.append((size, measure([qevtool, "find", GROUP_KEY.decode(), "group.bdx"], work, (0,), runs)))
    os.unlink(os.path.join(work, "group.bdx"))
    show_pair("find of a key in a binary index of one group", lambda size: "%d MB group" % (size // 1_000_000),
              figures)


def main():
    parser = argparse.ArgumentParser(description="How qevtool check grows with its input.")
    parser.add_argument("qevtool", nargs="?", default=os.path.join("build", "qevtool"))
    parser.add_argument("--qev", help="the qev binary (default: beside qevtool)")
    parser.add_argument("--runs", type=int, default=RUNS)
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    args = parser.parse_args()
    qevtool = os.path.abspath(args.qevtool)
    qev = os.path.abspath(args.qev or os.path.join(os.path.dirname(qevtool), "qev"))
    work = tempfile.mkdtemp(prefix="qev-check-bench-")
    try:
        print("check over zero bytes (status 1: problems found)")
        times = {}
        for size in (1 * MB, 10 * MB):
            name = "zeros-%dmb.bdx" % (size // MB)
            write_zeros(os.path.join(work, name), size)
            times[size] = best_time([qevtool, "check", name], work, (1,), args.runs)
            print("  %2d MB: %.3f s" % (size // MB, times[size]))
        print("  10 MB / 1 MB: %.1f times" % (times[10 * MB] / times[1 * MB]))

        write_tag_files(work)
        write_tag_list(os.path.join(work, "big.tgl"))
        tool = best_time([qevtool, "check", "--files", "big.tgl"], work, (0,), args.runs)
        conversion = best_time([qev, "TTT", "big.tgl", "out.txt", "-P"], work, (0,), args.runs)
        print("check --files over %d entries naming %d TAG files" % (LIST_LINES, TAG_FILES))
        print("  qevtool check --files: %.3f s" % tool)
        print("  qev TTT -P:            %.3f s" % conversion)
        print()
        linear_cases(qevtool, work, args.runs)
    finally:
        if args.keep:
            print("inputs kept in", work)
        else:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
