#!/usr/bin/env python3
"""Requests between two programs in two Wine prefixes (each with its own
wineserver): the answering side runs in the second prefix, the asking side
in the test run's own, and the request and its answer cross over loopback;
for a file request, the transfer of a tree follows.

usage: two_prefix.py WINE PROGRAM [SUITE ANSWERING:ASKING ...]
(KIV_SECOND_PREFIX names the second prefix; without pairs, the peer tests')
"""
import os
import subprocess
import sys

wine, program = sys.argv[1], sys.argv[2]
suite = sys.argv[3] if len(sys.argv) > 3 else "TwoPrefix"
pairs = [tuple(p.split(":")) for p in sys.argv[4:]] or [("Answers", "Asks"), ("ReceivesFiles", "SendsFiles")]
second = os.environ.get("KIV_SECOND_PREFIX")
if not second:
    print("no second prefix (scripts/test makes one)")
    sys.exit(1 if os.environ.get("CI") else 77)


def run(prefix, test, extra):
    env = dict(os.environ, WINEPREFIX=prefix, KIV_TWO_PREFIX_ROLE=test, **extra)
    return subprocess.Popen([wine, program, "--gtest_filter=%s.%s" % (suite, test)], env=env,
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
        asked, _ = asker.communicate(timeout=120)
        answered, _ = answerer.communicate(timeout=60)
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


# By default a request and its answer; a file request, accepted, and the
# tree it sends.
results = [pair(answering, asking) for answering, asking in pairs]
ok = all(results)
print("two prefixes:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
