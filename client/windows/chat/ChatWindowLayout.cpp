// The chat window's layouts: the pane grid (vertical, horizontal, split)
// and the IRC style (shared text, user list, input), and switching them.
#include "BCChatPane.h"
#include "BCChatToolbar.h"
#include "BCChatUserList.h"
#include "BCChatWindow.h"
#include "ChatToolbarShared.h"
#include "SharedGdiResources.h"

namespace {

// Panes of the grid: the room's and five participants'.
constexpr int kGridCapacity = 6;
// One less than the grid's capacity, since the user's own pane takes a place too: 5 + 1 = 6.
constexpr int kMaxPaneParticipants = 5;

// Every state but vertical and horizontal comes out as the grid mode, IRC included, so it is
// called for pane layouts only.
int GridMode(int32_t state)
{
    return state == BC_CHAT_LAYOUT_VERTICAL     ? BCPaneGrid::kModeRow
           : state == BC_CHAT_LAYOUT_HORIZONTAL ? BCPaneGrid::kModeColumn
                                                : BCPaneGrid::kModeGrid;
}

} // namespace

// Creates the pane inside this window and hooks it to its member. Returns null on failure with the
// pane already freed and the member unchanged, so callers must test the result.
BCChatPane* BCChatWindow::NewPane(int kind, BCChatParticipant* member)
{
    auto* pane = new BCChatPane(BCChatPaneKind(kind), member, m_ownerWindow);
    if (!pane->CreateIn(this)) {
        if (pane->m_hWnd)
            pane->DestroyWindow(); // deletes itself
        else
            delete pane;
        return nullptr;
    }
    // The shared text serves all members. Hooking it here would also replace the room's pointer to
    // the input pane, which BuildIrcLayout makes first.
    if (BCChatPaneKind(kind) != BCChatPaneKind::SharedText)
        member->m_pane = pane;
    return pane;
}

int BCChatWindow::ToolbarBottom() const { return m_toolbar && m_room->m_showToolbar ? m_toolbarHeight : 0; }

