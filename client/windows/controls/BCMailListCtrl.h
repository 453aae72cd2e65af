// The list of mail headers of a mail-check event: "From", "Subject" and
// "Date", every cell read from the header (owned by the event) when drawn.
#pragma once
#include "BCReportListCtrl.h"

class BCMailHeader;

class BCMailListCtrl : public BCReportListCtrl {
public:
    void SetupColumns();
    void AddHeader(BCMailHeader* header);
    const char* GetCellText(void* itemData, int column) override;

protected:
    void OnColumnClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

// The item data of the first selected row, or 0 without a selection.
DWORD_PTR GetSelectedItemData(CListCtrl* list);
