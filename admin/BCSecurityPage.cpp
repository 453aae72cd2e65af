// The Security page and the rule dialog.
#include "BCSecurityPage.h"
#include "AdminHelpers.h"
#include "AdminState.h"
#include "KestrimIds.h"

// Edits the default access and the address rules that are exceptions to it. The list rows and the
// server settings point at the same rule objects, so an edit needs no copying back, and a rule
// must leave both before it is freed. The page's handlers change the settings at once and then
// report the change. A rule is edited in a dialog with two child entries, which turn four typed
// bytes into one 32-bit address and back, the first byte lowest.
CString BCIpRuleList::GetCellText(void* object, int column)
{
    auto* rule = static_cast<BCIpRule*>(object);
    char text[16];
    switch (column) {
    case 0:
        return m_accessText;
    case 1:
        FormatIpAddress(rule->address, text);
        return text;
    case 2:
        FormatIpAddress(rule->mask, text);
        return text;
    default:
        return CString();
    }
}

void BCIpRuleList::CreateColumns()
{
    CRect area;
    GetClientRect(&area);
    int w = area.Width();
    AddColumn("Access", LVCFMT_LEFT, w * 20 / 100);
    AddColumn("IP Address", LVCFMT_LEFT, w * 40 / 100);
    // The last column takes what integer division leaves over: a width of 333 gives 66, 133 and
    // 134.
    AddColumn("Subnet Mask", LVCFMT_LEFT, w - w * 20 / 100 - w * 40 / 100);
}

void BCIpRuleList::InsertRule(BCIpRule* rule)
{
    int row = GetItemCount();
    for (int column = 0; column < 3; ++column)
        SetCell(row, column, rule, -1);
}

BEGIN_MESSAGE_MAP(BCSecurityPage, BCAdminPage)
    ON_BN_CLICKED(IDC_SEC_GRANTED, OnGranted)
    ON_BN_CLICKED(IDC_SEC_DENIED, OnDenied)
    ON_BN_CLICKED(IDC_SEC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_SEC_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_SEC_REMOVE, OnRemove)
    ON_NOTIFY(NM_DBLCLK, IDC_SEC_RULES, OnDoubleClick)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_SEC_RULES, OnItemChanged)
END_MESSAGE_MAP()

BCSecurityPage::BCSecurityPage(CWnd* parent) : BCAdminPage(nullptr, IDD_SECURITY, 0, parent) {}

BOOL BCSecurityPage::OnInitDialog()
{
    BCAdminPage::OnInitDialog();
    m_rules.SubclassDlgItem(IDC_SEC_RULES, this);
    m_rules.CreateColumns();
    BCServerSettings& s = Admin().serverSettings;
    CheckRadioButton(IDC_SEC_GRANTED, IDC_SEC_DENIED, s.ipGrant ? IDC_SEC_GRANTED : IDC_SEC_DENIED);
    // A rule is an exception, so its access is the opposite of the default; every row shows this
    // one text.
    m_rules.m_accessText = s.ipGrant ? "Denied" : "Granted";
    m_rules.DeleteAllItems();
    for (int i = 0; i < s.ipRules.GetCount(); ++i)
        m_rules.InsertRule(s.ipRules[i]);
    return TRUE;
}

void BCSecurityPage::SetDefault(bool grant)
{
    BCServerSettings& s = Admin().serverSettings;
    // The rows go first because they point at the rules that DeleteIpRules is about to free.
    m_rules.DeleteAllItems();
    m_rules.m_accessText = grant ? "Denied" : "Granted";
    // Under the other default the same rules would mean the reverse, so they are not carried over.
    DeleteIpRules(s.ipRules);
    s.ipGrant = grant;
    NotifyServerChanged();
}

void BCSecurityPage::OnGranted() { SetDefault(true); }
void BCSecurityPage::OnDenied() { SetDefault(false); }

void BCSecurityPage::OnAdd()
{
    auto* rule = new BCIpRule;
    BCIpRuleDialog dialog(*rule, this);
    // The rule is in neither the list nor the settings yet, so a cancelled dialog has to free it
    // here.
    if (dialog.DoModal() != IDOK) {
        delete rule;
        return;
    }
    m_rules.InsertRule(rule);
    Admin().serverSettings.ipRules.Append(rule);
    NotifyServerChanged();
}