// Places whichever children exist, so it can run in the middle of a switch, when the grid and the
// IRC windows are both there.
void BCChatWindow::PlaceChildren()
{
    CRect r;
    GetClientRect(&r);
    // With an empty client area, as when minimized, the children keep the places they had.
    if (r.IsRectEmpty())
        return;
    const int top = ToolbarBottom();
    if (m_toolbar && m_toolbar->m_hWnd) {
        if (m_room->m_showToolbar)
            m_toolbar->SetWindowPos(nullptr, 0, 0, r.Width(), m_toolbarHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        m_toolbar->ShowWindow(m_room->m_showToolbar ? SW_SHOWNA : SW_HIDE);
    }
    if (m_gridMade && m_grid.GetOuter() && m_grid.GetOuter()->m_hWnd) {
        m_grid.GetOuter()->SetWindowPos(nullptr, 0, top, r.Width(), r.Height() - top, SWP_NOZORDER | SWP_NOACTIVATE);
        m_grid.RecalcLayout();
    }
    if (m_splitter && m_splitter->m_hWnd) {
        const int input = m_inputHeight;
        // The input keeps its height and the splitter gets the rest, never below 0. With a client
        // height of 400, a toolbar of 30 and an input of 20, the splitter is 350 high and the
        // input starts at 380.
        const int height = r.Height() - top - input > 0 ? r.Height() - top - input : 0;
        m_splitter->SetWindowPos(nullptr, 0, top, r.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (m_inputPane)
            m_inputPane->SetWindowPos(nullptr, 0, top + height, r.Width(), input, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Makes the grid if there is none and adds the user's own pane only; SwitchLayout adds the
// members' panes afterwards.
void BCChatWindow::BuildPaneLayout(int32_t state)
{
    if (!m_gridMade) {
        m_gridMade = m_grid.Create(this, kGridCapacity) != FALSE;
        if (!m_gridMade)
            return;
    }
    m_grid.SetMode(GridMode(state));
    m_ownPane = NewPane(int(BCChatPaneKind::Own), m_room);
    if (m_ownPane)
        m_grid.AddPane(m_ownPane);
    m_grid.GetOuter()->ShowWindow(SW_SHOWNA);
    PlaceChildren();
}

void BCChatWindow::DestroyPaneLayout()
{
    if (!m_gridMade)
        return;
    // The panes go with the grid's windows; each tells its member.
    m_ownPane = nullptr;
    // The rows go back into the outer splitter first: it alone is destroyed.
    m_grid.SetMode(BCPaneGrid::kModeColumn);
    m_grid.Destroy();
    m_gridMade = false;
}

// Keeps the list's width as a whole percentage, so it fits a window of another size later: 150 of
// 500 pixels is stored as 30. It needs both windows alive and otherwise leaves the old value.
void BCChatWindow::StoreListWidth()
{
    if (!m_splitter || !m_splitter->m_hWnd || !m_userList || !m_userList->m_hWnd)
        return;
    CRect whole, list;
    m_splitter->GetClientRect(&whole);
    m_userList->GetWindowRect(&list);
    if (whole.Width() > 0)
        m_room->m_ircListWidth = list.Width() * 100 / whole.Width();
}

// Builds the input pane, then the splitter with the shared text and the user list, and last writes
// the transcript into the new text. The pane grid may still stand meanwhile; SwitchLayout destroys
// it afterwards.
void BCChatWindow::BuildIrcLayout()
{
    m_inputHeight = m_room->m_format.yHeight + 3;
    m_inputPane = NewPane(int(BCChatPaneKind::IrcInput), m_room);
    m_splitter = new BCSplitterWnd;
    m_splitter->Create(this, 2, WS_CHILD, BCSplitterWnd::kFirstPaneId);
    m_splitter->SetOrientation(0);
    m_sharedPane = NewPane(int(BCChatPaneKind::SharedText), m_room);
    m_userList = new BCChatUserList(m_room, m_ownerWindow);
    m_userList->CreateIn(this);
    if (m_sharedPane) {
        m_sharedPane->SetUserList(m_userList);
        m_splitter->InsertPane(m_sharedPane);
    }
    m_splitter->InsertPane(m_userList);
    m_room->m_ircPane = m_sharedPane;
    CRect r;
    GetClientRect(&r);
    const int width = r.Width() * m_room->m_ircListWidth / 100;
    // Pane 0 is the text and pane 1 the list, in the order they were inserted. A stored 30 gives
    // the list 150 of 500 pixels and the text 350.
    m_splitter->SetPaneSize(0, r.Width() - width, 10);
    m_splitter->SetPaneSize(1, width, 10);
    m_userList->AddMember(m_room);
    for (int i = 0; i < m_room->ConnectedCount(); ++i) {
        BCChatParticipant* p = m_room->Connected(i);
        // All members now write to one pane, which is why DestroyIrcLayout finds them by comparing
        // against it.
        p->m_pane = m_sharedPane;
        m_userList->AddMember(p);
    }
    if (m_room->GetLineLength() > 0)
        m_room->Character(13, 1); // the line being typed goes out as if ended
    if (m_room->m_autoColorSetting) {
        m_room->m_autoColorActive = true;
        m_room->SetAutoColor(true);
    }
    m_room->SetLayoutState(BC_CHAT_LAYOUT_IRC);
    if (m_sharedPane)
        for (const BCChatLine& line : m_room->GetTranscript())
            if (!line.cleared) {
                // A line without a member takes the user's format, while the stored nick still
                // names its writer.
                BCChatParticipant* member = line.member ? line.member : m_room;
                m_sharedPane->SetFormat(member, member->GetCharFormat());
                m_sharedPane->WriteText(("<" + line.nick + "> " + line.text + "\r\n").c_str());
            }
    // Has the edit control report the height its text needs; until then the input height is just
    // the font height plus 3.
    if (m_inputPane && m_inputPane->GetTextControl())
        m_inputPane->GetTextControl()->SendMessage(EM_REQUESTRESIZE);
    m_splitter->ShowWindow(SW_SHOWNA);
    PlaceChildren();
    m_splitter->RecalcLayout(FALSE);
}

// Clears the members' pointers before the windows they point to go. Each part is tested first, so
// DestroyLayouts can call this when no IRC layout was built.
void BCChatWindow::DestroyIrcLayout()
{
    m_room->m_ircPane = nullptr;
    for (int i = 0; i < m_room->ConnectedCount(); ++i)
        if (m_room->Connected(i)->m_pane == m_sharedPane)
            m_room->Connected(i)->m_pane = nullptr;
    // Compared first, so that any other pane hooked to the room is left alone.
    if (m_room->m_pane == m_inputPane)
        m_room->m_pane = nullptr;
    if (m_splitter) {
        if (m_splitter->m_hWnd)
            m_splitter->DestroyWindow(); // with the shared pane and the list
        delete m_splitter;
        m_splitter = nullptr;
    }
    m_sharedPane = nullptr;
    // The list's window went with the splitter, but the object is freed here. The panes free
    // themselves with their windows, so their pointers are only cleared.
    delete m_userList;
    m_userList = nullptr;
    if (m_inputPane) {
        m_inputPane->DestroyWindow();
        m_inputPane = nullptr;
    }
}

void BCChatWindow::DestroyLayouts()
{
    DestroyPaneLayout();
    DestroyIrcLayout();
}

// Changing between pane layouts keeps the panes and only arranges them anew; going to or from IRC
// builds the other layout and writes the transcript again. Nothing happens for the current state,
// for an empty room, or when more than five members would have to fit the panes.
void BCChatWindow::SwitchLayout(int32_t state)
{
    const int32_t old = m_room->m_layout;
    if (state == old || m_room->IsEmpty())
        return;
    const int n = m_room->ConnectedCount();
    if (old != BC_CHAT_LAYOUT_IRC) {
        if (state == BC_CHAT_LAYOUT_IRC) {
            // Built before the grid goes, so the members already point to the shared text when
            // their old panes are destroyed.
            BuildIrcLayout();
            DestroyPaneLayout();
        } else if (n <= kMaxPaneParticipants) {
            m_grid.SetMode(GridMode(state));
            m_grid.RecalcLayout();
        } else {
            return;
        }
    } else {
        if (n > kMaxPaneParticipants)
            return;
        // Must come before DestroyIrcLayout, as the width is measured from the live windows.
        StoreListWidth();
        m_room->SetAutoColor(false);
        m_room->m_autoColorActive = false;
        DestroyIrcLayout();
        m_room->m_layout = state; // the panes below read it
        BuildPaneLayout(state);
        for (int i = 0; i < n; ++i) {
            BCChatParticipant* p = m_room->Connected(i);
            if (BCChatPane* pane = NewPane(int(BCChatPaneKind::Participant), p))
                m_grid.AddPane(pane);
        }
        // Each line goes into its own member's pane, so it needs no nick in front; lines whose
        // member or pane is gone are left out.
        for (const BCChatLine& line : m_room->GetTranscript()) {
            if (line.cleared || !line.member || !line.member->m_pane)
                continue;
            line.member->m_pane->WriteText((line.text + "\r\n").c_str());
        }
        // What a member is still typing follows without a line break, so the next characters
        // continue it.
        for (int i = 0; i < n; ++i)
            if (BCChatPaneView* pane = m_room->Connected(i)->m_pane)
                pane->WriteText(m_room->Connected(i)->GetLineText().c_str());
        m_grid.RecalcLayout();
        PlaceChildren();
    }
    m_room->SetLayoutState(state);
    m_room->SetFocus();
}

// Passes the change on to the whole window, so the shared text keeps its height. If m_inputHeight
// is 16 and 20 is asked for, it becomes 23 and the window grows by 7. Heights under 10 count as
// 10, and an unchanged height returns early without resizing.
void BCChatWindow::OnInputHeight(int height)
{
    if (height < 10)
        height = 10;
    if (height + 3 == m_inputHeight)
        return;
    const int change = height + 3 - m_inputHeight;
    m_inputHeight = height + 3;
    CRect r;
    GetWindowRect(&r);
    SetWindowPos(nullptr, 0, 0, r.Width(), r.Height() + change, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceChildren();
}

// Minimizing shows the sleep icon only if Sleep has set its flag; any other size change ends the
// sleep, restores the normal icon and places the children.
void BCChatWindow::OnSize(UINT type)
{
    if (type == SIZE_MINIMIZED) {
        if (m_room->m_asleep && GetChatSleepIcon()) {
            SendMessage(WM_SETICON, ICON_BIG, LPARAM(GetChatSleepIcon()));
            SendMessage(WM_SETICON, ICON_SMALL, LPARAM(GetChatSleepIcon()));
        }
        return;
    }
    if (m_room->m_asleep) {
        m_room->m_asleep = false;
        SendMessage(WM_SETICON, ICON_BIG, LPARAM(GetIcon(0)));
        SendMessage(WM_SETICON, ICON_SMALL, LPARAM(GetIcon(0)));
    }
    PlaceChildren();
}

void BCChatWindow::OnActivate(UINT state)
{
    if (state == WA_INACTIVE) {
        m_room->FocusOut();
        return;
    }
    m_room->FocusIn();
    m_room->SetFocus();
}

void BCChatWindow::UpdateTitle()
{
    m_title = m_room->FormatTitle();
    if (m_hWnd)
        SetWindowText(m_title.c_str());
}

void BCChatWindow::RestoreFocus(HWND previous)
{
    // The window that had the focus may have been destroyed in the meantime.
    if (previous && ::IsWindow(previous))
        ::SetFocus(previous);
}

void BCChatWindow::ShowWindowIfHidden()
{
    // SW_SHOWNA shows the window without activating it, so the user's focus stays where it is.
    if (!IsWindowVisible())
        ShowWindow(SW_SHOWNA);
}
