// Who is in the chat, in the IRC layout: the room first, then the
// participants, each nick in its pen colour on the room's background;
// those whose window is inactive in italics, underlined.
#pragma once
#include "Framework.h"

class BCChatParticipant;
class BCChatRoom;

class BCChatUserList : public CListBox {
public:
    BCChatUserList(BCChatRoom* room, HWND ownerWindow) : m_room(room), m_ownerWindow(ownerWindow) {}
    ~BCChatUserList() override;
    BOOL CreateIn(CWnd* parent);

    void AddMember(BCChatParticipant* member);
    void RemoveMember(BCChatParticipant* member);
    void RepaintMember(BCChatParticipant* member);
    int FindMember(BCChatParticipant* member) const;
    // The background follows the room's.
    void SetBackground(COLORREF color);

    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnRightButton(CPoint at);

    BCChatRoom* m_room;
    HWND m_ownerWindow;
    HBRUSH m_brush = nullptr;
    HFONT m_awayFont = nullptr;
};
