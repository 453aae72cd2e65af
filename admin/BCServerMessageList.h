// The history of server messages: type, time, date, receivers and subject;
// the newest on top, each row owning its message.
#pragma once
#include "BCAdminListCtrl.h"

class BCServerMessage;

class BCServerMessageList : public BCOwningListCtrl {
public:
    ~BCServerMessageList() override { DeleteAll(); }

    void CreateColumns();
    CString GetCellText(void* object, int column) override;
    void AddMessage(BCServerMessage* message) { InsertRowAtTop(message); }
    BCServerMessage* GetSelected() const;

protected:
    void DeleteRowObject(void* object) override;
};
