// The chat toolbar's controls and commands.
#include "BCChatToolbar.h"
#include "BCChatRoom.h"
#include "BCMenu.h"
#include "ChatToolbarShared.h"
#include "ChatWindowIds.h"
#include <cstring>

namespace {

// Keeps the toolbar's controls and the room's format in step. The Select and Show methods put a
// format into the controls, while OnCommand and OnNotify turn clicks, list choices and spin steps
// into calls on the room, after which the keyboard goes back to the input. Colour choices take two
// steps: the button records its target and drops the menu, and the chosen item comes back as a
// separate command. Once Detach has cleared the room, commands fall through to the base dialog.
struct ButtonSpec {
    UINT id;
    int toggle;
    int image;
    UINT tip;
};

} // namespace

BCChatToolbar::BCChatToolbar(BCChatRoom* room)
    : BCDialog(nullptr, IDD_CHAT_TOOLBAR, nullptr, nullptr, 0, nullptr), m_room(room)
{
    // Paired with the release in the destructor, so the shared images are held for as long as this
    // object may draw with them.
    AcquireChatToolbarResources();
}

BCChatToolbar::~BCChatToolbar()
{
    // The room's pointer is cleared only if it still names this toolbar.
    if (m_room && m_room->m_toolbar == this)
        m_room->m_toolbar = nullptr;
    ReleaseChatToolbarResources();
}

BOOL BCChatToolbar::CreateIn(CWnd* parent) { return Create(IDD_CHAT_TOOLBAR, parent); }

BOOL BCChatToolbar::OnInitDialog()
{
    CDialog::OnInitDialog(); // a child: no icon, no placement
    const ButtonSpec buttons[] = {
        {IDC_CHAT_BOLD, 1, 3, 61488},       {IDC_CHAT_ITALIC, 1, 5, 61489},     {IDC_CHAT_UNDERLINE, 1, 4, 61487},
        {IDC_CHAT_TEXT_COLOR, 0, 1, 61490}, {IDC_CHAT_BACK_COLOR, 0, 2, 61491}, {IDC_CHAT_SLEEP, 0, 9, 61492},
        {IDC_CHAT_OVERRIDE, 1, 8, 61493},
    };
    // Runs parallel to the table above: both loops pair the two by index, so a new button must go
    // into the same position in each.
    BCImageButton* controls[] = {&m_bold, &m_italic, &m_underline, &m_textColor, &m_backColor, &m_sleep, &m_override};
    m_tips.Create(this);
    for (size_t i = 0; i < sizeof buttons / sizeof buttons[0]; ++i) {
        controls[i]->SubclassDlgItem(buttons[i].id, this);
        controls[i]->SetImage(buttons[i].toggle, GetChatImageList(), buttons[i].image);
    }
    m_font.SubclassDlgItem(IDC_CHAT_FONT, this);
    m_size.SubclassDlgItem(IDC_CHAT_SIZE, this);
    m_spin.SubclassDlgItem(IDC_CHAT_SIZE_SPIN, this);
    // The lists are filled before the room's size and face are selected, so there are entries to
    // select from.
    m_size.FillSizes();
    m_font.Fill();
    if (m_room) {
        const CHARFORMATA f = m_room->m_format;
        m_size.SetSize(f.yHeight);
        m_font.Select(f.szFaceName, f.bCharSet);
        ShowEffects(f.dwEffects);
        ShowOverride(m_room->m_overrideFormat);
    }
    const std::pair<UINT, UINT> tips[] = {{IDC_CHAT_FONT, 61485}, {IDC_CHAT_SIZE, 61486}};
    for (const auto& t : tips) {
        CString text;
        text.LoadString(t.second);
        m_tips.AddTool(GetDlgItem(t.first), text);
    }
    for (size_t i = 0; i < sizeof buttons / sizeof buttons[0]; ++i) {
        CString text;
        text.LoadString(buttons[i].tip);
        m_tips.AddTool(controls[i], text);
    }
    m_tips.Activate(TRUE);
    return TRUE;
}

BOOL BCChatToolbar::PreTranslateMessage(MSG* msg)
{
    if (m_tips.m_hWnd)
        m_tips.RelayEvent(msg);
    return BCDialog::PreTranslateMessage(msg);
}

