// The business page: address, company, job title, department, phones, the
// business web page and the local time of the business country.
#include "BCUserInfoPages.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "CoreState.h"
#include "UserDetailChecks.h"
#include "UserInfoDialogIds.h"
#include <cstdlib>

// Shows a user's business details and, for the owner's own entry, checks them and copies them into
// a record. The address group and the web page have separate show, check and store functions, so
// either can be refreshed or saved without the other. Filling runs inside Quietly and does not
// count as a change. Country and department each have a text and a combo: the text serves other
// users, the combo the owner, and storing reads only the combos.
BEGIN_MESSAGE_MAP(BCUserWorkPage, BCUserDetailsPage)
    ON_BN_CLICKED(IDC_WORK_GOTO, OnGoto)
END_MESSAGE_MAP()

namespace {

// The names come from the current owner's list, also when another user is shown. The result is
// null while there is no owner, which the loops in ShowDetails test for.
const BCDepartmentList* OwnerDepartments()
{
    return g_owner ? &g_owner->m_preferences.m_departmentInfo.m_departments : nullptr;
}

} // namespace

// A null user is accepted and gets 40, the same help id as any user who is not the owner.
BCUserWorkPage::BCUserWorkPage(BCContact* user, CWnd* parent)
    : BCUserDetailsPage(user, IDD_USER_WORK, user && user->GetState() == LIST_STATE_OWNER ? 50 : 40, parent)
{
    m_webPageId = IDC_WORK_PAGE;
}

void BCUserWorkPage::PrepareControls()
{
    // Pairs of edit and length, equal to the limits that ValidateDetails and ValidateWebPage
    // check. The zip is the exception: 5 characters here, a range up to 99999 there, which is the
    // largest five-digit number.
    static const int limits[][2] = {
        {IDC_WORK_STREET, 60}, {IDC_WORK_CITY, 50},  {IDC_WORK_STATE, 3},  {IDC_WORK_ZIP, 5},      {IDC_WORK_PHONE, 20},
        {IDC_WORK_FAX, 20},    {IDC_WORK_PAGER, 20}, {IDC_WORK_PAGE, 100}, {IDC_WORK_COMPANY, 40}, {IDC_WORK_TITLE, 40},
    };
    for (const auto& limit : limits)
        Limit(limit[0], limit[1]);
    SetEditsReadOnly();
    // The time is worked out from the country, so it stays read-only for the owner too.
    SendDlgItemMessage(IDC_WORK_TIME, EM_SETREADONLY, TRUE, 0);
    SetChoiceStyle(IDC_WORK_COUNTRY, IDC_WORK_COUNTRY_COMBO);
    SetChoiceStyle(IDC_WORK_DEPARTMENT, IDC_WORK_DEPARTMENT_COMBO);
}

void BCUserWorkPage::ShowDetails()
{
    BCContact* user = m_owner;
    if (!user)
        return;
    const BCUserDetails& d = user->m_details;
    Quietly([&] {
        ShowText(IDC_WORK_STREET, d.m_businessStreet);
        ShowText(IDC_WORK_CITY, d.m_businessCity);
        ShowText(IDC_WORK_STATE, d.m_businessState);
        ShowNumber(IDC_WORK_ZIP, d.m_businessZip);
        ShowCountry(IDC_WORK_COUNTRY, IDC_WORK_COUNTRY_COMBO, d.m_businessCountry);
        ShowText(IDC_WORK_PHONE, d.m_businessPhone);
        ShowText(IDC_WORK_FAX, d.m_businessFax);
        ShowText(IDC_WORK_PAGER, d.m_pager);
        ShowText(IDC_WORK_COMPANY, d.m_company);
        ShowText(IDC_WORK_TITLE, d.m_jobTitle);
        const BCDepartmentList* departments = OwnerDepartments();
        if (IsOwnEntry()) {
            HWND combo = ::GetDlgItem(m_hWnd, IDC_WORK_DEPARTMENT_COMBO);
            ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
            int chosen = -1;
            for (int i = 0; departments && i < departments->GetCount(); ++i) {
                const BCDepartment* department = departments->At(i);
                // The returned position is used instead of i, because a sorted combo may insert
                // the name elsewhere.
                LRESULT item = ::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(department->name ? department->name : ""));
                ::SendMessageA(combo, CB_SETITEMDATA, WPARAM(item), LPARAM(department->code));
                // The first department with the user's code wins. With no match chosen stays -1,
                // which clears the selection, and StoreDetails then falls back to code 0.
                if (department->code == d.m_departmentCode && chosen < 0)
                    chosen = int(item);
            }
            ::SendMessageA(combo, CB_SETCURSEL, WPARAM(chosen), 0);
        } else {
            // A code that is not in the list leaves the text empty; a listed department without a
            // name reads "Not Entered".
            const char* shown = "";
            for (int i = 0; departments && i < departments->GetCount(); ++i)
                if (departments->At(i)->code == d.m_departmentCode) {
                    const char* name = departments->At(i)->name;
                    shown = name && *name ? name : "Not Entered";
                    break;
                }
            SetDlgItemText(IDC_WORK_DEPARTMENT, shown);
        }
        ShowLocalTime(IDC_WORK_TIME, d.m_businessCountry);
    });
}

