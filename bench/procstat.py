#!/usr/bin/env python3
"""CPU time and memory of processes from /proc, for the load runs.

  procstat.py sample OUT NAME=PID...   one line every 0.5 s until all end
  procstat.py summary OUT FROM_MS TO_MS
                                       peak memory over the whole file, CPU
                                       (average and busiest second) between
                                       the two times (ms since 1970)
"""
import os
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")


def read(pid):
    try:
        with open("/proc/%s/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime
        rss = hwm = 0
        with open("/proc/%s/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
                elif line.startswith("VmHWM:"):
                    hwm = int(line.split()[1])
        return cpu, rss, hwm
    except (OSError, IndexError, ValueError):
        return None


def sample(out, pairs):
    watched = dict(p.split("=", 1) for p in pairs)
    with open(out, "w") as f:
        while watched:
            now = int(time.time() * 1000)
            for name, pid in list(watched.items()):
                r = read(pid)
                if r is None:
                    del watched[name]
                    continue
                f.write("%d %s %.2f %d %d\n" % (now, name, r[0], r[1], r[2]))
            f.flush()
            time.sleep(0.5)


def summary(out, start, end):
    rows = {}
    with open(out) as f:
        for line in f:
            t, name, cpu, rss, hwm = line.split()
            rows.setdefault(name, []).append((int(t), float(cpu), int(rss), int(hwm)))
    for name, r in sorted(rows.items()):
        peak = max(max(x[2], x[3]) for x in r) / 1024.0
        inside = [x for x in r if start <= x[0] <= end]
        avg = busiest = 0.0
        if len(inside) >= 2:
            avg = 100.0 * (inside[-1][1] - inside[0][1]) / ((inside[-1][0] - inside[0][0]) / 1000.0)
            for i, a in enumerate(inside):
                for b in inside[i + 1:]:
                    if b[0] - a[0] >= 1000:
                        busiest = max(busiest, 100.0 * (b[1] - a[1]) / ((b[0] - a[0]) / 1000.0))
                        break
        print("%s: peak memory %.1f MB, CPU %.0f%% on average, %.0f%% in the busiest second"
              % (name, peak, avg, busiest))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "sample":
        sample(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 5 and sys.argv[1] == "summary":
        summary(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)
