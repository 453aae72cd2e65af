// The tabbed dialog that can mail: the user sheet's base. Pages are any
// dialogs; the derived sheet makes them and calls LayoutPages.
#pragma once
#include "BCMailerDialog.h"

class BCTabSheetDialog : public BCMailerDialog {
public:
    BCTabSheetDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent);
    ~BCTabSheetDialog() override;

    void LayoutPages();
    void SelectPage(int n);
    int GetCurrent() const { return m_current; }
    int GetPageCount() const { return m_pages.GetCount(); }
    CDialog* GetPage(int n) const { return m_pages[n]; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelChange(NMHDR* header, LRESULT* result);
    BOOL OnHelpInfo(HELPINFO* info);

    BCGrowArray<CDialog*> m_pages;
    int m_current = 0;
    CTabCtrl m_tabs; // bound to control 1076 by the derived sheet
};
