#!/usr/bin/env python3
"""A chat between two programs in two Wine prefixes (each with its own
wineserver): the host runs in the second prefix and prints its chat port,
the joiner in the test run's own prefix joins it over loopback; both type,
the joiner leaves and the host's window closes after its last-user box.

usage: chat_two_prefix.py WINE PROGRAM   (KIV_SECOND_PREFIX names the second prefix)
"""
import os
import subprocess
import sys

wine, program = sys.argv[1], sys.argv[2]
second = os.environ.get("KIV_SECOND_PREFIX")
if not second:
    print("no second prefix (scripts/test makes one)")
    sys.exit(1 if os.environ.get("CI") else 77)


def run(prefix, role, test, extra):
    env = dict(os.environ, WINEPREFIX=prefix, KIV_CHAT_ROLE=role, **extra)
    return subprocess.Popen([wine, program, "--gtest_filter=ChatLaunchers." + test], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


host = run(second, "host", "TwoPrefixHost", {})
lines = []
port = None
for line in host.stdout:
    lines.append(line)
    if line.startswith("PORT "):
        port = line.split()[1]
        break
if port is None:
    host.kill()
    print("".join(lines))
    print("FAIL: the host did not listen")
    sys.exit(1)
joiner = run(os.environ.get("WINEPREFIX", ""), "join", "TwoPrefixJoiner", {"KIV_CHAT_PORT": port})
try:
    joined, _ = joiner.communicate(timeout=240)
    hosted, _ = host.communicate(timeout=60)
except subprocess.TimeoutExpired:
    joiner.kill()
    host.kill()
    print("FAIL: a side did not finish")
    sys.exit(1)
print(joined)
print("".join(lines) + hosted)
passed = "[  PASSED  ] 1 test"
ok = joiner.returncode == 0 and host.returncode == 0 and passed in joined and passed in hosted
print("chat across two prefixes:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
