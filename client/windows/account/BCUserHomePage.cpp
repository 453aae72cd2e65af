// The home page: address, phones, gender, birth date, age, the personal
// web page and the user's local time.
#include "BCUserInfoPages.h"

#include "BCContact.h"
#include "DateTime.h"
#include "UserDetailChecks.h"
#include "UserInfoDialogIds.h"
#include <cstdlib>

// Moves the home part of a contact between its record and the controls. ShowDetails copies the
// record to the page; StoreDetails goes the other way into whatever record the caller passes,
// either a copy about to be sent or the owner himself. StoreDetails narrows typed numbers with
// plain casts, so their ranges rest on ValidateDetails having run on edited fields. The web page
// has its own show, check and store methods because it is tracked and sent apart from the rest.
// Numbers that are not set are held with all bits set and appear to the owner as empty fields.
BEGIN_MESSAGE_MAP(BCUserHomePage, BCUserDetailsPage)
    ON_BN_CLICKED(IDC_HOME_GOTO, OnGoto)
END_MESSAGE_MAP()

namespace {

// An empty field is "not set": every bit of the field.
long NumberOr(const CString& text, long unset) { return text.IsEmpty() ? unset : atol(text); }

// An 8-bit field with every bit set is not set.
long Byte(uint8_t value) { return value == 0xFF ? -1 : value; }

} // namespace

// The state is read from the argument, since m_owner belongs to the base class, which is not built
// yet at this point.
BCUserHomePage::BCUserHomePage(BCContact* user, CWnd* parent)
    : BCUserDetailsPage(user, IDD_USER_HOME, user && user->GetState() == LIST_STATE_OWNER ? 50 : 40, parent)
{
    // Lets OnEditChange tell an edit of the web page from an edit of the other fields.
    m_webPageId = IDC_HOME_PAGE;
}

void BCUserHomePage::PrepareControls()
{
    // These lengths match what the checks accept, for example 5 digits for a zip of at most 99999.
    // The limit acts on typing, not on texts set by the program.
    static const int limits[][2] = {
        {IDC_HOME_STREET, 60}, {IDC_HOME_CITY, 50}, {IDC_HOME_STATE, 3}, {IDC_HOME_ZIP, 5},
        {IDC_HOME_PHONE, 20},  {IDC_HOME_FAX, 20},  {IDC_HOME_CELL, 20}, {IDC_HOME_PAGE, 100},
        {IDC_HOME_MONTH, 2},   {IDC_HOME_DAY, 2},   {IDC_HOME_YEAR, 2},  {IDC_HOME_AGE, 3},
    };
    for (const auto& limit : limits)
        Limit(limit[0], limit[1]);
    SetEditsReadOnly();
    // SetEditsReadOnly has just made the edits writable for the owner. The time is computed and
    // not stored, so it is locked again, and this must stay after that call.
    SendDlgItemMessage(IDC_HOME_TIME, EM_SETREADONLY, TRUE, 0);
    SetChoiceStyle(IDC_HOME_COUNTRY, IDC_HOME_COUNTRY_COMBO);
    SetChoiceStyle(IDC_HOME_GENDER, IDC_HOME_GENDER_COMBO);
}

void BCUserHomePage::ShowDetails()
{
    BCContact* user = m_owner;
    if (!user)
        return;
    const BCUserDetails& d = user->m_details;
    // The dialog also calls this directly when a reply arrives, so it needs its own Quietly;
    // inside OnInitDialog and SetOwner the two calls nest.
    Quietly([&] {
        ShowText(IDC_HOME_STREET, d.m_homeStreet);
        ShowText(IDC_HOME_CITY, user->m_homeCity);
        ShowText(IDC_HOME_STATE, user->m_homeState);
        ShowNumber(IDC_HOME_ZIP, d.m_homeZip);
        ShowCountry(IDC_HOME_COUNTRY, IDC_HOME_COUNTRY_COMBO, user->m_homeCountry);
        ShowText(IDC_HOME_PHONE, user->m_homePhone);
        ShowText(IDC_HOME_FAX, d.m_homeFax);
        ShowText(IDC_HOME_CELL, d.m_cellular);
        // Without Byte an unset month of 0xFF would show as 255; as -1 it counts as not entered.
        ShowNumber(IDC_HOME_MONTH, Byte(d.m_birthMonth));
        ShowNumber(IDC_HOME_DAY, Byte(d.m_birthDay));
        ShowNumber(IDC_HOME_YEAR, d.m_birthYear);
        ShowNumber(IDC_HOME_AGE, int16_t(user->m_age));
        if (IsOwnEntry()) {
            HWND combo = ::GetDlgItem(m_hWnd, IDC_HOME_GENDER_COMBO);
            ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
            // The list position is the gender code itself, 0 to 2, which lets StoreDetails save
            // the selection directly. A code above 2 selects entry 0.
            for (int i = 0; i < 3; ++i)
                ::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(BCContact::GetGenderName(i)));
            ::SendMessageA(combo, CB_SETCURSEL, user->m_gender <= 2 ? user->m_gender : 0, 0);
        } else {
            SetDlgItemText(IDC_HOME_GENDER, user->GetGenderText());
        }
        ShowLocalTime(IDC_HOME_TIME, user->m_homeCountry);
    });
}

