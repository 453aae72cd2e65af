// The chat window's menu: its commands, their check marks and grays, the
// dialogs they open, and the chat message boxes the window keeps.
#include "BCChatDialog.h"
#include "BCChatKickDialog.h"
#include "BCChatPane.h"
#include "BCChatToolbar.h"
#include "BCChatUserList.h"
#include "BCChatWindow.h"
#include "ChatWindowIds.h"
#include "Registry.h"
#include <algorithm>

namespace {

// Carries out the chat window's menu and keeps track of its modal boxes. OnInitMenu derives check
// marks and grays from the room, and OnCommand turns an id into a change of the room, a layout
// switch or a dialog. The colour, font and file commands end menus and captures first, run their
// dialog, and go on only if the window still exists. Chat boxes pass through RunMessageBox, which
// lists them under two keys so that CloseBoxes and About can find them.
constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
// OFN_NOCHANGEDIR keeps browsing in the dialog from moving the working directory of the whole
// process.
constexpr DWORD kFileFlags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;

void Check(HMENU menu, UINT id, bool on) { ::CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

void Enable(HMENU menu, UINT id, bool on) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

// The chosen file of a save dialog, empty when cancelled.
CString AskFile(CWnd* parent, const std::string& initial)
{
    CFileDialog dialog(FALSE, nullptr, initial.c_str(), kFileFlags, kTextFilter, parent);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

} // namespace

// ---- Boxes

int BCChatWindow::RunMessageBox(BCChatDialog& box, uint32_t key1, uint32_t key2)
{
    // The list holds a bare pointer to the caller's box, so the entry may live only as long as
    // DoModal runs. With m_closingCount at 2, the first box to return leaves 1 and the second
    // posts the close, which is handled after this call has unwound.
    m_boxes.push_back({key1, key2, &box});
    const int result = int(box.DoModal());
    // Found by address, since two boxes may carry the same keys.
    m_boxes.erase(std::remove_if(m_boxes.begin(), m_boxes.end(), [&box](const Box& b) { return b.box == &box; }),
                  m_boxes.end());
    // A close that waited for the boxes goes on once the last has gone.
    if (m_closingCount > 0 && --m_closingCount == 0)
        PostMessage(BC_CHAT_MSG_CLOSE);
    return result;
}

// Blocks until the box is closed while messages keep running, so a caller must check that the
// window still exists before using it again.
int BCChatWindow::ShowChatBox(const char* text, const char* caption, int style, uint32_t key1, uint32_t key2)
{
    BCChatMessageBox box(text, caption, style, this);
    return RunMessageBox(box, key1, key2);
}

// Matches a box that has the number as either key. The close is posted, not sent: the entry is
// erased when that box's DoModal returns, never during this loop.
void BCChatWindow::CloseBoxes(uint32_t uin)
{
    for (const Box& b : m_boxes)
        if (b.key1 == uin || b.key2 == uin)
            b.box->PostMessage(BC_CHAT_MSG_CLOSE);
}

// Both keys must match in their order: a call with 1 and 2 does not close a box listed under 2 and
// 1.
void BCChatWindow::CloseBoxes(uint32_t key1, uint32_t key2)
{
    for (const Box& b : m_boxes)
        if (b.key1 == key1 && b.key2 == key2)
            b.box->PostMessage(BC_CHAT_MSG_CLOSE);
}

// Ends open menus, drags and mouse captures in this window, its children, its top-level parent and
// whichever window holds the capture, so that none is still active under the dialog about to open.
void BCChatWindow::CancelModes()
{
    SendMessage(WM_CANCELMODE);
    ::EnumChildWindows(
        m_hWnd,
        [](HWND child, LPARAM) -> BOOL {
            ::SendMessageA(child, WM_CANCELMODE, 0, 0);
            // TRUE goes on to the next child; FALSE would end the walk here.
            return TRUE;
        },
        0);
    if (CWnd* top = GetTopLevelParent())
        if (top != this)
            top->SendMessage(WM_CANCELMODE);
    if (HWND capture = ::GetCapture())
        ::SendMessageA(capture, WM_CANCELMODE, 0, 0);
}

// ---- Menu

void BCChatWindow::OnInitMenu(HMENU menu)
{
    // The marks are read from the room each time, so commands change only the room and never the
    // menu.
    BCChatRoom& r = *m_room;
    Check(menu, ID_CHAT_LOG, r.IsLogging());
    Check(menu, ID_CHAT_SEND_FOCUS, r.m_sendFocus);
    Check(menu, ID_CHAT_IRC, r.m_layout == BC_CHAT_LAYOUT_IRC);
    Check(menu, ID_CHAT_NAME_BARS, r.m_nameBars);
    Check(menu, ID_CHAT_TOOLBAR, r.m_showToolbar);
    Check(menu, ID_CHAT_ON_TOP, r.m_alwaysOnTop);
    Check(menu, ID_CHAT_AUTO_COLOR, r.m_autoColorSetting);
    Check(menu, ID_CHAT_OVERRIDE_MENU, r.m_overrideFormat);
    Check(menu, ID_CHAT_SOUNDS, r.m_enableSounds);
    Check(menu, ID_CHAT_VERTICAL, r.m_layout == BC_CHAT_LAYOUT_VERTICAL);
    Check(menu, ID_CHAT_HORIZONTAL, r.m_layout == BC_CHAT_LAYOUT_HORIZONTAL);
    Check(menu, ID_CHAT_SPLIT, r.m_layout == BC_CHAT_LAYOUT_SPLIT);
    // From two members on, somebody besides the target is left to be asked for a vote.
    Enable(menu, ID_CHAT_KICK, r.ConnectedCount() >= 2);
    Enable(menu, ID_CHAT_RESET, r.m_layout != BC_CHAT_LAYOUT_IRC);
    Enable(menu, ID_CHAT_AUTO_COLOR, r.m_layout == BC_CHAT_LAYOUT_IRC);
    HWND focus = ::GetFocus();
    // Gives null for a window that has no lasting MFC object, and the casts below then give null
    // too, which grays both Copy and Paste.
    CWnd* focused = focus ? CWnd::FromHandlePermanent(focus) : nullptr;
    auto* text = dynamic_cast<BCChatText*>(focused);
    long start = 0, end = 0;
    if (text)
        text->GetSel(start, end);
    // Equal ends mean a bare caret with nothing selected.
    Enable(menu, ID_CHAT_COPY, text && start != end);
    auto* input = dynamic_cast<BCChatInput*>(focused);
    Enable(menu, ID_CHAT_PASTE, input && ::IsClipboardFormatAvailable(CF_TEXT));
}

// Keeps to one modeless dialog, with m_kickDialog as the sign that it is open. A second call
// brings the first to the front, and a failed creation must reset the pointer or the dialog could
// not be opened again.
void BCChatWindow::OpenKickDialog()
{
    if (m_kickDialog) {
        if (m_kickDialog->IsIconic())
            m_kickDialog->ShowWindow(SW_RESTORE);
        m_kickDialog->SetForegroundWindow();
        return;
    }
    m_kickDialog = new BCChatKickDialog(m_room, this);
    if (!m_kickDialog->CreateModeless(IDD_CHAT_KICK)) {
        delete m_kickDialog;
        m_kickDialog = nullptr;
        return;
    }
    m_kickDialog->ShowWindow(SW_SHOW);
}

// Returns true for an id it knows, even when nothing could be done, and false for others so that
// the caller can pass them on.
bool BCChatWindow::OnCommand(UINT id)
{
    BCChatRoom& r = *m_room;
    switch (id) {
    case ID_CHAT_SEND_FOCUS:
        r.m_sendFocus = !r.m_sendFocus;
        return true;
    case ID_CHAT_CLEAR_BUFFER:
        r.Clear(true);
        for (int i = 0; i < r.ConnectedCount(); ++i)
            r.Connected(i)->Clear(false);
        return true;
    case ID_CHAT_LOG:
        ToggleLogging();
        return true;
    case ID_CHAT_SAVE_BUFFER:
        SaveBufferCommand();
        return true;
    case ID_CHAT_KICK:
        OpenKickDialog();
        return true;
    case ID_CHAT_COPY: {
        CWnd* focused = CWnd::FromHandlePermanent(::GetFocus());
        // The focus is looked up again here, so the command does nothing without a chat text even
        // if the menu's grays were not current.
        if (dynamic_cast<BCChatText*>(focused))
            focused->SendMessage(WM_COPY);
        return true;
    }
    case ID_CHAT_PASTE:
        if (auto* input = dynamic_cast<BCChatInput*>(CWnd::FromHandlePermanent(::GetFocus())))
            input->PasteText();
        return true;
    case ID_CHAT_RESET:
        // The IRC style has no grid to arrange.
        if (r.m_layout != BC_CHAT_LAYOUT_IRC)
            m_grid.RecalcLayout();
        return true;
    case ID_CHAT_VERTICAL:
        SwitchLayout(BC_CHAT_LAYOUT_VERTICAL);
        return true;
    case ID_CHAT_HORIZONTAL:
        SwitchLayout(BC_CHAT_LAYOUT_HORIZONTAL);
        return true;
    case ID_CHAT_SPLIT:
        SwitchLayout(BC_CHAT_LAYOUT_SPLIT);
        return true;
    case ID_CHAT_IRC:
        SwitchLayout(BC_CHAT_LAYOUT_IRC);
        return true;
    case ID_CHAT_TOOLBAR:
        r.m_showToolbar = !r.m_showToolbar;
        PlaceChildren();
        return true;
    case ID_CHAT_NAME_BARS:
        r.m_nameBars = !r.m_nameBars;
        // In the IRC style the members' pane is the shared text, which the test of the kind skips.
        for (int i = 0; i < r.ConnectedCount(); ++i)
            if (auto* pane = dynamic_cast<BCChatPane*>(r.Connected(i)->m_pane))
                if (pane->GetKind() == BCChatPaneKind::Participant)
                    pane->UpdateNameBar();
        if (m_ownPane)
            m_ownPane->UpdateNameBar();
        return true;
    case ID_CHAT_ON_TOP:
        r.m_alwaysOnTop = !r.m_alwaysOnTop;
        SetWindowPos(r.m_alwaysOnTop ? &CWnd::wndTopMost : &CWnd::wndNoTopMost, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return true;
    case ID_CHAT_COLOR:
        ColorDialog(false);
        return true;
    case ID_CHAT_BACK_COLOR_DIALOG:
        ColorDialog(true);
        return true;
    case ID_CHAT_FONT_DIALOG:
        FontDialog();
        return true;
    case ID_CHAT_AUTO_COLOR:
        r.m_autoColorSetting = !r.m_autoColorSetting;
        // The setting keeps the user's wish in every layout, while the active flag holds in the
        // IRC style alone. Turned on in a pane layout, it waits until BuildIrcLayout reads it.
        r.m_autoColorActive = r.m_autoColorSetting && r.m_layout == BC_CHAT_LAYOUT_IRC;
        r.SetAutoColor(r.m_autoColorActive);
        if (m_userList)
            m_userList->Invalidate();
        return true;
    case ID_CHAT_OVERRIDE_MENU:
        r.SetOverride(!r.m_overrideFormat);
        return true;
    case ID_CHAT_SOUNDS:
        r.m_enableSounds = !r.m_enableSounds;
        return true;
    case ID_CHAT_BEEP:
        r.Beep();
        return true;
    case ID_CHAT_SLEEP_MENU:
        Sleep();
        return true;
    case ID_CHAT_HELP_INDEX:
        HelpIndex();
        return true;
    case ID_CHAT_ABOUT:
        About();
        return true;
    default:
        return false;
    }
}

// The flag comes first, because minimizing calls OnSize before ShowWindow returns, and OnSize sets
// the sleep icon only if the flag is already there.
void BCChatWindow::Sleep()
{
    m_room->m_asleep = true;
    ShowWindow(SW_MINIMIZE);
}

// Stopping needs no question; starting asks for a file, and a cancelled dialog leaves logging off.
void BCChatWindow::ToggleLogging()
{
    if (m_room->IsLogging()) {
        m_room->SetLogging(false, nullptr);
        return;
    }
    CancelModes();
    const CString path = AskFile(this, m_room->GetLogFileName());
    // The window can be destroyed while the dialog runs its own message loop, so the room is not
    // touched before this test.
    if (!::IsWindow(m_hWnd))
        return;
    if (!path.IsEmpty())
        m_room->SetLogging(true, path);
    m_room->SetFocus();
}

void BCChatWindow::SaveBufferCommand()
{
    CancelModes();
    const CString path = AskFile(this, m_room->GetSaveFileName());
    if (!::IsWindow(m_hWnd) || path.IsEmpty())
        return;
    if (!m_room->SaveBuffer(path))
        MessageBox("Can't Write To File", "Kiv Chat", MB_ICONEXCLAMATION);
    m_room->SetFocus();
}

// One dialog for both colours: the flag picks which one it starts from and which one OK changes.
// Cancel changes neither.
void BCChatWindow::ColorDialog(bool back)
{
    CancelModes();
    CColorDialog dialog(back ? m_room->GetBackColor() : m_room->GetPenColor(), 0, this);
    const bool ok = dialog.DoModal() == IDOK;
    if (!::IsWindow(m_hWnd))
        return;
    if (ok) {
        if (back)
            m_room->SetBackColor(dialog.GetColor());
        else
            m_room->SetPenColor(dialog.GetColor());
    }
    m_room->SetFocus();
}

// Turns the user's character format into a LOGFONT for the dialog and, on OK, turns the choice
// back into calls on the room. The format is copied first, so the dialog starts from one fixed
// state.
void BCChatWindow::FontDialog()
{
    CancelModes();
    const CHARFORMATA own = m_room->m_format;
    LOGFONTA font = {};
    // The zeroed structure and the count of one less than its size keep the name terminated even
    // when it is cut.
    strncpy(font.lfFaceName, own.szFaceName, sizeof font.lfFaceName - 1);
    font.lfHeight = -own.yHeight;
    font.lfItalic = (own.dwEffects & CFE_ITALIC) != 0;
    font.lfUnderline = (own.dwEffects & CFE_UNDERLINE) != 0;
    font.lfStrikeOut = (own.dwEffects & CFE_STRIKEOUT) != 0;
    font.lfWeight = (own.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = own.bCharSet;
    CFontDialog dialog(&font, CF_SCREENFONTS | CF_EFFECTS | CF_FORCEFONTEXIST, nullptr, this);
    dialog.m_cf.rgbColors = own.crTextColor;
    const bool ok = dialog.DoModal() == IDOK;
    if (!::IsWindow(m_hWnd))
        return;
    if (ok) {
        LOGFONTA chosen = {};
        dialog.GetCurrentFont(&chosen);
        m_room->SetPenColor(dialog.GetColor());
        m_room->SetFont(chosen.lfFaceName, chosen.lfCharSet, chosen.lfPitchAndFamily, false);
        // GetSize counts in tenths of a point: 120 gives 12, and 105 gives 10, as the division
        // drops the rest.
        m_room->SetFontHeight(dialog.GetSize() / 10, false);
        // Starts from zero, so an effect the user has unticked is cleared as well.
        uint32_t effects = 0;
        effects |= chosen.lfStrikeOut ? CFE_STRIKEOUT : 0;
        effects |= chosen.lfUnderline ? CFE_UNDERLINE : 0;
        effects |= chosen.lfWeight == FW_BOLD ? CFE_BOLD : 0;
        effects |= chosen.lfItalic ? CFE_ITALIC : 0;
        m_room->SetFontEffects(effects, false);
        m_room->SetPenColor(dialog.GetColor());
    }
    m_room->SetFocus();
}

// Needs both the file name and the index from the registry; if either cannot be read, the command
// does nothing.
void BCChatWindow::HelpIndex()
{
    // The client's own defaults hold the help file.
    char file[256] = {};
    DWORD context = 0;
    if (!ReadRegString(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\", "DefaultPrefs", "HelpFile Name", file,
                       sizeof file)
        || !ReadRegDword(HKEY_CURRENT_USER, "Software\\Orvelline\\Talvo\\", "DefaultPrefs", "HelpFile Index", &context))
        return;
    ::WinHelpA(m_hWnd, file, HELP_CONTEXT, context);
}

// The key pair 1, 1 marks this box. Since its modal loop still lets the command through, a second
// call finds the entry and brings that box forward instead of opening another.
void BCChatWindow::About()
{
    for (const Box& b : m_boxes)
        if (b.key1 == 1 && b.key2 == 1) {
            b.box->SetForegroundWindow();
            return;
        }
    CancelModes();
    ShowChatBox("Kiv Chat Module\nVersion 1.111", "Kiv Chat Module", 0, 1, 1);
    if (::IsWindow(m_hWnd))
        m_room->SetFocus();
}
