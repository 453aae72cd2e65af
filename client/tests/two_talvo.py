#!/usr/bin/env python3
"""Two Talvo programs in two Wine prefixes on one Hubrin: the hosting side
(Hubrin and the first Talvo) in the second prefix, the other Talvo in the
run's own; a message from the first to the second, and each watching the
other come on line and go off line.

usage: two_talvo.py WINE PROGRAM   (KIV_SECOND_PREFIX names the second prefix)
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer", "tests"))
from prefix_pair import pair_folder, run_pair  # noqa: E402

wine, program = sys.argv[1], sys.argv[2]
second = os.environ.get("KIV_SECOND_PREFIX")
if not second:
    print("no second prefix (scripts/test makes one)")
    sys.exit(1 if os.environ.get("CI") else 77)
# Each side marks what it has seen in a folder both can reach, so that the
# other waits for it before its next step.
flags = pair_folder("two_talvo_")
# Each side starts Talvo up to three times, each start waiting up to 90 s.
ok = run_pair(wine, program, "TwoPrefix", "HostsAndWatchesTheOther", "SignsInTwiceAndWatchesTheOther", second,
              os.environ.get("WINEPREFIX", ""), ask_timeout=400, answer_timeout=200)
shutil.rmtree(flags, ignore_errors=True)
print("two Talvo programs:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
