#!/usr/bin/env python3
"""Two whole Talvo programs on one Hubrin send each other files and chat,
and Bo drops a folder on Ann by a real drag: Ann's side (Hubrin and the
first Talvo) in the second headless prefix, Bo's in the GUI prefix on the
run's X display, where the mouse is real (his screenshots go to the run's
folder). The sides share a folder for the files and their flags.

usage: talvo_peer.py WINE PROGRAM
(KIV_SECOND_PREFIX, KIV_GUI_PREFIX and KIV_GUI_DISPLAY come from scripts/test)
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer", "tests"))
from prefix_pair import pair_folder, run_pair, second_and_gui_prefixes  # noqa: E402

wine, program = sys.argv[1], sys.argv[2]
second, gui, display = second_and_gui_prefixes()
shared = pair_folder("talvo_peer_")
try:
    ok = run_pair(wine, program, "TalvoPeer", "AnnSendsFilesAsksForAChatAndTakesAFolder",
                  "BoTakesFilesAndTheChatThenDropsAFolder", second, gui, {"DISPLAY": display}, ask_timeout=480,
                  answer_timeout=150)
finally:
    shutil.rmtree(shared, ignore_errors=True)
print("two whole Talvo programs, files, chat and a dropped folder:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
