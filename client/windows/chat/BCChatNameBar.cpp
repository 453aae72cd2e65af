// The name bars and their buttons.
#include "BCChatNameBar.h"
#include "BCChatParticipant.h"
#include "ChatToolbarShared.h"
#include "ChatWindowIds.h"
#include "ClientMessages.h"
#include <string>

// Runs the strip above a chat pane as a child dialog. A participant's bar gets its buttons, tips
// and nick line while the dialog is being created, and only then is its height measured for the
// pane to use. Clicks go straight to the member, except the menu button, which asks the owner
// window by message. The room's own bar skips all of this, so its buttons and tips have no
// windows.
BCChatNameBar::BCChatNameBar(BCChatParticipant* member, HWND ownerWindow, bool own)
    : BCDialog(nullptr, own ? IDD_CHAT_OWN_NAME_BAR : IDD_CHAT_NAME_BAR, nullptr, nullptr, 0, nullptr),
      m_member(member), m_ownerWindow(ownerWindow), m_own(own)
{
}

BOOL BCChatNameBar::CreateIn(CWnd* parent)
{
    if (!Create(m_own ? IDD_CHAT_OWN_NAME_BAR : IDD_CHAT_NAME_BAR, parent))
        return FALSE;
    CRect r;
    GetWindowRect(&r);
    m_height = r.Height();
    return TRUE;
}

BOOL BCChatNameBar::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_own)
        return TRUE;
    m_menu.SubclassDlgItem(IDC_NAME_BAR_MENU, this);
    m_freeze.SubclassDlgItem(IDC_NAME_BAR_FREEZE, this);
    m_clear.SubclassDlgItem(IDC_NAME_BAR_CLEAR, this);
    m_menu.SetImage(0, GetChatImageList(), 0);
    m_freeze.SetImage(1, GetChatImageList(), 7);
    m_clear.SetImage(0, GetChatImageList(), 6);
    m_tips.Create(this);
    const std::pair<CWnd*, UINT> tips[] = {{&m_menu, 61496}, {&m_freeze, 61494}, {&m_clear, 61495}};
    for (const auto& t : tips) {
        CString text;
        text.LoadString(t.second);
        m_tips.AddTool(t.first, text);
    }
    m_tips.Activate(TRUE);
    ShowNick();
    return TRUE;
}

BOOL BCChatNameBar::PreTranslateMessage(MSG* msg)
{
    // A tooltip control sees the mouse only through relayed messages; the room's own bar never
    // creates one.
    if (m_tips.m_hWnd)
        m_tips.RelayEvent(msg);
    return BCDialog::PreTranslateMessage(msg);
}

void BCChatNameBar::ShowNick()
{
    if (m_own || !m_hWnd)
        return;
    std::string text = m_member->GetNick();
    // With the nick Ann, an inactive member reads "Ann - User Is Away".
    if (!m_member->m_hasFocus)
        text += " - User Is Away";
    SetDlgItemText(IDC_NAME_BAR_NICK, text.c_str());
}

void BCChatNameBar::ShowMenu()
{
    CRect r;
    m_menu.GetWindowRect(&r);
    POINT at = {r.left, r.bottom};
    if (!m_ownerWindow || !m_member->GetAddress())
        return;
    // SendMessage returns only when the handler is done, so the point on the stack stays valid and
    // the flag is true exactly while the owner handles the menu.
    m_menuOpen = true;
    ::SendMessageA(m_ownerWindow, BC_MSG_USER_MENU, WPARAM(&at), LPARAM(m_member->GetAddress()));
    m_menuOpen = false;
}

BOOL BCChatNameBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED || m_own)
        return BCDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_NAME_BAR_MENU:
        ShowMenu();
        return TRUE;
    case IDC_NAME_BAR_FREEZE:
        m_member->Freeze(m_freeze.GetLatched() != 0);
        return TRUE;
    case IDC_NAME_BAR_CLEAR:
        m_member->Clear(false);
        return TRUE;
    default:
        return BCDialog::OnCommand(wParam, lParam);
    }
}
