#!/usr/bin/env python3
"""Requests between two programs in two Wine prefixes (each with its own
wineserver): the answering side runs in the second prefix, the asking side
in the test run's own, and the request and its answer cross over loopback;
for a file request, the transfer of a tree follows.

usage: two_prefix.py WINE PROGRAM [SUITE ANSWERING:ASKING ...]
(KIV_SECOND_PREFIX names the second prefix; without pairs, the peer tests')
"""
import os
import sys

from prefix_pair import run_pair

wine, program = sys.argv[1], sys.argv[2]
suite = sys.argv[3] if len(sys.argv) > 3 else "TwoPrefix"
pairs = [tuple(p.split(":")) for p in sys.argv[4:]] or [("Answers", "Asks"), ("ReceivesFiles", "SendsFiles")]
second = os.environ.get("KIV_SECOND_PREFIX")
if not second:
    print("no second prefix (scripts/test makes one)")
    sys.exit(1 if os.environ.get("CI") else 77)
own = os.environ.get("WINEPREFIX", "")

# By default a request and its answer; a file request, accepted, and the
# tree it sends.
results = [run_pair(wine, program, suite, answering, asking, second, own) for answering, asking in pairs]
ok = all(results)
print("two prefixes:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
