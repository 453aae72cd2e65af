// The history's conversation view: a contact's messages in both directions,
// each drawn as date, time and sender over its whole text wrapped into the
// text column. Rows point at the user's stored events; it owns none.
#pragma once
#include "Framework.h"
#include <string>

class BCContact;
class BCEvent;
class BCPtrArray;

class BCEventTextListBox : public CListBox {
public:
    BCEventTextListBox() = default;

    void Setup(BCContact* user, int newestFirst);
    void AddEvent(BCEvent* event);
    void SetOrder(int newestFirst);
    int GetFirstSelected() const;
    BCEvent* GetSelectedEvent() const;
    int GetSelectedEvents(BCPtrArray& events) const;
    int GetCurrent() const;
    void SetCurrent(int row);
    int Find(const char* text, bool matchCase, bool forward);
    BCEvent* GetEvent(int row) const;

    int GetTextColumn() const { return m_textColumn; }
    int GetLineHeight() const { return m_lineHeight; }

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    int CompareItem(LPCOMPAREITEMSTRUCT compare) override;

protected:
    void OnKillFocusReflect();
    void OnSetFocusReflect();
    int VKeyToItem(UINT key, UINT index) override;
    void OnRButtonDown(UINT flags, CPoint point);
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

    // Splits with the list's own font; the DC is the list's when null.
    int LinesOf(HDC dc, const char* text) const;

    int m_newestFirst = 0;
    std::string m_contactName;
    std::string m_ownerName;
    int m_textAreaWidth = 0;
    int m_lineHeight = 0;
    int m_dateColumn = 0;
    int m_timeColumn = 0;
    int m_nameColumn = 0;
    int m_textColumn = 0;
    int m_headerHeight = 0;
    int m_ownerNameLength = 0;
    int m_contactNameLength = 0;
    int m_currentRow = -1;
};
