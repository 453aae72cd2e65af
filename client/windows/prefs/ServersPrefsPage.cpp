// The Servers page: the owner's servers in the order they are tried,
// edited on copies that OK puts in place of the owner's.
#include "BCOwner.h"
#include "ClientGlobals.h"
#include "ClientMessages.h"
#include "MessageBoxes.h"
#include "PrefsDialogIds.h"
#include "PrefsEditors.h"
#include "PrefsPages.h"
#include "Owners.h"

// Keeps two views of the same entries: m_entries owns the page's copies, and each list box row
// points to one of them. Append and Forget change both together, so that no row is left pointing
// to a deleted entry; the moves touch only the list box, whose order is the one stored. Add,
// remove and move set m_changed, and OnPageForward then hands the copies to the preferences in row
// order and empties the page. Changes announced by the core come in through OnServersChanged,
// which leaves m_changed alone.
BEGIN_MESSAGE_MAP(BCServersPrefsPage, BCPrefsPage)
    ON_LBN_SELCHANGE(IDC_SV_LIST, OnSelChange)
    ON_BN_CLICKED(IDC_SV_ADD, OnAdd)
    ON_BN_CLICKED(IDC_SV_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_SV_UP, OnMoveUp)
    ON_BN_CLICKED(IDC_SV_DOWN, OnMoveDown)
    ON_MESSAGE(BC_MSG_SERVERS_CHANGED, OnServersChanged)
END_MESSAGE_MAP()

namespace {
constexpr UINT SERVERS_HELP = 24;
constexpr const char* PLACEHOLDER_HOST = "Enter Your Server IP";
constexpr int32_t PLACEHOLDER_PORT = 4000;

// No selection arrives here as LB_ERR, which is -1, and gives null instead of a lookup with a bad
// row.
BCServerEntry* EntryOf(const CListBox& list, int row)
{
    return row < 0 ? nullptr : static_cast<BCServerEntry*>(list.GetItemDataPtr(row));
}
} // namespace

BCServersPrefsPage::BCServersPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_SERVERS, SERVERS_HELP, parent)
{
}

// Frees the copies still held, as after Cancel. Once OnPageForward has handed them over, m_entries
// is empty and nothing is deleted twice.
BCServersPrefsPage::~BCServersPrefsPage() { m_entries.DeleteAllObjects<BCServerEntry>(); }

BOOL BCServersPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    // The list box must be attached before the loop, since Append adds a row to it for each copy.
    m_list.SubclassDlgItem(IDC_SV_LIST, this);
    const BCServerList& servers = Prefs().m_servers;
    for (int i = 0; i < servers.GetCount(); ++i)
        Append(new BCServerEntry(*servers.At(i)));
    SetChecked(IDC_SV_MOVE_TOP, Prefs().m_moveServerTop != 0);
    UpdateButtons();
    return TRUE;
}

void BCServersPrefsPage::Append(BCServerEntry* entry)
{
    m_entries.Add(entry);
    m_list.AddServer(entry);
}

// Compares pointers, not contents, so of two equal servers only the given one goes. The delete
// comes last, when neither the list box nor m_entries refers to the entry any more.
void BCServersPrefsPage::Forget(BCServerEntry* entry)
{
    for (int row = 0; row < m_list.GetCount(); ++row)
        if (EntryOf(m_list, row) == entry) {
            m_list.DeleteString(row);
            break;
        }
    for (int i = 0; i < m_entries.GetCount(); ++i)
        if (m_entries.GetAt(i) == entry) {
            m_entries.RemoveAt(i);
            break;
        }
    delete entry;
}

void BCServersPrefsPage::UpdateButtons()
{
    const int row = m_list.GetCurSel();
    const bool selected = row != LB_ERR;
    EnableIds({IDC_SV_REMOVE}, selected);
    EnableIds({IDC_SV_UP}, selected && row > 0);
    // With three rows, row 0 can only move down (1 < 3) and row 2 only up (3 < 3 fails).
    EnableIds({IDC_SV_DOWN}, selected && row + 1 < m_list.GetCount());
}

void BCServersPrefsPage::OnSelChange() { UpdateButtons(); }

