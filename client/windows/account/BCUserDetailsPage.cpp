// What the data pages share: showing texts, numbers, countries and local
// times by the display rules, the owner's combos, change tracking and the
// web page button.
#include "BCUserInfoPages.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "CountryCombo.h"
#include "CountryTable.h"
#include "DateTime.h"
#include "MessageBoxes.h"
#include "Openers.h"

// Fills a data page's controls from the contact it is given and keeps track of whether the user
// has edited them since. The filling runs inside Quietly, both when the window opens and when
// another contact is set, and the change handlers ignore what happens while m_showing is set, so
// shown values do not count as edits. Real edits raise m_detailsChanged or m_webPageChanged, which
// the user info dialog reads on Save to pick what to check and send. IsOwnEntry decides between
// the editable form for the owner and the read-only form for others.
BEGIN_MESSAGE_MAP(BCUserDetailsPage, BCPaneDialog)
    ON_CONTROL_RANGE(EN_CHANGE, 1000, 1999, OnEditChange)
    ON_CONTROL_RANGE(CBN_SELCHANGE, 1000, 1999, OnComboChange)
END_MESSAGE_MAP()

namespace {
constexpr const char NOT_ENTERED[] = "Not Entered";
}

BCUserDetailsPage::BCUserDetailsPage(BCContact* user, UINT dialogId, UINT helpId, CWnd* parent)
    : BCPaneDialog(user, dialogId, helpId, parent)
{
}

bool BCUserDetailsPage::IsOwnEntry() const { return m_owner && m_owner->GetState() == LIST_STATE_OWNER; }

BOOL BCUserDetailsPage::OnInitDialog()
{
    BCPaneDialog::OnInitDialog();
    Quietly([this] {
        PrepareControls();
        ShowDetails();
        ShowWebPage();
    });
    return TRUE;
}

void BCUserDetailsPage::SetOwner(BCContact* user)
{
    BCPaneDialog::SetOwner(user);
    // A contact can be set before the window exists; OnInitDialog then does the filling.
    if (!m_hWnd)
        return;
    Quietly([this] {
        PrepareControls();
        ShowDetails();
        ShowWebPage();
    });
    // The fields now show the new contact's values, so edits made for the previous one must not be
    // sent or stored for this one.
    m_detailsChanged = 0;
    m_webPageChanged = 0;
}

void BCUserDetailsPage::OnEditChange(UINT id)
{
    if (m_showing)
        return;
    // The web page has its own flag because it is sent and stored by a request of its own.
    if (id == m_webPageId)
        m_webPageChanged = 1;
    else
        m_detailsChanged = 1;
}

void BCUserDetailsPage::OnComboChange(UINT)
{
    if (!m_showing)
        m_detailsChanged = 1;
}

CString BCUserDetailsPage::Field(int id) const
{
    CString text;
    GetDlgItemText(id, text);
    // Leading blanks and line breaks are dropped and trailing ones kept: "  12 " becomes "12 ". A
    // field of blanks alone comes back empty and so counts as not set.
    const char* start = text;
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
        ++start;
    return CString(start);
}

// An empty text shows "Not Entered", a missing one nothing; the owner edits
// his own texts as they are.
void BCUserDetailsPage::ShowText(int id, const char* text)
{
    if (!text)
        text = "";
    else if (!*text && !IsOwnEntry())
        text = NOT_ENTERED;
    SetDlgItemText(id, text);
}

void BCUserDetailsPage::ShowNumber(int id, long value)
{
    char buffer[24];
    // Zero and negative values count as not set: -1 gives the owner an empty field and others "Not
    // Entered".
    if (value > 0)
        snprintf(buffer, sizeof buffer, "%ld", value);
    else
        snprintf(buffer, sizeof buffer, "%s", IsOwnEntry() ? "" : NOT_ENTERED);
    SetDlgItemText(id, buffer);
}

void BCUserDetailsPage::ShowCountry(int textId, int comboId, int code)
{
    if (IsOwnEntry()) {
        // The list is emptied first because this runs again for every contact and every reply;
        // otherwise the countries would pile up.
        HWND combo = ::GetDlgItem(m_hWnd, comboId);
        ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        FillCountryCombo(combo);
        ::SendMessageA(combo, CB_SETCURSEL, WPARAM(SelectComboByData(combo, code)), 0);
        return;
    }
    const char* shown = "";
    // Codes are compared as 16 bits, since records hold them as signed shorts: -1 and 65535 both
    // become 0xFFFF. A code not in the table leaves the text empty.
    for (const BCCountry& country : CountryTable)
        if (uint16_t(country.code) == uint16_t(code)) {
            shown = *country.name ? country.name : NOT_ENTERED;
            break;
        }
    SetDlgItemText(textId, shown);
}

void BCUserDetailsPage::ShowLocalTime(int id, int country)
{
    char buffer[64] = {};
    // The owner gets this computer's time. Others get the time of their country's zone, unless the
    // country is 0 or -1, which both mean none.
    if (IsOwnEntry()) {
        FormatLocalTime(buffer, sizeof buffer);
    } else if (int16_t(country) != 0 && int16_t(country) != -1) {
        int8_t zone = -100;
        GetCountryName(country, &zone);
        FormatTimeInZone(buffer, sizeof buffer, zone);
    } else {
        snprintf(buffer, sizeof buffer, "%s", NOT_ENTERED);
    }
    SetDlgItemText(id, buffer);
}

void BCUserDetailsPage::Limit(int id, int characters) { SendDlgItemMessage(id, EM_LIMITTEXT, characters, 0); }

void BCUserDetailsPage::SetChoiceStyle(int textId, int comboId)
{
    bool own = IsOwnEntry();
    GetDlgItem(textId)->ShowWindow(own ? SW_HIDE : SW_SHOW);
    GetDlgItem(comboId)->ShowWindow(own ? SW_SHOW : SW_HIDE);
}

void BCUserDetailsPage::SetEditsReadOnly()
{
    BOOL readOnly = !IsOwnEntry();
    // GetWindow walks the page's direct children, so the edit part inside a drop-down combo is not
    // touched. A class name cut at 15 characters cannot match "Edit".
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char kind[16] = {};
        ::GetClassNameA(child, kind, sizeof kind);
        if (lstrcmpiA(kind, "Edit") == 0)
            ::SendMessageA(child, EM_SETREADONLY, readOnly, 0);
    }
}

int BCUserDetailsPage::ComboData(int comboId, int fallback) const
{
    LRESULT chosen = SendDlgItemMessage(comboId, CB_GETCURSEL, 0, 0);
    // With nothing chosen there is no item to ask for its data, so the caller's fallback is
    // returned.
    if (chosen == CB_ERR)
        return fallback;
    return int(SendDlgItemMessage(comboId, CB_GETITEMDATA, WPARAM(chosen), 0));
}

void BCUserDetailsPage::OpenWebPage(int editId)
{
    CString page;
    GetDlgItemText(editId, page);
    if (!OpenUrlInBrowser(page))
        ShowResourceMessage(61263, 0, MB_OK | MB_ICONSTOP, this);
}