LRESULT BCChatToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The colour menu is tracked with this dialog as its window, so its owner-draw messages arrive
    // here. The type test leaves those of the combo boxes to the base dialog.
    if (message == WM_MEASUREITEM && reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType == ODT_MENU)
        return MeasureProgramMenuItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    if (message == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlType == ODT_MENU)
        return DrawProgramMenuItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return BCDialog::WindowProc(message, wParam, lParam);
}

void BCChatToolbar::SelectSize(int32_t points)
{
    // The box has a window only once OnInitDialog has run; OnInitDialog reads the room's format
    // itself, so an earlier call loses nothing.
    if (m_size.m_hWnd)
        m_size.SetSize(points);
}

void BCChatToolbar::SelectFace(const char* face, uint8_t charSet, uint8_t)
{
    if (m_font.m_hWnd)
        m_font.Select(face, charSet);
}

void BCChatToolbar::ShowEffects(uint32_t effects)
{
    // One test serves for all three buttons, as they are attached in the same loop.
    if (!m_bold.m_hWnd)
        return;
    m_bold.SetLatched((effects & CFE_BOLD) != 0);
    m_italic.SetLatched((effects & CFE_ITALIC) != 0);
    m_underline.SetLatched((effects & CFE_UNDERLINE) != 0);
}

void BCChatToolbar::ShowOverride(bool on)
{
    if (m_override.m_hWnd)
        m_override.SetLatched(on);
}

void BCChatToolbar::FocusInput()
{
    if (m_room)
        m_room->SetFocus();
}

BOOL BCChatToolbar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // A zero lParam marks a menu command; a control's notification carries its window handle
    // there.
    if (id >= ID_CHAT_COLOR_FIRST && id <= ID_CHAT_COLOR_LAST && lParam == 0) {
        OnColorChosen(id);
        return TRUE;
    }
    // The handlers below use the room without testing it, so nothing may reach them after Detach.
    if (!m_room)
        return BCDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_CHAT_BACK_COLOR:
        if (code == BN_CLICKED)
            DropColorMenu(id, TARGET_BACK);
        return TRUE;
    case IDC_CHAT_TEXT_COLOR:
        if (code == BN_CLICKED)
            DropColorMenu(id, TARGET_TEXT);
        return TRUE;
    case IDC_CHAT_BOLD:
        if (code == BN_CLICKED)
            OnEffectClicked(id, CFE_BOLD);
        return TRUE;
    case IDC_CHAT_ITALIC:
        if (code == BN_CLICKED)
            OnEffectClicked(id, CFE_ITALIC);
        return TRUE;
    case IDC_CHAT_UNDERLINE:
        if (code == BN_CLICKED)
            OnEffectClicked(id, CFE_UNDERLINE);
        return TRUE;
    case IDC_CHAT_OVERRIDE:
        if (code == BN_CLICKED) {
            m_room->SetOverride(m_override.GetLatched() != 0);
            FocusInput();
        }
        return TRUE;
    case IDC_CHAT_SLEEP:
        // The sleep menu is the parent window's; the click is only passed on as a command.
        if (code == BN_CLICKED && GetParent())
            GetParent()->SendMessage(WM_COMMAND, ID_CHAT_SLEEP_MENU);
        return TRUE;
    case IDC_CHAT_SIZE:
        // Opening the list puts the remembered size back in the box, dropping anything half typed.
        if (code == CBN_DROPDOWN)
            m_size.SetSize(m_size.GetRemembered());
        else if (code == CBN_CLOSEUP)
            OnSizeClosed();
        return TRUE;
    case IDC_CHAT_FONT:
        // Acting when the list closes, and not on each selection change, means that moving through
        // the faces does not restyle the text at every step.
        if (code == CBN_CLOSEUP)
            OnFontClosed();
        return TRUE;
    default:
        return BCDialog::OnCommand(wParam, lParam);
    }
}

