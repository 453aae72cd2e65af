// The Security page: whether every computer is admitted by default, and
// the exceptions; the dialog for one rule and its four-field address entry.
#pragma once
#include "AdminDialogs.h"
#include "BCAdminListCtrl.h"
#include "BCIpRule.h"

class BCIpRuleList : public BCAdminListCtrl {
public:
    CString GetCellText(void* object, int column) override;
    void CreateColumns();
    void InsertRule(BCIpRule* rule);
    CString m_accessText = "Denied";
};

class BCSecurityPage : public BCAdminPage {
public:
    explicit BCSecurityPage(CWnd* parent);
    BOOL OnInitDialog() override;
    int Apply() override;
    BCIpRuleList& Rules() { return m_rules; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnGranted();
    void OnDenied();
    void SetDefault(bool grant);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnDoubleClick(NMHDR*, LRESULT* result);
    void OnItemChanged(NMHDR*, LRESULT* result);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    BCIpRuleList m_rules;
};

// Four edits for the bytes of an address, with dots painted between them.
class BCIpAddressEdit : public CDialog {
public:
    explicit BCIpAddressEdit(uint32_t address);
    BOOL OnInitDialog() override;
    uint32_t GetAddress() const;
    // 1 when every field is empty or a number of 0 to 255; a failure shows its box.
    int CheckFields(CWnd* owner) const;
    void EnableFields(BOOL enable);
    void PostNcDestroy() override { delete this; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
    void OnFieldChange(UINT id);

    CString m_texts[4];
    RECT m_gaps[3] = {};
};

class BCIpRuleDialog : public CDialog {
public:
    BCIpRuleDialog(BCIpRule& rule, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSingle() { ShowGroup(false); }
    void OnGroup() { ShowGroup(true); }
    void ShowGroup(bool group);
    BCIpAddressEdit* MakeEntry(uint32_t value, int labelId);

    BCIpRule& m_rule;
    BCIpAddressEdit* m_address = nullptr;
    BCIpAddressEdit* m_mask = nullptr;
};
