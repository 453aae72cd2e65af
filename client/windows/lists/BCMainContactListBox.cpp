// The main lists' painting, mouse, keys and drop callbacks.
#include "BCMainContactListBox.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "ClientMessages.h"
#include "DragFormats.h"
#include "ListFacts.h"
#include "MenuFacts.h"
#include "ProgramMenus.h"

#include <commctrl.h>
#include <cstring>

// Adds painting, mouse, keyboard and drag handling to the base list and tells the main window
// about selections by posted messages carrying the list kind. A press on a contact selects it,
// announces it and enters DragUser, which stays inside the drag until it ends. Meanwhile
// BCListDropTarget passes hits and drops back to the list, which either reorders contacts within
// one state or names the contact under the pointer. A drag that ends outside the program is
// reported to the main window by BCUserDataSource.
BEGIN_MESSAGE_MAP(BCMainContactListBox, BCContactListBox)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
END_MESSAGE_MAP()

BCMainContactListBox::BCMainContactListBox(int listKind) : BCContactListBox(0), m_listKind(listKind) {}

// The LIST_KIND_OWNER list has the main window as its direct parent; the other kinds sit one level
// deeper.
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

// Posted rather than sent, so the caller finishes before the main window reacts.
void BCMainContactListBox::PostSelected()
{
    if (CWnd* main = GetMainWindow())
        ::PostMessageA(main->m_hWnd, BC_MSG_CHOOSE_FILES, (WPARAM)m_listKind, 0);
}

// Also reached from the base's CharToItem and MoveItem, so those selections are announced as well.
// Nothing is posted when the record has no row.
int BCMainContactListBox::SelectItem(BCListItem* record)
{
    if (!BCContactListBox::SelectItem(record))
        return 0;
    PostSelected();
    return 1;
}

void BCMainContactListBox::SelectRow(int row)
{
    // Drag hits repeat on the same row, and this check keeps each one from posting again.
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
        // At the first or last contact an arrow leaves the selection unchanged, and then nothing
        // is posted.
        if (m_listKind == LIST_KIND_ALL && GetCurSel() != before)
            PostSelected();
        return -2;
    }
    // The LIST_KIND_ALL list swallows the remaining keys, while the others leave them to the list
    // box.
    return m_listKind == LIST_KIND_ALL ? -2 : -1;
}

int BCMainContactListBox::RowAtScreen(int x, int y, bool autoScroll) const
{
    return LBItemFromPt(m_hWnd, POINT{x, y}, autoScroll ? TRUE : FALSE);
}

int BCMainContactListBox::OnCreate(LPCREATESTRUCT create)
{
    if (BCContactListBox::OnCreate(create) == -1)
        return -1;
    // Kind 5 and LIST_KIND_OWNER accept no drops. For the other kinds a failed registration aborts
    // creation of the window.
    if (m_listKind != 5 && m_listKind != LIST_KIND_OWNER && !m_dropTarget.Register(this))
        return -1;
    return 0;
}

void BCMainContactListBox::OnDestroy()
{
    // Revoked while the window handle still exists.
    m_dropTarget.Revoke();
    Default();
}

namespace {
// The live state: a release over another program leaves this thread's
// message-time state at "down".
bool PrimaryButtonDown()
{
    // GetAsyncKeyState reports physical buttons, so the primary one has to be looked up when the
    // user has swapped them.
    int button = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return ::GetAsyncKeyState(button) < 0;
}

// The pointer lies over no window of this process (the desktop, another program).
bool PointerOutsideProcess()
{
    POINT at;
    ::GetCursorPos(&at);
    HWND under = ::WindowFromPoint(at);
    DWORD process = 0;
    if (under)
        ::GetWindowThreadProcessId(under, &process);
    return !under || process != ::GetCurrentProcessId();
}
} // namespace

void BCUserDataSource::PostDraggedOut()
{
    // Both OnRenderGlobalData and the check after DoDragDrop can get here for one drag; the flag
    // lets only the first post.
    if (m_posted)
        return;
    m_posted = true;
    POINT at;
    ::GetCursorPos(&at);
    // The position is packed with y in the high word and x in the low: x 300 and y 200 give
    // 13107500. Masking x keeps a negative value, from a screen left of the primary one, from
    // overwriting y.
    if (CWnd* main = m_list->GetMainWindow())
        ::PostMessageA(main->m_hWnd, BC_MSG_OPEN_FLOATING, (WPARAM)m_list->m_draggedUin,
                       (LPARAM)((DWORD(at.y) << 16) | (DWORD(at.x) & 0xFFFF)));
}

// A target may ask for the data while the pointer still hovers, so a request counts only once the
// button is up during this list's own drag.
BOOL BCUserDataSource::OnRenderGlobalData(LPFORMATETC format, HGLOBAL*)
{
    // No file is ever rendered: the request only tells where the drag ended.
    if (format && format->cfFormat == CF_HDROP && m_list->m_dragging && !PrimaryButtonDown())
        PostDraggedOut();
    return FALSE;
}

