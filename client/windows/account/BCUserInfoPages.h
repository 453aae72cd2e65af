// The four pages of the user details dialog: main details, home,
// business and the owner's private notes on the user. Each shows the
// user's record; for the owner's own entry the data pages are the editors
// that the dialog validates, sends and stores group by group.
#pragma once
#include "BCPaneDialog.h"
#include <cstdint>

class BCUserDetailsPage : public BCPaneDialog {
public:
    BCUserDetailsPage(BCContact* user, UINT dialogId, UINT helpId, CWnd* parent);

    // A new user for the page: its data is shown again.
    void SetOwner(BCContact* user) override;
    // The whole page from the record, then only its web page.
    virtual void ShowDetails() = 0;
    virtual void ShowWebPage() {}
    // The checks of the page's groups; a refusal has shown its box.
    virtual bool ValidateDetails() { return true; }
    virtual bool ValidateWebPage() { return true; }
    // The page's values into a record.
    virtual void StoreDetails(BCContact&) {}
    virtual void StoreWebPage(BCContact&) {}

    // The owner's own entry is edited; every other user is only shown.
    bool IsOwnEntry() const;
    // The edit's text with the leading blanks cut.
    CString Field(int id) const;

    int32_t m_detailsChanged = 0;
    int32_t m_webPageChanged = 0;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnEditChange(UINT id);
    void OnComboChange(UINT id);
    // Limits, read-only edits and which of text or combo shows.
    virtual void PrepareControls() = 0;
    void ShowText(int id, const char* text);
    void ShowNumber(int id, long value);
    void ShowCountry(int textId, int comboId, int code);
    void ShowLocalTime(int id, int country);
    void Limit(int id, int characters);
    // Edits read-only and the text shown instead of the combo for another
    // user; the combo for the owner.
    void SetChoiceStyle(int textId, int comboId);
    void SetEditsReadOnly();
    // The owner's combo's chosen item data, or the fallback.
    int ComboData(int comboId, int fallback) const;
    void OpenWebPage(int editId);
    // Runs a show without marking the page changed.
    template <typename Show>
    void Quietly(Show show)
    {
        ++m_showing;
        show();
        --m_showing;
    }

    UINT m_webPageId = 0;
    int m_showing = 0;
};

class BCUserMainPage : public BCUserDetailsPage {
public:
    BCUserMainPage(BCContact* user, CWnd* parent);
    void ShowDetails() override;
    bool ValidateDetails() override;
    void StoreDetails(BCContact& record) override;

protected:
    void PrepareControls() override;
};

class BCUserHomePage : public BCUserDetailsPage {
public:
    BCUserHomePage(BCContact* user, CWnd* parent);
    void ShowDetails() override;
    void ShowWebPage() override;
    bool ValidateDetails() override;
    bool ValidateWebPage() override;
    void StoreDetails(BCContact& record) override;
    void StoreWebPage(BCContact& record) override;

protected:
    DECLARE_MESSAGE_MAP()
    void PrepareControls() override;
    void OnGoto() { OpenWebPage(m_webPageId); }
};

class BCUserWorkPage : public BCUserDetailsPage {
public:
    BCUserWorkPage(BCContact* user, CWnd* parent);
    void ShowDetails() override;
    void ShowWebPage() override;
    bool ValidateDetails() override;
    bool ValidateWebPage() override;
    void StoreDetails(BCContact& record) override;
    void StoreWebPage(BCContact& record) override;

protected:
    DECLARE_MESSAGE_MAP()
    void PrepareControls() override;
    void OnGoto() { OpenWebPage(m_webPageId); }
};

// The owner's notes on the user, kept in the user's record.
class BCUserNotesPage : public BCPaneDialog {
public:
    BCUserNotesPage(BCContact* user, CWnd* parent);
    void SetOwner(BCContact* user) override;
    // Stores a changed text as the user's notes and saves the record.
    void SaveNotes();

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void OnTextChange();
    void ShowNotes();

    int32_t m_changed = 0;
    int m_showing = 0;
};
