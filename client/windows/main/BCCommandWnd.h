// The main window's invisible child (id 10): the user-interface thread's
// mailbox for the worker threads and listener windows, whose notifications
// it hands to the core, and the place where windows that show users
// outside the contact list have per-user work done. It keeps the user it
// works on as a UIN and looks the record up for each command, so a user
// the core has deleted leaves nothing dangling.
#pragma once
#include "Framework.h"
#include <cstdint>

class BCContact;

constexpr UINT COMMAND_WINDOW_ID = 10;

class BCCommandWnd : public CWnd {
public:
    // An invisible child of the main window with an empty rectangle.
    BOOL Create(CWnd* mainWindow);
    // 0 while no user is current.
    uint32_t GetCurrentUin() const { return m_currentUin; }

    // The per-user commands and their captions (string n for command n).
    struct Command {
        UINT id;
        void (*run)(BCContact* user, UINT id);
    };
    static const Command* FindCommand(UINT id);

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnSessionEvent(WPARAM code, LPARAM object);
    LRESULT OnSocketsEvent(WPARAM code, LPARAM object);
    LRESULT OnMailResult(WPARAM code, LPARAM value);
    LRESULT OnListenerEvent(WPARAM code, LPARAM listener);
    LRESULT OnUserQuery(WPARAM code, LPARAM value);
    LRESULT OnUserSend(WPARAM code, LPARAM record);
    LRESULT OnUserMenu(WPARAM point, LPARAM record);
    LRESULT OnChatInvite(WPARAM port, LPARAM uin);
    LRESULT OnQuiet(WPARAM, LPARAM) { return 1; }
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    BOOL OnHelpInfo(HELPINFO* info);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Makes the record's user current (adding a reference); null when none.
    BCContact* TakeUser(LPARAM record);
    void RunCommand(UINT id);

    uint32_t m_currentUin = 0;
};
