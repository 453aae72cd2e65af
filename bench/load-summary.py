#!/usr/bin/env python3
"""The figures of one load run from its KivLoad processes' outputs.

  load-summary.py [--database SQLITE_FILE] SYNC_FOLDER LOAD_OUTPUT...

Sums the processes' RESULT lines and takes the latency percentiles over
every process's latencies of a stage (the files latencies-<stage>.<uin> in
the sync folder). With --database, the messages acknowledged and never
delivered (the files undelivered.<uin>) are looked up among the stored
messages of the server's database, after its stop: what the recipient's
sign-off stored is not lost. Exits 1 unless every stage was sustained and
every acknowledged message was delivered or stored.
"""
import array
import glob
import os
import re
import sqlite3
import sys


def results(path):
    found = {"signin": [], "stage": [], "end": []}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2 or parts[0] != "RESULT" or parts[1] not in found:
                continue
            found[parts[1]].append(dict(p.split("=", 1) for p in parts[2:]))
    return found


def percentile(values, p):
    if not values:
        return 0.0
    return values[min(len(values) - 1, int(p / 100.0 * (len(values) - 1) + 0.5))]


def stored_undelivered(sync, database):
    """(not delivered, of them stored) for the undelivered lists."""
    wanted = set()
    for name in glob.glob(os.path.join(sync, "undelivered.*")):
        with open(name) as f:
            wanted.update(tuple(int(v) for v in line.split()) for line in f if line.strip())
    if not wanted:
        return 0, 0
    stored = set()
    c = sqlite3.connect(database)
    for sender, body in c.execute("select fromuin, message_body from kivmsgs_tb"):
        m = re.match(r"kivload (\d+) (\d+) ", str(body))
        if m and int(m.group(2)) == sender:
            stored.add((int(m.group(1)), sender))
    return len(wanted), len(wanted & stored)


def main(sync, outputs, database=None):
    runs = [results(o) for o in outputs]
    if not runs or any(not r["signin"] or not r["end"] for r in runs):
        print("a load process ended without its figures; see", " ".join(outputs))
        return 1
    accepted = sum(int(r["signin"][0]["accepted"]) for r in runs)
    online = sum(int(r["signin"][0]["online"]) for r in runs)
    seconds = max(float(r["signin"][0]["signin_s"]) for r in runs)
    users = sum(int(r["end"][0]["users"]) for r in runs)
    print("sign-in: %d of %d accepted in %.1f s: %.1f sign-ins/s; %d on line (contact list answered)"
          % (accepted, users, seconds, accepted / seconds if seconds else 0, online))
    ok = all(r["end"][0]["ok"] == "1" for r in runs)
    for k in range(len(runs[0]["stage"])):
        stage = [r["stage"][k] for r in runs if len(r["stage"]) > k]
        total = lambda name: sum(int(s[name]) for s in stage)
        values = array.array("f")
        for name in glob.glob(os.path.join(sync, "latencies-%d.*" % (k + 1))):
            with open(name, "rb") as f:
                values.frombytes(f.read())
        values = sorted(values)
        sustained = all(s["ok"] == "1" for s in stage) and len(stage) == len(runs)
        print("stage %d: %s messages/s offered: %d sent, %d delivered (%.1f/s); latency p50 %.1f ms, "
              "p99 %.1f ms, max %.1f ms; lost %d, duplicated %d; resent by the users %d, never "
              "acknowledged %d, users dropped %d: %s"
              % (k + 1, stage[0]["rate"], total("sent"), total("delivered"),
                 sum(float(s["delivered_per_s"]) for s in stage), percentile(values, 50),
                 percentile(values, 99), values[-1] if values else 0.0, total("lost"),
                 total("duplicated"), total("resent"), total("unacked"), total("dropped"),
                 "sustained" if sustained else "NOT sustained"))
    end = [r["end"][0] for r in runs]
    alive = sum(int(e["alive"]) for e in end)
    print("kept alive: %d keep-alives sent, %d acknowledged; %d forced off (40); still signed in at the "
          "end: %d of %d; presence notices received: %d"
          % (sum(int(e["keepalives"]) for e in end), sum(int(e["keepalive_acks"]) for e in end),
             sum(int(e["forced_off"]) for e in end), alive, users, sum(int(e["presence"]) for e in end)))
    print("acknowledged but never delivered to a user signed in to the end: %d"
          % sum(int(e.get("lost_acked", 0)) for e in end))
    if database:
        missing, stored = stored_undelivered(sync, database)
        print("  of them stored by the server when the recipient signed off: %d; neither delivered nor "
              "stored: %d" % (stored, missing - stored))
        ok = ok and stored == missing
    return 0 if ok else 1


if __name__ == "__main__":
    args = sys.argv[1:]
    database = None
    if args[:1] == ["--database"] and len(args) > 1:
        database, args = args[1], args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    sys.exit(main(args[0], args[1:], database))
