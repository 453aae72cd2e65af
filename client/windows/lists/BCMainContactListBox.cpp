// The main lists' painting, mouse, keys and drop callbacks.
#include "BCMainContactListBox.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "ListFacts.h"
#include "MenuFacts.h"
#include "ProgramMenus.h"

#include <commctrl.h>
#include <cstring>

BEGIN_MESSAGE_MAP(BCMainContactListBox, BCContactListBox)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
END_MESSAGE_MAP()

BCMainContactListBox::BCMainContactListBox(int listKind) : BCContactListBox(0), m_listKind(listKind) {}

CWnd* BCMainContactListBox::GetMainWindow() const
{
    HWND parent = ::GetParent(m_hWnd);
    if (m_listKind != LIST_KIND_OWNER && parent)
        parent = ::GetParent(parent);
    return parent ? CWnd::FromHandle(parent) : nullptr;
}

void BCMainContactListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    if (draw->itemID != (UINT)-1)
        DrawContactListRow(draw);
}

bool BCMainContactListBox::SortsByNewEvents() const
{
    BCOwner* owner = MenuFacts().CurrentOwner();
    return owner && (owner->m_preferences.m_allOptions & 8);
}

void BCMainContactListBox::PostSelected()
{
    if (CWnd* main = GetMainWindow())
        ::PostMessageA(main->m_hWnd, BC_MSG_CHOOSE_FILES, (WPARAM)m_listKind, 0);
}

int BCMainContactListBox::SelectItem(BCListItem* record)
{
    if (!BCContactListBox::SelectItem(record))
        return 0;
    PostSelected();
    return 1;
}

void BCMainContactListBox::SelectRow(int row)
{
    if (GetCurSel() == row)
        return;
    SetCurSel(row);
    PostSelected();
}

int BCMainContactListBox::VKeyToItem(UINT key, UINT caret)
{
    if (key == VK_DELETE) {
        if (m_listKind != LIST_KIND_OWNER && IsUserRow((int)caret)) {
            if (CWnd* main = GetMainWindow())
                ::SendMessageA(main->m_hWnd, WM_COMMAND, 61212, 0);
            return -2;
        }
    } else if (key == VK_UP || key == VK_DOWN) {
        int before = GetCurSel();
        BCContactListBox::VKeyToItem(key, caret);
        if (m_listKind == LIST_KIND_ALL && GetCurSel() != before)
            PostSelected();
        return -2;
    }
    return m_listKind == LIST_KIND_ALL ? -2 : -1;
}

int BCMainContactListBox::RowAtScreen(int x, int y, bool autoScroll) const
{
    return LBItemFromPt(m_hWnd, POINT{x, y}, autoScroll ? TRUE : FALSE);
}

void BCMainContactListBox::OnLButtonDown(UINT, CPoint point)
{
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    int row = RowAtScreen(screen.x, screen.y, false);
    BCContactEntry* entry = EntryAt(row);
    if (!entry || entry->record->GetKind() == LIST_KIND_SEPARATOR)
        return;
    Default();
    if (entry->record->GetKind() == LIST_KIND_USER)
        PostSelected();
}

void BCMainContactListBox::OnLButtonUp(UINT, CPoint)
{
    Default();
    BCContactEntry* entry = EntryAt(GetCurSel());
    if (entry && entry->record->GetKind() == LIST_KIND_BUTTON) {
        static_cast<BCListButton*>(entry->record)->Press();
        SetCurSel(-1);
    }
}

void BCMainContactListBox::OnLButtonDblClk(UINT, CPoint point)
{
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    int row = RowAtScreen(screen.x, screen.y, false);
    if (!IsUserRow(row)) {
        Default();
        return;
    }
    SetCurSel(row);
    ListFacts().OpenUserEventWindow(static_cast<BCContact*>(EntryAt(row)->record));
}

void BCMainContactListBox::OnRButtonUp(UINT, CPoint)
{
    Default();
    POINT screen;
    ::GetCursorPos(&screen);
    int row = RowAtScreen(screen.x, screen.y, false);
    if (!IsUserRow(row))
        return;
    SetCurSel(row);
    PostSelected();
    ShowContactMenu(GetMainWindow(), screen.x, screen.y, static_cast<BCContact*>(EntryAt(row)->record), false);
}

void BCMainContactListBox::OnSysKeyDown(UINT key, UINT, UINT)
{
    if (!m_contextKey.OnSysKeyDown(m_hWnd, key, WM_RBUTTONUP))
        Default();
}

void BCMainContactListBox::OnSysKeyUp(UINT key, UINT, UINT)
{
    if (!m_contextKey.OnSysKeyUp(key))
        Default();
}

int BCMainContactListBox::HitTestSameGroup(int32_t state, int x, int y)
{
    if (!m_dragging)
        return -1;
    int row = RowAtScreen(x, y, true);
    if (!IsUserRow(row) || EntryAt(row)->record->GetState() != state) {
        SetCurSel(-1);
        return -1;
    }
    SelectRow(row);
    return row;
}

int BCMainContactListBox::DropUser(uint32_t uin, int32_t state, const char* name, int x, int y)
{
    int target = HitTestSameGroup(state, x, y);
    if (target < 0)
        return 0;
    BCContactEntry* dragged = nullptr;
    for (int i = 0; i < m_userEntries.GetCount() && !dragged; ++i) {
        auto* entry = static_cast<BCContactEntry*>(m_userEntries.GetAt(i));
        BCListItem* record = entry->record;
        if (uin != 0 && record->GetId() == (int32_t)uin)
            dragged = entry;
        else if (uin == 0 && state == LIST_STATE_FUTURE && record->GetState() == LIST_STATE_FUTURE && name
                 && record->GetName() && strcmp(record->GetName(), name) == 0)
            dragged = entry;
    }
    if (!dragged || dragged->record->GetState() != state)
        return 0;
    int from = -1;
    for (int row = 0; row < GetCount(); ++row)
        if (EntryAt(row) == dragged)
            from = row;
    if (from < 0)
        return 0;
    DeleteString((UINT)from);
    if (from < target)
        --target;
    SendMessage(LB_INSERTSTRING, (WPARAM)target, (LPARAM)dragged);
    SetCurSel(target);
    return 1;
}

BCContact* BCMainContactListBox::HitTestUser(int x, int y, int dropMode)
{
    int row = RowAtScreen(x, y, true);
    if (!IsUserRow(row) || !ListFacts().MatchesListFilter(EntryAt(row)->record->GetState(), dropMode)) {
        SetCurSel(-1);
        return nullptr;
    }
    SelectRow(row);
    return static_cast<BCContact*>(EntryAt(row)->record);
}
