// The core's file requests end to end with the real transfer dialogs: a
// peer's request accepted by the owner's settings opens the receiving
// dialog in the default folder and answers with its port, and a file that
// is there already is resumed; the peer's acceptance of the owner's request
// opens the sending dialog towards the port of the answer; two transfers at
// once each end with their own completion box, closed in any order. The
// other side of each transfer is a transfer thread of the test's own.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCFileList.h"
#include "BCFileTransferControl.h"
#include "BCFileTransferSession.h"
#include "BCOwner.h"
#include "BCPeerBody.h"
#include "BCPeerPacket.h"
#include "BCSocketsProxy.h"
#include "BCWinsock.h"
#include "ClientMessages.h"
#include "CoreLinks.h"
#include "Contacts.h"
#include "CoreState.h"
#include "Dispatch.h"
#include "FileAcceptRig.h"
#include "FileAccept.h"
#include "GuiDriver.h"
#include "LoopbackSettings.h"
#include "NetworkThreads.h"
#include "PeerCodes.h"
#include "PeerRequests.h"
#include "PeerTestSupport.h"
#include "PendingRequests.h"
#include "SessionWindows.h"
#include "SignIn.h"
#include "TestApp.h"
#include "TransferDialog.h"
#include "TransferDialogIds.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace guidriver;

