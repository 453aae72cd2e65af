// One side each of file transfers between two programs in two Wine
// prefixes, run by two_prefix_transfer.py: each side has the core's owner,
// its real sockets thread and the real transfer dialogs; the sender asks
// with the real send-file dialog. It asks three times: accepted (progress,
// completion, the bytes equal), refused (the refusal box, nothing starts),
// and accepted then aborted by the sender (the receiver hears that the
// other side closed). The receiving owner's choice is his settings'.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCFileList.h"
#include "BCFileTransferDialog.h"
#include "BCOwner.h"
#include "BCPeerBody.h"
#include "BCSendFileDialog.h"
#include "BCSessionProxy.h"
#include "BCSocketsProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "FileAcceptRig.h"
#include "GuiDriver.h"
#include "LoopbackSettings.h"
#include "NetworkThreads.h"
#include "PeerCodes.h"
#include "PeerRequests.h"
#include "PeerTestSupport.h"
#include "SendDialogIds.h"
#include "SendOpeners.h"
#include "SessionWindows.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include "TestApp.h"
#include "TransferDialogIds.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace guidriver;

namespace {

constexpr uint32_t kSender = 1001;
constexpr uint32_t kReceiver = 2002;
constexpr size_t kBig = 2000000;

bool IsRole(const char* role)
{
    const char* r = getenv("KIV_TWO_PREFIX_ROLE");
    return r && std::string(r) == role;
}

// The core's command window: the sockets thread's reports go to the
// dispatchers; a request's text tells the receiving owner's choice first.
class CommandWindow : public CWnd {
public:
    CommandWindow() { CreateEx(0, nullptr, "command", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    ~CommandWindow() override { DestroyWindow(); }
    std::function<void(const BCPeerBody&)> beforeRequest;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == B_MSG_SOCKETS) {
            auto* packet = reinterpret_cast<BCProtocolPacket*>(lParam);
            BCPeerBody body;
            if (wParam == BC_SOCK_PACKET && packet && packet->m_command == B_PEER_REQUEST && beforeRequest
                && ReadPeerBody(packet->GetBuffer(), packet->GetCapacity(), packet->m_command, body))
                beforeRequest(body);
            DispatchSocketsEvent(wParam, lParam);
            return 0;
        }
        if (message == B_MSG_SOCKETS_EVENT) {
            OnSocketsEvent(wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TwoPrefixTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("KIV_TWO_PREFIX_ROLE"))
            GTEST_SKIP() << "run by two_prefix_transfer.py";
        ASSERT_EQ(LoadWinsock("Ws2_32.dll"), 1);
        TestApp().Reset();
        ClearCoreState();
        InstallSignInLinks();
    }
    void TearDown() override
    {
        if (!getenv("KIV_TWO_PREFIX_ROLE"))
            return;
        CloseAllFileSessions();
        PumpUntilQuiet(500);
        if (g_socketsProxy) {
            g_socketsProxy->StopThread();
            delete g_socketsProxy;
            g_socketsProxy = nullptr;
        }
        delete g_sessionProxy;
        g_sessionProxy = nullptr;
        g_connectionState = CONNECTION_OFFLINE;
        ClearCoreState();
        SetCoreLinks(nullptr);
    }
    // The owner signed in on 127.0.0.1 with its sockets thread listening,
    // and the other side as a contact; the owner's peer port.
    uint32_t Start(uint32_t uin, const char* name, uint32_t other, const char* otherName, uint32_t otherPort)
    {
        auto* owner = new BCOwner(uin);
        owner->SetNick(name);
        owner->UpdateDisplayName();
        owner->m_ip = owner->m_realIp = kLoopback;
        owner->m_connectionType = 4;
        owner->m_preferences.m_logHistoryEvents = 1;
        g_owners.Add(owner);
        g_owner = owner;
        m_contact = new BCContact(0, other, otherName, "", "", "", 0);
        m_contact->UpdateDisplayName();
        m_contact->m_ip = m_contact->m_realIp = kLoopback;
        m_contact->m_connectionType = 4;
        m_contact->m_port = otherPort;
        m_contact->m_protocolVersion = 2;
        g_contacts.Add(m_contact);

        g_socketsProxy = new BCSocketsProxy;
        auto* settings = new BCNetSettings(LoopbackSettings(uin, name));
        settings->m_connectionType = BC_CONN_NOT_LISTENING;
        if (!g_socketsProxy->StartThread(m_command.GetSafeHwnd(), settings))
            return 0;
        g_listenerSequence =
            uint16_t(g_socketsProxy->SendSettings(uin, kLoopback, kLoopback, 0, 4, -1, -1, -1, 0, 0, 5, 0, "", ""));
        PumpUntil([] { return g_owner->m_port != 0; }, 30000);
        return g_owner->m_port;
    }

    CommandWindow m_command;
    BCContact* m_contact = nullptr;
};

} // namespace

TEST_F(TwoPrefixTransfer, Receives)
{
    if (!IsRole("Receives"))
        GTEST_SKIP();
    const uint32_t port = Start(kReceiver, "Bo", kSender, "Ann", 0);
    ASSERT_GT(port, 0u);
    const std::string folder = ScratchDir("kiv_live_in");
    g_owner->m_preferences.SetDefaultFileDir(folder.c_str());
    // The owner's choice, as the request's text names it.
    m_command.beforeRequest = [this](const BCPeerBody& body) {
        const bool refuse = body.text == "refuse";
        m_contact->m_options.autoReceiveFile = !refuse;
        g_owner->m_preferences.m_fileOptions = refuse ? 1 : 0;
    };
    printf("PORT %u\n", unsigned(port));
    fflush(stdout);
    BoxCloser done(kDoneCaption, IDOK);

    // Accepted: received whole, its completion box closed.
    ASSERT_TRUE(PumpUntil([&] { return done.clicks == 1 && g_fileSessions.GetCount() == 0; }, 120000));
    EXPECT_EQ(ReadFileBytes(folder + "\\pick\\big.bin"), Content(kBig, 1));
    EXPECT_EQ(ReadFileBytes(folder + "\\pick\\zero"), "");
    // Refused: only kept in the history; then the aborted one.
    ASSERT_TRUE(
        PumpUntil([&] { return m_contact->m_storedEvents && m_contact->m_storedEvents->GetCount() == 3; }, 120000));
    auto* refused = static_cast<BCEvent*>(m_contact->m_storedEvents->GetAt(1));
    EXPECT_EQ(refused->m_outcome, EVENT_STATE_DECLINED);
    ASSERT_TRUE(PumpUntil([&] { return !TestApp().boxes.empty() && g_fileSessions.GetCount() == 0; }, 120000));
    EXPECT_EQ(TestApp().boxes[0].text, "Other side has\nclosed the connection");
    EXPECT_LT(ReadFileBytes(folder + "\\late\\big.bin").size(), kBig) << "stopped part way";
    EXPECT_EQ(done.clicks, 1);
    RemoveTree(folder);
}

namespace {

// The send-file dialog with a chosen list sends at once; the dialog's window.
HWND OpenSendFile(BCContact* contact, const char* description, const Tree& tree)
{
    BCFileList* list = ListOf(tree);
    auto* dialog = new BCSendFileDialog(contact, description, list, nullptr);
    DeleteFileList(list); // the dialog keeps a copy
    if (!dialog->CreateModeless(IDD_SEND_FILE)) {
        delete dialog;
        return nullptr;
    }
    dialog->ShowWindow(SW_SHOWNORMAL);
    return dialog->GetSafeHwnd();
}

bool Moved(HWND progress) { return GetText(FindControl(progress, IDC_FT_BATCH_BYTES)).rfind("0 Bytes", 0) != 0; }

} // namespace

TEST_F(TwoPrefixTransfer, Sends)
{
    if (!IsRole("Sends"))
        GTEST_SKIP();
    const char* peerPort = getenv("KIV_PEER_PORT");
    ASSERT_NE(peerPort, nullptr);
    CreateSharedGdiResources();
    InstallSendWindowMakers();
    g_sessionProxy = new BCSessionProxy;
    g_connectionState = CONNECTION_ONLINE;
    ASSERT_GT(Start(kSender, "Ann", kReceiver, "Bo", uint32_t(atoi(peerPort))), 0u);
    const Tree pick = MakeTree("kiv_live_out", "pick", kBig);
    const Tree late = MakeTree("kiv_live_late", "late", kBig);

    // Accepted: the progress dialog moves, the completion box follows.
    ASSERT_NE(OpenSendFile(m_contact, "accept", pick), nullptr);
    ASSERT_TRUE(PumpUntil([] { return g_fileSessions.GetCount() == 1; }, 60000));
    HWND progress = static_cast<BCFileTransferDialog*>(g_fileSessions.GetAt(0))->GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([&] { return Moved(progress); }, 60000));
    CaptureScreenshot(progress, "transfer_live_progress");
    std::vector<HWND> done;
    ASSERT_TRUE(PumpUntil([&] { return !(done = DoneBoxes()).empty(); }, 120000));
    EXPECT_EQ(GetText(FindControl(done[0], IDC_TD_TITLE)), "    File(s) Sent");
    CaptureScreenshot(done[0], "transfer_live_done");
    ASSERT_TRUE(Click(FindControl(done[0], IDOK)));
    ASSERT_TRUE(PumpUntil([] { return g_fileSessions.GetCount() == 0; }, 30000));
    EXPECT_TRUE(TestApp().boxes.empty());

