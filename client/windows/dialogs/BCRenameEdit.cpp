// The rename edit's font, limit, colours and keys.
#include "BCRenameEdit.h"

#include "SharedGdiResources.h"

// Dresses a plain edit control for renaming in place: it sets font and length limit on creation,
// selects the whole text when shown, and on Enter moves the focus to its parent.
BEGIN_MESSAGE_MAP(BCRenameEdit, CEdit)
    ON_WM_CREATE()
    ON_WM_SHOWWINDOW()
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

int BCRenameEdit::OnCreate(LPCREATESTRUCT)
{
    // The edit must finish its own creation before it can take a font or limit.
    if (Default() == -1)
        return -1;
    if (CFont* font = GetNormalFont())
        SendMessage(WM_SETFONT, (WPARAM)font->GetSafeHandle(), FALSE);
    SendMessage(EM_LIMITTEXT, RENAME_TEXT_LIMIT);
    return 0;
}

void BCRenameEdit::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show) {
        SendMessage(EM_SETSEL, 0, -1);
        SendMessage(EM_SCROLLCARET);
    }
}

HBRUSH BCRenameEdit::CtlColor(CDC* dc, UINT)
{
    dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

void BCRenameEdit::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_RETURN) {
        if (HWND list = ::GetParent(m_hWnd))
            ::SetFocus(list);
        return;
    }
    Default();
}

// Without this flag a dialog's keyboard handling could take Enter before OnKeyDown sees it.
UINT BCRenameEdit::OnGetDlgCode() { return (UINT)Default() | DLGC_WANTALLKEYS; }
