// The chat window's life: creation, the start, the sockets' events, members
// arriving and leaving, the kick traffic and the close.
#include "BCChatWindow.h"
#include "BCChatDialog.h"
#include "BCChatHandshakeSocket.h"
#include "BCChatInfoDialog.h"
#include "BCChatKickDialog.h"
#include "BCChatListenSocket.h"
#include "BCChatPane.h"
#include "BCChatStreamSocket.h"
#include "BCChatToolbar.h"
#include "BCChatUserList.h"
#include "BCClock.h"
#include "BCUserDropTarget.h"
#include "ChatToolbarShared.h"
#include "ChatWindowIds.h"
#include "ChatStatistics.h"
#include "Registry.h"
#include "SessionWindows.h"
#include "SharedGdiResources.h"
#include <cstdio>
#include <string>

namespace {

// DiscardLater arms this timer with a zero delay, so the deletes run from the message loop and not
// inside the call that dropped the member.
constexpr UINT_PTR kReapTimer = 1;
constexpr const char* kChatKey = "Kiv Chat";
// Release the transient user of this record (1032 code 19).
constexpr WPARAM kReleaseUser = 19;

// Null for a missing member, for one without a connection and for one whose socket is still of the
// hand-shake kind, so callers test the result before sending.
BCChatStreamSocket* StreamOf(BCChatParticipant* p)
{
    return p ? dynamic_cast<BCChatStreamSocket*>(p->GetConnection()) : nullptr;
}

} // namespace

// No window exists yet: the room starts with a null handle and gets the real one in OnCreate.
// Without an owner m_ownerWindow stays null, and ReleaseUser then sends nothing.
BCChatWindow::BCChatWindow(CWnd* owner, BCNetSettings* settings, const char* ownerKey)
{
    m_ownerWindow = owner ? owner->GetSafeHwnd() : nullptr;
    m_ownerMessage = B_MSG_SOCKETS_EVENT;
    m_settings = settings ? new BCNetSettings(*settings) : new BCNetSettings;
    m_room = new BCChatRoom(nullptr, m_settings, ownerKey);
    m_title = m_settings->GetDisplayName();
    RegisterChatWindow(this);
}

// The members go while the window can still take their connections'
// last reports, the panes before the members they show.
void BCChatWindow::DrainConnectionReports()
{
    // Deletions the window posted to itself would be lost with it.
    MSG msg;
    // The filter covers the message numbers from the connection report to the accept report, both
    // included. They go straight to the base class, past this class's own WindowProc.
    while (::PeekMessageA(&msg, m_hWnd, B_MSG_CONNECTION_REPORT, B_MSG_ACCEPT_REPORT, PM_REMOVE))
        BCListenerWnd::WindowProc(msg.message, msg.wParam, msg.lParam);
}

// Called on WM_DESTROY before the base class sees the message, so m_hWnd still works. The reports
// are drained twice: first those already waiting, then those caused by deleting the members.
void BCChatWindow::OnDestroy()
{
    DrainConnectionReports();
    DestroyLayouts();
    if (m_infoDialog) {
        m_infoDialog->CloseQuietly();
        m_infoDialog = nullptr;
    }
    // The last member is taken first and unlisted before its delete, so the room never lists a
    // dead object. The loop ends because Unlist lowers the count.
    while (m_room->ConnectedCount() > 0) {
        BCChatParticipant* p = m_room->Connected(m_room->ConnectedCount() - 1);
        m_room->Unlist(p);
        delete p;
    }
    while (m_room->PendingCount() > 0) {
        BCChatParticipant* p = m_room->Pending(m_room->PendingCount() - 1);
        m_room->Unlist(p);
        delete p;
    }
    // The reap timer goes with the window, so whatever is still queued is deleted here. The
    // departed members can follow because DestroyLayouts has already run.
    ReapDiscarded();
    for (BCChatParticipant* p : m_departed)
        delete p;
    m_departed.clear();
    DrainConnectionReports();
}

