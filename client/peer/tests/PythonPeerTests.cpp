// The program's side of the runs with the independent Python peer
// (python_peer.py starts this program with the paths it chose); skipped
// when started on its own.
#include "BCFileTransferWindow.h"
#include "BCWinsock.h"
#include "LoopbackSettings.h"
#include "PeerTestSupport.h"
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test drives one transfer window against a peer in another process and meets it through a
// port file: the receiving test listens on a free port and writes its number there, and the
// sending test reads the peer's port from it. PumpUntil keeps the window alive by dispatching its
// messages on the test's thread until it ends. An empty queue costs a wait of at most 5 ms, so
// 20000 steps give up after about 100 s.
bool PumpUntil(const std::function<bool()>& done, int steps = 20000)
{
    for (int i = 0; i < steps; ++i) {
        if (done())
            return true;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return done();
}

class PythonPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("KIV_PY_PORTFILE"))
            GTEST_SKIP() << "run by python_peer.py";
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
    }
    void TearDown() override
    {
        // TearDown runs after a skip too, so it asks the same question as SetUp and unloads only
        // what was loaded.
        if (getenv("KIV_PY_PORTFILE"))
            UnloadWinsock();
    }
};

} // namespace

TEST_F(PythonPeer, ReceivesFromAnIndependentSender)
{
    CollectorWindow dialog;
    BCFileTransferWindow receiver;
    ASSERT_TRUE(receiver.CreateHidden());
    receiver.SetDialog(dialog.Handle());
    receiver.SetSettings(LoopbackSettings(2002, "Bob"));
    receiver.SetReceiveDirectory(getenv("KIV_PY_DIR"));
    receiver.ExpectPeer(1001, kLoopback, kLoopback);
    int port = receiver.Listen(0);
    ASSERT_GT(port, 0);
    // Written only once Listen has a port, so the number the peer reads already has a listener
    // behind it.
    WriteFileBytes(getenv("KIV_PY_PORTFILE"), std::to_string(port));
    bool closed = false;
    EXPECT_TRUE(PumpUntil([&] {
        for (const PostedMessage& m : dialog.Drain()) {
            // 105 brings a heap array that is freed here; 116 ends the wait.
            if (m.wParam == 105)
                delete[] reinterpret_cast<char*>(m.lParam);
            closed = closed || m.wParam == 116;
        }
        return closed || receiver.IsEnded();
    }));
}

TEST_F(PythonPeer, SendsToAnIndependentReceiver)
{
    std::string pick = ScratchDir("kiv_py_pick");
    CreateDirectoryA((pick + "\\empty").c_str(), nullptr);
    CreateDirectoryA((pick + "\\deep").c_str(), nullptr);
    WriteFileBytes(pick + "\\zero", "");
    std::string inner(70001, '\0');
    // The i / 251 term breaks the 256-byte period: byte 0 is 0, byte 256 is 1793 mod 256 = 1, so a
    // shifted block shows.
    for (size_t i = 0; i < inner.size(); ++i)
        inner[i] = char(i * 7 + i / 251);
    WriteFileBytes(pick + "\\deep\\inner.bin", inner);

    int port = atoi(ReadFileBytes(getenv("KIV_PY_PORTFILE")).c_str());
    ASSERT_GT(port, 0);
    CollectorWindow dialog;
    BCFileTransferWindow sender;
    ASSERT_TRUE(sender.CreateHidden());
    sender.SetDialog(dialog.Handle());
    sender.SetSettings(LoopbackSettings(2002, "Ann"));
    BCFileList* list = new BCFileList();
    ASSERT_EQ(list->AddPath(pick.c_str()), 1);
    BCPeerAddress peer;
    peer.m_uin = 1001;
    peer.m_ip = kLoopback;
    peer.m_port = port;
    ASSERT_EQ(sender.SendFiles(list, peer), 1);
    EXPECT_TRUE(PumpUntil([&] {
        for (const PostedMessage& m : dialog.Drain())
            if (m.wParam == 105)
                delete[] reinterpret_cast<char*>(m.lParam);
        return sender.IsEnded();
    }));
    RemoveTree(pick);
}