void BCServersPrefsPage::OnAdd()
{
    BCServerEditDialog editor(m_owner, IDS_DEFINE_NEW_SERVER, IDS_ENTER_SERVER, nullptr, true, this);
    INT_PTR answer = IDCANCEL;
    // RunEditor can also fail without an answer; the page is then left as it was, just as on
    // Cancel.
    if (!RunEditor(editor, &answer) || answer != IDOK)
        return;
    // The port text goes through atoi, so text that doesn't start with a number counts as port 0.
    const int32_t port = editor.GetPort();
    for (int i = 0; i < m_entries.GetCount(); ++i)
        if (static_cast<BCServerEntry*>(m_entries.GetAt(i))->Matches(editor.GetAddress(), port)) {
            ShowMessageText("Server alreay exists", nullptr, MB_ICONHAND, this);
            return;
        }
    Append(new BCServerEntry(editor.GetAddress(), port, -1));
    UpdateButtons();
    m_changed = true;
}

void BCServersPrefsPage::OnRemove()
{
    const int row = m_list.GetCurSel();
    BCServerEntry* entry = EntryOf(m_list, row);
    if (!entry)
        return;
    // Two servers are protected: the placeholder entry and the default server. They are told by
    // host and port, so an entry the user typed with the same values is protected too.
    const bool isProtected =
        entry->Matches(PLACEHOLDER_HOST, PLACEHOLDER_PORT) || entry->Matches(g_defaultServerHost, g_defaultServerPort);
    if (isProtected) {
        bool copyLeft = false;
        // A protected server may go while another entry equal to it remains. With the default in
        // rows 0 and 2, the first removal passes and the second is refused.
        for (int i = 0; i < m_entries.GetCount() && !copyLeft; ++i) {
            auto* other = static_cast<BCServerEntry*>(m_entries.GetAt(i));
            copyLeft = other != entry && other->Equals(*entry);
        }
        if (!copyLeft) {
            ShowMessageText("Can't delete default server", nullptr, MB_ICONHAND, this);
            return;
        }
    }
    if (ShowMessageText("Are you sure you want to delete\nthe server", "Confirm delete server",
                        MB_YESNO | MB_ICONQUESTION, this)
        != IDYES)
        return;
    Forget(entry);
    // The selected row is gone and no other is selected in its place, so all three buttons go off
    // until the next selection.
    EnableIds({IDC_SV_REMOVE, IDC_SV_DOWN, IDC_SV_UP}, false);
    m_changed = true;
}

void BCServersPrefsPage::OnMoveUp()
{
    m_list.MoveSelectedUp();
    UpdateButtons();
    m_changed = true;
}

void BCServersPrefsPage::OnMoveDown()
{
    m_list.MoveSelectedDown();
    UpdateButtons();
    m_changed = true;
}

LRESULT BCServersPrefsPage::OnServersChanged(WPARAM add, LPARAM lParam)
{
    auto* entry = reinterpret_cast<BCServerEntry*>(lParam);
    if (!entry)
        return 0;
    if (add) {
        bool known = false;
        // The same server can be announced twice or be in the copies already; only an unknown one
        // gets a row.
        for (int i = 0; i < m_entries.GetCount() && !known; ++i)
            known = static_cast<BCServerEntry*>(m_entries.GetAt(i))->Equals(*entry);
        if (!known)
            Append(new BCServerEntry(*entry));
    } else {
        // A removal is matched by m_version alone, not by host and port, and drops at most one
        // entry.
        for (int i = 0; i < m_entries.GetCount(); ++i)
            if (auto* mine = static_cast<BCServerEntry*>(m_entries.GetAt(i)); mine->m_version == entry->m_version) {
                Forget(mine);
                break;
            }
    }
    // An added one stays in the core's list; only a removed one is ours.
    if (!add)
        delete entry;
    return 0;
}

// Passes ownership of the copies to the preferences. The old entries go first, then the rows are
// added in their shown order; without changes the owner's list is left untouched.
LRESULT BCServersPrefsPage::OnPageForward()
{
    BCPreferences& prefs = Prefs();
    if (m_changed) {
        prefs.m_currentServer = 0;
        prefs.m_firstServerTried = 0;
        prefs.m_servers.DeleteAll();
        // The list box holds the order the user gave.
        for (int row = 0; row < m_list.GetCount(); ++row)
            prefs.m_servers.Add(EntryOf(m_list, row));
        // RemoveAll drops the pointers without deleting the entries, which now belong to the
        // preferences. Deleting them here would leave the owner's list pointing to freed memory.
        m_entries.RemoveAll();
        m_list.ResetContent();
        m_changed = false;
        SaveOwnerPrefsGroup(12);
    }
    prefs.m_moveServerTop = IsChecked(IDC_SV_MOVE_TOP);
    return 0;
}
