// The user sheet's pages: the display rule, the empty-number values, the
// checks of typed fields and each page's own handlers.
#include "BCAccountPage.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminState.h"
#include "BCDepartmentsDialog.h"
#include "BCRequestList.h"
#include "BCUsedUinList.h"
#include "BCUserRecord.h"
#include "KestrimIds.h"
#include "UserColumns.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stored for an empty number field: all bits of its width set.
constexpr uint32_t kEmptyZip = 0xFFFFFFFFu;
// None of these marks collides with a number that passed the checks: ages end at 999, birth years
// at 99, days at 31 and months at 12.
constexpr uint16_t kEmptyShort = 0xFFFF;
constexpr uint8_t kEmptyByte = 0xFF;
constexpr int kPasswordLimit = 8; // the most the server takes
constexpr int kNotesLimit = 470;

// The schema's width of the column that holds the field.
int ColumnWidth(char* BCUserRecord::*field)
{
    // The smaller of the width and size less one: width 20 with size 21 gives 20, width 20 with
    // size 16 gives 15. A field that is not in the table gives 0, which CheckText takes as no
    // limit.
    for (const BCUserColumn& c : g_userColumns)
        if (c.text && c.field == field)
            return c.width < c.size ? c.width : c.size - 1;
    return 0;
}

// Decimal digits at the start of the text; 0 when it does not start with one.
uint32_t ParseDecimal(const char* text) { return uint32_t(strtoul(text, nullptr, 10)); }

} // namespace

// The base gets the record as its untyped object and help id 0, while m_record keeps the typed
// pointer. SaveUser writes into that record in place, so it has to stay alive as long as the page
// uses it.
BCAccountPage::BCAccountPage(BCUserRecord* record, bool editable, UINT templateId, CWnd* parent)
    : BCAdminPage(record, templateId, 0, parent), m_record(record), m_editable(editable)
{
}

CString BCAccountPage::ControlText(int id)
{
    CString text;
    GetDlgItemText(id, text);
    return text;
}

// Filling the e-mail field sends EN_CHANGE before the call returns, and OnEmailChange would take
// the program's text for typing if m_loading were not set. A page that can't be edited shows what
// ReadOnlyText makes of the text.
void BCAccountPage::ShowText(int id, const char* text)
{
    m_loading = true;
    SetDlgItemText(id, m_editable ? CString(text ? text : "") : ReadOnlyText(text));
    m_loading = false;
}

void BCAccountPage::StoreText(int id, char** field) { BCUserRecord::SetText(field, ControlText(id)); }

void BCAccountPage::ShowNumber(int id, long value)
{
    char text[16] = "";
    // A value of 0 or below leaves the field blank. The largest one, 2147483647, takes 10 of the
    // 16 bytes.
    if (value > 0)
        snprintf(text, sizeof text, "%ld", value);
    SetDlgItemText(id, text);
}

// Returns false for an empty field and leaves *value untouched, so each caller puts in its own
// mark for "empty". That keeps a blank field apart from a typed 0.
bool BCAccountPage::ReadNumber(int id, uint32_t* value)
{
    const CString text = ControlText(id);
    if (text.IsEmpty())
        return false;
    *value = ParseDecimal(text);
    return true;
}

// Strips leading spaces; trailing ones stay and count toward the limits. The controls themselves
// are changed, so the checks and the later SaveUser read the same text.
void BCAccountPage::TrimFields(std::initializer_list<int> ids)
{
    for (int id : ids) {
        const CString text = ControlText(id);
        const char* start = text;
        while (*start == ' ')
            ++start;
        if (start != (LPCSTR)text)
            SetDlgItemText(id, start);
    }
}

