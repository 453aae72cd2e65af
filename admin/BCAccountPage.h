// The user sheet's pages: the base that moves a user record's fields in
// and out of a page's controls by one display rule, and the Main,
// Business, Home and About pages.
#pragma once
#include "AdminDialogs.h"
#include <cstdint>
#include <initializer_list>

class BCUserRecord;

class BCAccountPage : public BCAdminPage {
public:
    BCAccountPage(BCUserRecord* record, bool editable, UINT templateId, CWnd* parent);

    // The fields into the record; 1.
    int Apply() final { return SaveUser(); }
    virtual int SaveUser() = 0;
    // Nonzero when the page's fields (trimmed first) may be stored; else 0
    // after the page's one box.
    int Validate() override { return 1; }
    // Shows the record's fields and makes it the page's record.
    virtual void LoadUser(BCUserRecord* record, BOOL refresh) = 0;

    BCUserRecord* GetRecord() const { return m_record; }
    bool IsEditable() const { return m_editable; }

protected:
    // A text by the display rule: empty for none when editable; "N\A" for
    // none and "Not Entered" for empty when read-only.
    void ShowText(int id, const char* text);
    // The control's text into the field (empty text: an empty string).
    void StoreText(int id, char** field);
    // A number shown only when positive, else the control is emptied.
    void ShowNumber(int id, long value);
    // The control's text parsed as decimal, or empty when the control is.
    bool ReadNumber(int id, uint32_t* value);
    // Removes the leading blanks of every edit control given.
    void TrimFields(std::initializer_list<int> ids);
    // CheckFieldText on the control, then its length against the limit,
    // each failure naming the field.
    int CheckText(int id, UINT nameId, int limit, BOOL quoteCheck);
    // CheckFieldNumber on a control that is not empty.
    int CheckNumber(int id, const char* name, long low, long high);
    void LimitText(int id, int limit) { SendDlgItemMessage(id, EM_LIMITTEXT, WPARAM(limit)); }
    CString ControlText(int id);
    // "GO": the web page of the control through the shell, or the browser box.
    void OpenWebPage(int id);

    BCUserRecord* m_record;
    bool m_editable;
    bool m_loading = false; // texts set by code are not the administrator's typing
};

class BCMainAccountPage : public BCAccountPage {
public:
    BCMainAccountPage(BCUserRecord* record, bool editable, bool existing, CWnd* parent);
    BOOL OnInitDialog() override;
    int SaveUser() override;
    int Validate() override;
    void LoadUser(BCUserRecord* record, BOOL refresh) override;
    // Both password fields hold the password.
    void ShowPassword(const char* password);

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnNextFreeUin(WPARAM, LPARAM clear);
    void OnFindNextUin();
    void OnNicknameFocus();
    void OnEmailChange();

    bool m_existing;
    bool m_proposeNickname = true;
    CString m_uinText;
};

class BCBusinessAccountPage : public BCAccountPage {
public:
    BCBusinessAccountPage(BCUserRecord* record, bool editable, CWnd* parent);
    BOOL OnInitDialog() override;
    int SaveUser() override;
    int Validate() override;
    void LoadUser(BCUserRecord* record, BOOL refresh) override;
    // The department box again from the list, with the record's department selected.
    void FillDepartments();

protected:
    DECLARE_MESSAGE_MAP()
    void OnEditDepartments();
    void OnGo();
    void SelectDepartment(uint32_t code);

    CComboBox m_country, m_department;
};

class BCHomeAccountPage : public BCAccountPage {
public:
    BCHomeAccountPage(BCUserRecord* record, bool editable, CWnd* parent);
    BOOL OnInitDialog() override;
    int SaveUser() override;
    int Validate() override;
    void LoadUser(BCUserRecord* record, BOOL refresh) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnGo();

    CComboBox m_country, m_gender;
};

class BCAboutAccountPage : public BCAccountPage {
public:
    BCAboutAccountPage(BCUserRecord* record, bool editable, CWnd* parent);
    BOOL OnInitDialog() override;
    int SaveUser() override;
    void LoadUser(BCUserRecord* record, BOOL refresh) override;
};
