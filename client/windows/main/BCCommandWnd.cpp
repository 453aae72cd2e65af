// The command window: notifications to the core's dispatchers, per-user
// queries and commands.
#include "BCCommandWnd.h"

#include <cstring>

#include "ClientMessages.h"
#include "CoreHandlers.h"
#include "MenuHelpContext.h"
#include "PendingRequests.h"
#include "ProgramMenus.h"

namespace {
// Ids the menus send as WM_COMMAND and OnUserSend produces from its codes; each value from here to
// CMD_ADD_TO_LIST has its own row in kCommands.
constexpr UINT CMD_MESSAGE = 61204;
constexpr UINT CMD_URL = 61205;
constexpr UINT CMD_EMAIL = 61206;
constexpr UINT CMD_HOMEPAGE = 61207;
constexpr UINT CMD_FILE = 61208;
constexpr UINT CMD_INFO = 61210;
constexpr UINT CMD_CHAT = 61214;
constexpr UINT CMD_ADD_TO_LIST = 61215;
// Both ends belong to the range, so 201 ids share the single kExternalCommand entry.
constexpr UINT CMD_EXTERNAL_FIRST = 33078;
constexpr UINT CMD_EXTERNAL_LAST = 33278;

// The code also decides what the message's value is: a UIN by value for the owner, a CWnd pointer
// for the requests, a pointer to a UIN for the release.
constexpr WPARAM QUERY_OWNER = 17;
constexpr WPARAM QUERY_FORGET_REQUESTS = 18;
constexpr WPARAM QUERY_RELEASE_USER = 19;

const BCCommandWnd::Command kCommands[] = {
    {CMD_MESSAGE, [](BCContact* u, UINT) { CoreHandlers().OpenSendMessageWindow(u); }},
    {CMD_URL, [](BCContact* u, UINT) { CoreHandlers().OpenUrlSendDialog(u); }},
    {CMD_FILE, [](BCContact* u, UINT) { CoreHandlers().OpenSendFilesDialog(u); }},
    {CMD_CHAT, [](BCContact* u, UINT) { CoreHandlers().OpenChatSendDialog(u); }},
    {CMD_INFO, [](BCContact* u, UINT) { CoreHandlers().OpenUserInfo(u); }},
    {CMD_EMAIL, [](BCContact* u, UINT) { CoreHandlers().OpenUserMail(u); }},
    {CMD_HOMEPAGE, [](BCContact* u, UINT) { CoreHandlers().OpenUserHomePage(u); }},
    {CMD_ADD_TO_LIST, [](BCContact* u, UINT) { CoreHandlers().StartMessageToUser(u); }},
};
// Its id field holds just the first id of the range, so run must be given the id that was really
// chosen, as RunCommand does.
const BCCommandWnd::Command kExternalCommand = {
    CMD_EXTERNAL_FIRST, [](BCContact* u, UINT id) { CoreHandlers().OpenSendDialogByCommand(u, id); }};

// What 1033 opens for its codes.
UINT SendCommandOfCode(WPARAM code)
{
    // Code 3, for example, gives 61208, whose row opens the send-files dialog. A result of 0 tells
    // OnUserSend to make the user current and run nothing.
    switch (code) {
    case 1:
        return CMD_MESSAGE;
    case 3:
        return CMD_FILE;
    case 4:
        return CMD_URL;
    default:
        return 0;
    }
}
} // namespace

BEGIN_MESSAGE_MAP(BCCommandWnd, CWnd)
    ON_MESSAGE(B_MSG_SOCKETS_EVENT, OnListenerEvent)
    ON_MESSAGE(BC_MSG_USER_QUERY, OnUserQuery)
    ON_MESSAGE(BC_MSG_USER_SEND, OnUserSend)
    ON_MESSAGE(BC_MSG_USER_MENU, OnUserMenu)
    ON_MESSAGE(BC_MSG_CHAT_INVITE, OnChatInvite)
    ON_MESSAGE(BC_MSG_COMMAND_QUIET_A, OnQuiet)
    ON_MESSAGE(BC_MSG_COMMAND_QUIET_B, OnQuiet)
    ON_MESSAGE(B_MSG_SOCKETS, OnSocketsEvent)
    ON_MESSAGE(B_MSG_MAIL, OnMailResult)
    ON_MESSAGE(B_MSG_SESSION, OnSessionEvent)
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

BOOL BCCommandWnd::Create(CWnd* mainWindow)
{
    // WS_CHILD without WS_VISIBLE keeps the window unseen while it still receives messages.
    return CWnd::Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), mainWindow, COMMAND_WINDOW_ID);
}

const BCCommandWnd::Command* BCCommandWnd::FindCommand(UINT id)
{
    for (const Command& c : kCommands)
        if (c.id == id)
            return &c;
    // Reached when no table row matched: 33100 yields the shared entry, 33279 yields null.
    return id >= CMD_EXTERNAL_FIRST && id <= CMD_EXTERNAL_LAST ? &kExternalCommand : nullptr;
}