// Tests the characters first and the length second, and shows one box for the first failure. A
// limit of 0 turns the length test off.
int BCAccountPage::CheckText(int id, UINT nameId, int limit, BOOL quoteCheck)
{
    const CString text = ControlText(id);
    if (!CheckFieldText(text, nameId, limit, quoteCheck, this))
        return 0;
    // Texts set by code pass the edit limits: the column would refuse them.
    if (limit > 0 && text.GetLength() > limit) {
        CString name, format, message;
        name.LoadString(nameId);
        format.LoadString(IDS_FIELD_TOO_LONG);
        // The format from the string table takes the field name first and the limit second; a
        // translated string has to keep that order.
        message.Format(format, (LPCSTR)name, limit);
        AfxGetApp()->ShowMessageBox(m_hWnd, message, nullptr, MB_OK | MB_ICONSTOP);
        return 0;
    }
    return 1;
}

// An empty field passes, because SaveUser stores a mark for it. A number that must be present goes
// to CheckFieldNumber directly, as the UIN does.
int BCAccountPage::CheckNumber(int id, const char* name, long low, long high)
{
    const CString text = ControlText(id);
    return text.IsEmpty() || CheckFieldNumber(text, name, low, high, this);
}

void BCAccountPage::OpenWebPage(int id)
{
    const CString address = ControlText(id);
    if (!address.IsEmpty() && !OpenUrlShortcut(address))
        MessageBoxFromStrings(IDS_CANT_LAUNCH_BROWSER, IDS_BROWSER_ERROR, MB_OK | MB_ICONSTOP, this);
}

// ---- Main page

BEGIN_MESSAGE_MAP(BCMainAccountPage, BCAccountPage)
    ON_MESSAGE(WM_NEXT_FREE_UIN, OnNextFreeUin)
    ON_BN_CLICKED(IDC_MAIN_NEXT_UIN, OnFindNextUin)
    ON_EN_SETFOCUS(IDC_MAIN_NICKNAME, OnNicknameFocus)
    ON_EN_CHANGE(IDC_MAIN_EMAIL, OnEmailChange)
END_MESSAGE_MAP()

BCMainAccountPage::BCMainAccountPage(BCUserRecord* record, bool editable, bool existing, CWnd* parent)
    : BCAccountPage(record, editable, IDD_ACCOUNT_MAIN, parent), m_existing(existing)
{
    // For a new user the text stays empty until WM_NEXT_FREE_UIN brings a number.
    if (existing && record->uin_text)
        m_uinText = record->uin_text;
}

BOOL BCMainAccountPage::OnInitDialog()
{
    BCAccountPage::OnInitDialog();
    LimitText(IDC_MAIN_FIRSTNAME, 20);
    LimitText(IDC_MAIN_LASTNAME, 20);
    LimitText(IDC_MAIN_NICKNAME, 20);
    LimitText(IDC_MAIN_EMAIL, 60);
    LimitText(IDC_MAIN_PASSWORD, kPasswordLimit);
    LimitText(IDC_MAIN_CONFIRM, kPasswordLimit);
    SetDlgItemText(IDC_MAIN_UIN, m_uinText);
    LoadUser(m_record, TRUE);
    // The UIN of an existing user is fixed, so neither the field nor the search button is
    // available then.
    if (m_existing || !m_editable) {
        GetDlgItem(IDC_MAIN_UIN)->EnableWindow(FALSE);
        GetDlgItem(IDC_MAIN_NEXT_UIN)->EnableWindow(FALSE);
    } else {
        // Posted, so the number is looked up after OnInitDialog has returned. lParam 0 keeps the
        // names that LoadUser has just shown.
        PostMessage(WM_NEXT_FREE_UIN, 0, 0);
    }
    // Every value other than 1 shows as "required"; SaveUser later stores 1 or 0.
    CheckRadioButton(IDC_MAIN_AUTH_ANYONE, IDC_MAIN_AUTH_REQUIRED,
                     m_record->authorize == 1 ? IDC_MAIN_AUTH_ANYONE : IDC_MAIN_AUTH_REQUIRED);
    return TRUE;
}