void BCSecurityPage::OnEdit()
{
    auto* rule = static_cast<BCIpRule*>(m_rules.GetSelectedObject());
    if (!rule)
        return;
    BCIpRuleDialog dialog(*rule, this);
    // The dialog writes to the rule in its OnOK alone, so cancelling leaves it unchanged. After OK
    // the row already points at the new values and needs just a repaint.
    if (dialog.DoModal() == IDOK) {
        NotifyServerChanged();
        m_rules.Invalidate();
    }
}

void BCSecurityPage::OnRemove()
{
    auto* rule = static_cast<BCIpRule*>(m_rules.GetSelectedObject());
    if (!rule)
        return;
    BCIpRuleArray& rules = Admin().serverSettings.ipRules;
    // Compared by pointer, so of two rules with equal addresses the selected one goes.
    for (int i = rules.GetCount() - 1; i >= 0; --i)
        if (rules[i] == rule) {
            rules.RemoveAt(i);
            break;
        }
    NotifyServerChanged();
    DeleteListRowByData(m_rules, rule);
    // Freed last: the array and the row have both let go of the pointer by now.
    delete rule;
}

void BCSecurityPage::OnDoubleClick(NMHDR*, LRESULT* result)
{
    OnEdit();
    *result = 1;
}

void BCSecurityPage::OnItemChanged(NMHDR*, LRESULT* result)
{
    if (m_rules.GetNextItem(-1, LVNI_SELECTED) >= 0) {
        GetDlgItem(IDC_SEC_EDIT)->EnableWindow(TRUE);
        GetDlgItem(IDC_SEC_REMOVE)->EnableWindow(TRUE);
    }
    *result = 0;
}

BOOL BCSecurityPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The column header is a window of its own, so the map entries for the list's ID do not match
    // what it sends. It is picked out by its handle here, and the base class still gets the
    // message.
    if (header->hwndFrom == m_rules.GetHeaderCtrl())
        m_rules.OnHeaderNotify(header, result);
    return BCAdminPage::OnNotify(wParam, lParam, result);
}

int BCSecurityPage::Apply()
{
    // The rules need no step here, as the handlers have already changed them in the settings.
    Admin().serverSettings.ipGrant = IsDlgButtonChecked(IDC_SEC_GRANTED) == BST_CHECKED;
    return 0;
}

BEGIN_MESSAGE_MAP(BCIpAddressEdit, CDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_CONTROL_RANGE(EN_CHANGE, IDC_IP_FIELD1, IDC_IP_FIELD3, OnFieldChange)
END_MESSAGE_MAP()

BCIpAddressEdit::BCIpAddressEdit(uint32_t address) : CDialog(IDD_IP_ADDRESS, nullptr)
{
    // Address 0 leaves all four fields empty. Otherwise the lowest byte comes first, and zero
    // bytes inside are shown: 0x0100A8C0 becomes 192, 168, 0, 1.
    for (int i = 0; i < 4 && address; ++i)
        m_texts[i].Format("%u", (address >> (8 * i)) & 0xFF);
}

BOOL BCIpAddressEdit::OnInitDialog()
{
    CDialog::OnInitDialog();
    RECT fields[4];
    for (int i = 0; i < 4; ++i) {
        // Relies on the four field IDs being consecutive.
        CWnd* edit = GetDlgItem(IDC_IP_FIELD1 + i);
        edit->GetWindowRect(&fields[i]);
        ScreenToClient(&fields[i]);
        edit->SendMessage(EM_LIMITTEXT, 3);
        SetDlgItemText(IDC_IP_FIELD1 + i, m_texts[i]);
    }
    // The spaces between neighbouring edits, in client coordinates, where OnPaint draws the dots.
    for (int i = 0; i < 3; ++i)
        m_gaps[i] = RECT{fields[i].right, fields[0].top, fields[i + 1].left, fields[1].bottom};
    return TRUE;
}

uint32_t BCIpAddressEdit::GetAddress() const
{
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        CString text;
        GetDlgItemText(IDC_IP_FIELD1 + i, text);
        // An empty field reads as 0, so 10 followed by three empty fields gives 0x0000000A.
        int value = atoi(text);
        if (value < 0 || value > 255)
            return 0; // CheckFields refuses it first
        address |= uint32_t(value) << (8 * i);
    }
    return address;
}