void BCMainContactListBox::DragUser(BCContact* user, CPoint down)
{
    HGLOBAL block = MakeUserBlock(user->GetUin(), user->GetState(), user->GetName());
    if (!block)
        return;
    m_dataSource.Empty();
    m_dataSource.m_posted = false;
    // The data source owns the block from here on and frees it when emptied.
    m_dataSource.CacheGlobalData((CLIPFORMAT)GetUserDragFormat(), block);
    int32_t state = user->GetState();
    bool offersFiles = m_listKind == LIST_KIND_OWNER || state == LIST_STATE_ONLINE || state == LIST_STATE_OFFLINE;
    // The file format is only promised, so that a request for it calls OnRenderGlobalData.
    // Contacts in other states are offered without it, except from the LIST_KIND_OWNER list.
    if (offersFiles)
        m_dataSource.DelayRenderData(CF_HDROP);
    // Must be set before DoDragDrop, because HitTestSameGroup and OnRenderGlobalData, called
    // during the drag, both depend on it.
    m_dragging = 1;
    m_draggedUin = user->GetUin();
    DROPEFFECT effect = m_dataSource.DoDragDrop(DROPEFFECT_COPY);
    // Wine ends a drag over the desktop without asking for the file list:
    // a drop that nobody took, with the button up outside the program.
    if (offersFiles && effect == DROPEFFECT_NONE && !PrimaryButtonDown() && PointerOutsideProcess()
        && m_dataSource.GetLastDragResult() != DRAGDROP_S_CANCEL)
        m_dataSource.PostDraggedOut();
    m_dragging = 0;
    // The drag consumed the real button release, so the list box gets one at the point of the
    // press to end its pressed state.
    SendMessage(WM_LBUTTONUP, 0, (LPARAM)((DWORD(down.y) << 16) | (DWORD(down.x) & 0xFFFF)));
    m_dataSource.Empty();
}

void BCMainContactListBox::OnLButtonDown(UINT, CPoint point)
{
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    int row = RowAtScreen(screen.x, screen.y, false);
    BCContactEntry* entry = EntryAt(row);
    // Presses on headings or empty space stop here and leave the selection as it was.
    if (!entry || entry->record->GetKind() == LIST_KIND_SEPARATOR)
        return;
    // This selects the pressed row, which GetSelectedContact relies on below.
    Default();
    if (entry->record->GetKind() != LIST_KIND_USER)
        return;
    // Announced before the drag, since DragUser returns only when the drag is over.
    PostSelected();
    BCContact* user = GetSelectedContact();
    if (user)
        DragUser(user, point);
}

void BCMainContactListBox::OnLButtonUp(UINT, CPoint)
{
    Default();
    BCContactEntry* entry = EntryAt(GetCurSel());
    if (entry && entry->record->GetKind() == LIST_KIND_BUTTON) {
        static_cast<BCListButton*>(entry->record)->Press();
        // Clearing the selection keeps a later release elsewhere from pressing the button again.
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
    // The row and the menu position come from the cursor, not from the message's point.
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

// Accepts only drags begun in this list, over a contact of the dragged one's state. The selection
// serves as the drop marker and is cleared when the row does not qualify.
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

// Moves a contact within its state by hand and returns 1 on success. Only the rows change;
// m_userEntries keeps its order, so a later Resort places the contact by CompareItem again.
int BCMainContactListBox::DropUser(uint32_t uin, int32_t state, const char* name, int x, int y)
{
    int target = HitTestSameGroup(state, x, y);
    if (target < 0)
        return 0;
    BCContactEntry* dragged = nullptr;
    for (int i = 0; i < m_userEntries.GetCount() && !dragged; ++i) {
        auto* entry = static_cast<BCContactEntry*>(m_userEntries.GetAt(i));
        BCListItem* record = entry->record;
        // Contacts without a number cannot be told apart by id, so those in LIST_STATE_FUTURE are
        // matched by exact name.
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
    // Deleting a row above the target shifts the target up by one. From row 2 to row 5 the
    // insertion happens at 4, just above the contact that was at 5.
    if (from < target)
        --target;
    SendMessage(LB_INSERTSTRING, (WPARAM)target, (LPARAM)dragged);
    SetCurSel(target);
    return 1;
}

// Unlike HitTestSameGroup, this does not need a drag begun here; dropMode and the list filter
// decide which states qualify.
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

int BCListDropTarget::OnDropUser(CWnd*, uint32_t uin, int32_t state, const char* name, int x, int y)
{
    return m_list->DropUser(uin, state, name, x, y);
}

int BCListDropTarget::OnDragOverUser(CWnd*, int32_t state, int x, int y)
{
    return m_list->HitTestSameGroup(state, x, y);
}

BCContact* BCListDropTarget::TargetAt(CWnd*, int x, int y, int mode) { return m_list->HitTestUser(x, y, mode); }

// Removes the marker that the hit tests left on the last row.
void BCListDropTarget::OnLeave(CWnd*) { m_list->SetCurSel(-1); }
