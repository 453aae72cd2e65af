// The list of users (UIN, names, e-mail address, authorization) of the
// search results, the ignore list and the contacts event; it owns its rows'
// records from the moment they are added.
#pragma once
#include "BCReportListCtrl.h"

class BCContact;

class BCUserListCtrl : public BCReportListCtrl {
public:
    void SetupColumns();
    void AddUser(BCContact* user);
    BCContact* FindByUin(uint32_t uin) const;
    const char* GetCellText(void* itemData, int column) override;

protected:
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnDeleteAllItems(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    char m_uinText[16] = {};
};