int BCIpAddressEdit::CheckFields(CWnd* owner) const
{
    for (int i = 0; i < 4; ++i) {
        CString text;
        GetDlgItemText(IDC_IP_FIELD1 + i, text);
        // A number above 255 would spill into the next byte and name another computer.
        if (!text.IsEmpty() && !CheckFieldNumber(text, "IP Address", 0, 255, owner))
            return 0;
    }
    return 1;
}

void BCIpAddressEdit::EnableFields(BOOL enable)
{
    for (int i = 0; i < 4; ++i)
        GetDlgItem(IDC_IP_FIELD1 + i)->EnableWindow(enable);
}

void BCIpAddressEdit::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, HGDIOBJ(GetFont()));
    for (RECT& gap : m_gaps) {
        // White like the brush from OnCtlColor, so the edits and the gaps look like one long
        // field.
        FillRect(dc, &gap, HBRUSH(GetStockObject(WHITE_BRUSH)));
        DrawTextA(dc, ".", 1, &gap, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &paint);
}

// A stock brush is owned by the system, so nobody has to delete it.
HBRUSH BCIpAddressEdit::OnCtlColor(CDC*, CWnd*, UINT) { return HBRUSH(GetStockObject(WHITE_BRUSH)); }

void BCIpAddressEdit::OnFieldChange(UINT id)
{
    CString text;
    GetDlgItemText(int(id), text);
    // Three digits fill a field, so the focus moves on; shorter numbers need the Tab key. The
    // message map leaves out the fourth field, which keeps the focus.
    if (text.GetLength() == 3)
        SendMessage(WM_NEXTDLGCTL);
}

BEGIN_MESSAGE_MAP(BCIpRuleDialog, CDialog)
    ON_BN_CLICKED(IDC_RULE_SINGLE, OnSingle)
    ON_BN_CLICKED(IDC_RULE_GROUP, OnGroup)
END_MESSAGE_MAP()

BCIpRuleDialog::BCIpRuleDialog(BCIpRule& rule, CWnd* parent) : CDialog(IDD_IP_RULE, parent), m_rule(rule) {}

BCIpAddressEdit* BCIpRuleDialog::MakeEntry(uint32_t value, int labelId)
{
    // The entry deletes itself in PostNcDestroy when its window is destroyed, so the dialog must
    // not delete it.
    auto* entry = new BCIpAddressEdit(value);
    entry->Create(IDD_IP_ADDRESS, this);
    RECT label;
    GetDlgItem(labelId)->GetWindowRect(&label);
    ScreenToClient(&label);
    entry->SetWindowPos(nullptr, label.left, label.bottom + 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    entry->ShowWindow(SW_SHOW);
    return entry;
}

BOOL BCIpRuleDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Both entries must exist before ShowGroup, which uses m_mask.
    m_mask = MakeEntry(m_rule.mask, IDC_RULE_MASK_LABEL);
    m_address = MakeEntry(m_rule.address, IDC_RULE_ADDRESS_LABEL);
    // A mask of 0 marks a rule for a single computer.
    bool group = m_rule.mask != 0;
    CheckRadioButton(IDC_RULE_SINGLE, IDC_RULE_GROUP, group ? IDC_RULE_GROUP : IDC_RULE_SINGLE);
    ShowGroup(group);
    ::SetFocus(::GetDlgItem(m_address->m_hWnd, IDC_IP_FIELD1));
    // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control.
    return FALSE;
}

void BCIpRuleDialog::ShowGroup(bool group)
{
    GetDlgItem(IDC_RULE_MASK_LABEL)->EnableWindow(group);
    m_mask->EnableFields(group);
    SetDlgItemText(IDC_RULE_ADDRESS_LABEL, group ? "Network Address" : "IP Address");
}

void BCIpRuleDialog::OnOK()
{
    const bool group = IsDlgButtonChecked(IDC_RULE_GROUP) == BST_CHECKED;
    // Everything is checked before the rule is touched, because m_rule is the caller's object. The
    // mask is left unchecked for a single computer, as its fields are disabled and their content
    // is ignored.
    if (!m_address->CheckFields(this) || (group && !m_mask->CheckFields(this)))
        return;
    m_rule.address = m_address->GetAddress();
    m_rule.mask = group ? m_mask->GetAddress() : 0;
    CDialog::OnOK();
}
