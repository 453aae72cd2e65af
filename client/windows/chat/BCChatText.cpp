// Text operations of the chat's rich-edit controls.
#include "BCChatText.h"
#include "BCChatParticipant.h"
#include "ChatWindowIds.h"
#include <cstring>

// Edits a rich-edit control by placing the selection and replacing it. Appended text goes through
// AddText, which moves to the end first and restores the member's format after a line break.
// Member formats hold their height in points, and this conversion multiplies it by 20 for the
// control: 8 becomes 160. It must be applied once only, as a second pass would give 3200.
CHARFORMATA ChatFormatInTwips(CHARFORMATA format)
{
    format.cbSize = sizeof format;
    format.yHeight *= 20;
    return format;
}

BOOL BCChatText::CreateIn(CWnd* parent)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
    if (!Create(style, CRect(0, 0, 10, 10), parent, 112))
        return FALSE;
    SetOptions(ECOOP_OR, ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_WANTRETURN);
    if (m_readOnly)
        SetReadOnly(TRUE);
    return TRUE;
}

void BCChatText::CaretToEnd()
{
    const long end = GetTextLength();
    SetSel(end, end);
}

bool BCChatText::CaretAtEnd() const
{
    long start = 0, end = 0;
    GetSel(start, end);
    return start == end && end >= GetTextLength();
}

void BCChatText::DeleteLastCharacter()
{
    // Counts characters the way selection positions do, so the result can be used as a position.
    GETTEXTLENGTHEX how = {GTL_NUMCHARS | GTL_PRECISE, CP_ACP};
    const long length = long(SendMessage(EM_GETTEXTLENGTHEX, WPARAM(&how)));
    if (length <= 0)
        return;
    SetSel(length - 1, length);
    // A line end may be one character or two.
    char tail[4] = {};
    SendMessage(EM_GETSELTEXT, 0, LPARAM(tail));
    // For "ab\r\n" the character before the '\n' is a '\r', so positions 2 to 4 go together and
    // "ab" is left. A '\n' on its own is removed alone.
    if (tail[0] == '\n' && length >= 2) {
        SetSel(length - 2, length - 1);
        SendMessage(EM_GETSELTEXT, 0, LPARAM(tail));
        SetSel(tail[0] == '\r' ? length - 2 : length - 1, length);
    }
    ReplaceSel("");
}

void BCChatText::AddText(const char* text)
{
    const int linesBefore = GetLineCount();
    CaretToEnd();
    ReplaceSel(text);
    if (GetLineCount() != linesBefore)
        SendMessage(EM_SCROLLCARET);
    // A new paragraph starts in the default format: the member's again.
    const size_t n = strlen(text);
    // The length is tested first, because empty text has no last character to look at.
    if (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        ResetSelectionFormat();
}

void BCChatText::AddNewLine() { AddText("\r\n"); }

void BCChatText::AddCharacter(char c)
{
    const char text[2] = {c, 0};
    AddText(text);
}

void BCChatText::InsertCharacter(char c)
{
    // A control has at least one line even when empty, so the index is valid. Inserting 'H' before
    // "ello" gives "Hello", and the caret then returns to the end for the next character.
    const int start = LineIndex(GetLineCount() - 1);
    SetSel(start, start);
    const char text[2] = {c, 0};
    ReplaceSel(text);
    CaretToEnd();
}

void BCChatText::ClearAll()
{
    SetSel(0, -1);
    ReplaceSel("");
    CHARFORMATA plain = {};
    plain.cbSize = sizeof plain;
    // Only the size of the default format is replaced; its face and colour stay as they were.
    plain.dwMask = CFM_SIZE;
    plain.yHeight = 160;
    SetDefaultCharFormat(plain);
    ResetSelectionFormat();
}

void BCChatText::ResetSelectionFormat()
{
    if (!m_member)
        return;
    CHARFORMATA f = ChatFormatInTwips(m_member->GetCharFormat());
    // The mask is set here, so all these attributes are overwritten whatever mask the member's
    // format carries.
    f.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    SetSelectionCharFormat(f);
}

bool BCChatText::CanPaste() const { return !m_readOnly && ::IsClipboardFormatAvailable(CF_TEXT); }

void BCChatText::ShowContextMenu(CPoint at)
{
    long start = 0, end = 0;
    GetSel(start, end);
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING | (start != end ? 0 : MF_GRAYED), ID_CHAT_COPY, "Copy");
    ::AppendMenuA(menu, MF_STRING | (CanPaste() ? 0 : MF_GRAYED), ID_CHAT_PASTE, "Paste");
    // Both coordinates are -1 when the menu is asked for from the keyboard; it then opens at the
    // control's top left corner.
    if (at.x == -1 && at.y == -1) {
        at = CPoint(0, 0);
        ClientToScreen(&at);
    }
    // The choice is returned instead of sent as a command, and is 0 when the menu is dismissed,
    // which matches neither item.
    const UINT chosen =
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
    if (chosen == ID_CHAT_COPY)
        SendMessage(WM_COPY);
    else if (chosen == ID_CHAT_PASTE)
        PasteText();
}

LRESULT BCChatText::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU) {
        // The casts keep the sign: screens left of or above the main one have negative
        // coordinates, and the keyboard's -1 would otherwise read as 65535.
        ShowContextMenu(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
        return 0;
    }
    return CRichEditCtrl::WindowProc(message, wParam, lParam);
}
