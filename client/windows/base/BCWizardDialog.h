// A dialog that shows one page at a time with "< Back" (1137), "Next >"
// (1138) and a last button (id 2) whose caption the pages set. A page's
// answer to "Next >" or "< Back" is the key of the page to show, -1 to
// stay or -2 to close the wizard; the buttons follow the shown page's
// checks. Pages are placed above the separator line 1245.
#pragma once
#include "BCDialog.h"
#include "BCWindowList.h"
#include "ClientMessages.h"

class BCPaneDialog;

class BCWizardDialog : public BCDialog {
public:
    BCWizardDialog(BCContact* owner, UINT dialogId, HICON icon, const char* placementName, UINT helpId, CWnd* parent);
    // Deletes every page object; no page is told to close.
    ~BCWizardDialog() override;

    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    void SetOwner(BCContact* owner) override;
    // A derived wizard acts on entering a page; the base does nothing.
    virtual void OnPageChanged(int32_t leftKey, int32_t shownKey);

    // Creates the page from its template as a child of the wizard, files it
    // under the key and places it in the page rectangle.
    void AddPage(int32_t key, UINT dialogId, BCPaneDialog* page);
    // Shows the page of the key and refreshes "< Back" and "Next >".
    void ShowPage(int32_t key);
    // Sends the page query (BC_MSG_PAGE_FORWARD or _BACKWARD) to the shown
    // page and goes where it answers.
    void Step(UINT query);

    BCPaneDialog* GetPageByKey(int32_t key) const;
    int32_t GetCurrentKey() const;
    int32_t GetPreviousKey() const;
    const RECT& GetPageRect() const { return m_pageRect; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnNext() { Step(BC_MSG_PAGE_FORWARD); }
    void OnBack() { Step(BC_MSG_PAGE_BACKWARD); }
    LRESULT OnPageForwardMessage(WPARAM, LPARAM);
    LRESULT OnPageCheckMessage(WPARAM, LPARAM);
    LRESULT OnPageCheckBackMessage(WPARAM, LPARAM);
    LRESULT OnCaptionDone(WPARAM, LPARAM);
    LRESULT OnCaptionClose(WPARAM, LPARAM);
    LRESULT OnCaptionCancel(WPARAM, LPARAM);
    BOOL OnHelpInfo(HELPINFO* info);
    BCPaneDialog* PageAt(int index) const;
    // Enables the button by the shown page's answer to the query.
    void EnableByPage(int buttonId, UINT query);
    void RefreshButtons();

    BCWindowList m_pages;
    int m_currentPage = -1;
    int m_previousPage = -1;
    RECT m_pageRect{};
};