void BCUserWorkPage::ShowWebPage()
{
    if (m_owner)
        Quietly([this] { ShowText(IDC_WORK_PAGE, m_owner->m_details.m_businessWebPage); });
}

bool BCUserWorkPage::ValidateDetails()
{
    // The chain stops at the first refusal, so the user sees one box at a time.
    return CheckDetailText(Field(IDC_WORK_CITY), "City", 50, this)
           && CheckDetailText(Field(IDC_WORK_STATE), "State", 3, this)
           && CheckDetailText(Field(IDC_WORK_PHONE), "Phone", 20, this)
           && CheckDetailText(Field(IDC_WORK_FAX), "Business Fax", 20, this)
           && CheckDetailNumber(Field(IDC_WORK_ZIP), "Zip", 1, 99999, this)
           && CheckDetailText(Field(IDC_WORK_PAGER), "Business Pager", 20, this)
           && CheckDetailText(Field(IDC_WORK_STREET), "Business Address", 60, this)
           && CheckDetailText(Field(IDC_WORK_TITLE), "Title", 40, this)
           && CheckDetailText(Field(IDC_WORK_COMPANY), "Company", 40, this);
}

bool BCUserWorkPage::ValidateWebPage() { return CheckDetailText(Field(IDC_WORK_PAGE), "HomePage", 100, this); }

void BCUserWorkPage::StoreDetails(BCContact& record)
{
    BCUserDetails& d = record.m_details;
    SetDetailText(&d.m_businessStreet, Field(IDC_WORK_STREET));
    SetDetailText(&d.m_businessCity, Field(IDC_WORK_CITY));
    SetDetailText(&d.m_businessState, Field(IDC_WORK_STATE));
    SetDetailText(&d.m_businessPhone, Field(IDC_WORK_PHONE));
    SetDetailText(&d.m_businessFax, Field(IDC_WORK_FAX));
    SetDetailText(&d.m_pager, Field(IDC_WORK_PAGER));
    SetDetailText(&d.m_company, Field(IDC_WORK_COMPANY));
    SetDetailText(&d.m_jobTitle, Field(IDC_WORK_TITLE));
    CString zip = Field(IDC_WORK_ZIP);
    // -1 marks a zip that was not entered; it lies outside the 1 to 99999 that ValidateDetails
    // accepts for a typed one.
    d.m_businessZip = zip.IsEmpty() ? -1 : int32_t(atol(zip));
    d.m_businessCountry = int16_t(ComboData(IDC_WORK_COUNTRY_COMBO, 0));
    d.m_departmentCode = ComboData(IDC_WORK_DEPARTMENT_COMBO, 0);
}

void BCUserWorkPage::StoreWebPage(BCContact& record)
{
    SetDetailText(&record.m_details.m_businessWebPage, Field(IDC_WORK_PAGE));
}
