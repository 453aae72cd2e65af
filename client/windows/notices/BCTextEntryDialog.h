// One line of text to enter (with a positive limit) or a text to read (a
// limit of 0 or less), with its title and prompt from the string table.
#pragma once
#include "BCDialog.h"

class BCTextEntryDialog : public BCDialog {
public:
    // A null text starts empty; icon -1 is image 26 of the shared list.
    BCTextEntryDialog(BCContact* owner, int limit, UINT captionId, UINT promptId, const char* text, int iconNumber,
                      CWnd* parent);

    // After OK: what was typed, trimmed at both ends.
    const CString& GetText() const { return m_text; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_text;
    int m_limit;
    UINT m_captionId;
    UINT m_promptId;
};