    // Refused: the send dialog says so, nothing starts.
    HWND refused = OpenSendFile(m_contact, "refuse", pick);
    ASSERT_NE(refused, nullptr);
    ASSERT_TRUE(PumpUntil([] { return !TestApp().boxes.empty(); }, 60000));
    PumpUntilQuiet(300);
    EXPECT_EQ(TestApp().boxes[0].text, "No reason given");
    EXPECT_EQ(TestApp().boxes[0].caption, "User refused your request");
    EXPECT_EQ(g_fileSessions.GetCount(), 0);
    TestApp().boxes.clear();
    if (::IsWindow(refused))
        ::DestroyWindow(refused);

    // Accepted, then aborted here once data flows (slowly).
    ASSERT_NE(OpenSendFile(m_contact, "cancel", late), nullptr);
    ASSERT_TRUE(PumpUntil([] { return g_fileSessions.GetCount() == 1; }, 60000));
    auto* dialog = static_cast<BCFileTransferDialog*>(g_fileSessions.GetAt(0));
    dialog->Control().SetSpeed(10);
    progress = dialog->GetSafeHwnd();
    ASSERT_TRUE(PumpUntil([&] { return Moved(progress); }, 60000));
    TestApp().boxAnswer = IDYES;
    ASSERT_TRUE(Click(FindControl(progress, IDCANCEL)));
    EXPECT_TRUE(PumpUntil([] { return g_fileSessions.GetCount() == 0; }, 30000));
    ASSERT_EQ(TestApp().boxes.size(), 1u);
    EXPECT_EQ(TestApp().boxes[0].text, "This will stop the file transfer\nAre you sure?");
    EXPECT_EQ(TestApp().boxes[0].caption, "Warning");
    RemoveTree(pick.base);
    RemoveTree(late.base);
}