BOOL BCChatToolbar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm && nm->idFrom == IDC_CHAT_SIZE_SPIN && nm->code == UDN_DELTAPOS) {
        OnSpin(reinterpret_cast<const NMUPDOWN*>(lParam));
        *pResult = 1; // the spin keeps its own position
        return TRUE;
    }
    return BCDialog::OnNotify(wParam, lParam, pResult);
}

void BCChatToolbar::DropColorMenu(UINT buttonId, int target)
{
    // Both buttons drop the same menu with the same command ids, so the target must be set
    // beforehand for OnColorChosen to tell them apart.
    m_colorTarget = target;
    CRect r;
    GetDlgItem(buttonId)->GetWindowRect(&r);
    if (BCMenu* menu = GetChatColorMenu())
        TrackProgramMenu(*menu, this, r.left, r.bottom);
    FocusInput();
}

void BCChatToolbar::OnColorChosen(UINT id)
{
    const COLORREF color = GetChatMenuColor(id);
    // Covers a detached room, since OnCommand lets colour commands through before testing for one,
    // and an id that has no colour.
    if (!m_room || color == CLR_INVALID)
        return;
    if (m_colorTarget == TARGET_BACK)
        m_room->SetBackColor(color);
    else
        m_room->SetPenColor(color);
    FocusInput();
}

void BCChatToolbar::OnEffectClicked(UINT id, uint32_t bit)
{
    auto* button = static_cast<BCImageButton*>(GetDlgItem(id));
    uint32_t effects = m_room->m_format.dwEffects;
    // Starts from the room's current effects so the others survive. With bold as 1 and italic as
    // 2, latching italic on bold text gives 3, and then releasing bold leaves 2.
    effects = button->GetLatched() ? (effects | bit) : (effects & ~bit);
    m_room->SetFontEffects(effects, true);
    FocusInput();
}

void BCChatToolbar::OnSpin(const NMUPDOWN* change)
{
    int size = m_size.GetSize(false);
    // A negative result means the box holds no usable size: the remembered one is put back and the
    // room's format is left alone.
    if (size < 0) {
        m_size.SetSize(m_size.GetRemembered());
    } else {
        // The step is subtracted, so from 12 a delta of -1 gives 13 and a delta of 1 gives 11. The
        // result is held to 1 through 999: stepping up from 999 stays there.
        size -= change->iDelta;
        size = size < 1 ? 1 : size > 999 ? 999 : size;
        m_size.SetSize(size);
        m_room->SetFontHeight(size, true);
    }
    FocusInput();
}

void BCChatToolbar::OnSizeClosed()
{
    const int sel = m_size.GetCurSel();
    // The chosen row is copied into the edit part first, so that GetSize reads the new choice and
    // not the text from before.
    if (sel >= 0) {
        CString text;
        m_size.GetLBText(sel, text);
        m_size.SetWindowText(text);
    }
    const int size = m_size.GetSize(true);
    // Unlike the spin, which clamps, a size of zero or less is refused and the remembered one
    // restored.
    if (size <= 0) {
        m_size.SetSize(m_size.GetRemembered());
    } else {
        m_size.SetSize(size);
        m_room->SetFontHeight(size, true);
    }
    FocusInput();
}

void BCChatToolbar::OnFontClosed()
{
    char text[64] = {};
    const int sel = m_font.GetCurSel();
    const BCFontEntry* entry = m_font.EntryAt(sel);
    // With no listed entry selected, the typed text counts. An exact match is selected and used
    // like a picked one.
    if (!entry) {
        m_font.GetWindowText(text, sizeof text);
        // A typed face takes the first listed entry of that face.
        for (int i = 0; i < m_font.GetCount() && !entry && text[0]; ++i) {
            const BCFontEntry* e = m_font.EntryAt(i);
            if (e && e->face == text) {
                entry = e;
                m_font.SetCurSel(i);
            }
        }
    }
    // A listed face brings its own character set and pitch. A typed name that is not listed is
    // still passed on, with the default character set, and an empty box changes nothing.
    if (entry)
        m_room->SetFont(entry->face.c_str(), entry->charSet, entry->pitchAndFamily, true);
    else if (text[0])
        m_room->SetFont(text, DEFAULT_CHARSET, 0, true);
    FocusInput();
}
