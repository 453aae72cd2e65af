// What a chat member drives on screen, seen from the room and its members:
// the pane that shows a member's text and the toolbar that shows the own
// format. The chat window's classes implement them.
#pragma once
#include <windows.h>
#include <richedit.h>
#include <cstdint>

class BCChatParticipant;

class BCChatPaneView {
public:
    virtual ~BCChatPaneView() = default;
    virtual void AddCharacter(uint8_t c) = 0;
    virtual void InsertCharacter(uint8_t c) = 0;
    virtual void Text(const char* text) = 0;
    virtual void SetPenColor(COLORREF color) = 0;
    virtual void SetFontHeight(int32_t points) = 0;
    virtual void SetEffects(uint32_t effects) = 0;
    virtual void SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily) = 0;
    virtual void SetFormat(BCChatParticipant* member, const CHARFORMATA& format) = 0;
    virtual void SetBackground(COLORREF color) = 0;
    virtual void ApplyFormat(BCChatParticipant* member, const CHARFORMATA& format) = 0;
    virtual void ScrollToEnd() = 0;
    virtual void Beep() = 0;
    virtual void FocusOut() = 0;
    virtual void FocusIn() = 0;
    virtual void NewLine(BCChatParticipant* member) = 0;
    virtual void Backspace() = 0;
    virtual void WriteNick(BCChatParticipant* member) = 0;
    virtual void WriteText(const char* text) = 0;
    // Empties the text control.
    virtual void ClearText() = 0;
    // The keyboard focus to the pane's text control.
    virtual void FocusText() = 0;
};

class BCChatToolbarView {
public:
    virtual ~BCChatToolbarView() = default;
    virtual void SelectSize(int32_t points) = 0;
    virtual void SelectFace(const char* face, uint8_t charSet, uint8_t pitchAndFamily) = 0;
    virtual void ShowEffects(uint32_t effects) = 0;
    virtual void ShowOverride(bool on) = 0;
};
