// The contacts dialog's two lists, the block's size check and the send.
#include "BCSendContactsDialog.h"

#include "BCContact.h"
#include "BCEvent.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "PeerRequests.h"
#include "SendDialogIds.h"
#include "SendTexts.h"
#include <vector>

namespace {
constexpr UINT CONTACTS_HELP = 33;
} // namespace

// The buttons and the double-clicks share the same handlers, so a contact moves between the lists
// in one way only. The chosen list is read when PrepareSend runs, which turns it into m_toSend;
// Send then works from that array and not from the list.
BEGIN_MESSAGE_MAP(BCSendContactsDialog, BCSendDialog)
    ON_BN_CLICKED(IDC_SEND_SELECT, OnSelect)
    ON_BN_CLICKED(IDC_SEND_REMOVE, OnRemove)
    ON_LBN_DBLCLK(IDC_SEND_OWN_CONTACTS, OnSelect)
    ON_LBN_DBLCLK(IDC_SEND_CHOSEN_CONTACTS, OnRemove)
    ON_BN_CLICKED(IDCANCEL, OnCancelButton)
END_MESSAGE_MAP()

BCSendContactsDialog::BCSendContactsDialog(BCContact* contact, int32_t value, CWnd* parent)
    : BCSendDialog(contact, EVENT_CONTACTS, 0, IDD_SEND_CONTACTS, CONTACTS_HELP, value, parent)
{
}

BOOL BCSendContactsDialog::OnInitDialog()
{
    BCSendDialog::OnInitDialog();
    m_ownList.SubclassDlgItem(IDC_SEND_OWN_CONTACTS, this);
    m_chosenList.SubclassDlgItem(IDC_SEND_CHOSEN_CONTACTS, this);
    for (int i = 0; i < g_contacts.GetCount(); ++i) {
        auto* contact = static_cast<BCContact*>(g_contacts[i]);
        int32_t state = contact->GetState();
        // Contacts in other list states are not offered for sending.
        if (state != LIST_STATE_ONLINE && state != LIST_STATE_OFFLINE)
            continue;
        // AddString returns the row where the name really landed, which in a sorted list need not
        // be the last one, so the contact is attached to that row.
        int row = m_ownList.AddString(contact->GetDisplayName() ? contact->GetDisplayName() : "");
        m_ownList.SetItemDataPtr(row, contact);
    }
    return TRUE;
}

// Both lists are locked along with the base controls, so the choice on screen stays the one being
// sent.
void BCSendContactsDialog::EnableControls(BOOL on)
{
    BCSendDialog::EnableControls(on);
    for (int id : {IDC_SEND_SELECT, IDC_SEND_REMOVE, IDC_SEND_OWN_CONTACTS, IDC_SEND_CHOSEN_CONTACTS})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
}

void BCSendContactsDialog::MoveRows(BCSendListBox& from, BCSendListBox& to)
{
    int count = from.GetSelCount();
    if (count <= 0)
        return;
    // These are row numbers from before any removal. With rows 1 and 3 selected, row 3 is deleted
    // first and then row 1; the other way round, old row 3 would have become row 2 and the wrong
    // name would go.
    std::vector<int> rows(size_t(count), 0);
    from.GetSelItems(count, rows.data());
    // Added in their order, then taken away from the bottom so that the
    // rows above keep their places.
    for (int row : rows) {
        CString name;
        from.GetText(row, name);
        int added = to.AddString(name);
        to.SetItemDataPtr(added, from.GetItemDataPtr(row));
    }
    for (int i = count - 1; i >= 0; --i)
        from.DeleteString(UINT(rows[size_t(i)]));
    // After several rows have moved, the first remaining row is selected; after a single one,
    // nothing is selected anew.
    if (count > 1)
        from.SetSel(0, TRUE);
}

void BCSendContactsDialog::OnSelect() { MoveRows(m_ownList, m_chosenList); }
void BCSendContactsDialog::OnRemove() { MoveRows(m_chosenList, m_ownList); }
// Goes through OnClose, so cancelling during a send asks first and withdraws an open direct
// request.
void BCSendContactsDialog::OnCancelButton() { OnClose(); }

BOOL BCSendContactsDialog::PrepareSend()
{
    // Rebuilt on each press of Send, so contacts removed since the last attempt drop out. The
    // array must outlive this call: Send reads it, and Retry calls Send again without passing
    // through here. The pointers are the ones attached to the list rows.
    m_toSend.clear();
    for (int i = 0; i < m_chosenList.GetCount(); ++i)
        m_toSend.push_back(static_cast<const BCContact*>(m_chosenList.GetItemDataPtr(i)));
    m_bodySize = PeerContactsBlockSize(m_toSend.data(), int(m_toSend.size()));
    // The receiver would refuse a longer block.
    if (m_bodySize > PEER_CONTACTS_BLOCK_LIMIT) {
        ShowMessageText("Too many contacts to send at once. Please choose fewer contacts.", nullptr, MB_ICONEXCLAMATION,
                        this);
        return FALSE;
    }
    return TRUE;
}

// As in the other dialogs, the base class marks the send as running first, and TakeSequence then
// records the number by which the result is recognised.
void BCSendContactsDialog::Send(BCContact* contact, int32_t mode, uint32_t flags)
{
    BCSendDialog::Send(contact, mode, flags);
    int sequence = SendPeerContacts(contact, m_toSend.data(), int(m_toSend.size()), 0, nullptr, flags, this);
    TakeSequence(sequence);
}

BCEvent* BCSendContactsDialog::CreateEvent() { return new BCEvent(EVENT_CONTACTS, m_contact->GetUin(), nullptr); }
