// A dialog that shows one page per tab of its tab control (1020). The
// derived dialog adds its pages in OnInitDialog and lays them out; the
// container owns them and refuses to close while a page refuses.
#pragma once
#include "BCDialog.h"
#include "BCPtrArray.h"

class BCPaneDialog;

class BCTabDialog : public BCDialog {
public:
    BCTabDialog(BCContact* owner, UINT dialogId, HICON icon, const char* placementName, UINT helpId, CWnd* parent);
    // Deletes every page object.
    ~BCTabDialog() override;

    // Creates the page from its template as a child of this dialog, appends
    // it and inserts its tab with the page's title; the page index.
    int AddPage(BCPaneDialog* page, UINT dialogId);
    // Fits every page into the tab control's display area and shows page 0.
    void LayoutPages();
    // Selects the tab and shows its page.
    void SelectPage(int index);
    BOOL CanClose() override;

    int GetPageCount() const { return m_pages.GetCount(); }
    BCPaneDialog* GetPage(int index) const { return static_cast<BCPaneDialog*>(m_pages.GetAt(index)); }
    int GetCurrentPage() const { return m_currentPage; }

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSelChange(NMHDR*, LRESULT* result);
    BOOL OnHelpInfo(HELPINFO* info);
    void ShowOnly(int index);

    BCPtrArray m_pages;
    int m_currentPage = 0;
    CTabCtrl m_tabs;
};