BCChatWindow::~BCChatWindow()
{
    UnregisterChatWindow(this);
    ReapDiscarded();
    // The toolbar is detached and the room's pointer to it cleared before the room is deleted, so
    // neither is left pointing at the other.
    if (m_room->m_toolbar == m_toolbar && m_toolbar)
        m_toolbar->Detach();
    m_room->m_toolbar = nullptr;
    delete m_room;
    delete m_dropTarget;
    // Sockets that no member holds any more (refused, handed over).
    while (GetConnectionCount() > 0)
        delete GetConnection(GetConnectionCount() - 1);
}

// The object deletes itself once its window is gone, so it must come from new, and nothing of it
// may be touched after a DestroyWindow call returns.
void BCChatWindow::PostNcDestroy() { delete this; }

uint16_t BCChatWindow::GetListenPort() const
{
    const int port = m_settings ? m_settings->m_listenPort : 0;
    // Swaps the two low bytes: port 5000 is 0x1388 and becomes 0x8813. Without settings the result
    // is 0.
    return uint16_t((port & 0xFF) << 8 | (port >> 8 & 0xFF));
}

BCListenSocket* BCChatWindow::CreateListenSocket(UINT message, HWND window)
{
    return new BCChatListenSocket(m_room, m_settings, message, window);
}

void BCChatWindow::OnConnectionAccepted(BCTcpConnection* connection)
{
    BCListenerWnd::OnConnectionAccepted(connection);
    // A connection of another kind fails the cast and gets no participant.
    if (auto* handshake = dynamic_cast<BCChatHandshakeSocket*>(connection))
        handshake->AdoptParticipant();
}

// ---- Creation and start

void BCChatWindow::OnCreate()
{
    // The settings are loaded first because the input height, the toolbar's visibility and the
    // topmost state below are read from the room.
    m_room->SetWindow(m_hWnd);
    m_room->LoadSettings();
    m_inputHeight = m_room->m_format.yHeight + 3;
    m_toolbar = new BCChatToolbar(m_room);
    // The room learns of the toolbar only once it has been created. If that fails, both pointers
    // stay null and the chat runs without one.
    if (m_toolbar->CreateIn(this)) {
        CRect r;
        m_toolbar->GetWindowRect(&r);
        m_toolbarHeight = r.Height();
        m_room->m_toolbar = m_toolbar;
        if (m_room->m_showToolbar)
            m_toolbar->ShowWindow(SW_SHOWNA);
    } else {
        delete m_toolbar;
        m_toolbar = nullptr;
    }
    m_dropTarget = new BCUserDropTarget(this, m_room);
    m_dropTarget->Register(this);
    SendMessage(WM_SETICON, ICON_BIG, LPARAM(GetIcon(0)));
    SendMessage(WM_SETICON, ICON_SMALL, LPARAM(GetIcon(0)));
    UpdateTitle();
    if (m_room->m_alwaysOnTop)
        SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT place = {};
    if (!m_room->GetOwnerKey().empty()
        && ReadRegRect(HKEY_CURRENT_USER, m_room->GetOwnerKey().c_str(), kChatKey, "Place", &place)) {
        const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
        const int w = place.right - place.left, h = place.bottom - place.top;
        // A saved place that no longer fits is ignored and the window stays where it was created.
        // On a screen 1920 wide, a place from 1500 to 2100 is dropped because 2100 exceeds 1920;
        // so is an empty or inverted rectangle.
        if (place.right <= screenW && w <= screenW && place.bottom <= screenH && h <= screenH && w > 0 && h > 0)
            MoveWindow(place.left, place.top, w, h, FALSE);
    }
}