namespace {

// The owner is the side under test. The peer's number is also the one the test's own transfer
// threads sign with, so both sides recognise each other.
constexpr uint32_t kOwner = 2001;
constexpr uint32_t kPeer = 3003;

CTestApp& App() { return TestApp(); }

// Stands for the sockets window: keeps the packets of the orders posted.
class SocketsStandIn : public CWnd {
public:
    SocketsStandIn() { CreateEx(0, nullptr, "sockets", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    // The window goes first, so no further order can arrive while the kept packets are deleted.
    ~SocketsStandIn() override
    {
        DestroyWindow();
        Clear();
    }
    void Clear()
    {
        for (auto& order : orders)
            delete order.second;
        orders.clear();
    }
    // The last order of the code, null when none came.
    BCPeerPacket* Last(WPARAM code) const
    {
        for (auto it = orders.rbegin(); it != orders.rend(); ++it)
            if (it->first == code)
                return it->second;
        return nullptr;
    }
    std::vector<std::pair<WPARAM, BCPeerPacket*>> orders;

protected:
    // Takes over the packets of requests and replies and keeps them for the tests to read; Clear
    // deletes them. Other codes get the default handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == B_MSG_SOCKETS && (wParam == BC_SOCK_REQUEST || wParam == BC_SOCK_REPLY)) {
            orders.emplace_back(wParam, reinterpret_cast<BCPeerPacket*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The address and port match those given to the contact in SetUp, so a packet built from this
// describes the same peer.
BCPeerSelf PeerSelf()
{
    BCPeerSelf self;
    self.uin = kPeer;
    self.ip = kLoopback;
    self.realIp = kLoopback;
    self.port = 4321;
    self.connectionType = 4;
    return self;
}

// A packet from the peer as the sockets window hands it to the core.
BCProtocolPacket* FromPeer(uint16_t command)
{
    auto* packet = new BCProtocolPacket(command, 0);
    packet->m_uin = kPeer;
    packet->m_version = 2;
    return packet;
}

// The peer's file request (type 3) under its sequence.
BCProtocolPacket* FileRequest(const char* name, uint32_t size, int16_t sequence)
{
    BCProtocolPacket* packet = FromPeer(B_PEER_REQUEST);
    WriteCommonBlock(*packet, PeerSelf(), B_PEER_TYPE_FILE, "a tree", B_PEER_FLAG_NORMAL);
    packet->WriteLong(0);
    packet->WriteString(name);
    packet->WriteLong(int32_t(size));
    packet->WriteLong(0);
    packet->WriteLong(sequence);
    // Writing leaves the position at the end; the core reads from the current position, so it is
    // set back to the start.
    packet->Seek(0);
    return packet;
}

// The peer's answer to the owner's file request, with its port.
BCProtocolPacket* FileAnswer(uint32_t status, uint32_t port, int16_t sequence)
{
    // Status 0 accepts and the test uses 1 as a refusal. The port is written twice, plain and with
    // its bytes swapped, as AcceptRequestInto also expects in the owner's answers.
    BCProtocolPacket* packet = FromPeer(B_PEER_ACK);
    WriteCommonBlock(*packet, PeerSelf(), B_PEER_TYPE_FILE, "", status);
    packet->WriteLong(int32_t(port));
    packet->WriteString("");
    packet->WriteLong(0);
    packet->WriteLong(int32_t(SwapPort(port)));
    packet->WriteLong(sequence);
    packet->Seek(0);
    return packet;
}

// Reads an order's packet back into fields, so tests check what would go over the wire.
BCPeerBody BodyOf(const BCPeerPacket& packet)
{
    BCPeerBody body;
    EXPECT_TRUE(ReadPeerBody(packet.GetBuffer(), packet.GetCapacity(), packet.m_command, body));
    return body;
}

// The owner as the peer's own transfer reaches it.
BCPeerAddress OwnerAt(uint32_t port)
{
    BCPeerAddress owner;
    owner.m_uin = kOwner;
    owner.m_ip = owner.m_realIp = kLoopback;
    owner.m_port = int32_t(port);
    owner.m_version = 2;
    return owner;
}

// Handles messages while it waits, since the transfer dialogs run on this thread and would stand
// still otherwise. The limit is a minute unless given.
bool Waits(const std::function<bool()>& done, int ms = 60000) { return guidriver::PumpUntil(done, ms); }

class FileAccept : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static local, so the library is loaded once for all tests of the process and each test
        // checks the result.
        static const bool bound = LoadWinsock("Ws2_32.dll") == 1;
        ASSERT_TRUE(bound);
        App().Reset();
        ClearCoreState();
        g_pendingRequests.ForgetAll();
        InstallSignInLinks();
        g_socketsProxy = new BCSocketsProxy;
        g_socketsProxy->Attach(m_sockets.GetSafeHwnd());
        m_owner = new BCOwner(kOwner);
        m_owner->m_ip = m_owner->m_realIp = kLoopback;
        m_owner->m_connectionType = 4;
        // With history on, the accepted request is stored with the contact, where the first test
        // looks for it.
        m_owner->m_preferences.m_logHistoryEvents = 1;
        g_owners.Add(m_owner);
        g_owner = m_owner;
        m_peer = new BCContact(0, kPeer, "Bo", "", "", "", 0);
        m_peer->UpdateDisplayName();
        m_peer->m_ip = m_peer->m_realIp = kLoopback;
        m_peer->m_connectionType = 4;
        m_peer->m_port = 4321;
        m_peer->m_protocolVersion = 2;
        g_contacts.Add(m_peer);
    }
    void TearDown() override
    {
        // Sessions are closed while the owner, the contact and the links still exist, and the
        // pumping lets their last messages arrive before those are taken away.
        CloseAllFileSessions();
        PumpUntilQuiet(500);
        g_pendingRequests.ForgetAll();
        // The window belongs to the fixture, not to the proxy, so it is detached before the proxy
        // is deleted.
        g_socketsProxy->Attach(nullptr);
        delete g_socketsProxy;
        g_socketsProxy = nullptr;
        m_sockets.Clear();
        ClearCoreState();
        SetCoreLinks(nullptr);
    }

    // The owner's settings accept the peer's request for the tree into the
    // folder at once; the port of the answer.
    uint32_t AcceptRequestInto(const std::string& folder, int16_t sequence = -5)
    {
        m_owner->m_preferences.SetDefaultFileDir(folder.c_str());
        m_peer->m_options.autoReceiveFile = 1;
        DispatchSocketsEvent(BC_SOCK_PACKET, LPARAM(FileRequest("pick", 100000, sequence)));
        PumpPending();
        BCPeerPacket* answer = m_sockets.Last(BC_SOCK_REPLY);
        // Zero tells the caller that no answer came; tests assert a port above 0 before going on.
        if (!answer)
            return 0;
        BCPeerBody body = BodyOf(*answer);
        EXPECT_EQ(answer->m_command, B_PEER_ACK);
        EXPECT_EQ(answer->m_peerUin, kPeer);
        EXPECT_EQ(body.type, B_PEER_TYPE_FILE);
        EXPECT_EQ(body.flags, 0u) << "accepted";
        // The peer matches the answer to its request by this number, so it must return unchanged,
        // negative values included.
        EXPECT_EQ(body.sequence, sequence);
        EXPECT_EQ(body.tailPortSwapped, SwapPort(body.tailPort));
        return body.tailPort;
    }

    SocketsStandIn m_sockets;
    BCOwner* m_owner = nullptr;
    BCContact* m_peer = nullptr;
};

} // namespace

TEST_F(FileAccept, AnAcceptedRequestReceivesIntoTheDefaultFolderAndResumesAFileAlreadyThere)
{
    const Tree source = MakeTree("kiv_accept_out", "pick", 100000);
    const std::string folder = ScratchDir("kiv_accept_in");
    // Part of the big file is there already, with a byte of its own: a
    // resume keeps it, a replace would not.
    CreateDirectoryA((folder + "\\pick").c_str(), nullptr);
    std::string partial = Content(100000, 1).substr(0, 30000);
    // The mark tells the two outcomes apart: after a resume byte 10 is still '#', after a
    // replacement it would be the source's byte.
    partial[10] = '#';
    WriteFileBytes(folder + "\\pick\\big.bin", partial);

    const uint32_t port = AcceptRequestInto(folder);
    ASSERT_GT(port, 0u);
    ASSERT_EQ(g_fileSessions.GetCount(), 1);
    ASSERT_TRUE(m_peer->m_storedEvents && m_peer->m_storedEvents->GetCount() == 1);
    auto* request = static_cast<BCFileRequestEvent*>(m_peer->m_storedEvents->GetAt(0));
    EXPECT_EQ(request->m_outcome, EVENT_STATE_ACCEPTED);
    EXPECT_STREQ(request->m_savedPath, folder.c_str());

    // Only the requester is taken: the peer's own transfer sends the tree.
    TransferDialog peer;
    BCFileTransferControl sender;
    ASSERT_GT(sender.StartThread(peer.window.Handle(), LoopbackSettings(kPeer, "Bo")), 0);
    // Set up before sending, because the question appears while Waits below handles messages, and
    // the timer clicks it from there.
    BoxCloser resume("File Exists", IDC_FE_RESUME);
    ASSERT_NE(sender.SendFiles(OwnerAt(port), ListOf(source)), 0);

    std::vector<HWND> done;
    // The handles are kept from the same call that ends the wait, so the box found is the one
    // clicked below.
    ASSERT_TRUE(Waits([&] { return !(done = DoneBoxes()).empty(); }));
    EXPECT_EQ(resume.clicks, 1);
    EXPECT_TRUE(resume.enabledAtFirst) << "the local file is shorter";
    EXPECT_EQ(GetText(FindControl(done[0], IDC_TD_TITLE)), "File(s) Received");
    ASSERT_TRUE(Click(FindControl(done[0], IDOK)));
    // The click ends the dialog by messages, so both the session and the box are waited for.
    EXPECT_TRUE(Waits([] { return g_fileSessions.GetCount() == 0 && DoneBoxes().empty(); }));
    sender.Stop();
    peer.Take();

    EXPECT_EQ(ReadFileBytes(folder + "\\pick\\zero"), "");
    // The first 30000 bytes are the local ones with the mark, the other 70000 come from the source
    // at that offset.
    EXPECT_EQ(ReadFileBytes(folder + "\\pick\\big.bin"), partial + Content(100000, 1).substr(30000));
    RemoveTree(folder);
    RemoveTree(source.base);
}

// The roles are turned round: the test's thread receives and the core sends. The request is
// refused once and asked again, so the same list must survive the refusal and then pass to the
// transfer.
TEST_F(FileAccept, ThePeersAcceptanceSendsTheListToThePortOfItsAnswer)
{
    const Tree source = MakeTree("kiv_send_out", "pick", 100000);
    const std::string target = ScratchDir("kiv_send_in");
    TransferDialog peer;
    BCFileTransferControl receiver;
    const int port = receiver.StartThread(peer.window.Handle(), LoopbackSettings(kPeer, "Bo"));
    ASSERT_GT(port, 0);
    receiver.SetReceiveDirectory(target.c_str());
    // The receiver is told to expect the owner before the port is given out in an answer.
    receiver.ExpectPeer(kOwner, kLoopback, kLoopback, 4);

    AskingWindow asker;
    asker.recipient = m_peer;
    asker.files = ListOf(source);
    const int sequence =
        SendPeerFileRequest(m_peer, "a tree", "pick", asker.files->GetTotalBytes(), B_PEER_FLAG_NORMAL, &asker);
    PumpPending();
    BCPeerPacket* request = m_sockets.Last(BC_SOCK_REQUEST);
    ASSERT_NE(request, nullptr);
    BCPeerBody body = BodyOf(*request);
    EXPECT_EQ(body.type, B_PEER_TYPE_FILE);
    EXPECT_EQ(body.name, "pick");
    // The empty file adds nothing, so the total is the size of big.bin.
    EXPECT_EQ(body.totalSize, 100000u);

    // A refusal starts nothing; an acceptance of the request asked again
    // starts the sending dialog.
    DispatchSocketsEvent(BC_SOCK_PACKET, LPARAM(FileAnswer(1, 0, int16_t(sequence))));
    PumpPending();
    EXPECT_EQ(asker.answers, 1);
    EXPECT_EQ(g_fileSessions.GetCount(), 0);
    // AskingWindow keeps its list after a refusal; the second request below takes its size from
    // it.
    ASSERT_NE(asker.files, nullptr);
    const int again =
        SendPeerFileRequest(m_peer, "a tree", "pick", asker.files->GetTotalBytes(), B_PEER_FLAG_NORMAL, &asker);
    // A new number keeps a late answer to the first request from being taken for the second.
    EXPECT_NE(again, sequence);
    // The port is that of the receiver started above, so the sending dialog connects to a thread
    // that is listening.
    DispatchSocketsEvent(BC_SOCK_PACKET, LPARAM(FileAnswer(0, uint32_t(port), int16_t(again))));
    PumpPending();
    ASSERT_EQ(asker.answers, 2);
    EXPECT_EQ(asker.started, 1);
    EXPECT_EQ(asker.files, nullptr);
    EXPECT_EQ(g_fileSessions.GetCount(), 1);

    std::vector<HWND> done;
    ASSERT_TRUE(Waits([&] { return !(done = DoneBoxes()).empty(); }));
    EXPECT_EQ(GetText(FindControl(done[0], IDC_TD_TITLE)), "    File(s) Sent");
    ASSERT_TRUE(Click(FindControl(done[0], IDOK)));
    EXPECT_TRUE(Waits([] { return g_fileSessions.GetCount() == 0 && DoneBoxes().empty(); }));
    receiver.Stop();
    peer.Take();
    EXPECT_TRUE(peer.Saw(BC_FT_EV_COMPLETE));
    EXPECT_EQ(ReadFileBytes(target + "\\pick\\zero"), "");
    EXPECT_EQ(ReadFileBytes(target + "\\pick\\big.bin"), Content(100000, 1));
    RemoveTree(target);
    RemoveTree(source.base);
}

// StartFileSend returns -1 for a missing port and for a missing list alike, and opens no session.
// No connection to port 5000 is tried, because the list is checked first.
TEST_F(FileAccept, AnAnswerWithoutAPortOrAListStartsNoTransfer)
{
    BCFileRequestEvent answer;
    auto* files = new BCFileList();
    EXPECT_EQ(StartFileSend(m_peer, &answer, files), -1);
    answer.m_filePort = 5000;
    EXPECT_EQ(StartFileSend(m_peer, &answer, nullptr), -1);
    EXPECT_EQ(g_fileSessions.GetCount(), 0);
    DeleteFileList(files); // still the caller's
}

TEST_F(FileAccept, TwoTransfersAtOnceCloseTheirCompletionBoxesInEitherOrder)
{
    // The whole exchange runs once for each order of closing, with folders and threads made anew
    // in each pass.
    for (bool firstShownFirst : {true, false}) {
        SCOPED_TRACE(firstShownFirst ? "first shown closed first" : "last shown closed first");
        const Tree source = MakeTree("kiv_both_out", "pick", 100000);
        const std::string in = ScratchDir("kiv_both_in");
        const std::string out = ScratchDir("kiv_both_peer");

        // The owner receives from the peer and sends to it at the same time.
        const uint32_t port = AcceptRequestInto(in);
        ASSERT_GT(port, 0u);
        TransferDialog peerSending;
        BCFileTransferControl sender;
        ASSERT_GT(sender.StartThread(peerSending.window.Handle(), LoopbackSettings(kPeer, "Bo")), 0);
        TransferDialog peerReceiving;
        BCFileTransferControl receiver;
        const int peerPort = receiver.StartThread(peerReceiving.window.Handle(), LoopbackSettings(kPeer, "Bo"));
        ASSERT_GT(peerPort, 0);
        receiver.SetReceiveDirectory(out.c_str());
        BCFileRequestEvent answer;
        // The answer is filled in by hand: the asking is covered by another test, and here the
        // sending dialog is started directly.
        answer.m_filePort = uint32_t(peerPort);
        ASSERT_EQ(StartFileSend(m_peer, &answer, ListOf(source)), 1);
        ASSERT_NE(sender.SendFiles(OwnerAt(port), ListOf(source)), 0);

        std::vector<HWND> done;
        ASSERT_TRUE(Waits([&] { return (done = DoneBoxes()).size() == 2; }));
        // DoneBoxes lists the box shown last first, so index 1 is the one shown first.
        HWND first = firstShownFirst ? done[1] : done[0];
        HWND second = firstShownFirst ? done[0] : done[1];
        ASSERT_TRUE(Click(FindControl(first, IDOK)));
        // The session count going from 2 to 1 shows that closing one box ends its own transfer and
        // leaves the other's alone.
        EXPECT_TRUE(Waits([&] { return !::IsWindow(first) && g_fileSessions.GetCount() == 1; }, 10000))
            << "the box closed goes, and its transfer with it, while the other stays";
        EXPECT_TRUE(::IsWindow(second));
        ASSERT_TRUE(Click(FindControl(second, IDOK)));
        EXPECT_TRUE(Waits([&] { return !::IsWindow(second) && g_fileSessions.GetCount() == 0; }, 10000));
        sender.Stop();
        receiver.Stop();
        peerSending.Take();
        peerReceiving.Take();
        EXPECT_EQ(ReadFileBytes(in + "\\pick\\big.bin"), Content(100000, 1));
        EXPECT_EQ(ReadFileBytes(out + "\\pick\\big.bin"), Content(100000, 1));
        // Last would otherwise find the reply of this pass if none came in the next one.
        m_sockets.Clear();
        RemoveTree(in);
        RemoveTree(out);
        RemoveTree(source.base);
    }
}

// Two receiving dialogs ask about an existing file at the same time. Answering the one underneath
// must not wait for the one on top.
TEST_F(FileAccept, TwoQuestionsAtOnceAreAnsweredInEitherOrder)
{
    const Tree source = MakeTree("kiv_ask_out", "pick", 100000);
    // This part has no mark of its own, unlike in the resume test, so resuming and replacing both
    // end with the source's exact bytes.
    const std::string partial = Content(100000, 1).substr(0, 20000);
    std::string folders[2] = {ScratchDir("kiv_ask_one"), ScratchDir("kiv_ask_two")};
    TransferDialog peers[2];
    BCFileTransferControl senders[2];
    for (int i = 0; i < 2; ++i) {
        CreateDirectoryA((folders[i] + "\\pick").c_str(), nullptr);
        WriteFileBytes(folders[i] + "\\pick\\big.bin", partial);
        // The sequences are -5 and -6, so the two requests are told apart, and each sender gets
        // the port of its own answer.
        const uint32_t port = AcceptRequestInto(folders[i], int16_t(-5 - i));
        ASSERT_GT(port, 0u);
        ASSERT_GT(senders[i].StartThread(peers[i].window.Handle(), LoopbackSettings(kPeer, "Bo")), 0);
        ASSERT_NE(senders[i].SendFiles(OwnerAt(port), ListOf(source)), 0);
    }
    std::vector<HWND> asked;
    ASSERT_TRUE(Waits([&] { return (asked = ShownBoxes("File Exists")).size() == 2; }));
    // The first shown answered first goes at once; the other still waits.
    ASSERT_TRUE(Click(FindControl(asked[1], IDC_FE_RESUME)));
    // The box answered must close while the other question is still open; a nested wait would hold
    // it until both are answered.
    EXPECT_TRUE(Waits([&] { return !::IsWindow(asked[1]); }, 10000));
    EXPECT_TRUE(::IsWindow(asked[0]));
    ASSERT_TRUE(Click(FindControl(asked[0], IDC_FE_REPLACE)));
    std::vector<HWND> done;
    ASSERT_TRUE(Waits([&] { return (done = DoneBoxes()).size() == 2; }));
    for (HWND box : done)
        ASSERT_TRUE(Click(FindControl(box, IDOK)));
    EXPECT_TRUE(Waits([] { return g_fileSessions.GetCount() == 0 && DoneBoxes().empty(); }));
    for (BCFileTransferControl& sender : senders)
        sender.Stop();
    for (TransferDialog& peer : peers)
        peer.Take();
    // Which folder asked first is the order of the transfers: one file
    // resumed, the other replaced, both whole.
    std::string got[2] = {ReadFileBytes(folders[0] + "\\pick\\big.bin"), ReadFileBytes(folders[1] + "\\pick\\big.bin")};
    EXPECT_EQ(got[0], Content(100000, 1));
    EXPECT_EQ(got[1], Content(100000, 1));
    for (const std::string& folder : folders)
        RemoveTree(folder);
    RemoveTree(source.base);
}