LRESULT BCCommandWnd::OnSessionEvent(WPARAM code, LPARAM object)
{
    CoreHandlers().DispatchSessionEvent(this, code, object);
    return 1;
}

LRESULT BCCommandWnd::OnSocketsEvent(WPARAM code, LPARAM object)
{
    CoreHandlers().DispatchSocketsEvent(code, object);
    return 1;
}

LRESULT BCCommandWnd::OnMailResult(WPARAM code, LPARAM value)
{
    CoreHandlers().OnMailResult(code, value);
    return 1;
}

LRESULT BCCommandWnd::OnListenerEvent(WPARAM code, LPARAM listener)
{
    // The handler names cross here: B_MSG_SOCKETS_EVENT ends in the core's OnSocketsEvent, while
    // B_MSG_SOCKETS goes through this class's OnSocketsEvent to DispatchSocketsEvent.
    CoreHandlers().OnSocketsEvent(code, listener);
    return 1;
}

LRESULT BCCommandWnd::OnUserQuery(WPARAM code, LPARAM value)
{
    switch (code) {
    case QUERY_OWNER:
        // Pointer-wide: the owner record itself.
        return (LRESULT)CoreHandlers().FindOwnerByUin((uint32_t)value);
    case QUERY_FORGET_REQUESTS:
        g_pendingRequests.ForgetWindow(reinterpret_cast<CWnd*>(value));
        return 1;
    case QUERY_RELEASE_USER: {
        const auto* uin = reinterpret_cast<const uint32_t*>(value);
        if (!uin)
            return 1;
        // Copied before the release, so the comparison below doesn't read through the pointer once
        // the user may be gone.
        const uint32_t released = *uin;
        // The current user is dropped only if the core reports the release and the UIN is the
        // current one; releasing another user leaves it alone.
        if (CoreHandlers().ReleaseTransientUser(uin) && released == m_currentUin)
            m_currentUin = 0;
        return 1;
    }
    default:
        return 1;
    }
}

BCContact* BCCommandWnd::TakeUser(LPARAM record)
{
    // Returns before m_currentUin is touched, so a null record leaves the current user as it was.
    if (!record)
        return nullptr;
    // The record starts with the UIN, then the address fields.
    uint32_t uin = 0;
    // Copying the bytes makes no assumption about the record's alignment or type.
    std::memcpy(&uin, reinterpret_cast<const void*>(record), sizeof uin);
    BCContact* user = CoreHandlers().AcquireTransientUser(reinterpret_cast<const BCPeerAddress*>(record));
    // A failed acquire clears the UIN, which makes RunCommand do nothing.
    m_currentUin = user ? uin : 0;
    return user;
}

LRESULT BCCommandWnd::OnUserSend(WPARAM code, LPARAM record)
{
    TakeUser(record);
    if (UINT command = SendCommandOfCode(code))
        RunCommand(command);
    return 1;
}

LRESULT BCCommandWnd::OnUserMenu(WPARAM point, LPARAM record)
{
    // The user becomes current before the point is checked, and stays so for the commands
    // OnCommand receives later. The point is passed by address and must stay valid until this
    // handler returns.
    BCContact* user = TakeUser(record);
    const auto* at = reinterpret_cast<const POINT*>(point);
    if (user && at)
        ShowTransientContactMenu(user, at->x, at->y, this);
    return 1;
}

LRESULT BCCommandWnd::OnChatInvite(WPARAM port, LPARAM uin)
{
    CoreHandlers().InviteUserToChat((int)port, (uint32_t)uin);
    return 1;
}

void BCCommandWnd::RunCommand(UINT id)
{
    const Command* command = FindCommand(id);
    BCContact* user = m_currentUin ? CoreHandlers().FindTransientUser(m_currentUin) : nullptr;
    if (command && user)
        command->run(user, id);
}

BOOL BCCommandWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A known id counts as handled even if RunCommand finds no user for it; other ids go to the
    // base class.
    if (FindCommand(LOWORD(wParam))) {
        RunCommand(LOWORD(wParam));
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void BCCommandWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT item)
{
    // Default passes the message on with its original parameters when the item isn't one of the
    // program's.
    if (!MeasureProgramMenuItem(item))
        Default();
}

void BCCommandWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    if (!DrawProgramMenuItem(item))
        Default();
}

BOOL BCCommandWnd::OnHelpInfo(HELPINFO* info)
{
    // For a menu item the context comes from its command id instead of the structure's own
    // context; null info gives context 0.
    DWORD_PTR context = info ? info->dwContextId : 0;
    if (info && info->iContextType == HELPINFO_MENUITEM)
        context = GetMenuHelpContext((UINT)info->iCtrlId);
    WinHelp(context, HELP_CONTEXT);
    return TRUE;
}
