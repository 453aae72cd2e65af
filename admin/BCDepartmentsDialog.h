// The dialogs that edit the department list: the list with Add, Remove
// and Edit, and the entry of one name.
#pragma once
#include "BCDepartmentList.h"
#include "Framework.h"

using kivbase::BCDepartment;
using kivbase::BCDepartmentList;

class BCDepartmentsDialog : public CDialog {
public:
    BCDepartmentsDialog(BCDepartmentList& list, CWnd* parent);
    BOOL OnInitDialog() override;
    // Close: the list takes the rows when something changed.
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAdd();
    void OnRemove();
    void OnEdit();
    void OnSelChange();
    void EnableRowButtons(BOOL on);

    BCDepartmentList& m_list;
    CListBox m_rows;
    bool m_changed = false;
};

class BCNewDepartmentDialog : public CDialog {
public:
    BCNewDepartmentDialog(const char* name, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
};
