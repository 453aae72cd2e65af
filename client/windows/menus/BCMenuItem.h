// The owner-drawn entries of the program's menus: the title item (a
// disabled heading between etched lines) and the icon item (an icon from an
// image list or an icon handle, then the text), both optionally carrying the
// side-bar picture down the menu's left edge.
#pragma once
#include "Framework.h"

class BCMenuItem {
public:
    // text may be null; sideBar is not owned (the table's one picture).
    BCMenuItem(UINT id, const char* text, CBitmap* sideBar = nullptr);
    BCMenuItem(const BCMenuItem&) = delete;
    BCMenuItem& operator=(const BCMenuItem&) = delete;
    virtual ~BCMenuItem();

    virtual void Draw(CDC* dc, LPDRAWITEMSTRUCT draw, int menuHeight, BOOL bold);
    virtual int Width();
    virtual int Height();

    UINT GetId() const { return m_id; }
    const char* GetText() const { return m_text; }
    int GetSideBarWidth() const { return m_sideBarWidth; }

protected:
    // The side-bar column at the entry's left; returns the x after it.
    int DrawSideBar(CDC* dc, const RECT& item, int menuHeight);

    UINT m_id;
    char* m_text;
    CBitmap* m_sideBar;
    int m_sideBarWidth = 0;
    int m_sideBarHeight = 0;
};

class BCIconMenuItem : public BCMenuItem {
public:
    // An image of a list; a null list means the shared image list, read when drawn.
    BCIconMenuItem(UINT id, const char* text, HIMAGELIST images, int index, CBitmap* sideBar = nullptr);
    // An icon handle, not owned; null draws no icon.
    BCIconMenuItem(UINT id, const char* text, HICON icon);

    void Draw(CDC* dc, LPDRAWITEMSTRUCT draw, int menuHeight, BOOL bold) override;
    int Width() override;
    int Height() override;

    HICON GetIcon() const { return m_icon; }

private:
    HIMAGELIST m_images = nullptr;
    int m_index = -1;
    HICON m_icon = nullptr;
};

// The etched rule of a heading at height y: a shadow line and a highlight
// line below it, from left + 1 to 2 pixels before the text and from 2
// pixels after it to right - 1 (all the way without text).
void DrawEtchedRule(HDC dc, int left, int right, int y, int textLeft, int textRight, bool hasText);
// Text extent on the screen's device context in the font (the DC's own when null).
SIZE MeasureMenuText(HFONT font, const char* text);
