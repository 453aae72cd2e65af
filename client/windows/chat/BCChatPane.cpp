// The chat panes: creation, placement and what each kind shows.
#include "BCChatPane.h"
#include "BCChatRoom.h"
#include "BCChatUserList.h"
#include "ChatCodes.h"
#include <cstring>

namespace {

// Hosts a rich-edit control, with a name bar above it for the Participant and Own kinds, and turns
// a member's typing and format changes into edits of that control. The shared text ignores single
// characters and takes each member's line whole in NewLine, while the other kinds show text as it
// comes. Most format changes pass through SetEndFormat and so touch only text added later;
// ApplyFormat restyles everything. Place divides the space between bar and text, and is run again
// on resizing or when the bar's visibility changes.
constexpr UINT kPaneId = 43;
constexpr DWORD kEffectMasks = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;

} // namespace

BCChatPane::BCChatPane(BCChatPaneKind kind, BCChatParticipant* member, HWND ownerWindow)
    : m_kind(kind), m_member(member), m_ownerWindow(ownerWindow)
{
}

BCChatPane::~BCChatPane()
{
    // The member's pointer is cleared only if it still names this pane, so a pane that has since
    // taken its place stays attached. The text control's object belongs to this pane and goes with
    // it; the name bar's does not.
    if (m_member && m_member->m_pane == this)
        m_member->m_pane = nullptr;
    delete m_text;
}

BOOL BCChatPane::CreateIn(CWnd* parent)
{
    if (!CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), nullptr,
                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN, CRect(0, 0, 10, 10), parent, kPaneId))
        return FALSE;
    auto* room = m_member->m_room;
    switch (m_kind) {
    case BCChatPaneKind::Participant:
    case BCChatPaneKind::SharedText:
        m_text = new BCChatText(m_member, true);
        break;
    case BCChatPaneKind::Own:
        m_text = new BCChatInput(room, false);
        break;
    case BCChatPaneKind::IrcInput:
        m_text = new BCChatInput(room, true);
        break;
    }
    // CreateIn is not virtual in BCChatText, so a call through m_text would run the base version
    // even for an input. The cast picks the input's own CreateIn.
    auto* input = dynamic_cast<BCChatInput*>(m_text);
    if (!(input ? input->CreateIn(this) : m_text->CreateIn(this)))
        return FALSE;
    if (m_kind == BCChatPaneKind::Participant || m_kind == BCChatPaneKind::Own) {
        m_nameBar = new BCChatNameBar(m_member, m_ownerWindow, m_kind == BCChatPaneKind::Own);
        // A bar that cannot be made does not fail the pane: m_nameBar stays null and the text
        // takes the full height.
        if (!m_nameBar->CreateIn(this)) {
            delete m_nameBar; // never made, so it does not delete itself
            m_nameBar = nullptr;
        }
    }
    CHARFORMATA f = m_member->GetCharFormat();
    CHARFORMATA def = ChatFormatInTwips(f);
    // 160 twips are 8 points. This small size is only the control's default; the next call puts
    // the member's own size on the insertion point.
    def.yHeight = 160;
    m_text->SetDefaultCharFormat(def);
    m_text->ResetSelectionFormat();
    m_text->SetBackgroundColor(FALSE, m_member->GetBackColor());
    // The IRC input has the member's real size as its default too, in place of the 8 points set
    // above.
    if (m_kind == BCChatPaneKind::IrcInput) {
        CHARFORMATA own = ChatFormatInTwips(f);
        m_text->SetDefaultCharFormat(own);
        m_text->SetSelectionCharFormat(own);
    }
    Place();
    return TRUE;
}

// The pane must be allocated with new: it frees itself once its window is gone, so nobody may use
// or delete it afterwards.
void BCChatPane::PostNcDestroy() { delete this; }

