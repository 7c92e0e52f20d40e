#!/usr/bin/env python3
"""Times several commands in turns, so that a busy machine's noise falls on
all of them alike: each round runs every command once, in order; after
ROUNDS rounds each command's least wall time and largest peak resident set
are printed, one line per command: "<us> <KiB>".

Usage: alternate.py ROUNDS -- CMD1 ARGS... -- CMD2 ARGS... [-- ...]
Standard input of every run is /dev/null, its output goes to /dev/null.
A command whose first word is --before=SHELL has the shell command SHELL
run before each of its runs, untimed (to give a run work of its own, such
as a new line in a log); --before-python=CODE runs CODE in this process
instead (its names kept from one run to the next), so that no process the
before-step starts leaves the machine's caches to the timed run.
"""
import os
import subprocess
import sys
import time


def split_commands(words):
    commands, current = [], None
    for word in words:
        if word == "--":
            current = []
            commands.append(current)
        else:
            current.append(word)
    return [c for c in commands if c]


def run_once(argv, devnull):
    actions = [
        (os.POSIX_SPAWN_DUP2, devnull, 0),
        (os.POSIX_SPAWN_DUP2, devnull, 1),
        (os.POSIX_SPAWN_DUP2, devnull, 2),
    ]
    start = time.perf_counter_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions,
                          setsid=True)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter_ns() - start
    return wall // 1000, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def main():
    rounds = int(sys.argv[1])
    commands = split_commands(sys.argv[2:])
    devnull = os.open(os.devnull, os.O_RDWR)
    best = [None] * len(commands)
    peak = [0] * len(commands)
    before = [None] * len(commands)
    in_process = [False] * len(commands)
    for i, argv in enumerate(commands):
        for prefix in ("--before=", "--before-python="):
            if argv[0].startswith(prefix):
                before[i] = argv[0][len(prefix):]
                in_process[i] = prefix == "--before-python="
                commands[i] = argv[1:]
    names = {}

    def timed(i):
        if before[i] is not None and in_process[i]:
            exec(before[i], names)
        elif before[i] is not None:
            subprocess.run(["sh", "-c", before[i]], check=True,
                           stdin=devnull, stdout=devnull)
        return run_once(commands[i], devnull)

    for i, argv in enumerate(commands):  # one warm-up run each
        _, _, code = timed(i)
        if code != 0:
            print(f"{' '.join(argv)} exited with {code}", file=sys.stderr)
            sys.exit(1)
    for _ in range(rounds):
        for i in range(len(commands)):
            wall, rss, _ = timed(i)
            if best[i] is None or wall < best[i]:
                best[i] = wall
            peak[i] = max(peak[i], rss)
    for i in range(len(commands)):
        print(best[i], peak[i])


main()
