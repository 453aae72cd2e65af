#!/usr/bin/env python3
"""Requests between two programs in two Wine prefixes (each with its own
wineserver): the answering side runs in the second prefix, the asking side
in the test run's own, and the request and its answer cross over loopback;
for a file request, the transfer of a tree follows.

usage: two_prefix.py WINE PROGRAM [ANSWERING:ASKING ...]
(KIV_SECOND_PREFIX names the second prefix; without pairs, the request and
file pairs below; KIV_TWO_PREFIX_LIMIT the seconds a side may take, 120)
"""
import os
import subprocess
import sys

wine, program = sys.argv[1], sys.argv[2]
pairs = [tuple(p.split(":")) for p in sys.argv[3:]]
limit = int(os.environ.get("KIV_TWO_PREFIX_LIMIT", "120"))
second = os.environ.get("KIV_SECOND_PREFIX")
if not second:
    print("no second prefix (scripts/test makes one)")
    sys.exit(1 if os.environ.get("CI") else 77)


def run(prefix, test, extra):
    env = dict(os.environ, WINEPREFIX=prefix, KIV_TWO_PREFIX_ROLE=test, **extra)
    return subprocess.Popen([wine, program, "--gtest_filter=TwoPrefix." + test], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def pair(answering, asking):
    """Runs one pair of roles; True when both sides passed."""
    answerer = run(second, answering, {})
    port = None
    lines = []
    for line in answerer.stdout:
        lines.append(line)
        if line.startswith("PORT "):
            port = line.split()[1]
            break
    if port is None:
        answerer.kill()
        print("".join(lines))
        print("FAIL: the answering side did not listen")
        return False
    asker = run(os.environ.get("WINEPREFIX", ""), asking, {"KIV_PEER_PORT": port})
    try:
        asked, _ = asker.communicate(timeout=limit)
        answered, _ = answerer.communicate(timeout=limit // 2)
    except subprocess.TimeoutExpired:
        asker.kill()
        answerer.kill()
        print("FAIL: a side did not finish")
        return False
    print(asked)
    print("".join(lines) + answered)
    ok = asker.returncode == 0 and answerer.returncode == 0 and "[  PASSED  ] 1 test" in asked \
        and "[  PASSED  ] 1 test" in answered
    print(answering, "/", asking, "passed" if ok else "FAILED")
    return ok


# A request and its answer; a file request, accepted, and the tree it sends.
results = [pair(*p) for p in pairs or [("Answers", "Asks"), ("ReceivesFiles", "SendsFiles")]]
ok = all(results)
print("two prefixes:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