void BCChatWindow::ShowStartDialog(int minimised)
{
    // Taken before the dialog is made, so the chat time added in OnClose counts even when the
    // dialog cannot be created.
    m_startTime = BCClock::Seconds();
    CountChatStarted();
    m_infoDialog = new BCChatInfoDialog(m_hWnd);
    if (!m_infoDialog->CreateModeless(IDD_CHAT_INFO)) {
        delete m_infoDialog;
        m_infoDialog = nullptr;
        return;
    }
    m_infoDialog->ShowWindow(minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
}

bool BCChatWindow::Connect(BCChatParticipant* p, int32_t state)
{
    auto* socket = new BCChatHandshakeSocket(m_room, p, state, B_MSG_CONNECTION_REPORT, m_hWnd);
    // A zero from Connect means the attempt is under way; its outcome comes later as a chat event.
    // On failure the socket is dropped through the participant, and the caller decides what
    // becomes of the member itself.
    if (!socket->Create(0) || socket->Connect(nullptr) != 0) {
        p->DeleteConnection();
        p->m_state = BC_CHAT_FAILED;
        return false;
    }
    p->m_state = BC_CHAT_CONNECTING;
    return true;
}

int BCChatWindow::ConnectToHost(BCPeerAddress* peer)
{
    if (!peer)
        return 0;
    auto* host = new BCChatParticipant(m_room);
    host->SetAddress(peer);
    // The host is listed before the attempt begins. If that fails at once it stays pending, and
    // the close or the window's destruction disposes of it.
    m_room->AddPending(host);
    m_room->m_expectedUin = peer->m_uin;
    return Connect(host, BC_CHAT_TO_HOST) ? 1 : 0;
}

void BCChatWindow::ConnectToParticipants()
{
    // Runs backwards because a failed member is unlisted inside the loop, which leaves the lower
    // indexes as they were. Connect moves a member out of the listed state, so a second pass does
    // not dial it again.
    for (int i = m_room->PendingCount() - 1; i >= 0; --i) {
        BCChatParticipant* p = m_room->Pending(i);
        if (p->m_state != BC_CHAT_LISTED)
            continue;
        if (!Connect(p, BC_CHAT_TO_MEMBER)) {
            m_room->Unlist(p);
            delete p;
        }
    }
}

// ---- Members

void BCChatWindow::DiscardLater(BCChatParticipant* p)
{
    if (!p)
        return;
    m_room->Unlist(p);
    // A member can be dropped twice before the timer fires; queued twice, it would be deleted
    // twice.
    for (BCChatParticipant* q : m_discarded)
        if (q == p)
            return;
    m_discarded.push_back(p);
    SetTimer(kReapTimer, 0, nullptr);
}

void BCChatWindow::ReapDiscarded()
{
    std::vector<BCChatParticipant*> gone;
    // The queue is emptied by the swap first, so a member discarded during these deletes lands in
    // a fresh queue and not in the vector being walked.
    gone.swap(m_discarded);
    for (BCChatParticipant* p : gone)
        delete p;
}

void BCChatWindow::MarkLeaving(BCChatParticipant* p)
{
    // Compares the object and not just the UIN. A repeated call does nothing, because the member
    // is on the pending list by then.
    if (!p || m_room->FindConnected(p->GetUin()) != p)
        return;
    m_room->Unlist(p);
    // With this state RemoveParticipant no longer counts the member as connected, so no "has left"
    // notice follows when the socket closes.
    p->m_state = BC_CHAT_LEAVING;
    m_room->AddPending(p);
}

void BCChatWindow::ReleaseUser(BCChatParticipant* p)
{
    // Sent and not posted, because the address belongs to a member that callers may delete right
    // afterwards.
    if (m_ownerWindow && p->GetAddress())
        ::SendMessageA(m_ownerWindow, BC_MSG_USER_QUERY, kReleaseUser, LPARAM(p->GetAddress()));
}

void BCChatWindow::OnHandshakeDone(BCChatParticipant* p)
{
    auto* handshake = dynamic_cast<BCChatHandshakeSocket*>(p->GetConnection());
    if (!handshake || !BCChatStreamSocket::HandOver(handshake))
        return;
    m_room->Unlist(p);
    // The pane comes before AddConnected because AddParticipantPane reads the room's count without
    // the newcomer: an empty room there means that this is the first member.
    AddParticipantPane(p);
    m_room->AddConnected(p);
    UpdateTitle();
}

void BCChatWindow::AddParticipantPane(BCChatParticipant* p)
{
    const HWND focus = ::GetFocus();
    const bool irc = m_room->m_layout == BC_CHAT_LAYOUT_IRC;
    // The first member ends the waiting stage: the info dialog goes, the layout is built and the
    // window is shown.
    if (m_room->IsEmpty()) {
        if (m_infoDialog) {
            m_infoDialog->CloseQuietly();
            m_infoDialog = nullptr;
        }
        if (irc) {
            BuildIrcLayout();
        } else {
            BuildPaneLayout(m_room->m_layout);
        }
        ShowWindowIfHidden();
    } else if (!irc && m_room->ConnectedCount() >= 5) {
        SwitchLayout(BC_CHAT_LAYOUT_IRC);
    }
    // The layout is read again, since SwitchLayout may just have changed it and the local flag
    // still holds the old answer.
    if (m_room->m_layout == BC_CHAT_LAYOUT_IRC) {
        p->m_pane = m_sharedPane;
        if (m_room->m_autoColorActive)
            p->SetColorIndex(m_room->PickAutoColor());
        if (m_userList)
            m_userList->AddMember(p);
    } else if (BCChatPane* pane = NewPane(int(BCChatPaneKind::Participant), p)) {
        m_grid.AddPane(pane);
        m_grid.RecalcLayout();
    }
    if (p->m_pane)
        p->m_pane->WriteText((std::string("**** ") + p->GetNick() + " enters the chat ****\r\n").c_str());
    RestoreFocus(focus);
    // The newcomer has not heard that this window is inactive, so it is told now if the room sends
    // focus changes.
    if (::GetActiveWindow() != m_hWnd && m_room->m_sendFocus)
        if (BCChatStreamSocket* s = StreamOf(p))
            s->SendFocusOut();
}

// Three cases end here: a stranger who was never a member is only discarded, a failed first
// contact closes the whole chat, and a real member is taken out of boxes, panes and lists before
// being deleted.
void BCChatWindow::RemoveParticipant(BCChatParticipant* p)
{
    if (!p)
        return;
    const HWND focus = ::GetFocus();
    // Another object may hold the same UIN, so what the lists return is compared with this very
    // pointer.
    const bool listed = m_room->FindListed(BCPeerEndpoint{p->GetUin()}) == p || m_room->FindConnected(p->GetUin()) == p;
    // A connection accepted here is "connected" from the start; only the
    // connected list tells a member from a stranger still shaking hands.
    const bool wasConnected = p->m_state == BC_CHAT_CONNECTED && m_room->FindConnected(p->GetUin()) == p;
    if (!listed && !wasConnected) {
        DiscardLater(p); // accepted, never a member: nothing to tell
        return;
    }
    if (m_room->IsEmpty() && p->m_state != BC_CHAT_LEAVING && !wasConnected) {
        m_room->Unlist(p);
        DiscardLater(p);
        // Destroying the dialog comes back as the aborted event, which posts WM_CLOSE. The pointer
        // is cleared first so that nothing uses the dialog while it goes; without a dialog the
        // close is posted here.
        if (m_infoDialog) {
            BCChatInfoDialog* info = m_infoDialog;
            m_infoDialog = nullptr;
            info->DestroyWindow(); // tells the window, which closes
        } else if (!m_closing) {
            PostMessage(WM_CLOSE);
        }
        return;
    }
    CloseBoxes(p->GetUin());
    if (m_kickDialog)
        m_kickDialog->OnLeft(p->GetUin());
    // Worked out before Unlist, while the member still counts: one connected, and it is this one.
    const bool last = m_room->ConnectedCount() <= 1 && m_room->FindConnected(p->GetUin()) == p;
    bool keepPane = false;
    if (m_room->m_layout != BC_CHAT_LAYOUT_IRC) {
        auto* pane = dynamic_cast<BCChatPane*>(p->m_pane);
        // An open name bar menu is ended before the pane that carries it may be destroyed.
        if (pane && pane->GetNameBar() && pane->GetNameBar()->IsMenuOpen())
            ::EndMenu();
        // The last member's pane stays up so that its text can still be saved from OnLastUserLeft.
        // The member then goes to m_departed and is not deleted, and OnDestroy frees it after the
        // panes.
        keepPane = pane && last && wasConnected;
        if (pane && !keepPane) {
            m_grid.RemovePane(pane); // destroys it
            m_grid.RecalcLayout();
        }
    } else {
        if (m_userList)
            m_userList->RemoveMember(p);
        // The shared pane outlives the member, so just the list entry, the colour and the pointer
        // are given up.
        m_room->ReleaseAutoColor(p->m_colorIndex);
        p->m_pane = nullptr;
    }
    // Must come before the IsEmpty tests below, which ask who is left without this member.
    m_room->Unlist(p);
    if (wasConnected || p->m_state == BC_CHAT_LEAVING) {
        // Only a member who goes on his own is told of: one voted out, or
        // who dropped this side, is leaving already.
        if (!m_room->IsEmpty() && wasConnected) {
            char text[160];
            _snprintf(text, sizeof text, "User %s has left the chat", p->GetNick());
            // _snprintf writes no terminator when the text fills the buffer, so the last byte is
            // set by hand.
            text[sizeof text - 1] = 0;
            auto* heap = new char[strlen(text) + 1];
            strcpy(heap, text);
            // The posted event owns the copy and frees it in OnChatEvent. If the post fails,
            // nobody will receive it and it is freed here.
            if (!PostMessage(B_WM_CHAT_EVENT, BC_CHAT_EV_USER_LEFT, LPARAM(heap)))
                delete[] heap;
        } else if (m_room->IsEmpty()) {
            CloseListenSocket();
            // While the "You Were Kicked" box is up this event is held back; OnYouWereKicked posts
            // it once the box has closed.
            if (!m_beingKicked)
                PostMessage(B_WM_CHAT_EVENT, BC_CHAT_EV_LAST_LEFT, 0);
        }
    }
    m_room->KeepNick(p);
    ReleaseUser(p);
    // With a stream socket the link is cut first and the member can go at once. Otherwise the
    // delete waits for the reap timer, as a hand-shake may still be using the member.
    if (BCChatStreamSocket* s = StreamOf(p)) {
        s->DetachParticipant(); // the listener deletes the connection
        if (keepPane)
            m_departed.push_back(p);
        else
            delete p;
    } else {
        DiscardLater(p);
    }
    UpdateTitle();
    RestoreFocus(focus);
}

// ---- Events of the sockets and dialogs

void BCChatWindow::OnChatEvent(WPARAM code, LPARAM value)
{
    // This pointer is good only for the codes that carry a member. Others pass packed votes, a
    // vote record, a UIN or a text in the same value and must not touch it.
    auto* p = reinterpret_cast<BCChatParticipant*>(value);
    switch (code) {
    case BC_CHAT_EV_FAILED:
    case BC_CHAT_EV_CONNECT_FAILED:
    case BC_CHAT_EV_CONNECT_REFUSED:
        if (!p)
            return;
        p->m_state = BC_CHAT_FAILED;
        // With nobody connected, a failed attempt ends the chat; otherwise it costs just that one
        // member.
        if (m_room->IsEmpty()) {
            if (m_infoDialog) {
                m_infoDialog->CloseQuietly();
                m_infoDialog = nullptr;
            }
            DiscardLater(p);
            if (!m_closing)
                PostMessage(WM_CLOSE);
        } else {
            DiscardLater(p);
        }
        return;
    case BC_CHAT_EV_LOST:
    case BC_CHAT_EV_LEFT:
        RemoveParticipant(p);
        return;
    case BC_CHAT_EV_JOINED:
    case BC_CHAT_EV_ACCEPTED:
        if (!p)
            return;
        p->m_state = BC_CHAT_CONNECTED;
        OnHandshakeDone(p);
        return;
    case BC_CHAT_EV_FIRST_CONTACT:
        if (m_infoDialog)
            m_infoDialog->SendMessage(B_WM_CHAT_EVENT);
        return;
    case BC_CHAT_EV_LISTED:
        // The member arrives owned by the event. One already listed under that address is a
        // duplicate and is deleted; a new one passes to the room's pending list.
        if (p && p->GetAddress() && m_room->FindListed(*p->GetAddress()))
            delete p;
        else if (p)
            m_room->AddPending(p);
        return;
    case BC_CHAT_EV_CONNECT_LISTED:
        ConnectToParticipants();
        return;
    case BC_CHAT_EV_ABORTED:
        // The dialog is already on its way out here, so the pointer is dropped without closing it.
        m_infoDialog = nullptr;
        PostMessage(WM_CLOSE);
        return;
    case BC_CHAT_EV_YOU_WERE_KICKED:
        OnYouWereKicked(value);
        return;
    case BC_CHAT_EV_DROPPED:
        if (m_kickDialog && p)
            m_kickDialog->OnLeft(p->GetUin());
        MarkLeaving(p);
        return;
    case BC_CHAT_EV_KICK_DIALOG_GONE:
        m_kickDialog = nullptr;
        return;
    case BC_CHAT_EV_NOT_KICKED:
    case BC_CHAT_EV_KICKED:
        OnKickOutcome(code, reinterpret_cast<BCChatVoteRecord*>(value));
        return;
    case BC_CHAT_EV_VOTED_OUT:
        // The value is the UIN of the member voted out. An unknown one gives null, which
        // MarkLeaving ignores.
        MarkLeaving(m_room->FindConnected(uint32_t(value)));
        return;
    case BC_CHAT_EV_USER_LEFT: {
        // This is the heap copy made in RemoveParticipant, and it must be freed here on both
        // paths.
        char* text = reinterpret_cast<char*>(value);
        if (m_room->m_layout == BC_CHAT_LAYOUT_IRC && m_sharedPane)
            m_sharedPane->WriteText((std::string(text) + "\r\n").c_str());
        else
            ShowChatBox(text, "User Left", 0, 0, 0);
        delete[] text;
        return;
    }
    case BC_CHAT_EV_LAST_LEFT:
        OnLastUserLeft();
        return;
    default:
        return;
    }
}

void BCChatWindow::OnLastUserLeft()
{
    BCChatLastUserDialog dialog(this);
    const int answer = RunMessageBox(dialog, 0, 0);
    if (answer == IDOK && ::IsWindow(m_hWnd))
        SaveBufferCommand();
    // The box is modal, so a close may have begun while it was up; the flag keeps a second one
    // from being posted.
    if (!m_closing)
        PostMessage(WM_CLOSE);
}

void BCChatWindow::OnYouWereKicked(LPARAM votes)
{
    m_room->BringToFront();
    char text[120];
    // The votes are packed, "for" in the low word and "against" in the high one: 0x00010003 reads
    // as 3 for and 1 against.
    _snprintf(text, sizeof text, "You Were Kicked.      \nFor - %d\nAgainst - %d", int(votes & 0xFFFF),
              int(votes >> 16 & 0xFFFF));
    text[sizeof text - 1] = 0;
    // Members go on leaving while the modal box is up. The flag stops RemoveParticipant from
    // raising the last-user question on top of it, and the check after the box makes up for it.
    m_beingKicked = true;
    ShowChatBox(text, "You Were Kicked", 0, 0, 0);
    m_beingKicked = false;
    if (m_room->IsEmpty() && !m_closing)
        PostMessage(B_WM_CHAT_EVENT, BC_CHAT_EV_LAST_LEFT, 0);
}

void BCChatWindow::OnKickOutcome(WPARAM code, BCChatVoteRecord* record)
{
    // The record belongs to this call. It is copied and freed at once, so none of the returns
    // below has to think of it.
    const BCChatVoteRecord r = *record;
    delete record;
    // Anyone may send an outcome: only the requester of a vote here counts.
    if (!m_room->TakeKickOutcome(r.senderUin, r.uin))
        return;
    // Takes down the question box that OnKickRequest may still be showing for this vote, since it
    // is registered under the same two keys.
    CloseBoxes(r.senderUin, r.uin);
    BCChatParticipant* target = m_room->FindConnected(r.uin);
    char text[300];
    if (code == BC_CHAT_EV_KICKED) {
        // The target is not connected here: if it is still pending it is dropped, and no box is
        // shown.
        if (!target) {
            BCChatParticipant* pending = m_room->FindListed(BCPeerEndpoint{r.uin});
            if (pending)
                DiscardLater(pending);
            return;
        }
        // The target moves to the pending list and stays alive, so the drop notice can still go
        // out through its socket.
        MarkLeaving(target);
        const std::string nick = target->GetNick();
        if (BCChatStreamSocket* s = StreamOf(target))
            s->SendDropNotice();
        m_room->BringToFront();
        _snprintf(text, sizeof text, "User %s Kicked.      \nFor - %d\nAgainst - %d", nick.c_str(), r.votesFor,
                  r.votesAgainst);
        text[sizeof text - 1] = 0;
        ShowChatBox(text, "User Was Kicked", 0, r.senderUin, r.uin);
    } else if (target) {
        m_room->BringToFront();
        _snprintf(text, sizeof text, "User %s Not Kicked.      \nFor - %d\nAgainst - %d", target->GetNick(), r.votesFor,
                  r.votesAgainst);
        text[sizeof text - 1] = 0;
        ShowChatBox(text, "User Not Kicked", 0, r.senderUin, r.uin);
    }
}

void BCChatWindow::OnKickRequest(uint32_t sender, uint32_t target)
{
    // Requests that the room settles by itself stop here; the rest need the user's answer.
    if (m_room->OnKickRequest(sender, target) != BCChatRoom::KICK_ASK_USER)
        return;
    m_room->BringToFront();
    CancelModes();
    BCChatParticipant* t = m_room->FindConnected(target);
    BCChatParticipant* s = m_room->FindConnected(sender);
    char text[300];
    // The members are looked up for this text alone. They may leave while the modal box is up, so
    // after it only the UINs are used.
    _snprintf(text, sizeof text, "Remove user %s ?\n(msg from user %s)", t ? t->GetNick() : "", s ? s->GetNick() : "");
    text[sizeof text - 1] = 0;
    const int answer = ShowChatBox(text, "Remove User ?", 1, sender, target);
    // Passes -1 when the chat is closing, 1 for OK and 0 otherwise, so a box taken down by the
    // close is not mistaken for a refusal.
    m_room->AnswerKickRequest(sender, target, m_closing ? -1 : answer == IDOK ? 1 : 0);
}

// ---- Close

void BCChatWindow::OnClose()
{
    if (m_closing)
        return;
    // Set before anything else, because the steps below can lead back here and other handlers
    // check it before posting another close.
    m_closing = true;
    if (m_kickDialog)
        m_kickDialog->RequestClose();
    if (m_infoDialog) {
        m_infoDialog->CloseQuietly();
        m_infoDialog = nullptr;
    }
    // The leave notices must go out before the members and their connections are deleted below.
    for (int i = 0; i < m_room->ConnectedCount(); ++i)
        if (BCChatStreamSocket* s = StreamOf(m_room->Connected(i)))
            s->SendLeave();
    // The list's width can be read only while the list exists, so it is stored before the layouts
    // go.
    if (m_room->m_layout == BC_CHAT_LAYOUT_IRC)
        StoreListWidth();
    DestroyLayouts();
    while (m_room->ConnectedCount() > 0) {
        BCChatParticipant* p = m_room->Connected(m_room->ConnectedCount() - 1);
        ReleaseUser(p);
        m_room->Unlist(p);
        delete p;
    }
    while (m_room->PendingCount() > 0) {
        BCChatParticipant* p = m_room->Pending(m_room->PendingCount() - 1);
        ReleaseUser(p);
        m_room->Unlist(p);
        DiscardLater(p); // a hand-shake may still be reporting
    }
    CloseListenSocket();
    AddChatTime(m_startTime);
    m_room->SaveSettings();
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    // The normal position is the restored one, so a chat closed while minimised or maximised still
    // saves a usable rectangle. With an empty owner key nothing is written.
    if (!m_room->GetOwnerKey().empty() && GetWindowPlacement(&wp)) {
        const RECT& r = wp.rcNormalPosition;
        WriteRegRect(HKEY_CURRENT_USER, m_room->GetOwnerKey().c_str(), kChatKey, "Place", r.left, r.top, r.right,
                     r.bottom);
    }
    // Modal boxes are still running on top of this window, so it is not destroyed yet. They are
    // asked to close, and the BC_CHAT_MSG_CLOSE case in WindowProc carries out the last two steps
    // instead.
    if (!m_boxes.empty()) {
        m_closingCount = int(m_boxes.size());
        for (const Box& b : m_boxes)
            b.box->PostMessage(BC_CHAT_MSG_CLOSE);
        return;
    }
    PostListenPort();
    DestroyWindow();
}

// ---- Messages

LRESULT BCChatWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A failed allocation ends the message with 0, so that the exception does not travel out
    // through the Windows callback.
    try {
        switch (message) {
        case WM_CREATE:
            // The base class handles the creation first; OnCreate then builds on a working window.
            BCListenerWnd::WindowProc(message, wParam, lParam);
            OnCreate();
            return 0; // never refused: the maker owns the object until then
        case B_WM_CHAT_EVENT:
            OnChatEvent(wParam, lParam);
            return 0;
        case BC_CHAT_MSG_VOTE_FOR:
        case BC_CHAT_MSG_VOTE_AGAINST:
            if (m_kickDialog)
                m_kickDialog->OnVote(uint32_t(wParam), uint32_t(lParam), message == BC_CHAT_MSG_VOTE_FOR);
            return 0;
        case BC_CHAT_MSG_KICK_REQUEST:
            OnKickRequest(uint32_t(wParam), uint32_t(lParam));
            return 0;
        case BC_CHAT_MSG_CLOSE:
            PostListenPort();
            DestroyWindow();
            return 0;
        case BC_CHAT_MSG_INPUT_HEIGHT:
            OnInputHeight(int(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == kReapTimer) {
                // Windows timers repeat, so this one is stopped before the reap. A member
                // discarded during the reap arms it again.
                KillTimer(kReapTimer);
                ReapDiscarded();
                return 0;
            }
            break;
        case WM_SIZE:
            OnSize(UINT(wParam));
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_ACTIVATE:
            OnActivate(LOWORD(wParam));
            return 0;
        case WM_INITMENU:
            // The window's own system menu is left alone, and so is any menu while the window is
            // minimised.
            if (!IsIconic() && HMENU(wParam) != ::GetSystemMenu(m_hWnd, FALSE))
                OnInitMenu(HMENU(wParam));
            return 0;
        case WM_COMMAND:
            // A zero lParam means a menu or accelerator command. Notifications from controls carry
            // their window handle there and go on to the base class.
            if (lParam == 0 && OnCommand(LOWORD(wParam)))
                return 0;
            break;
        case WM_DESTROY:
            // The drop target is revoked while the window handle is still valid. The message then
            // goes on to the base class as well.
            if (m_dropTarget)
                m_dropTarget->Revoke();
            OnDestroy();
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return BCListenerWnd::WindowProc(message, wParam, lParam);
}
