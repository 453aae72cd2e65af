// The room's input: what the user types goes to the room character by
// character; Ctrl keys change the own format, paste and sleep. The IRC
// layout's input also empties itself after Enter and asks for the height
// its text needs.
#pragma once
#include "BCChatText.h"

class BCChatRoom;

class BCChatInput : public BCChatText {
public:
    BCChatInput(BCChatRoom* room, bool irc);
    BOOL CreateIn(CWnd* parent);
    void PasteText() override;
    bool IsIrc() const { return m_irc; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Returns true when the key is handled here (no default handling).
    bool OnKeyDown(UINT key, int repeat);
    bool OnChar(UINT c, int repeat);
    bool OnKeyUp(UINT key);
    // The room takes the format of the text before the caret.
    void TakeFormatBeforeCaret();
    void ToggleEffect(uint32_t bit);

    BCChatRoom* m_room;
    bool m_irc;
};

// Whether a key is held (through the real keyboard state).
bool IsChatKeyDown(int key);
