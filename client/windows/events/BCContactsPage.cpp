// The contacts page: the users a contacts event carries, each to be looked
// at, written to or added.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "Contacts.h"
#include "CoreState.h"
#include "EventDialogIds.h"
#include "EventPages.h"
#include "EventTextParts.h"
#include "Openers.h"
#include <cstring>

// Lists the users carried in a contacts event and lets the selected one be viewed, written to or
// added. ShowEvent makes a contact for each parsed entry and hands it to the list. Selected reads
// the contact back from the row's item data, and the button handlers start from it. The buttons
// start disabled and follow the selection.
BEGIN_MESSAGE_MAP(BCContactsPage, BCEventPage)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_CONTACTS_LIST, OnSelectionChanged)
    ON_BN_CLICKED(IDC_CONTACTS_ADD, OnAdd)
    ON_BN_CLICKED(IDC_CONTACTS_INFO, OnUserInfo)
    ON_BN_CLICKED(IDC_CONTACTS_MESSAGE, OnSendMessage)
    ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

BCContactsPage::BCContactsPage(BCContact* shown, CWnd* viewer) : BCEventPage(shown, IDD_PAGE_CONTACTS, 60, viewer) {}

BOOL BCContactsPage::OnInitDialog()
{
    BCEventPage::OnInitDialog();
    // The list has to be attached to its control before SetupColumns or ShowEvent can use it.
    m_list.SubclassDlgItem(IDC_CONTACTS_LIST, this);
    m_list.SetupColumns();
    Enable(IDC_CONTACTS_ADD, false);
    Enable(IDC_CONTACTS_INFO, false);
    Enable(IDC_CONTACTS_MESSAGE, false);
    return TRUE;
}

void BCContactsPage::ShowEvent(BCEvent* event)
{
    BCEventPage::ShowEvent(event);
    // The old rows go before the null test, so a null event leaves an empty list.
    m_list.DeleteAllItems();
    if (!event)
        return;
    // Read within the block as stored; each name through the 32-byte buffer.
    for (const BCContactsEntry& entry : ParseContactsBlock(event->GetText(), event->GetBlockLength())) {
        // strncpy adds no NUL when the name has 31 characters or more, so the last byte is set by
        // hand. A name of 40 characters is cut to 31.
        strncpy(m_name, entry.name.c_str(), sizeof m_name - 1);
        m_name[sizeof m_name - 1] = '\0';
        auto* user = new BCContact(LIST_STATE_REPLY, entry.uin);
        user->SetNick(m_name);
        m_list.AddUser(user);
    }
}

BCContact* BCContactsPage::Selected()
{
    // The search starts before the first row with -1, and -1 also comes back when no row is
    // selected.
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? nullptr : reinterpret_cast<BCContact*>(m_list.GetItemData(row));
}

void BCContactsPage::OnSelectionChanged(NMHDR*, LRESULT* result)
{
    BCContact* user = Selected();
    // The owner's own entry can be viewed, but neither added nor written to.
    bool owner = user && g_owner && g_owner->GetUin() == user->GetUin();
    Enable(IDC_CONTACTS_INFO, user != nullptr);
    Enable(IDC_CONTACTS_ADD, user && !owner && !FindContactByUin(user->GetUin()));
    Enable(IDC_CONTACTS_MESSAGE, user && !owner);
    *result = 0;
}

void BCContactsPage::OnAdd()
{
    if (BCContact* user = Selected())
        AddShownUserToList(user, this, 0, true);
}

void BCContactsPage::OnUserInfo()
{
    // The list's records go with the page: a window gets a record of the core's.
    if (BCContact* user = Selected()) {
        OpenUserInfo(RecordToOpenFor(user), 0);
        // The release comes after the open call, which still uses the record.
        ReleaseHandedRecords();
    }
}

void BCContactsPage::OnSendMessage()
{
    if (BCContact* user = Selected()) {
        OpenSendMessageWindow(RecordToOpenFor(user), nullptr);
        ReleaseHandedRecords();
    }
}

void BCContactsPage::OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure)
{
    // Windows sends this message to the list's parent, so the page sets the row height for it.
    // Other controls go on to Default.
    if (measure->CtlType == ODT_LISTVIEW && id == IDC_CONTACTS_LIST) {
        MeasureReportRow(&m_list, measure);
        return;
    }
    Default();
}
