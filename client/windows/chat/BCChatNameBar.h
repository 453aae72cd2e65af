// The bar above a pane: for a participant its nick (or that it is away),
// its Menu, Freeze and Clear buttons; for the room "My Chat view".
#pragma once
#include "BCDialog.h"
#include "BCImageButton.h"

class BCChatParticipant;

class BCChatNameBar : public BCDialog {
public:
    // Dialog 130 for a participant, 132 for the room.
    BCChatNameBar(BCChatParticipant* member, HWND ownerWindow, bool own);
    BOOL CreateIn(CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The nick, or that the member's window is inactive.
    void ShowNick();
    bool IsMenuOpen() const { return m_menuOpen; }
    int GetBarHeight() const { return m_height; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    void ShowMenu();

    BCChatParticipant* m_member;
    HWND m_ownerWindow;
    bool m_own;
    bool m_menuOpen = false;
    int m_height = 0;
    BCImageButton m_menu, m_freeze, m_clear;
    CToolTipCtrl m_tips;
};
