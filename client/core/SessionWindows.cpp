// The lists of open chat windows and file-transfer dialogs, and the core's
// operations that open, offer, find and close them.
#include "SessionWindows.h"
#include "BCChatWindow.h"
#include "BCFileList.h"
#include "BCFileTransferDialog.h"
#include "BCNetSettings.h"
#include "BCOwner.h"
#include "CoreState.h"
#include "BCPeerAddress.h"
#include "ClientMessages.h"
#include "Registry.h"

// Keeps two process-wide lists, one of chat windows and one of file-transfer dialogs, and opens,
// searches and closes the windows in them. Opening follows one path: create the window, start its
// listening or sending, and give up with -1 if it could not be created or -2 if it could not
// start. Transfer dialogs are listed here once they have started, while chat windows enter and
// leave through the register calls. The chat menu and the search by port read the chat list, and
// the two closing functions post messages to the windows instead of destroying them.
BCPtrArray g_chatWindows;
BCPtrArray g_fileSessions;

namespace {

// Swaps the two bytes, so 0x1234 becomes 0x3412; on the little-endian machines Windows runs on,
// this turns a network-order port into a host-order one.
uint16_t HostOrder(uint16_t port) { return uint16_t(port >> 8 | port << 8); }

BCChatWindow* ChatAt(int index) { return static_cast<BCChatWindow*>(g_chatWindows.GetAt(index)); }

void Forget(BCPtrArray& list, void* item)
{
    // Runs backwards so that a removal does not shift an unvisited item past the index; every copy
    // of the item goes, and an absent item changes nothing.
    for (int i = list.GetCount() - 1; i >= 0; --i)
        if (list.GetAt(i) == item)
            list.RemoveAt(i);
}

// A chat that someone takes part in and the user does not.
bool OffersChat(BCChatWindow* chat, uint32_t uin)
{
    BCChatRoom* room = chat->GetRoom();
    return room && !room->IsEmpty() && !room->HasParticipant(uin);
}

} // namespace

void RegisterChatWindow(BCChatWindow* window) { g_chatWindows.Add(window); }
void UnregisterChatWindow(BCChatWindow* window) { Forget(g_chatWindows, window); }
void ForgetFileSession(BCFileTransferDialog* dialog) { Forget(g_fileSessions, dialog); }

bool FillOwnerSessionSettings(BCNetSettings& settings)
{
    if (!g_owner)
        return false;
    g_owner->FillNetSettings(settings);
    // Set after the fill so that the proxy's address replaces whatever the owner put there.
    settings.m_socksIp = g_proxyAddress;
    return true;
}

BCChatWindow* CreateChatWindow(CWnd* owner, BCNetSettings* session, int* result)
{
    auto* window = new BCChatWindow(owner, session, g_ownerKey);
    HMENU menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(CHAT_MENU_RESOURCE));
    if (!menu) {
        delete window;
        *result = -1;
        return nullptr;
    }
    const char* name = session ? session->GetDisplayName() : "";
    if (!window->CreateEx(0, AfxRegisterWndClass(0), name, WS_OVERLAPPEDWINDOW, 10, 10, 500, 400, nullptr, menu)) {
        DestroyMenu(menu);
        delete window;
        *result = -1;
        return nullptr;
    }
    int port = window->StartListening();
    if (port == 0) {
        window->DestroyWindow(); // the window deletes itself
        *result = -2;
        return nullptr;
    }
    *result = port;
    return window;
}

BCChatWindow* HostChat(CWnd* owner, BCNetSettings* session, int startFlag, int* result)
{
    BCChatWindow* window = CreateChatWindow(owner, session, result);
    if (window)
        window->ShowStartDialog(startFlag);
    return window;
}

int JoinChat(CWnd* owner, BCNetSettings* session, BCPeerAddress* peer, int peerPort, int* result)
{
    // The listen port too: a request to connect back names the host's
    // chat window by it.
    if (peer)
        peer->m_port = peer->m_listenPort = peerPort;
    BCChatWindow* window = CreateChatWindow(owner, session, result);
    if (!window) {
        delete peer;
        return *result;
    }
    if (!window->ConnectToHost(peer)) {
        window->DestroyWindow();
        *result = -2;
        return -2;
    }
    window->ShowStartDialog(0);
    // CreateChatWindow left the listening port in *result, so success returns this user's own port
    // and not the host's.
    return *result;
}