// Also switches m_record, so a later SaveUser writes into the record loaded last and not into the
// one given to the constructor.
void BCMainAccountPage::LoadUser(BCUserRecord* record, BOOL)
{
    m_record = record;
    ShowText(IDC_MAIN_FIRSTNAME, record->firstname);
    ShowText(IDC_MAIN_LASTNAME, record->lastname);
    ShowText(IDC_MAIN_NICKNAME, record->nickname);
    ShowText(IDC_MAIN_EMAIL, record->email);
    ShowPassword(record->password);
}

// Both boxes get the same text, so the comparison in Validate passes as long as neither is
// touched.
void BCMainAccountPage::ShowPassword(const char* password)
{
    ShowText(IDC_MAIN_PASSWORD, password);
    ShowText(IDC_MAIN_CONFIRM, password);
}

// Stores the controls without checking them, so Validate must have returned 1 before.
int BCMainAccountPage::SaveUser()
{
    StoreText(IDC_MAIN_EMAIL, &m_record->email);
    StoreText(IDC_MAIN_FIRSTNAME, &m_record->firstname);
    StoreText(IDC_MAIN_LASTNAME, &m_record->lastname);
    StoreText(IDC_MAIN_NICKNAME, &m_record->nickname);
    // The record holds the UIN as a number and as text; both are made from this one string so that
    // they agree.
    const CString uin = ControlText(IDC_MAIN_UIN);
    m_record->uin = ParseDecimal(uin);
    BCUserRecord::SetText(&m_record->uin_text, uin);
    const CString password = ControlText(IDC_MAIN_PASSWORD);
    // An empty box is passed on as null, not as an empty text.
    BCUserRecord::SetText(&m_record->password, password.IsEmpty() ? nullptr : (LPCSTR)password);
    m_record->authorize = IsDlgButtonChecked(IDC_MAIN_AUTH_ANYONE) == BST_CHECKED ? 1 : 0;
    return 1;
}

