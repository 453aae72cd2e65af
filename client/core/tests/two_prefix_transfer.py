#!/usr/bin/env python3
"""File transfers between two programs in two Wine prefixes through the
core and the real transfer dialogs: the receiving side runs in the second
headless prefix, the sending side in the GUI prefix on the run's X display
(its screenshots go to the run's folder).

usage: two_prefix_transfer.py WINE PROGRAM
(KIV_SECOND_PREFIX, KIV_GUI_PREFIX and KIV_GUI_DISPLAY come from scripts/test)
"""
import os
import subprocess
import sys

wine, program = sys.argv[1], sys.argv[2]
second = os.environ.get("KIV_SECOND_PREFIX")
gui = os.environ.get("KIV_GUI_PREFIX")
display = os.environ.get("KIV_GUI_DISPLAY")
if not (second and gui and display):
    print("needs the second prefix and the GUI display (scripts/test makes them)")
    sys.exit(1 if os.environ.get("CI") else 77)


def run(prefix, role, extra):
    env = dict(os.environ, WINEPREFIX=prefix, KIV_TWO_PREFIX_ROLE=role, **extra)
    return subprocess.Popen([wine, program, "--gtest_filter=TwoPrefixTransfer." + role], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


receiver = run(second, "Receives", {})
port = None
lines = []
for line in receiver.stdout:
    lines.append(line)
    if line.startswith("PORT "):
        port = line.split()[1]
        break
if port is None:
    receiver.kill()
    print("".join(lines))
    print("FAIL: the receiving side did not listen")
    sys.exit(1)
sender = run(gui, "Sends", {"KIV_PEER_PORT": port, "DISPLAY": display})
try:
    sent, _ = sender.communicate(timeout=240)
    received, _ = receiver.communicate(timeout=120)
except subprocess.TimeoutExpired:
    sender.kill()
    receiver.kill()
    print("FAIL: a side did not finish")
    sys.exit(1)
print(sent)
print("".join(lines) + received)
ok = sender.returncode == 0 and receiver.returncode == 0 and "[  PASSED  ] 1 test" in sent \
    and "[  PASSED  ] 1 test" in received
print("two-prefix transfer:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
