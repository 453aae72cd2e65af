// The company-details dialog: every text is checked before anything is stored.
#include "BCCompanyDetailsDialog.h"
#include "AdminHelpers.h"
#include "AdminState.h"
#include "KestrimIds.h"

namespace {

// Edits the company details in the shared server settings, using a table that ties each text
// control to its settings member and length limit. Opening the dialog fills the controls, a change
// sets a flag, and OK reads the controls, checks the texts and the zip, and only then stores. A
// failed check returns with the dialog still open and the settings untouched.
struct Field {
    int control;
    char* BCServerSettings::*value;
    int limit;
};
// The order of the rows matters: OnOK picks them by index, with 2 for the state, 3 for the company
// and 4 for the web page.
constexpr Field kFields[] = {
    {IDC_CO_ADDRESS, &BCServerSettings::address, 60}, {IDC_CO_CITY, &BCServerSettings::city, 50},
    {IDC_CO_STATE, &BCServerSettings::state, 5},      {IDC_CO_NAME, &BCServerSettings::company, 40},
    {IDC_CO_WEB, &BCServerSettings::web, 255},
};

} // namespace

BEGIN_MESSAGE_MAP(BCCompanyDetailsDialog, CDialog)
    ON_EN_CHANGE(IDC_CO_ADDRESS, OnChanged)
    ON_EN_CHANGE(IDC_CO_CITY, OnChanged)
    ON_EN_CHANGE(IDC_CO_STATE, OnChanged)
    ON_EN_CHANGE(IDC_CO_ZIP, OnChanged)
    ON_EN_CHANGE(IDC_CO_NAME, OnChanged)
    ON_EN_CHANGE(IDC_CO_WEB, OnChanged)
    ON_CBN_SELCHANGE(IDC_CO_COUNTRY, OnChanged)
    ON_BN_CLICKED(IDC_CO_COPY, OnChanged)
END_MESSAGE_MAP()

BCCompanyDetailsDialog::BCCompanyDetailsDialog(CWnd* parent) : CDialog(IDD_COMPANY, parent) {}

BOOL BCCompanyDetailsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const BCServerSettings& s = Admin().serverSettings;
    for (const Field& f : kFields) {
        SendDlgItemMessage(f.control, EM_LIMITTEXT, WPARAM(f.limit));
        SetDlgItemText(f.control, s.*f.value ? s.*f.value : "");
    }
    SendDlgItemMessage(IDC_CO_ZIP, EM_LIMITTEXT, 5);
    if (s.zip >= 1)
        SetDlgItemInt(IDC_CO_ZIP, UINT(s.zip), FALSE);
    m_country.SubclassDlgItem(IDC_CO_COUNTRY, this);
    FillCountryCombo(m_country);
    m_country.SetCurSel(SelectCountry(m_country, s.country));
    CheckDlgButton(IDC_CO_COPY, s.copyDetails);
    // Filling the edit controls raised EN_CHANGE and so set the flag; clearing it last lets OK
    // close an untouched dialog as cancelled.
    m_changed = false;
    return TRUE;
}

void BCCompanyDetailsDialog::OnOK()
{
    if (!m_changed) {
        EndDialog(IDCANCEL);
        return;
    }
    CString texts[5], zip;
    for (int i = 0; i < 5; ++i) {
        GetDlgItemText(kFields[i].control, texts[i]);
        texts[i].TrimLeft();
    }
    GetDlgItemText(IDC_CO_ZIP, zip);
    zip.TrimLeft();
    // Address, city, company, web page, then the zip and the state.
    const struct {
        int index;
        UINT name;
    } order[] = {{0, IDS_BUSINESS_ADDRESS}, {1, IDS_BUSINESS_CITY}, {3, IDS_COMPANY}, {4, IDS_BUSINESS_WEB}};
    for (auto o : order)
        if (!CheckFieldText(texts[o.index], o.name, kFields[o.index].limit, TRUE, this))
            return;
    if (!zip.IsEmpty() && !CheckFieldNumber(zip, "Zip", 1, 99999, this))
        return;
    // The state is left out of the order table so that it is checked after the zip.
    if (!CheckFieldText(texts[2], IDS_BUSINESS_STATE, 5, TRUE, this))
        return;

    BCServerSettings& s = Admin().serverSettings;
    for (int i = 0; i < 5; ++i)
        SetSettingText(&(s.*kFields[i].value), texts[i]);
    // An empty field is stored as -1, and OnInitDialog leaves the field empty for a value below 1.
    s.zip = zip.IsEmpty() ? -1 : atoi(zip);
    int row = m_country.GetCurSel();
    // GetCurSel gives a negative row when nothing is selected, which is stored as country -1.
    s.country = row < 0 ? -1 : int16_t(intptr_t(m_country.GetItemData(row)));
    s.copyDetails = IsDlgButtonChecked(IDC_CO_COPY) == BST_CHECKED;
    EndDialog(IDOK);
}
