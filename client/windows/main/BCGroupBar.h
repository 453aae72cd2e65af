// The main window's group bar: contact lists stacked in one place with a row
// of tabs along the top to switch between them. With one cell shown the tab
// row goes and the list fills the bar.
#pragma once
#include "BCPtrArray.h"
#include "Framework.h"
#include <string>
#include <vector>

class BCMainContactListBox;

class BCGroupBar : public CWnd {
public:
    static constexpr int kTabHeight = 22;
    static constexpr int kTabStrip = 19;
    static constexpr UINT kFirstListId = 12345;

    BCGroupBar();
    ~BCGroupBar() override;
    BCGroupBar(const BCGroupBar&) = delete;
    BCGroupBar& operator=(const BCGroupBar&) = delete;

    BOOL CreateBar(CWnd* parent, const RECT& rect, UINT id);
    void SetImageList(CImageList* images);
    BCMainContactListBox* AddCell(const char* caption, const char* tip, int icon, int listKind);
    void SetLayout(int shown);
    void SelectCell(int index);
    void SelectCellByKind(int listKind);
    BCMainContactListBox* GetCurrentList() const;
    BCMainContactListBox* GetCell(int index) const;
    int GetCellCount() const { return m_cells.GetCount(); }
    int GetCurrentCell() const { return m_current; }
    int GetShownCells() const { return m_shown; }
    // The caption tabs fit the width (else the icon tabs are used).
    bool IsWideMode() const;
    // The cell whose tab holds the client point, or -1.
    int HitTestTab(CPoint point) const;
    // The tip of tool id (cells count from 1), null when none is given.
    const char* TipFor(UINT toolId) const;
    void SaveSelectedCell(const char* ownerKey, const char* subkey) const;
    int LoadSelectedCell(const char* ownerKey, const char* subkey);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // The lists' rectangle for the shown-cells count.
    RECT ListRect(int shown) const;
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()

    BCPtrArray m_cells;
    std::vector<RECT> m_iconTabs;
    std::vector<RECT> m_captionTabs;
    std::vector<int> m_icons;
    std::vector<std::string> m_tips;
    int m_current = -1;
    int m_captionSum = 0;
    int m_shown = 0;
    CImageList* m_images = nullptr;
    HFONT m_font = nullptr;
    HWND m_tooltip = nullptr;
};
