// The edit laid over a contact-list row while the user renames the contact
// in place: the list font, at most 20 characters, Enter hands the focus back
// to the list, which stores the name.
#pragma once
#include "Framework.h"

constexpr int RENAME_TEXT_LIMIT = 20;

class BCRenameEdit : public CEdit {
protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnShowWindow(BOOL show, UINT status);
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()
};