void BCUserHomePage::ShowWebPage()
{
    if (m_owner)
        Quietly([this] { ShowText(IDC_HOME_PAGE, m_owner->m_homePage); });
}

bool BCUserHomePage::ValidateDetails()
{
    // The chain stops at the first refused field, so the later checks do not run.
    return CheckDetailText(Field(IDC_HOME_CITY), "City", 50, this)
           && CheckDetailText(Field(IDC_HOME_STATE), "State", 3, this)
           && CheckDetailNumber(Field(IDC_HOME_AGE), "Age", 0, 999, this)
           && CheckDetailNumber(Field(IDC_HOME_DAY), "Birth Day", 1, 31, this)
           && CheckDetailNumber(Field(IDC_HOME_YEAR), "Birth Year", 0, 99, this)
           && CheckDetailNumber(Field(IDC_HOME_MONTH), "Birth Month", 1, 12, this)
           && CheckDetailText(Field(IDC_HOME_PHONE), "Phone", 20, this)
           && CheckDetailText(Field(IDC_HOME_FAX), "Home Fax", 20, this)
           && CheckDetailNumber(Field(IDC_HOME_ZIP), "Zip", 1, 99999, this)
           && CheckDetailText(Field(IDC_HOME_CELL), "Home Cell", 20, this)
           && CheckDetailText(Field(IDC_HOME_STREET), "Home Address", 60, this);
}

bool BCUserHomePage::ValidateWebPage() { return CheckDetailText(Field(IDC_HOME_PAGE), "HomePage", 100, this); }

void BCUserHomePage::StoreDetails(BCContact& record)
{
    BCUserDetails& d = record.m_details;
    SetDetailText(&d.m_homeStreet, Field(IDC_HOME_STREET));
    SetDetailText(&record.m_homeCity, Field(IDC_HOME_CITY));
    SetDetailText(&record.m_homeState, Field(IDC_HOME_STATE));
    SetDetailText(&record.m_homePhone, Field(IDC_HOME_PHONE));
    SetDetailText(&d.m_homeFax, Field(IDC_HOME_FAX));
    SetDetailText(&d.m_cellular, Field(IDC_HOME_CELL));
    // An empty zip becomes -1 and "90210" becomes 90210. Day and month use 0xFF instead, the 8-bit
    // form of the same mark, which Byte turns back into -1 for display.
    d.m_homeZip = int32_t(NumberOr(Field(IDC_HOME_ZIP), -1));
    // No selection gives country 0, which counts as no country below and in ShowLocalTime.
    record.m_homeCountry = int16_t(ComboData(IDC_HOME_COUNTRY_COMBO, 0));
    LRESULT gender = SendDlgItemMessage(IDC_HOME_GENDER_COMBO, CB_GETCURSEL, 0, 0);
    record.m_gender = uint8_t(gender == CB_ERR ? 0 : gender);
    record.m_age = int16_t(NumberOr(Field(IDC_HOME_AGE), -1));
    d.m_birthDay = uint8_t(NumberOr(Field(IDC_HOME_DAY), 0xFF));
    d.m_birthMonth = uint8_t(NumberOr(Field(IDC_HOME_MONTH), 0xFF));
    d.m_birthYear = int16_t(NumberOr(Field(IDC_HOME_YEAR), -1));
    // The owner's zone follows his home country.
    int16_t country = int16_t(record.m_homeCountry);
    // The country only decides whether a zone is stored. The value itself is this computer's zone
    // in half hours, and -100 stands for none.
    record.m_timeZone = country != 0 && country != -1
                            ? int8_t(BCDateTime::SecondsToHalfHours(BCDateTime::ZoneOffset(LOCAL_TIME_ZONE)))
                            : int8_t(-100);
}

void BCUserHomePage::StoreWebPage(BCContact& record) { SetDetailText(&record.m_homePage, Field(IDC_HOME_PAGE)); }
