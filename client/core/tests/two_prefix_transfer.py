#!/usr/bin/env python3
"""File transfers between two programs in two Wine prefixes through the
core and the real transfer dialogs: the receiving side runs in the second
headless prefix, the sending side in the GUI prefix on the run's X display
(its screenshots go to the run's folder).

usage: two_prefix_transfer.py WINE PROGRAM
(KIV_SECOND_PREFIX, KIV_GUI_PREFIX and KIV_GUI_DISPLAY come from scripts/test)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peer", "tests"))
from prefix_pair import run_pair, second_and_gui_prefixes  # noqa: E402

wine, program = sys.argv[1], sys.argv[2]
second, gui, display = second_and_gui_prefixes()

ok = run_pair(wine, program, "TwoPrefixTransfer", "Receives", "Sends", second, gui, {"DISPLAY": display},
              ask_timeout=240, answer_timeout=120)
print("two-prefix transfer:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