// Each return of 0 comes after a message box, so the caller need not show another. Leading spaces
// go first: a UIN with a space in front would fail the digit test.
int BCMainAccountPage::Validate()
{
    TrimFields({IDC_MAIN_FIRSTNAME, IDC_MAIN_LASTNAME, IDC_MAIN_NICKNAME, IDC_MAIN_EMAIL, IDC_MAIN_UIN,
                IDC_MAIN_PASSWORD, IDC_MAIN_CONFIRM});
    const CString password = ControlText(IDC_MAIN_PASSWORD), confirm = ControlText(IDC_MAIN_CONFIRM);
    if (!password.IsEmpty() && !confirm.IsEmpty() && password != confirm) {
        AfxGetApp()->ShowMessageBox(m_hWnd, "Confirm password does not match", AfxGetApp()->m_pszAppName,
                                    MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Only digits from 1001 to 2147483646 pass, and an empty UIN fails. The upper end fits a
    // signed 32-bit number, so ParseDecimal can't overflow afterwards.
    if (!CheckFieldNumber(ControlText(IDC_MAIN_UIN), "UIN", 1001, 2147483646, this))
        return 0;
    // TRUE refuses a ' in these five fields, while the Business and Home pages pass FALSE. The
    // password is held to kPasswordLimit and not to its column's width.
    if (!CheckText(IDC_MAIN_EMAIL, IDS_EMAIL, ColumnWidth(&BCUserRecord::email), TRUE)
        || !CheckText(IDC_MAIN_FIRSTNAME, IDS_FIRST_NAME, ColumnWidth(&BCUserRecord::firstname), TRUE)
        || !CheckText(IDC_MAIN_LASTNAME, IDS_LAST_NAME, ColumnWidth(&BCUserRecord::lastname), TRUE)
        || !CheckText(IDC_MAIN_NICKNAME, IDS_NICK_NAME, ColumnWidth(&BCUserRecord::nickname), TRUE)
        || !CheckText(IDC_MAIN_PASSWORD, IDS_PASSWORD, kPasswordLimit, TRUE))
        return 0;
    // An existing user's own number may well be among the used ones, so the test below is for new
    // users only.
    if (m_existing)
        return 1;
    if (UsedUins().Contains(ParseDecimal(ControlText(IDC_MAIN_UIN)))) {
        MessageBoxFromStrings(IDS_UIN_EXISTS, IDS_UIN_ERROR, MB_OK | MB_ICONSTOP, this);
        return 0;
    }
    return 1;
}

LRESULT BCMainAccountPage::OnNextFreeUin(WPARAM, LPARAM clear)
{
    const uint32_t next = FindNextFreeUin();
    // Without a number the page keeps its old UIN, and its texts too, even when clear is set.
    if (next == 0)
        return 0;
    m_uinText.Format("%u", next);
    SetDlgItemText(IDC_MAIN_UIN, m_uinText);
    if (clear) {
        // Keeps OnEmailChange from ending the nickname proposal while the program empties the
        // e-mail field.
        m_loading = true;
        for (int id : {IDC_MAIN_EMAIL, IDC_MAIN_FIRSTNAME, IDC_MAIN_LASTNAME, IDC_MAIN_NICKNAME, IDC_MAIN_PASSWORD})
            SetDlgItemText(id, "");
        m_loading = false;
    }
    return 0;
}

// Searches from the number in the field, whereas OnNextFreeUin takes no starting point. Text that
// does not begin with a number reads as 0 and starts the search from 0; a result of 0 leaves the
// field as it is.
void BCMainAccountPage::OnFindNextUin()
{
    const long typed = atol(ControlText(IDC_MAIN_UIN));
    const uint32_t next = FindNextAvailableUin(typed > 0 ? uint32_t(typed) : 0);
    if (next == 0)
        return;
    CString text;
    text.Format("%u", next);
    SetDlgItemText(IDC_MAIN_UIN, text);
}

// Proposes the first name as the nickname of a new user when the empty field gets the focus. The
// flag is cleared first, so a proposal that the user deletes does not return at the next focus.
void BCMainAccountPage::OnNicknameFocus()
{
    if (m_existing || !m_proposeNickname || !ControlText(IDC_MAIN_NICKNAME).IsEmpty())
        return;
    m_proposeNickname = false;
    m_loading = true;
    SetDlgItemText(IDC_MAIN_NICKNAME, ControlText(IDC_MAIN_FIRSTNAME));
    m_loading = false;
}

// Typing in the e-mail field ends the nickname proposal; changes made under m_loading are the
// program's own and don't count.
void BCMainAccountPage::OnEmailChange()
{
    if (!m_loading)
        m_proposeNickname = false;
}

// ---- Business page

BEGIN_MESSAGE_MAP(BCBusinessAccountPage, BCAccountPage)
    ON_BN_CLICKED(IDC_BUS_EDIT_DEPARTMENTS, OnEditDepartments)
    ON_BN_CLICKED(IDC_BUS_GO, OnGo)
END_MESSAGE_MAP()

BCBusinessAccountPage::BCBusinessAccountPage(BCUserRecord* record, bool editable, CWnd* parent)
    : BCAccountPage(record, editable, IDD_ACCOUNT_BUSINESS, parent)
{
}

BOOL BCBusinessAccountPage::OnInitDialog()
{
    BCAccountPage::OnInitDialog();
    // Both combos must be attached before they are filled, and filled before LoadUser, which looks
    // for the record's department and country among their rows.
    m_country.SubclassDlgItem(IDC_BUS_COUNTRY, this);
    m_department.SubclassDlgItem(IDC_BUS_DEPARTMENT, this);
    FillCountryCombo(m_country);
    FillDepartments();
    LimitText(IDC_BUS_ADDRESS, 60);
    LimitText(IDC_BUS_CITY, 50);
    LimitText(IDC_BUS_STATE, 5);
    LimitText(IDC_BUS_ZIP, 5);
    LimitText(IDC_BUS_PHONE, 20);
    LimitText(IDC_BUS_FAX, 20);
    LimitText(IDC_BUS_PAGER, 20);
    LimitText(IDC_BUS_WEB, 255);
    LimitText(IDC_BUS_COMPANY, 40);
    LimitText(IDC_BUS_TITLE, 40);
    LoadUser(m_record, TRUE);
    return TRUE;
}

// Empties the combo first, so that OnEditDepartments can call this again without doubling the
// rows. Each row carries its department's code, so the selection does not depend on the order of
// the rows.
void BCBusinessAccountPage::FillDepartments()
{
    m_department.ResetContent();
    const BCDepartmentList& list = Admin().serverSettings.departments;
    for (int i = 0; i < list.GetCount(); ++i) {
        const int row = m_department.AddString(list.Get(i)->GetName() ? list.Get(i)->GetName() : "");
        m_department.SetItemData(row, DWORD_PTR(uint32_t(list.Get(i)->GetCode())));
    }
    SelectDepartment(m_record->business_department);
}

void BCBusinessAccountPage::SelectDepartment(uint32_t code)
{
    for (int i = 0; i < m_department.GetCount(); ++i)
        if (uint32_t(m_department.GetItemData(i)) == code) {
            m_department.SetCurSel(i);
            return;
        }
}

void BCBusinessAccountPage::LoadUser(BCUserRecord* record, BOOL)
{
    m_record = record;
    ShowText(IDC_BUS_ADDRESS, record->business_address);
    ShowText(IDC_BUS_CITY, record->business_city);
    ShowText(IDC_BUS_STATE, record->business_state);
    ShowText(IDC_BUS_PHONE, record->business_phone);
    ShowText(IDC_BUS_FAX, record->business_fax);
    ShowText(IDC_BUS_PAGER, record->business_pager);
    ShowText(IDC_BUS_WEB, record->business_web);
    ShowText(IDC_BUS_COMPANY, record->business_company);
    ShowText(IDC_BUS_TITLE, record->business_title);
    // The mark for an empty zip, 0xFFFFFFFF, becomes -1 through the cast and shows as a blank
    // field.
    ShowNumber(IDC_BUS_ZIP, int32_t(record->business_zip));
    SelectDepartment(record->business_department);
    // A fetched record brings its own country; keeping the old selection
    // would store the opener's (often none) over it.
    m_country.SetCurSel(SelectCountry(m_country, int16_t(record->business_country)));
}

int BCBusinessAccountPage::SaveUser()
{
    StoreText(IDC_BUS_ADDRESS, &m_record->business_address);
    StoreText(IDC_BUS_CITY, &m_record->business_city);
    StoreText(IDC_BUS_STATE, &m_record->business_state);
    StoreText(IDC_BUS_PHONE, &m_record->business_phone);
    StoreText(IDC_BUS_FAX, &m_record->business_fax);
    StoreText(IDC_BUS_PAGER, &m_record->business_pager);
    StoreText(IDC_BUS_WEB, &m_record->business_web);
    StoreText(IDC_BUS_COMPANY, &m_record->business_company);
    StoreText(IDC_BUS_TITLE, &m_record->business_title);
    // Reading straight into the record works because the one failing case, an empty field, is
    // followed by the mark.
    if (!ReadNumber(IDC_BUS_ZIP, &m_record->business_zip))
        m_record->business_zip = kEmptyZip;
    const int department = m_department.GetCurSel();
    // GetCurSel gives -1 when nothing is selected. A department then becomes code 0, while a
    // country becomes the mark 0xFFFF.
    m_record->business_department = department < 0 ? 0 : uint32_t(m_department.GetItemData(department));
    const int country = m_country.GetCurSel();
    m_record->business_country = country < 0 ? kEmptyShort : uint16_t(m_country.GetItemData(country));
    return 1;
}

int BCBusinessAccountPage::Validate()
{
    TrimFields({IDC_BUS_ADDRESS, IDC_BUS_CITY, IDC_BUS_STATE, IDC_BUS_ZIP, IDC_BUS_PHONE, IDC_BUS_FAX, IDC_BUS_PAGER,
                IDC_BUS_WEB, IDC_BUS_COMPANY, IDC_BUS_TITLE});
    using R = BCUserRecord;
    // The chain stops at the first field that fails, so the user sees one box at a time. An empty
    // zip passes; a typed one must lie in 1 to 99999, which fits the edit limit of five digits.
    return CheckText(IDC_BUS_ADDRESS, IDS_BUSINESS_ADDRESS, ColumnWidth(&R::business_address), FALSE)
           && CheckText(IDC_BUS_CITY, IDS_BUSINESS_CITY, ColumnWidth(&R::business_city), FALSE)
           && CheckText(IDC_BUS_COMPANY, IDS_COMPANY, ColumnWidth(&R::business_company), FALSE)
           && CheckText(IDC_BUS_FAX, IDS_BUSINESS_FAX, ColumnWidth(&R::business_fax), FALSE)
           && CheckText(IDC_BUS_PAGER, IDS_PAGER, ColumnWidth(&R::business_pager), FALSE)
           && CheckText(IDC_BUS_PHONE, IDS_BUSINESS_PHONE, ColumnWidth(&R::business_phone), FALSE)
           && CheckText(IDC_BUS_TITLE, IDS_TITLE, ColumnWidth(&R::business_title), FALSE)
           && CheckText(IDC_BUS_WEB, IDS_BUSINESS_WEB, ColumnWidth(&R::business_web), FALSE)
           && CheckNumber(IDC_BUS_ZIP, "Zip", 1, 99999)
           && CheckText(IDC_BUS_STATE, IDS_BUSINESS_STATE, ColumnWidth(&R::business_state), FALSE);
}

void BCBusinessAccountPage::OnEditDepartments()
{
    BCDepartmentList& list = Admin().serverSettings.departments;
    BCDepartmentsDialog dialog(list, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Codes have to be assigned before the combo is filled, because FillDepartments copies each
    // code into its row and SaveUser reads it from there.
    list.AssignCodes();
    FillDepartments();
    // The sheet's owner, the main dialog (or a page that passes it on), marks the server values changed.
    CWnd* sheet = GetParent();
    if (CWnd* owner = sheet ? sheet->GetParent() : nullptr)
        owner->SendMessage(WM_SERVER_PARAMS_CHANGED);
}

void BCBusinessAccountPage::OnGo() { OpenWebPage(IDC_BUS_WEB); }

// ---- Home page

BEGIN_MESSAGE_MAP(BCHomeAccountPage, BCAccountPage)
    ON_BN_CLICKED(IDC_HOME_GO, OnGo)
END_MESSAGE_MAP()

BCHomeAccountPage::BCHomeAccountPage(BCUserRecord* record, bool editable, CWnd* parent)
    : BCAccountPage(record, editable, IDD_ACCOUNT_HOME, parent)
{
}

BOOL BCHomeAccountPage::OnInitDialog()
{
    BCAccountPage::OnInitDialog();
    m_country.SubclassDlgItem(IDC_HOME_COUNTRY, this);
    m_gender.SubclassDlgItem(IDC_HOME_GENDER, this);
    FillCountryCombo(m_country);
    // The rows must stand in the order of the codes 0 to 2: SaveUser stores the row's index as the
    // gender and LoadUser selects by it. A combo that sorts its rows would mix them up.
    for (uint8_t g = 0; g < 3; ++g)
        m_gender.AddString(BCUserRecord::GenderName(g));
    LimitText(IDC_HOME_ADDRESS, 60);
    LimitText(IDC_HOME_CITY, 50);
    LimitText(IDC_HOME_STATE, 5);
    LimitText(IDC_HOME_ZIP, 5);
    LimitText(IDC_HOME_PHONE, 20);
    LimitText(IDC_HOME_FAX, 20);
    LimitText(IDC_HOME_CELL, 20);
    LimitText(IDC_HOME_WEB, 255);
    LimitText(IDC_HOME_MONTH, 2);
    LimitText(IDC_HOME_DAY, 2);
    // Two digits, matching the range of 0 to 99 that Validate allows for the birth year.
    LimitText(IDC_HOME_YEAR, 2);
    LimitText(IDC_HOME_AGE, 5);
    LoadUser(m_record, TRUE);
    return TRUE;
}

void BCHomeAccountPage::LoadUser(BCUserRecord* record, BOOL)
{
    m_record = record;
    ShowText(IDC_HOME_ADDRESS, record->home_address);
    ShowText(IDC_HOME_CITY, record->home_city);
    ShowText(IDC_HOME_STATE, record->home_state);
    ShowText(IDC_HOME_PHONE, record->home_phone);
    ShowText(IDC_HOME_FAX, record->home_fax);
    ShowText(IDC_HOME_CELL, record->home_cell);
    ShowText(IDC_HOME_WEB, record->home_web);
    ShowNumber(IDC_HOME_ZIP, int32_t(record->home_zip));
    // Each value is cast to the signed type of its own width. Without that, an empty day would
    // show as 255 and an empty age as 65535 instead of a blank field.
    ShowNumber(IDC_HOME_AGE, int16_t(record->age));
    ShowNumber(IDC_HOME_DAY, int8_t(record->birth_day));
    ShowNumber(IDC_HOME_MONTH, int8_t(record->birth_month));
    ShowNumber(IDC_HOME_YEAR, int16_t(record->birth_year));
    // Codes 0 to 2 select their row; a larger one, such as the mark 0xFF, clears the selection.
    m_gender.SetCurSel(record->gender < 3 ? record->gender : -1);
    // SelectCountry gives 0 for a code that is not in the table, so the first row is selected
    // then.
    m_country.SetCurSel(SelectCountry(m_country, int16_t(record->home_country)));
}

int BCHomeAccountPage::SaveUser()
{
    StoreText(IDC_HOME_ADDRESS, &m_record->home_address);
    StoreText(IDC_HOME_CITY, &m_record->home_city);
    StoreText(IDC_HOME_STATE, &m_record->home_state);
    StoreText(IDC_HOME_PHONE, &m_record->home_phone);
    StoreText(IDC_HOME_FAX, &m_record->home_fax);
    StoreText(IDC_HOME_CELL, &m_record->home_cell);
    StoreText(IDC_HOME_WEB, &m_record->home_web);
    // n is read only after ReadNumber returned true, so one variable can serve all five fields.
    // The narrowing casts lose nothing once Validate has passed: 999 fits 16 bits and 31 fits 8.
    uint32_t n = 0;
    m_record->home_zip = ReadNumber(IDC_HOME_ZIP, &n) ? n : kEmptyZip;
    m_record->age = ReadNumber(IDC_HOME_AGE, &n) ? uint16_t(n) : kEmptyShort;
    m_record->birth_day = ReadNumber(IDC_HOME_DAY, &n) ? uint8_t(n) : kEmptyByte;
    m_record->birth_month = ReadNumber(IDC_HOME_MONTH, &n) ? uint8_t(n) : kEmptyByte;
    m_record->birth_year = ReadNumber(IDC_HOME_YEAR, &n) ? uint16_t(n) : kEmptyShort;
    const int gender = m_gender.GetCurSel();
    // No selection is stored as 0xFF, which LoadUser turns back into no selection.
    m_record->gender = gender < 0 ? kEmptyByte : uint8_t(gender);
    const int country = m_country.GetCurSel();
    m_record->home_country = country < 0 ? kEmptyShort : uint16_t(m_country.GetItemData(country));
    return 1;
}

int BCHomeAccountPage::Validate()
{
    // Has to come before the checks: a day typed as " 7" would fail the digit test, and passes
    // once it is "7".
    TrimFields({IDC_HOME_ADDRESS, IDC_HOME_CITY, IDC_HOME_STATE, IDC_HOME_ZIP, IDC_HOME_PHONE, IDC_HOME_FAX,
                IDC_HOME_CELL, IDC_HOME_WEB, IDC_HOME_MONTH, IDC_HOME_DAY, IDC_HOME_YEAR, IDC_HOME_AGE});
    using R = BCUserRecord;
    return CheckText(IDC_HOME_ADDRESS, IDS_HOME_ADDRESS, ColumnWidth(&R::home_address), FALSE)
           && CheckText(IDC_HOME_CITY, IDS_HOME_CITY, ColumnWidth(&R::home_city), FALSE)
           && CheckText(IDC_HOME_STATE, IDS_HOME_STATE, ColumnWidth(&R::home_state), FALSE)
           && CheckText(IDC_HOME_FAX, IDS_HOME_FAX, ColumnWidth(&R::home_fax), FALSE)
           && CheckText(IDC_HOME_CELL, IDS_HOME_CELL, ColumnWidth(&R::home_cell), FALSE)
           && CheckText(IDC_HOME_PHONE, IDS_HOME_PHONE, ColumnWidth(&R::home_phone), FALSE)
           && CheckText(IDC_HOME_WEB, IDS_HOME_WEB, ColumnWidth(&R::home_web), FALSE)
           && CheckNumber(IDC_HOME_AGE, "Age", 0, 999) && CheckNumber(IDC_HOME_DAY, "Birth Day", 1, 31)
           && CheckNumber(IDC_HOME_YEAR, "Birth Year", 0, 99) && CheckNumber(IDC_HOME_MONTH, "Birth Month", 1, 12)
           && CheckNumber(IDC_HOME_ZIP, "Zip", 1, 99999);
}

void BCHomeAccountPage::OnGo() { OpenWebPage(IDC_HOME_WEB); }

// ---- About page

BCAboutAccountPage::BCAboutAccountPage(BCUserRecord* record, bool editable, CWnd* parent)
    : BCAccountPage(record, editable, IDD_ACCOUNT_ABOUT, parent)
{
}

BOOL BCAboutAccountPage::OnInitDialog()
{
    BCAccountPage::OnInitDialog();
    LimitText(IDC_ABOUT_NOTES, kNotesLimit);
    LoadUser(m_record, TRUE);
    return TRUE;
}

void BCAboutAccountPage::LoadUser(BCUserRecord* record, BOOL)
{
    m_record = record;
    ShowText(IDC_ABOUT_NOTES, record->notes);
    char text[64];
    // One buffer serves three fields in turn, so each text must be set in its control before the
    // next one is formatted.
    record->notes_update.FormatDateTime(text, sizeof text, -100);
    SetDlgItemText(IDC_ABOUT_UPDATED, text);
    record->lastlogin.FormatDateTime(text, sizeof text, -100);
    SetDlgItemText(IDC_ABOUT_LAST_LOGIN, text);
    const uint32_t ip = record->ip; // network order: the first byte lowest
    // Takes the bytes from the lowest up: 0x0100007F gives 127.0.0.1. The longest result has 15
    // characters and fits the buffer.
    snprintf(text, sizeof text, "%d.%d.%d.%d", int(ip & 0xFF), int((ip >> 8) & 0xFF), int((ip >> 16) & 0xFF),
             int(ip >> 24));
    SetDlgItemText(IDC_ABOUT_IP, text);
}

// Only the notes go back into the record; LoadUser shows the two dates and the address for reading
// alone.
int BCAboutAccountPage::SaveUser()
{
    StoreText(IDC_ABOUT_NOTES, &m_record->notes);
    return 1;
}
