// One pane of a chat window: a member's text in a rich-edit control, with
// a name bar above it in the pane layouts. Four kinds: a participant's
// pane, the room's own pane, the IRC layout's shared text and its input.
#pragma once
#include "BCChatInput.h"
#include "BCChatNameBar.h"
#include "BCChatText.h"
#include "ChatViews.h"
#include "Framework.h"

class BCChatRoom;
class BCChatUserList;

enum class BCChatPaneKind { Participant, Own, SharedText, IrcInput };

class BCChatPane : public CWnd, public BCChatPaneView {
public:
    BCChatPane(BCChatPaneKind kind, BCChatParticipant* member, HWND ownerWindow);
    ~BCChatPane() override;
    // Control id 43.
    BOOL CreateIn(CWnd* parent);

    void AddCharacter(uint8_t c) override;
    void InsertCharacter(uint8_t c) override;
    void Text(const char* text) override;
    void SetPenColor(COLORREF color) override;
    void SetFontHeight(int32_t points) override;
    void SetEffects(uint32_t effects) override;
    void SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily) override;
    void SetFormat(BCChatParticipant* member, const CHARFORMATA& format) override;
    void SetBackground(COLORREF color) override;
    void ApplyFormat(BCChatParticipant* member, const CHARFORMATA& format) override;
    void ScrollToEnd() override;
    void Beep() override;
    void FocusOut() override;
    void FocusIn() override;
    void NewLine(BCChatParticipant* member) override;
    void Backspace() override;
    void WriteNick(BCChatParticipant* member) override;
    void WriteText(const char* text) override;
    void ClearText() override;
    void FocusText() override;

    // Name Bars changed or the focus moved: the bar follows the member.
    void UpdateNameBar();
    void SetUserList(BCChatUserList* list) { m_userList = list; }
    BCChatPaneKind GetKind() const { return m_kind; }
    BCChatParticipant* GetMember() const { return m_member; }
    BCChatText* GetTextControl() const { return m_text; }
    BCChatNameBar* GetNameBar() const { return m_nameBar; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void Place();
    bool IsShared() const { return m_kind == BCChatPaneKind::SharedText; }
    // The selection format at the end of the text, with the mask given.
    void SetEndFormat(CHARFORMATA format, DWORD mask);
    void RepaintUser(BCChatParticipant* member);

    BCChatPaneKind m_kind;
    BCChatParticipant* m_member;
    HWND m_ownerWindow;
    BCChatNameBar* m_nameBar = nullptr;
    BCChatText* m_text = nullptr;
    BCChatUserList* m_userList = nullptr;
    bool m_barShown = false;
};
