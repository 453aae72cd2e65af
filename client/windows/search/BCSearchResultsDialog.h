// The users a search found, with what the owner can do with each: add
// to the contact list (or to the ignore list), send a message or e-mail,
// show the details. It tells its search dialog when it is left.
#pragma once
#include "BCDialog.h"
#include "BCUserListCtrl.h"

class BCSearchResultsDialog : public BCDialog {
public:
    // The first user (owned from here on); ignoreTarget set: the
    // ignore-list mode, whose chosen users go there.
    BCSearchResultsDialog(BCContact* first, CWnd* search, HWND ignoreTarget, CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    // One more user found; the list owns it.
    void AddFoundUser(BCContact* user);
    int GetFoundCount() const { return m_found; }
    BCUserListCtrl& GetList() { return m_list; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnAdd();
    void OnMessage();
    void OnEmail();
    void OnInfo();
    void OnAddToAddressBook();
    void OnMoveToIgnore();
    void OnSearchAgain();
    void OnClose();
    void OnDestroy();
    void OnListChanged(NMHDR*, LRESULT* result);
    void OnListDoubleClick(NMHDR*, LRESULT* result);
    void OnListRightClick(NMHDR*, LRESULT* result);
    void OnHeaderTrack(UINT id, NMHDR* header, LRESULT* result);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    void OnCancel() override;
    void OnOK() override;

    BCContact* Selected() const;
    void UpdateButtons();
    // Tells the search dialog once (1 Search Again, 2 closed) and empties
    // the list.
    void Leave(WPARAM how);
    // After a sub-dialog: a close asked meanwhile is carried out.
    void AfterSubDialog();

    BCUserListCtrl m_list;
    int m_found = 0;
    BCContact* m_first;
    HWND m_search;
    HWND m_ignoreTarget;
    bool m_left = false;
    CSize m_startSize;
    CRect m_startClient;
    // The controls' places at start, which resizing keeps relative to.
    CRect m_startPlaces[8];
};
