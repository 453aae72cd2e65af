// Keyboard handling of the room's input.
#include "BCChatInput.h"
#include "BCChatRoom.h"
#include "BCFontSizeCombo.h"
#include "ChatWindowIds.h"
#include <cstring>
#include <string>

// Turns keyboard input into calls on the chat room, so that typed characters, pasted text and
// format changes reach it as they happen. WindowProc hands key-down, character and key-up messages
// to their handlers, and a true result keeps the message from the control's default handling. New
// text goes in at the end: the caret is moved there first, which keeps the control in step with a
// room that is only told what was added or erased.
bool IsChatKeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

namespace {

std::string ClipboardText(HWND owner)
{
    std::string text;
    if (!::IsClipboardFormatAvailable(CF_TEXT) || !::OpenClipboard(owner))
        return text;
    // The clipboard keeps ownership of the handle, so the text is copied while it is locked and
    // the handle is not freed.
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(::GlobalLock(data))) {
            const SIZE_T size = ::GlobalSize(data);
            // The length is bounded by the block's size in case the text has no terminator.
            text.assign(p, strnlen(p, size));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

} // namespace

BCChatInput::BCChatInput(BCChatRoom* room, bool irc) : BCChatText(room, false), m_room(room), m_irc(irc) {}

BOOL BCChatInput::CreateIn(CWnd* parent)
{
    if (!BCChatText::CreateIn(parent))
        return FALSE;
    // The control then reports the height its text needs.
    if (m_irc)
        SetEventMask(ENM_REQUESTRESIZE);
    return TRUE;
}

void BCChatInput::PasteText()
{
    const std::string text = ClipboardText(m_hWnd);
    if (text.empty())
        return;
    // Room and control get the same string, and the caret goes to the end first so that it is
    // appended in both.
    CaretToEnd();
    m_room->Text(text.c_str());
    ReplaceSel(text.c_str());
}

// The exclusive or flips one effect and keeps the others: bold and italic with the bold bit leaves
// italic.
void BCChatInput::ToggleEffect(uint32_t bit) { m_room->SetFontEffects(m_room->m_format.dwEffects ^ bit, false); }

bool BCChatInput::OnKeyDown(UINT key, int repeat)
{
    const bool ctrl = IsChatKeyDown(VK_CONTROL);
    if ((ctrl && key == 'V') || (key == VK_INSERT && IsChatKeyDown(VK_SHIFT))) {
        for (int i = 0; i < repeat; ++i)
            PasteText();
        return true;
    }
    if (ctrl) {
        switch (key) {
        case VK_OEM_COMMA:
            m_room->SetFontHeight(NextChatSizeDown(m_room->m_format.yHeight), false);
            return true;
        case VK_OEM_PERIOD:
            m_room->SetFontHeight(NextChatSizeUp(m_room->m_format.yHeight), false);
            return true;
        case 'B':
            ToggleEffect(CFE_BOLD);
            return true;
        case 'I':
            ToggleEffect(CFE_ITALIC);
            return true;
        case 'U':
            ToggleEffect(CFE_UNDERLINE);
            return true;
        case 'S':
            if (CWnd* top = GetTopLevelParent())
                top->SendMessage(WM_COMMAND, ID_CHAT_SLEEP_MENU);
            return true;
        default:
            break;
        }
    }
    // Returning false lets the control erase the character itself; the room hears of it through
    // the WM_CHAR that follows.
    if (key == VK_BACK) {
        CaretToEnd();
        return false;
    }
    // Delete is swallowed, as it would change the control without telling the room.
    return key == VK_DELETE;
}

bool BCChatInput::OnChar(UINT c, int repeat)
{
    // These are the characters of Ctrl+B, I, U and V, by place in the alphabet: B is 2, V is 22.
    // Tab is 9 as well, so Ctrl must be held for the match.
    if (IsChatKeyDown(VK_CONTROL) && (c == 2 || c == 9 || c == 21 || c == 22))
        return true; // the key-down did it
    CaretToEnd();
    m_room->Character(uint8_t(c), repeat);
    return false;
}

bool BCChatInput::OnKeyUp(UINT key)
{
    const bool ctrl = IsChatKeyDown(VK_CONTROL);
    // strchr also finds the terminator, so key 0 would match without the extra test.
    const bool handled = (ctrl && strchr("BISUV", int(key)) && key != 0) || (ctrl && key == VK_OEM_COMMA)
                         || (ctrl && key == VK_OEM_PERIOD) || (key == VK_INSERT && IsChatKeyDown(VK_SHIFT))
                         || key == VK_DELETE;
    return handled;
}

void BCChatInput::TakeFormatBeforeCaret()
{
    long start = 0, end = 0;
    GetSel(start, end);
    if (start <= 0)
        return;
    // The format is read from a selection of the one character before the caret; the selection is
    // then collapsed to where the caret was.
    SetSel(start - 1, start);
    CHARFORMATA f = {};
    GetSelectionCharFormat(f);
    SetSel(start, start);
    // A copy, because the setters below may change the room's format while it is still being
    // compared.
    const CHARFORMATA own = m_room->m_format;
    if ((f.dwMask & CFM_COLOR) && f.crTextColor != own.crTextColor)
        m_room->SetPenColor(f.crTextColor);
    const uint32_t effects = f.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
    if (effects != own.dwEffects)
        m_room->SetFontEffects(effects, false);
    // The control counts in twips, 20 to the point, and the room in points: 240 becomes 12.
    if ((f.dwMask & CFM_SIZE) && f.yHeight / 20 != own.yHeight && f.yHeight > 0)
        m_room->SetFontHeight(f.yHeight / 20, false);
    if ((f.dwMask & CFM_FACE) && strcmp(f.szFaceName, own.szFaceName) != 0 && f.szFaceName[0])
        m_room->SetFont(f.szFaceName, f.bCharSet, f.bPitchAndFamily, false);
}

LRESULT BCChatInput::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word of lParam is the repeat count; 0 is taken as one press.
    const int repeat = int(lParam & 0xFFFF) > 0 ? int(lParam & 0xFFFF) : 1;
    switch (message) {
    case WM_KEYDOWN:
        if (OnKeyDown(UINT(wParam), repeat))
            return 0;
        break;
    case WM_CHAR: {
        if (OnChar(UINT(wParam), repeat))
            return 0;
        // The control handles the character first, so that after Backspace the format is taken
        // from what is now the last character, and after Enter the IRC input is emptied with the
        // line break included.
        const LRESULT result = BCChatText::WindowProc(message, wParam, lParam);
        if (wParam == 13) {
            if (m_irc)
                SetWindowText("");
            ResetSelectionFormat();
        } else if (wParam == 8) {
            TakeFormatBeforeCaret();
        }
        return result;
    }
    case WM_KEYUP: {
        const bool handled = OnKeyUp(UINT(wParam));
        const LRESULT result = handled ? 0 : BCChatText::WindowProc(message, wParam, lParam);
        // The key may have moved the caret, so the format is reset only when it stands at the end,
        // where typing goes on.
        if (CaretAtEnd())
            ResetSelectionFormat();
        return result;
    }
    case WM_PASTE:
        // A paste that doesn't come from the keyboard takes the same path, so the room gets its
        // text too.
        PasteText();
        return 0;
    default:
        break;
    }
    return BCChatText::WindowProc(message, wParam, lParam);
}
