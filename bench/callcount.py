#!/usr/bin/env python3
"""System calls of one thread (or process) from the kernel's own counters,
for the load runs: what each datagram costs the server's main thread and
its wineserver.

  callcount.py start OUT TARGET        perf stat every second on TARGET
                                       ("tid:N" a thread, "pid:N" a process)
                                       until it ends; the start time goes
                                       to OUT.start
  callcount.py summary OUT NAME FROM_MS TO_MS
                                       the calls between the two times (ms
                                       since 1970), per datagram read

Under Wine every request to the wineserver is one write (or writev) of the
request and one read of the reply, so writes count the round trips; recvmsg
counts the datagrams read (and the reads that found none), sendmsg those
sent.
"""
import os
import subprocess
import sys
import time

EVENTS = [
    "raw_syscalls:sys_enter",
    "syscalls:sys_enter_write",
    "syscalls:sys_enter_writev",
    "syscalls:sys_enter_recvmsg",
    "syscalls:sys_enter_sendmsg",
    "syscalls:sys_enter_sched_yield",
    "syscalls:sys_enter_ioctl",
    "context-switches",
]


def start(out, target):
    kind, number = target.split(":", 1)
    with open(out + ".start", "w") as f:
        f.write("%d\n" % int(time.time() * 1000))
    args = ["perf", "stat", "-I", "1000", "-x", ";", "-o", out, "-e", ",".join(EVENTS),
            "-t" if kind == "tid" else "-p", number]
    os.execvp(args[0], args)


def summary(out, name, start_ms, end_ms):
    try:
        with open(out + ".start") as f:
            began = int(f.read().split()[0])
        lines = open(out).read().splitlines()
    except (OSError, IndexError, ValueError):
        return
    totals = {}
    for line in lines:
        f = line.split(";")
        if len(f) < 4 or line.startswith("#"):
            continue
        try:
            at = began + float(f[0]) * 1000.0
            value = int(float(f[1]))
        except ValueError:
            continue
        # An interval's count belongs to the second that ends at its time.
        if start_ms + 1000 <= at <= end_ms:
            totals[f[3]] = totals.get(f[3], 0) + value
    if not totals:
        return
    calls = totals.get("raw_syscalls:sys_enter", 0)
    trips = totals.get("syscalls:sys_enter_write", 0) + totals.get("syscalls:sys_enter_writev", 0)
    received = totals.get("syscalls:sys_enter_recvmsg", 0)
    sent = totals.get("syscalls:sys_enter_sendmsg", 0)
    yields = totals.get("syscalls:sys_enter_sched_yield", 0)
    switches = totals.get("context-switches", 0)
    seconds = max(1.0, (end_ms - start_ms - 1000) / 1000.0)
    line = "%s: %.0f system calls/s, %.0f server round trips/s, recvmsg %.0f/s, sendmsg %.0f/s" % (
        name, calls / seconds, trips / seconds, received / seconds, sent / seconds)
    if received:
        line += "; per recvmsg: %.2f calls, %.2f round trips, %.2f yields, %.2f context switches" % (
            calls / received, trips / received, yields / received, switches / received)
    print(line)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "start":
        start(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 6 and sys.argv[1] == "summary":
        summary(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit(__doc__)
