// Transfer threads started and stopped through their controls, each
// reporting to a dialog stand-in on this thread: a file crosses, an abort
// on one side ends the other.
#include "BCFileTransferControl.h"
#include "BCFileTransferSession.h"
#include "BCWinsock.h"
#include "LoopbackSettings.h"
#include "ClientMessages.h"
#include "PeerTestSupport.h"
#include "TransferDialog.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

// Waits in slices of at most 5 ms, so 4000 steps last 20 seconds at the longest, and less when
// messages keep waking it. The wait itself removes nothing from the queue; the callers' conditions
// do that through Take(). The condition is evaluated once more for the result, so it must bear
// repeated calls.
bool PumpUntil(const std::function<bool()>& done, int steps = 4000)
{
    for (int i = 0; i < steps && !done(); ++i)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    return done();
}

std::string Fresh(const char* name) { return ScratchDir(name); }

class TransferThread : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1); }
    void TearDown() override { UnloadWinsock(); }
};

} // namespace

TEST_F(TransferThread, FileCrossesBetweenTwoThreadsAndAbortEndsTheOtherSide)
{
    for (bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "sender aborts" : "whole transfer");
        std::string src = Fresh("kiv_th_src"), dst = Fresh("kiv_th_dst");
        std::string data(abort ? 4000000 : 100000, 'k');
        // Plain i * 7 would repeat every 256 bytes; i / 251 shifts the pattern, so byte 0 is 0 but
        // byte 256 is 1, and a lost or moved block shows up.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = char(i * 7 + i / 251);
        WriteFileBytes(src + "\\file.bin", data);

        // Declared before the controls, so the dialogs are destroyed after them and the windows
        // outlive the controls that were given their handles.
        TransferDialog senderDialog, receiverDialog;
        BCFileTransferControl receiver, sender;
        // The receiver starts first because its port goes into the address the sender connects to.
        // Its directory and expected peer are set before anything is sent.
        int port = receiver.StartThread(receiverDialog.window.Handle(), LoopbackSettings(2002, "Bob"));
        ASSERT_GT(port, 0);
        receiver.SetReceiveDirectory(dst.c_str());
        receiver.ExpectPeer(1001, kLoopback, kLoopback);
        ASSERT_GT(sender.StartThread(senderDialog.window.Handle(), LoopbackSettings(1001, "Ann")), 0);

        BCFileList* list = new BCFileList();
        ASSERT_EQ(list->AddPath((src + "\\file.bin").c_str()), 1);
        BCPeerAddress peer;
        peer.m_uin = 2002;
        peer.m_ip = kLoopback;
        peer.m_port = port;
        // Paced, so that the file cannot be wholly in flight (socket buffers
        // hold megabytes on loopback) when the sender aborts.
        if (abort) {
            receiver.SetSpeed(50);
            sender.SetSpeed(50);
        }
        ASSERT_NE(sender.SendFiles(peer, list), 0);
        if (!abort) {
            // Both sides must report completion before either is stopped, since an earlier Stop()
            // on the sender would be the abort case.
            EXPECT_TRUE(PumpUntil([&] {
                senderDialog.Take();
                receiverDialog.Take();
                return senderDialog.Saw(BC_FT_EV_COMPLETE) && receiverDialog.Saw(BC_FT_EV_COMPLETE);
            }));
            sender.Stop();
            receiver.Stop();
            EXPECT_EQ(ReadFileBytes(dst + "\\file.bin"), data);
        } else {
            // Aborting only after the receiver has begun makes this a break in mid-transfer, not a
            // connection that never started.
            ASSERT_TRUE(PumpUntil([&] {
                receiverDialog.Take();
                return receiverDialog.Saw(BC_FT_EV_RECEIVING);
            }));
            sender.Stop();
            EXPECT_TRUE(PumpUntil([&] {
                receiverDialog.Take();
                return receiverDialog.Saw(BC_FT_EV_PEER_CLOSED);
            }));
            // A cut transfer must end as closed by the peer and never also as complete.
            EXPECT_FALSE(receiverDialog.Saw(BC_FT_EV_COMPLETE));
            receiver.Stop();
        }
        senderDialog.Take();
        receiverDialog.Take();
        RemoveTree(src);
        RemoveTree(dst);
    }
}
