// The dialog classes under Kestrim's main dialog: a dialog with an icon,
// a help id and a word for its caller; the base of every tab page; and the
// tab dialog that holds the pages.
#pragma once
#include "BCGrowArray.h"
#include "Framework.h"

class BCBaseDialog : public CDialog {
public:
    BCBaseDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent);
    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnHelpInfo(HELPINFO* info);

    HICON m_icon;
    DWORD m_helpId;
    DWORD m_callerData;
};

// A tab page. Validate answers 0 when the page's values may be applied;
// Apply copies them into the settings records.
class BCAdminPage : public CDialog {
public:
    BCAdminPage(void* object, UINT templateId, DWORD helpId, CWnd* parent);
    ~BCAdminPage() override = default;

    virtual int Apply() { return 0; }
    virtual int Reserved1() { return 0; }
    virtual int Validate() { return 0; }
    virtual int Reserved2() { return 0; }

    UINT GetTemplateId() const { return m_templateId; }
    // Enter inside a page closes nothing; Escape closes the program through WM_CLOSE.
    void OnOK() override {}
    void OnCancel() override;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnHelpInfo(HELPINFO* info);
    // Tells the main dialog that an administrator or a server value changed.
    void NotifyAdminChanged() const;
    void NotifyServerChanged() const;

    void* m_object;
    DWORD m_helpId;
    UINT m_templateId;
};

class BCAdminTabDialog : public BCBaseDialog {
public:
    BCAdminTabDialog(DWORD callerData, UINT templateId, HICON icon, DWORD helpId, CWnd* parent);
    ~BCAdminTabDialog() override;

    void LayoutPages();
    void SelectPage(int n);
    int GetCurrent() const { return m_current; }
    int GetPageCount() const { return m_pages.GetCount(); }
    BCAdminPage* GetPage(int n) const { return m_pages[n]; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelChange(NMHDR* header, LRESULT* result);
    BOOL OnHelpInfo(HELPINFO* info);
    void DeletePages();

    BCGrowArray<BCAdminPage*> m_pages;
    int m_current = 0;
    CTabCtrl m_tabs;
};
