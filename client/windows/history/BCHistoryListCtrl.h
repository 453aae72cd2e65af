// A history tab's report list of events: columns by column mode, the events
// its filter picks from a user's store or the outbox, sorted by time or by
// a clicked column. It points at the events; it owns none.
#pragma once
#include "BCReportListCtrl.h"
#include <cstdint>

class BCContact;
class BCEvent;
class BCPtrArray;

constexpr int HISTORY_COLUMNS_OWNER = 0;
constexpr int HISTORY_COLUMNS_CONTACT = 1;
constexpr int HISTORY_COLUMNS_OUTBOX = 2;

class BCHistoryListCtrl : public BCReportListCtrl {
public:
    void SetupColumns(int columnMode, int filter);
    void AddEvent(BCEvent* event);
    void Fill(BCContact* user, int newestFirst);
    void SetOrder(int newestFirst);
    // Whether the list's filter takes the event.
    bool Takes(const BCEvent* event) const;
    int GetColumnMode() const { return m_columnMode; }
    int IsNewestFirst() const { return m_newestFirst; }

    const char* GetCellText(void* itemData, int column) override;
    int GetCellImage(void* itemData, int column) override;

protected:
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnRButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_newestFirst = 0;
    int m_filter = 0;
    int m_columnMode = HISTORY_COLUMNS_OWNER;
    char m_cellText[1024] = {};
};

// The first selected row's event, or null.
BCEvent* GetSelectedEvent(CListCtrl* list);
// Appends every selected row's event, first row first; answers the array's count.
int GetSelectedEvents(CListCtrl* list, BCPtrArray& events);
