// The user details dialog: what the client knows of a user under four
// tabs, fetched again from the server on Update; for the owner's own
// entry the editor of his details, saved to the server group by group.
// The phone book embeds it as a child form.
#pragma once
#include "BCDialog.h"
#include <cstdint>

class BCUserDetailsPage;
class BCUserNotesPage;

class BCUserInfoDialog : public BCDialog {
public:
    // A contact's or the owner's details; embedded in the phone book.
    BCUserInfoDialog(int embedded, BCContact* user, CWnd* parent);
    // The owner's own details, asking him to confirm them once open.
    explicit BCUserInfoDialog(CWnd* parent);
    // The details of an account being made: collected, never sent.
    BCUserInfoDialog(BCContact* user, CWnd* parent);
    ~BCUserInfoDialog() override;

    BOOL OnInitDialog() override;
    BOOL CanClose() override;
    void SetOwner(BCContact* user) override;
    // The phone book's selection changed.
    void SetUser(BCContact* user);

    // The owner's own entry outside the phone book: Save instead of Update.
    bool IsOwnEditor() const;
    int GetRepliesOutstanding() const { return m_repliesOutstanding; }
    BCUserDetailsPage* GetDataPage(int index) const { return index >= 0 && index < 3 ? m_pages[index] : nullptr; }
    BCUserNotesPage* GetNotesPage() const { return m_notes; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnClose();
    LRESULT OnCloseWindowMessage(WPARAM wParam, LPARAM lParam);
    void OnCancel() override;
    void OnOK() override;
    void OnUpdateOrSave();
    void OnDone();
    void OnClear();
    void OnTabChange(NMHDR*, LRESULT* result);
    LRESULT OnConfirmDetails(WPARAM, LPARAM);
    LRESULT OnRequestsAborted(WPARAM code, LPARAM);
    LRESULT OnMainReply(WPARAM code, LPARAM packet);
    LRESULT OnHomeReply(WPARAM code, LPARAM packet);
    LRESULT OnHomePageReply(WPARAM code, LPARAM packet);
    LRESULT OnWorkReply(WPARAM code, LPARAM packet);
    LRESULT OnWorkPageReply(WPARAM code, LPARAM packet);
    LRESULT OnMainStored(WPARAM code, LPARAM);
    LRESULT OnHomeStored(WPARAM code, LPARAM);
    LRESULT OnHomePageStored(WPARAM code, LPARAM);
    LRESULT OnWorkStored(WPARAM code, LPARAM);
    LRESULT OnWorkPageStored(WPARAM code, LPARAM);

    void Update();
    void Save();
    // One Update reply: the reader fills the user's record from the body.
    template <typename Read>
    void TakeReply(WPARAM code, LPARAM packet, Read read);
    // One Save answer for a page's details or web page; success stores
    // them into the owner.
    LRESULT TakeStored(WPARAM code, int page, bool webPage);
    // The connection error box, one at a time.
    void ShowError(int code);
    void Animate(BOOL on);
    void EnableEditing(BOOL on);
    void ShowPage(int index);

    int32_t m_embedded = 0;
    int32_t m_newAccount = 0;
    int32_t m_confirmOnOpen = 0;
    int32_t m_repliesOutstanding = 0;
    int32_t m_errorShown = 0;
    BCUserDetailsPage* m_pages[3] = {};
    BCUserNotesPage* m_notes = nullptr;
    int m_currentPage = 0;
    CTabCtrl m_tabs;
};
