// "Find": asks its parent window to find a text, from the last match on.
#pragma once
#include "BCDialog.h"

struct BCFindRequest {
    const char* text;
    int start; // the last match, -1 at first
    int matchCase;
    int down;
};

class BCFindDialog : public BCDialog {
public:
    // message: sent to the parent with wParam 0 and lParam the request; the
    // answer is the match's position or -1.
    BCFindDialog(BCContact* owner, UINT message, CWnd* parent);

    int GetLastMatch() const { return m_lastMatch; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnFind();
    DECLARE_MESSAGE_MAP()

    UINT m_message;
    CWnd* m_parentWindow;
    int m_lastMatch = -1;
};