void BCChatPane::Place()
{
    // WM_SIZE already arrives while the pane's window is being created, before there is a text
    // control to place.
    if (!m_text || !m_text->m_hWnd)
        return;
    CRect r;
    GetClientRect(&r);
    int top = 0;
    // Remembered so that UpdateNameBar can tell when the member's setting has moved away from what
    // is laid out.
    m_barShown = m_nameBar && m_member->IsNameBarVisible();
    if (m_nameBar) {
        if (m_barShown) {
            top = m_nameBar->GetBarHeight();
            m_nameBar->SetWindowPos(nullptr, 0, 0, r.Width(), top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        m_nameBar->ShowWindow(m_barShown ? SW_SHOWNA : SW_HIDE);
    }
    // The text gets what the bar leaves, never a negative height: a pane 200 high with a bar of 24
    // gives 176, and a pane 20 high gives 0.
    m_text->SetWindowPos(nullptr, 0, top, r.Width(), r.Height() - top > 0 ? r.Height() - top : 0,
                         SWP_NOZORDER | SWP_NOACTIVATE);
}

void BCChatPane::UpdateNameBar()
{
    if (m_nameBar)
        m_nameBar->ShowNick();
    if (m_nameBar && m_barShown != m_member->IsNameBarVisible())
        Place();
}

LRESULT BCChatPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // Minimizing is left out, so the layout is not squeezed to nothing.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) {
            Place();
            if (m_text)
                m_text->CaretToEnd();
        }
        return 0;
    case WM_COMMAND:
        // The control reports that it is out of memory. Both the shown text and the member's own
        // state are cleared, so the two stay in step.
        if (m_text && HWND(lParam) == m_text->m_hWnd && HIWORD(wParam) == EN_ERRSPACE) {
            m_text->ClearAll();
            m_member->Clear(false);
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        // The control reports the height its content needs. It is posted rather than sent, so this
        // notification returns before the room acts on it.
        if (m_kind == BCChatPaneKind::IrcInput && nm && nm->code == EN_REQUESTRESIZE) {
            const auto* resize = reinterpret_cast<const REQRESIZE*>(lParam);
            if (HWND window = m_member->m_room->GetWindow())
                ::PostMessageA(window, BC_CHAT_MSG_INPUT_HEIGHT, WPARAM(resize->rc.bottom - resize->rc.top), 0);
            return 0;
        }
        break;
    }
    case WM_SETFOCUS:
        // The pane has nothing to type into itself; focus is handed to the text control.
        if (m_text)
            m_text->SetFocus();
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void BCChatPane::SetEndFormat(CHARFORMATA format, DWORD mask)
{
    // With an empty selection at the end, the format applies to what is inserted next and leaves
    // existing text alone. Heights come in as points, so 10 becomes 200 twips; fields outside the
    // mask are ignored, which lets callers fill in just the ones they change.
    m_text->CaretToEnd();
    format = ChatFormatInTwips(format);
    format.dwMask = mask;
    m_text->SetSelectionCharFormat(format);
}

void BCChatPane::RepaintUser(BCChatParticipant* member)
{
    if (!m_userList)
        return;
    // Every member writes into the shared pane: without a member, the whole list.
    if (member)
        m_userList->RepaintMember(member);
    else
        m_userList->Invalidate();
}

// ---- What each kind shows

void BCChatPane::AddCharacter(uint8_t c)
{
    // The shared pane waits for the finished line, since characters from several members would
    // otherwise mix.
    if (!IsShared())
        m_text->AddCharacter(char(c));
}

void BCChatPane::InsertCharacter(uint8_t c)
{
    if (!IsShared())
        m_text->InsertCharacter(char(c));
}

void BCChatPane::Text(const char* text)
{
    if (!IsShared())
        WriteText(text);
}

void BCChatPane::SetPenColor(COLORREF color)
{
    if (IsShared()) {
        // The user list draws nicks in their pen colours, so a new colour shows there at once; the
        // shared text picks it up with the member's next line.
        RepaintUser(nullptr);
        return;
    }
    CHARFORMATA f = {};
    f.crTextColor = color;
    SetEndFormat(f, CFM_COLOR);
}

void BCChatPane::SetFontHeight(int32_t points)
{
    if (IsShared())
        return;
    CHARFORMATA f = {};
    f.yHeight = points;
    SetEndFormat(f, CFM_SIZE);
    // Another font size changes the height the input needs. This makes the control send
    // EN_REQUESTRESIZE, which WindowProc passes on to the room.
    if (m_kind == BCChatPaneKind::IrcInput)
        m_text->SendMessage(EM_REQUESTRESIZE);
}

void BCChatPane::SetEffects(uint32_t effects)
{
    if (IsShared())
        return;
    CHARFORMATA f = {};
    f.dwEffects = effects;
    SetEndFormat(f, kEffectMasks);
}

void BCChatPane::SetFont(const char* face, uint8_t charSet, uint8_t pitchAndFamily)
{
    if (IsShared())
        return;
    CHARFORMATA f = {};
    // The structure starts zeroed and the last byte is never written, so a longer face name is cut
    // but stays terminated.
    strncpy(f.szFaceName, face, sizeof f.szFaceName - 1);
    f.bCharSet = charSet;
    f.bPitchAndFamily = pitchAndFamily;
    SetEndFormat(f, CFM_FACE | CFM_CHARSET);
}

void BCChatPane::SetFormat(BCChatParticipant*, const CHARFORMATA& format)
{
    SetEndFormat(format, CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | kEffectMasks);
}

void BCChatPane::SetBackground(COLORREF color)
{
    if (IsShared()) {
        // Only the room's background colours the shared text and the list.
        if (m_member->m_room->GetBackColor() != color)
            return;
        if (m_userList)
            m_userList->SetBackground(color);
    }
    m_text->SetBackgroundColor(FALSE, color);
}

void BCChatPane::ApplyFormat(BCChatParticipant* member, const CHARFORMATA& format)
{
    if (IsShared()) {
        RepaintUser(member);
        // In the shared pane another member's change only repaints its row in the list. The room's
        // own change goes on and restyles the whole text, other members' lines included.
        if (member != m_member->m_room)
            return;
    }
    CHARFORMATA f = ChatFormatInTwips(format);
    f.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | kEffectMasks;
    m_text->SetSel(0, -1);
    m_text->SetSelectionCharFormat(f);
    // Restyling the selection does not cover text still to come, so the format is set once more at
    // the insertion point.
    m_text->CaretToEnd();
    m_text->SetSelectionCharFormat(f);
}

void BCChatPane::ScrollToEnd()
{
    m_text->CaretToEnd();
    const int lines = m_text->GetLineCount();
    // LineScroll moves relative to the current view: 12 lines ask for 7 further down, 5 or fewer
    // for none.
    if (lines > 5)
        m_text->LineScroll(lines - 5);
}

void BCChatPane::Beep() {}

void BCChatPane::FocusOut()
{
    // The list and the name bar read the member's focus state when they draw, so gaining and
    // losing focus need the same refresh.
    if (IsShared())
        RepaintUser(nullptr);
    else
        UpdateNameBar();
}

void BCChatPane::FocusIn() { FocusOut(); }

void BCChatPane::NewLine(BCChatParticipant* member)
{
    if (IsShared()) {
        // The line is written in its author's format, set before the nick so that it covers both.
        // The member must still hold its line text at this point.
        SetFormat(member, member->GetCharFormat());
        WriteNick(member);
        WriteText(member->GetLineText().c_str());
    }
    m_text->AddNewLine();
    ScrollToEnd();
    // Back to the format of the pane's own member, after a line that may have been another's.
    m_text->ResetSelectionFormat();
}

void BCChatPane::Backspace()
{
    if (!IsShared())
        m_text->DeleteLastCharacter();
}

void BCChatPane::WriteNick(BCChatParticipant* member)
{
    if (!IsShared())
        return;
    BCChatRoom* room = m_member->m_room;
    // The room appears under the display name from its settings, or under its nick when it has
    // none. A nick Ann gives "<Ann> ".
    const char* nick =
        member == room && room->GetSettings() ? room->GetSettings()->GetDisplayName() : member->GetNick();
    const std::string text = std::string("<") + nick + "> ";
    m_text->AddText(text.c_str());
}

void BCChatPane::WriteText(const char* text)
{
    // The input shows just the current line, so everything up to the last line break is dropped:
    // "one\r\ntwo" leaves "two", and text ending in a break leaves nothing.
    if (m_kind == BCChatPaneKind::IrcInput) {
        const char* last = text;
        for (const char* p = text; *p; ++p)
            if (*p == '\r' || *p == '\n')
                last = p + 1;
        text = last;
    }
    m_text->AddText(text);
}

void BCChatPane::ClearText() { m_text->ClearAll(); }

void BCChatPane::FocusText()
{
    if (m_text && m_text->m_hWnd)
        m_text->SetFocus();
}
