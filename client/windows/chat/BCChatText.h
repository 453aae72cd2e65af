// The rich-edit control inside a chat pane: the text operations the panes
// use, and the Copy / Paste context menu. Read-only text, or the base of
// the input.
#pragma once
#include "Framework.h"
#include <richedit.h>

class BCChatParticipant;

// A member's format as a control takes it: the height in twips.
CHARFORMATA ChatFormatInTwips(CHARFORMATA format);

class BCChatText : public CRichEditCtrl {
public:
    BCChatText(BCChatParticipant* member, bool readOnly) : m_member(member), m_readOnly(readOnly) {}
    BOOL CreateIn(CWnd* parent);

    void CaretToEnd();
    bool CaretAtEnd() const;
    void DeleteLastCharacter();
    void AddNewLine();
    void AddCharacter(char c);
    // At the start of the last line.
    void InsertCharacter(char c);
    void AddText(const char* text);
    // Empty, the default 8-point format, then the member's.
    void ClearAll();
    // The selection format becomes the member's (height in twips).
    void ResetSelectionFormat();
    virtual bool CanPaste() const;
    virtual void PasteText() {}
    BCChatParticipant* GetMember() const { return m_member; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void ShowContextMenu(CPoint at);

    BCChatParticipant* m_member;
    bool m_readOnly;
};
