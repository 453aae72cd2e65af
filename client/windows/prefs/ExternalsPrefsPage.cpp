// The Voice/Video/Games page: the owner's external applications, edited
// on copies that OK puts in place of the owner's.
#include "BCOwner.h"
#include "ClientMessages.h"
#include "MessageBoxes.h"
#include "PrefsDialogIds.h"
#include "PrefsEditors.h"
#include "PrefsPages.h"
#include "Requests.h"

// Edits a private list of external applications and swaps it into g_externalApps in OnPageForward.
// Each list box row carries a raw pointer to an object in m_definitions, so a row must go before
// its object is deleted. The core can report additions and removals at any time, even while an
// editor is open. m_editing and m_editingRemoved let OnExternalsChanged and OnEdit agree on who
// deletes an object in that case.
BEGIN_MESSAGE_MAP(BCExternalsPrefsPage, BCPrefsPage)
    ON_LBN_SELCHANGE(IDC_EX_LIST, OnSelChange)
    ON_BN_CLICKED(IDC_EX_NEW, OnNew)
    ON_BN_CLICKED(IDC_EX_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_EX_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_EX_UPDATE, OnUpdateList)
    ON_MESSAGE(BC_MSG_EXTERNALS_CHANGED, OnExternalsChanged)
END_MESSAGE_MAP()

namespace {
constexpr UINT EXTERNALS_HELP = 23;
}

BCExternalsPrefsPage::BCExternalsPrefsPage(BCContact* owner, CWnd* parent)
    : BCPrefsPage(owner, IDD_PREFS_EXTERNALS, EXTERNALS_HELP, parent)
{
    // Copied object by object, so edits made here don't touch the ones in g_externalApps.
    for (int i = 0; i < g_externalApps.GetCount(); ++i)
        m_definitions.Add(new BCExternalApp(*g_externalApps.At(i)));
}

BCExternalsPrefsPage::~BCExternalsPrefsPage() = default;

BOOL BCExternalsPrefsPage::OnInitDialog()
{
    BCPrefsPage::OnInitDialog();
    m_list.SubclassDlgItem(IDC_EX_LIST, this);
    for (int i = 0; i < m_definitions.GetCount(); ++i)
        AddRow(m_definitions.At(i));
    return TRUE;
}

void BCExternalsPrefsPage::AddRow(BCExternalApp* definition)
{
    const int row = m_list.AddString(definition->m_name ? definition->m_name : "");
    // The pointer ties the row to its definition. Row numbers aren't taken to match positions in
    // m_definitions, which is why removals search each list by pointer. A negative row means that
    // the string wasn't added.
    if (row >= 0)
        m_list.SetItemDataPtr(row, definition);
}

BCExternalApp* BCExternalsPrefsPage::Selected() const
{
    const int row = m_list.GetCurSel();
    return row == LB_ERR ? nullptr : static_cast<BCExternalApp*>(m_list.GetItemDataPtr(row));
}

void BCExternalsPrefsPage::OnSelChange()
{
    BCExternalApp* selected = Selected();
    EnableIds({IDC_EX_REMOVE}, selected != nullptr);
    // An EXTERNAL_EXTENSION can be removed but not edited; OnEdit makes the same test itself.
    EnableIds({IDC_EX_EDIT}, selected && selected->m_type != EXTERNAL_EXTENSION);
}

void BCExternalsPrefsPage::OnNew()
{
    // The editor works on this local object, so a cancelled or duplicate entry leaves nothing to
    // undo. Only an accepted one is copied to the heap for the list.
    BCExternalApp fresh;
    fresh.m_type = EXTERNAL_EMPTY;
    BCExternalEditDialog editor(m_owner, &fresh, this);
    INT_PTR answer = IDCANCEL;
    if (!RunEditor(editor, &answer) || answer != IDOK)
        return;
    if (m_definitions.Find(fresh)) {
        ShowMessageText("External application alreay exists", nullptr, MB_ICONHAND, this);
        return;
    }
    auto* copy = new BCExternalApp(fresh);
    m_definitions.Add(copy);
    AddRow(copy);
    m_changed = true;
}

