#!/usr/bin/env python3
"""Two whole Talvo programs chat with two members in Python, who vote one
Talvo out: Ann's side (Hubrin and the first Talvo) in the second headless
prefix, Bo's in the GUI prefix on the run's X display; Pia and Quin
(standard library, from the wire format) join at the chat port that Ann's
side finds and puts in the shared folder, with the marks between them.

usage: talvo_chat.py WINE PROGRAM
(KIV_SECOND_PREFIX, KIV_GUI_PREFIX and KIV_GUI_DISPLAY come from scripts/test)
"""
import os
import shutil
import struct
import sys
import threading
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer", "tests"))
import python_chat as wire  # noqa: E402
from prefix_pair import pair_folder, run_pair, second_and_gui_prefixes  # noqa: E402
from python_window_chat import Member, join_member, uin_bytes  # noqa: E402

ANN, BO = 2001, 2002
# A Talvo beside other programs is slow to start and sign in.
STEP_SECONDS = 400


def wait_mark(base, name):
    """An empty file the C++ sides leave (their LeaveMark)."""
    for _ in range(STEP_SECONDS * 10):
        if os.path.exists(os.path.join(base, name)):
            return
        time.sleep(0.1)
    raise TimeoutError("no mark %s" % name)


def uins(records):
    return [r[3] for r in records]


def members_vote_bo_out(base):
    ann_port = int(wire.await_file(base, "chat.port", STEP_SECONDS))
    pia, quin = Member(5001, "Pia"), Member(5002, "Quin")

    # Pia joins at Ann's port and hears of Bo; she connects to him too.
    pia_ann, reply = pia.join(ann_port)
    wire.check((reply["uin"], reply["nick"], reply["listen"]) == (ANN, str(ANN), ann_port),
               "Ann's welcome %r" % reply)
    wire.check(uins(reply["records"]) == [BO], "Ann lists Bo %r" % reply["records"])
    bo_record = reply["records"][0]
    wire.check(bo_record[9] == 100 and bo_record[0] >= 2 and bo_record[2] == bo_record[7],
               "Bo's record: chat version, version, ports %r" % (bo_record,))
    pia_bo, reply = pia.join(bo_record[7])
    wire.check((reply["uin"], reply["nick"], uins(reply["records"])) == (BO, str(BO), [ANN]),
               "Bo's welcome and list %r" % reply)

    # Quin hears of both; Pia takes his connection as any member does.
    quin_ann, reply = quin.join(ann_port)
    wire.check(uins(reply["records"]) == [BO, pia.uin], "Ann lists Bo and Pia %r" % reply["records"])
    quin_bo, _ = quin.join(bo_record[7])
    quin_pia, pia_quin = join_member(quin, pia)

    # Their lines, Pia's first.
    for link in (pia_ann, pia_bo, pia_quin):
        link.send(b"Pia here\r")
    quin_pia.expect_text(b"Pia here\r")
    wait_mark(base, "pia-seen")
    for link in (quin_ann, quin_bo, quin_pia):
        link.send(b"Quin here\r")
    pia_quin.expect_text(b"Quin here\r")
    wait_mark(base, "ann-four")
    wait_mark(base, "bo-four")

    # Pia asks Ann and Quin, never Bo; both say yes: 3 for, Bo's own 1
    # against.
    for voter in (pia_ann, pia_quin):
        voter.send(b"\x02" + uin_bytes(BO))
    quin_pia.expect(2, uin_bytes(BO), "Quin is asked")
    quin_pia.send(b"\x05" + uin_bytes(BO))
    pia_quin.expect(5, uin_bytes(BO), "Quin's vote")
    pia_ann.expect(5, uin_bytes(BO), "Ann's vote, from her window's question")
    kicked = struct.pack("<IBB", BO, 3, 1)
    for other in (pia_ann, pia_quin):
        other.send(b"\x09" + kicked)
    pia_bo.send(b"\x0e\x03\x01")
    # Quin sees Bo go by the kick code and drops him.
    quin_pia.expect(9, kicked, "the outcome to Quin")
    quin_bo.send(b"\x0c")
    quin_bo.conn.close()
    # Pia's going is told to Bo in a box of its own while others are
    # still with him: she stays until his box has been seen.
    wait_mark(base, "bo-kicked-seen")
    pia_bo.conn.close()

    # The chat goes on without Bo, then Ann leaves.
    for link in (pia_ann, quin_ann):
        link.expect_text(b"Bye Pia and Quin\r")
    wire.publish(base, "last-line", "")
    for link in (pia_ann, quin_ann):
        link.expect(11, b"", "Ann leaves")
        link.expect_end("and her connection ends")
    wire.publish(base, "members-done", "")
    pia.close()
    quin.close()


def members(base):
    try:
        members_vote_bo_out(base)
    except Exception as e:  # a hang or a cut stream is a failure too
        traceback.print_exc()
        wire.check(False, "member side: %r" % e)


wine, program = sys.argv[1], sys.argv[2]
second, gui, display = second_and_gui_prefixes()
shared = pair_folder("talvo_chat_")
thread = threading.Thread(target=members, args=(shared,), daemon=True)
thread.start()
try:
    ok = run_pair(wine, program, "TalvoChat", "AnnLogsTheChatInWhichBoIsVotedOut", "BoIsVotedOutOfAnnsChat",
                  second, gui, {"DISPLAY": display}, ask_timeout=400, answer_timeout=150)
    thread.join(30)
    ok = ok and not thread.is_alive() and not wire.failures
finally:
    shutil.rmtree(shared, ignore_errors=True)
print("two whole Talvo programs and two Python members, a vote and the log:", "passed" if ok else "FAILED")
sys.exit(0 if ok else 1)
