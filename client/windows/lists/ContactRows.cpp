// Painting of headings, button rows, user rows and picker rows.
#include "ContactRows.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "BCMenuItem.h"
#include "BCOwner.h"
#include "ListFacts.h"
#include "MenuFacts.h"
#include "SharedGdiResources.h"

#include <cstdio>
#include <cstring>

namespace {
// An off-screen copy of one row, blitted to the screen when it goes.
class RowCanvas {
public:
    // Everything is drawn from a zero origin of the row, not at rcItem, so the painters work with
    // 0 to w and 0 to h. The destructor does the copy, so a painter that returns early still shows
    // its row.
    explicit RowCanvas(LPDRAWITEMSTRUCT draw) : m_draw(draw)
    {
        const RECT& r = draw->rcItem;
        w = r.right - r.left;
        h = r.bottom - r.top;
        dc = CreateCompatibleDC(draw->hDC);
        // Made from the screen's DC, because a fresh memory DC holds a one-pixel monochrome bitmap
        // and would give a monochrome copy. An empty row still gets a 1 by 1 bitmap, while w and h
        // keep their real values for the blit.
        m_bitmap = CreateCompatibleBitmap(draw->hDC, w > 0 ? w : 1, h > 0 ? h : 1);
        m_old = SelectObject(dc, m_bitmap);
        SetBkMode(dc, TRANSPARENT);
    }
    ~RowCanvas()
    {
        // The order matters: the pixels are copied while the bitmap is still selected, and the
        // bitmap must be deselected before it can be deleted.
        BitBlt(m_draw->hDC, m_draw->rcItem.left, m_draw->rcItem.top, w, h, dc, 0, 0, SRCCOPY);
        SelectObject(dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(dc);
    }
    // A copy would blit twice and delete the same GDI objects twice.
    RowCanvas(const RowCanvas&) = delete;
    RowCanvas& operator=(const RowCanvas&) = delete;

    void Fill(COLORREF colour)
    {
        RECT all = {0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    // Selects the font and answers its height.
    int UseFont(CFont* font)
    {
        // Without a usable font the one already selected stays, and its height is the one
        // answered.
        if (font && font->GetSafeHandle())
            SelectObject(dc, font->GetSafeHandle());
        TEXTMETRICA metrics;
        GetTextMetricsA(dc, &metrics);
        return metrics.tmHeight;
    }
    int TextWidth(const char* text)
    {
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
        return size.cx;
    }
    void Text(int x, int y, const char* text) { TextOutA(dc, x, y, text, (int)strlen(text)); }
    // A 16-pixel image at the left edge, centred in height: a row 20 high puts it at y 2. It is
    // drawn transparently, so a second image can lie over the first. A negative index draws
    // nothing.
    void Image(int index)
    {
        if (CImageList* images = GetSharedImageList())
            if (index >= 0)
                ImageList_Draw(*images, index, dc, 1, (h - 16) / 2, ILD_TRANSPARENT);
    }

    HDC dc;
    int w, h;

private:
    LPDRAWITEMSTRUCT m_draw;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// Null while there is no current owner; the callers then fall back to system colours or black.
BCPreferences* OwnerPreferences()
{
    BCOwner* owner = MenuFacts().CurrentOwner();
    return owner ? &owner->m_preferences : nullptr;
}

void DrawSeparator(RowCanvas& row, BCListItem* item)
{
    bool last = ListFacts().ShowsLastStatus();
    char text[128];
    snprintf(text, sizeof text, last ? "Last %s" : "%s", item->GetName());
    BCPreferences* prefs = OwnerPreferences();
    // Colour 8 needs all three: last statuses shown, the heading of state 0 and an owner. Any
    // other heading gets the list's background.
    row.Fill(last && item->GetState() == 0 && prefs ? prefs->GetColor(8) : GetListBackColor());
    int fontHeight = row.UseFont(GetBigFont());
    SetTextColor(row.dc, GetSysColor(COLOR_BTNTEXT));
    int width = row.TextWidth(text);
    // Centred, or from the left edge when the text is wider than the row, so its beginning stays
    // readable. In a row 200 wide, a text of 60 starts at 70.
    int x = width < row.w ? (row.w - width) / 2 : 0;
    row.Text(x, (row.h - fontHeight) / 2, text);
    // The rule is left out when there is hardly room beside the text: in a row of 200, a text of
    // 195 gives 2 and has the rule, one of 196 gives 1 and has none.
    if ((row.w - width - 1) / 2 > 1)
        DrawEtchedRule(row.dc, 0, row.w, row.h / 2, x, x + width, true);
}

void DrawButtonRow(RowCanvas& row, BCListButton* button, bool selected)
{
    row.Fill(GetListBackColor());
    int fontHeight = row.UseFont(GetBigFont());
    SetTextColor(row.dc, GetSysColor(COLOR_BTNTEXT));
    const char* text = button->GetName() ? button->GetName() : "";
    // In a row 100 wide, a name of 96 still fits and one of 97 gives way to the short caption, if
    // there is one. The short caption is not measured against the row.
    if (row.TextWidth(text) + 3 >= row.w && button->GetShortCaption())
        text = button->GetShortCaption();
    RECT face = {2, 3, row.w - 1, row.h};
    DrawFrameControl(row.dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (selected ? DFCS_CHECKED : 0));
    // The caption moves one pixel right and down with the pressed face.
    int shift = selected ? 1 : 0;
    row.Text((row.w - row.TextWidth(text) - 3) / 2 + shift, (row.h - fontHeight) / 2 + shift, text);
}

// Background and text colour of a user row.
void PrepareUserRow(RowCanvas& row, BCListItem* user, bool selected)
{
    // The highlight wins over the state colours, so a selected user's text is white whatever his
    // state.
    if (selected) {
        row.Fill(GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(row.dc, RGB(255, 255, 255));
        return;
    }
    row.Fill(GetListBackColor());
    BCPreferences* prefs = OwnerPreferences();
    bool last = ListFacts().ShowsLastStatus() && user->GetState() == 0 && prefs;
    SetTextColor(row.dc, last ? prefs->GetColor(8) : GetStateTextColor(user->GetState()));
}

// The overlay comes second because both images share one place and the later one covers the
// earlier.
void DrawUserIcons(RowCanvas& row, BCContact* user)
{
    int icon = -1, overlay = -1;
    GetContactIcons(user, &icon, &overlay);
    if (icon >= 0)
        row.Image(icon);
    if (overlay >= 0)
        row.Image(overlay);
}

// The name starts at 21, clear of the icon, which takes 1 to 17. Drawing it again one pixel to the
// right thickens it without another font; the transparent background keeps the first pass visible.
void DrawUserName(RowCanvas& row, BCListItem* user, CFont* font, bool twice)
{
    int fontHeight = row.UseFont(font);
    const char* name = user->GetName() ? user->GetName() : "";
    row.Text(21, (row.h - fontHeight) / 2, name);
    if (twice)
        row.Text(22, (row.h - fontHeight) / 2, name);
}

BCContactEntry* EntryOf(LPDRAWITEMSTRUCT draw) { return reinterpret_cast<BCContactEntry*>(draw->itemData); }
} // namespace

COLORREF GetListBackColor()
{
    BCPreferences* prefs = OwnerPreferences();
    return prefs ? prefs->GetContactListColor() : GetSysColor(COLOR_BTNFACE);
}

COLORREF GetStateTextColor(int32_t state)
{
    BCPreferences* prefs = OwnerPreferences();
    // Other states, and every state without an owner, are black; the range check keeps them from
    // being used as a colour index.
    return prefs && state >= 0 && state <= 4 ? prefs->GetColor(state) : RGB(0, 0, 0);
}

void DrawContactListRow(LPDRAWITEMSTRUCT draw)
{
    BCContactEntry* entry = EntryOf(draw);
    // A list box sends item -1 when it is empty and only the focus changes. Leaving before the
    // canvas exists keeps anything from being copied to the screen.
    if (draw->itemID == (UINT)-1 || !entry || !entry->record)
        return;
    BCListItem* item = entry->record;
    bool selected = (draw->itemState & ODS_SELECTED) != 0;
    RowCanvas row(draw);
    switch (item->GetKind()) {
    case LIST_KIND_SEPARATOR:
        DrawSeparator(row, item);
        break;
    case LIST_KIND_BUTTON:
        DrawButtonRow(row, static_cast<BCListButton*>(item), selected);
        break;
    case LIST_KIND_USER: {
        auto* user = static_cast<BCContact*>(item);
        PrepareUserRow(row, item, selected);
        DrawUserIcons(row, user);
        CFont* font = user->m_options.awayToUser ? GetItalicFont() : GetNormalFont();
        DrawUserName(row, item, font, user->m_unseenHistory != 0);
        break;
    }
    default:
        // The new bitmap's contents are undefined, so even an unknown kind must be filled before
        // the canvas copies it.
        row.Fill(GetListBackColor());
        break;
    }
}

void DrawPickerRow(LPDRAWITEMSTRUCT draw, bool enabled)
{
    BCContactEntry* entry = EntryOf(draw);
    if (draw->itemID == (UINT)-1 || !entry || !entry->record)
        return;
    BCListItem* item = entry->record;
    RowCanvas row(draw);
    if (item->GetKind() == LIST_KIND_SEPARATOR) {
        DrawSeparator(row, item);
        return;
    }
    PrepareUserRow(row, item, (draw->itemState & ODS_SELECTED) != 0);
    int top = (row.h - 16) / 2;
    RECT box = {1, top, 17, top + 16};
    UINT inactive = enabled ? 0 : DFCS_INACTIVE;
    // The first matching mark wins, so 18 (chosen and sent) draws the ticked box and not the sent
    // image. ENTRY_LOCKED alone, or no flag, leaves the icon column empty.
    int32_t flags = entry->flags;
    if (flags & ENTRY_CHOSEN) {
        DrawFrameControl(row.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | inactive);
    } else if (flags & ENTRY_NOT_CHOSEN) {
        DrawFrameControl(row.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | inactive);
    } else if (flags & ENTRY_SENDING) {
        row.Image(56);
    } else if (flags & ENTRY_SENT) {
        row.Image(54);
    } else if (flags & ENTRY_FAILED) {
        row.Image(55);
    } else if (flags & ENTRY_SENT_AWAY) {
        row.Image(24);
        row.Image(54);
    } else if (flags & ENTRY_SENT_BUSY) {
        row.Image(59);
        row.Image(54);
    }
    DrawUserName(row, item, GetNormalFont(), false);
}

void GetContactIcons(BCContact* user, int* icon, int* overlay)
{
    *icon = *overlay = -1;
    BCListFacts& facts = ListFacts();
    // A waiting event takes the icon alone: the return leaves the overlay at -1, even in the blink
    // phase that hides the icon. It stays steady while the user's window is open, or while the
    // owner is in DND and the event is not urgent.
    if (BCEvent* first = user->HasNewEvents() ? user->FirstNewEvent() : nullptr) {
        if (facts.IsEventWindowOpen(user) || (facts.IsOwnerDnd() && !user->IsUrgentFirst()) || facts.BlinkPhase() == 1)
            *icon = GetEventIconIndex(first->m_kind);
        return;
    }
    *icon = GetReadEventIconIndex(user->m_previousFirstKind);
    // One overlay at most, by the order of the tests: a user flagged both DND and away gets 60,
    // not 51.
    if (user->GetState() == LIST_STATE_OWNER) {
        if (facts.AcceptsOnlyListed())
            *overlay = 70;
    } else if (user->m_statusFlags & STATUS_DND) {
        *overlay = 60;
    } else if (user->m_statusFlags & STATUS_AWAY) {
        *overlay = 51;
    } else if (user->m_statusFlags & STATUS_INVISIBLE) {
        *overlay = 62;
    }
}