void BCExternalsPrefsPage::OnEdit()
{
    BCExternalApp* selected = Selected();
    if (!selected || selected->m_type == EXTERNAL_EXTENSION)
        return;
    // Tells OnExternalsChanged which object the editor is using while RunEditor is still running.
    m_editing = selected;
    INT_PTR answer = IDCANCEL;
    bool returned;
    if (selected->m_type == EXTERNAL_SERVER_EXTENSION) {
        BCExternalParamsDialog editor(m_owner, selected, this);
        returned = RunEditor(editor, &answer);
    } else {
        BCExternalEditDialog editor(m_owner, selected, this);
        returned = RunEditor(editor, &answer);
    }
    m_editing = nullptr;
    // Tested before the answer, because even after IDOK the object is no longer in m_definitions
    // or the list box. The editor dialogs went out of scope with their blocks above, so nothing in
    // this method uses the object any more and it can be deleted.
    if (m_editingRemoved) {
        m_editingRemoved = false;
        delete selected;
        return;
    }
    if (!returned || answer != IDOK)
        return;
    m_list.Invalidate();
    m_changed = true;
}

void BCExternalsPrefsPage::OnRemove()
{
    const int row = m_list.GetCurSel();
    if (row == LB_ERR)
        return;
    if (ShowMessageText("Are you sure you want to delete\nthe external application", "Confirm delete external",
                        MB_YESNO | MB_ICONQUESTION, this)
        != IDYES)
        return;
    auto* definition = static_cast<BCExternalApp*>(m_list.GetItemDataPtr(row));
    // The row goes first, so that it never points to a deleted definition.
    m_list.DeleteString(row);
    for (int i = 0; i < m_definitions.GetCount(); ++i)
        if (m_definitions.At(i) == definition) {
            m_definitions.RemoveAt(i);
            break;
        }
    delete definition;
    m_changed = true;
    // Deleting the row sends no LBN_SELCHANGE, so the buttons are turned off by hand.
    EnableIds({IDC_EX_REMOVE, IDC_EX_EDIT}, false);
}

void BCExternalsPrefsPage::OnUpdateList()
{
    // Passes the version of the list already held. The button is then disabled, so that a second
    // click can't repeat the request.
    RequestExternals(Prefs().m_externalsVersion);
    EnableIds({IDC_EX_UPDATE}, false);
}

LRESULT BCExternalsPrefsPage::OnExternalsChanged(WPARAM add, LPARAM lParam)
{
    auto* definition = reinterpret_cast<BCExternalApp*>(lParam);
    if (!definition)
        return 0;
    if (!add) {
        // The message brings its own object, so the page's copy is looked up by version and not by
        // pointer.
        if (BCExternalApp* mine = m_definitions.FindByVersion(definition->m_version)) {
            // Posted, not sent: this handler finishes taking the object out of both lists before
            // the editor gets the close message. OnEdit then finds m_editingRemoved set and does
            // the delete.
            if (mine == m_editing)
                if (BCDialog* editor = GetSubDialog())
                    editor->PostMessage(B_MSG_CLOSE_WINDOW);
            for (int row = 0; row < m_list.GetCount(); ++row)
                if (m_list.GetItemDataPtr(row) == mine) {
                    m_list.DeleteString(row);
                    break;
                }
            for (int i = 0; i < m_definitions.GetCount(); ++i)
                if (m_definitions.At(i) == mine) {
                    m_definitions.RemoveAt(i);
                    break;
                }
            // An editor still open on it ends first; it is deleted after.
            if (mine == m_editing)
                m_editingRemoved = true;
            else
                delete mine;
        }
    } else {
        const bool known = (definition->m_version == -1 && m_definitions.Find(*definition))
                           || m_definitions.FindByVersion(definition->m_version);
        // A definition the page already has gets no second copy or row.
        if (!known) {
            auto* copy = new BCExternalApp(*definition);
            m_definitions.Add(copy);
            AddRow(copy);
        }
    }
    // An added one stays in the core's list; only a removed one is ours.
    if (!add)
        delete definition;
    return 0;
}

LRESULT BCExternalsPrefsPage::OnPageForward()
{
    // Without a change of the owner's, the shared list is neither rebuilt nor saved.
    if (!m_changed)
        return 0;
    // The objects move over rather than being copied. Taking index 0 each time keeps their order:
    // A, B, C arrive as A, B, C.
    g_externalApps.DeleteAll();
    while (m_definitions.GetCount() > 0)
        g_externalApps.Add(m_definitions.RemoveAt(0));
    g_externalApps.Save();
    // The rows still point to objects that now belong to g_externalApps, so they are cleared along
    // with the emptied m_definitions.
    m_list.ResetContent();
    m_changed = false;
    return 0;
}