int CountChatsWithoutUser(uint32_t uin)
{
    int count = 0;
    for (int i = 0; i < g_chatWindows.GetCount(); ++i)
        count += OffersChat(ChatAt(i), uin);
    return count;
}

int AddChatsToMenu(HMENU menu, UINT firstId, uint32_t uin, BCPtrArray& ports)
{
    UINT n = 0;
    for (int i = 0; i < g_chatWindows.GetCount(); ++i) {
        BCChatWindow* chat = ChatAt(i);
        if (!OffersChat(chat, uin))
            continue;
        // Ids count the offered chats only: with firstId 500 and the second of three chats
        // skipped, the items get 500 and 501. Their ports land at 0 and 1 of a list passed in
        // empty, so id minus firstId finds the port.
        AppendMenuA(menu, MF_STRING, firstId + n++, chat->GetChatName());
        ports.Add(reinterpret_cast<void*>(static_cast<intptr_t>(HostOrder(chat->GetListenPort()))));
    }
    return ports.GetCount();
}

const char* FindChatNameByPort(uint16_t port)
{
    for (int i = 0; i < g_chatWindows.GetCount(); ++i)
        if (HostOrder(ChatAt(i)->GetListenPort()) == port)
            return ChatAt(i)->GetChatName();
    return nullptr;
}

void CloseAllChats()
{
    // Posting leaves the list unchanged during the loop, because the windows handle WM_CLOSE
    // later; a window without a handle is passed over.
    for (int i = 0; i < g_chatWindows.GetCount(); ++i)
        if (ChatAt(i)->m_hWnd)
            ::PostMessageA(ChatAt(i)->m_hWnd, WM_CLOSE, 0, 0);
}

int OpenFileSendDialog(CWnd* owner, BCNetSettings* session, BCPeerAddress* peer, int peerPort, BCFileList* files,
                       const char* text)
{
    auto* dialog = new BCFileTransferDialog(nullptr);
    if (!dialog->CreateModeless(FILE_TRANSFER_TEMPLATE)) {
        // The dialog has not been given the peer or the files yet, so this path must free both.
        delete dialog;
        delete peer;
        DeleteFileList(files);
        return -1;
    }
    // The listen port too: a request to connect back names the
    // receiver's transfer window by it.
    if (peer)
        peer->m_port = peer->m_listenPort = peerPort;
    int started = dialog->StartSending(owner, session, peer, files, text);
    if (started == 0) {
        dialog->DestroyWindow();
        return -2;
    }
    dialog->ShowWindow(SW_SHOW);
    g_fileSessions.Add(dialog);
    return started;
}

int OpenFileReceiveDialog(CWnd* owner, BCNetSettings* session, const char* folder, int minimised, const char* text,
                          void* data)
{
    auto* dialog = new BCFileTransferDialog(nullptr);
    if (!dialog->CreateModeless(FILE_TRANSFER_TEMPLATE)) {
        delete dialog;
        return -1;
    }
    int port = dialog->StartReceiving(owner, session, folder, text, data);
    if (port == 0) {
        dialog->DestroyWindow();
        return -2;
    }
    dialog->ShowWindow(minimised ? SW_SHOWMINNOACTIVE : SW_SHOW);
    g_fileSessions.Add(dialog);
    return port;
}

void CloseAllFileSessions()
{
    for (int i = 0; i < g_fileSessions.GetCount(); ++i) {
        auto* dialog = static_cast<BCFileTransferDialog*>(g_fileSessions.GetAt(i));
        if (dialog->m_hWnd)
            ::PostMessageA(dialog->m_hWnd, BC_MSG_CLOSE_FILE_SESSION, 0, 0);
    }
    // Cleared at once, before the dialogs act on the message; a later ForgetFileSession call from
    // one of them then finds nothing to remove.
    g_fileSessions.RemoveAll();
}
