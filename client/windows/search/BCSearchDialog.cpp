// The search dialog: rows added and removed with the buttons moving along,
// the request, and the hand-over of the users found to the results.
#include "BCSearchDialog.h"

#include "BCContact.h"
#include "BCOwner.h"
#include "BCSearchResultsDialog.h"
#include "BCSearchTypePane.h"
#include "BusyAnimation.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "Requests.h"
#include "SearchDialogIds.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include "UserFields.h"
#include "UserWindows.h"
#include <commctrl.h>

namespace {
// The results dialog's word when it is left (wParam 1 Search Again, 2 closed).
constexpr UINT MSG_RESULTS_LEFT = BC_MSG_PAGE_ENTER;
constexpr WPARAM RESULTS_SEARCH_AGAIN = 1;

// These controls sit below the criterion rows and move as rows come and go.
const int MOVED_BUTTONS[] = {IDC_SEARCH_MORE, IDC_SEARCH_LESS, IDC_SEARCH_CLEAR_ALL,
                             IDC_SEARCH_STOP, IDC_SEARCH_NOW,  IDC_SEARCH_ANIMATION,
                             IDCANCEL};
} // namespace

// A search answers with one message for each user found and then an end message. An aborted
// request shares the end handler, which tells the cases apart by the code.
BEGIN_MESSAGE_MAP(BCSearchDialog, BCDialog)
    ON_BN_CLICKED(IDC_SEARCH_MORE, OnMore)
    ON_BN_CLICKED(IDC_SEARCH_LESS, OnLess)
    ON_BN_CLICKED(IDC_SEARCH_CLEAR_ALL, OnClearAll)
    ON_BN_CLICKED(IDC_SEARCH_NOW, OnSearchNow)
    ON_BN_CLICKED(IDC_SEARCH_STOP, OnStopSearch)
    ON_MESSAGE(BC_MSG_ADDRESS_NODE_ADDED, OnUserFound)
    ON_MESSAGE(BC_MSG_SEARCH_REPLY, OnSearchEnded)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnSearchEnded)
    ON_MESSAGE(MSG_RESULTS_LEFT, OnResultsLeft)
END_MESSAGE_MAP()

BCSearchDialog::BCSearchDialog(CWnd* parent, HWND ignoreTarget)
    : BCDialog(g_owner, IDD_SEARCH, GetSharedImageList() ? GetIcon(13) : nullptr, nullptr, 91, parent),
      m_ignoreTarget(ignoreTarget)
{
    // The first criterion exists before the window does; OnInitDialog builds its row. From then on
    // m_criteria and m_panes keep the same length and order.
    m_criteria.emplace_back(new BCSearchCriterion);
    m_criteria.back()->fieldKind = UserFieldTable[0].kind;
}

// Panes are freed in the body, before the members go, so no pane outlives the criterion it was
// given.
BCSearchDialog::~BCSearchDialog()
{
    for (BCSearchTypePane* pane : m_panes)
        delete pane;
}

BOOL BCSearchDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    for (auto& criterion : m_criteria)
        AddRow(criterion.get());
    EnableInputs();
    OpenBusyAnimation(this, IDC_SEARCH_ANIMATION);
    // Running modally means picking users for the ignore list, which has its own title and shows
    // no animation.
    if (IsModal()) {
        GetDlgItem(IDC_SEARCH_ANIMATION)->ShowWindow(SW_HIDE);
        SetWindowText("Search for users to add to your Ignore List ");
    }
    return TRUE;
}

// A negative dy moves the buttons up and shrinks the dialog. Positions are converted to client
// coordinates because child windows are placed relative to the parent's client area.
void BCSearchDialog::ShiftButtons(int dy)
{
    for (int id : MOVED_BUTTONS) {
        CWnd* button = GetDlgItem(id);
        CRect place;
        button->GetWindowRect(&place);
        ScreenToClient(&place);
        button->SetWindowPos(nullptr, place.left, place.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect frame;
    GetWindowRect(&frame);
    SetWindowPos(nullptr, 0, 0, frame.Width(), frame.Height() + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The pane keeps a plain pointer to a criterion that m_criteria must already own. Its height comes
// from the created window, and rows are spaced 3 pixels apart: with a height of 24 the step is 27,
// and rows start at 3, 30 and 57.
void BCSearchDialog::AddRow(BCSearchCriterion* criterion)
{
    // Only the first row gets the flag 1.
    auto* pane = new BCSearchTypePane(criterion, m_panes.empty() ? 1 : 0, this);
    pane->Create(IDD_SEARCH_ROW, this);
    CRect size;
    pane->GetWindowRect(&size);
    m_rowHeight = size.Height();
    int step = m_rowHeight + 3;
    ShiftButtons(step);
    CRect client;
    GetClientRect(&client);
    pane->SetWindowPos(nullptr, 0, int(m_panes.size()) * step + 3, client.Width(), m_rowHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    pane->ShowWindow(SW_SHOW);
    m_panes.push_back(pane);
}

// Keeps at least one row. The pane is destroyed before its criterion, to which it points, and the
// buttons move back by the same step AddRow used.
void BCSearchDialog::RemoveLastRow()
{
    if (m_panes.size() <= 1)
        return;
    BCSearchTypePane* pane = m_panes.back();
    m_panes.pop_back();
    pane->DestroyWindow();
    delete pane;
    m_criteria.pop_back();
    ShiftButtons(-(m_rowHeight + 3));
}

void BCSearchDialog::OnMore()
{
    if (int(m_panes.size()) >= MAX_ROWS)
        return;
    // Growing the vector moves only the owning pointers, so the criteria that existing panes point
    // at stay where they are.
    m_criteria.emplace_back(new BCSearchCriterion);
    m_criteria.back()->fieldKind = UserFieldTable[0].kind;
    AddRow(m_criteria.back().get());
    EnableInputs();
}

void BCSearchDialog::OnLess()
{
    RemoveLastRow();
    // EnableInputs would also end the searching state and unlock the other rows, so during a
    // search only this button is updated.
    if (m_searching) {
        GetDlgItem(IDC_SEARCH_LESS)->EnableWindow(m_panes.size() > 1);
        return;
    }
    EnableInputs();
}

void BCSearchDialog::OnClearAll()
{
    while (m_panes.size() > 1)
        RemoveLastRow();
    // The first row is emptied rather than removed, as the dialog must keep one.
    m_panes.front()->Reset();
    GetDlgItem(IDC_SEARCH_LESS)->EnableWindow(FALSE);
    GetDlgItem(IDC_SEARCH_MORE)->EnableWindow(TRUE);
}

// Besides enabling the controls this clears m_searching, which is how a search is marked as over.
// More is off at ten rows and Less at one.
void BCSearchDialog::EnableInputs()
{
    GetDlgItem(IDC_SEARCH_CLEAR_ALL)->EnableWindow(TRUE);
    GetDlgItem(IDC_SEARCH_NOW)->EnableWindow(TRUE);
    for (BCSearchTypePane* pane : m_panes)
        pane->EnableWindow(TRUE);
    GetDlgItem(IDC_SEARCH_MORE)->EnableWindow(int(m_panes.size()) < MAX_ROWS);
    GetDlgItem(IDC_SEARCH_LESS)->EnableWindow(m_panes.size() > 1);
    m_searching = false;
}

void BCSearchDialog::Animate(BOOL on) { PlayBusyAnimation(this, IDC_SEARCH_ANIMATION, on); }

void BCSearchDialog::OnSearchNow()
{
    if (m_searching)
        return;
    // Every row must store its input before anything is sent; the first that fails stops the
    // search.
    for (BCSearchTypePane* pane : m_panes)
        if (!pane->StoreCriterion())
            return;
    // The first row has no row before it to be joined to, so its connector gets a value of its
    // own.
    m_criteria.front()->connector = 255;
    std::vector<const BCSearchCriterion*> criteria;
    for (auto& criterion : m_criteria)
        criteria.push_back(criterion.get());
    if (!RequestSearch(criteria, this)) {
        ShowConnectionError(126, this);
        return;
    }
    // State and controls change only after the request was accepted; on a failure above, the
    // dialog stays ready for another try.
    Animate(TRUE);
    m_resultsShown = false;
    m_searching = true;
    GetDlgItem(IDC_SEARCH_MORE)->EnableWindow(FALSE);
    GetDlgItem(IDC_SEARCH_CLEAR_ALL)->EnableWindow(FALSE);
    GetDlgItem(IDC_SEARCH_NOW)->EnableWindow(FALSE);
    for (BCSearchTypePane* pane : m_panes)
        pane->EnableWindow(FALSE);
    GetDlgItem(IDC_SEARCH_LESS)->EnableWindow(m_panes.size() > 1);
}

void BCSearchDialog::OnStopSearch()
{
    // Pending requests are dropped for this window first, so the stopped search no longer reports
    // here.
    g_pendingRequests.ForgetWindow(this);
    Animate(FALSE);
    EnableInputs();
}

// Takes over the first user found and opens the results in one of two ways: as a local modal
// dialog in ignore-list mode, or as a separate registered window with this dialog hidden behind
// it.
void BCSearchDialog::ShowResults(BCContact* first)
{
    if (IsModal()) {
        BCSearchResultsDialog results(first, this, m_ignoreTarget, this);
        // The dialog lives on the stack, so the pointer is valid only while it runs. Users found
        // meanwhile reach it through OnUserFound.
        m_results = &results;
        RunSubDialog(results);
        m_results = nullptr;
        if (m_subDialog.IsClosePending())
            PostMessage(B_MSG_CLOSE_WINDOW);
        return;
    }
    BCOpenerRequest request;
    request.user = first;
    request.kind = KIND_SEARCH_RESULTS;
    request.templateId = IDD_SEARCH_RESULTS;
    request.data = this;
    request.parent = GetParent();
    BCWindowMaker maker = GetWindowMaker(KIND_SEARCH_RESULTS);
    CWnd* window = maker ? maker(request) : nullptr;
    if (!window || !g_owner) {
        // No results window took the user, so it is freed here, and the flag is reset so that the
        // next user found tries again.
        delete first;
        m_resultsShown = false;
        return;
    }
    ShowWindow(SW_HIDE);
    m_results = static_cast<BCSearchResultsDialog*>(window);
    g_owner->m_windows.Add(window, KIND_SEARCH_RESULTS, WINDOW_NO_SUBKEY);
    // While hidden, this dialog is listed under the results' key and so does not count as an open
    // search; OnResultsLeft restores its own key.
    g_owner->m_windows.SetKeyOfWindow(this, KIND_SEARCH_RESULTS);
    window->ShowWindow(SW_SHOW);
}

LRESULT BCSearchDialog::OnUserFound(WPARAM, LPARAM user)
{
    auto* found = reinterpret_cast<BCContact*>(user);
    if (!found)
        return 0;
    if (!m_resultsShown) {
        // Set before ShowResults because a modal run handles messages inside that call: a second
        // user arriving then must join the open results, not open another dialog.
        m_resultsShown = true;
        ShowResults(found);
        return 0;
    }
    // The user is owned by whoever receives it, so one arriving after the results are gone is
    // freed.
    if (m_results)
        m_results->AddFoundUser(found);
    else
        delete found;
    return 0;
}

// An end that comes after the search was stopped is ignored. Code 114 with no user shown means
// nothing matched; any other code is shown as a connection error. Once results were shown, the end
// passes without a message.
LRESULT BCSearchDialog::OnSearchEnded(WPARAM code, LPARAM)
{
    if (!m_searching)
        return 0;
    Animate(FALSE);
    EnableInputs();
    if (m_resultsShown)
        return 0;
    if (code == 114)
        ShowMessageText("No matching user was found.", "No User Was Found", MB_OK | MB_ICONEXCLAMATION, this);
    else
        ShowConnectionError(int(code), this);
    return 0;
}

// Leaving the results also ends a search still running. The dialog returns only for Search Again
// and only if no other search window is registered; otherwise it closes itself.
LRESULT BCSearchDialog::OnResultsLeft(WPARAM how, LPARAM)
{
    g_pendingRequests.ForgetWindow(this);
    m_results = nullptr;
    m_resultsShown = false;
    Animate(FALSE);
    bool otherSearch = false;
    if (g_owner)
        for (int i = 0; i < g_owner->m_windows.GetCount(); ++i) {
            BCWindowEntry* entry = g_owner->m_windows.EntryAt(i);
            if (entry->m_key == KIND_SEARCH && entry->m_window != this)
                otherSearch = true;
        }
    if (how == RESULTS_SEARCH_AGAIN && !otherSearch) {
        ShowWindow(SW_SHOW);
        EnableInputs();
        if (!IsModal() && g_owner)
            g_owner->m_windows.SetKeyOfWindow(this, KIND_SEARCH);
        return 0;
    }
    // Posted: the results dialog that sent this is still inside its call.
    PostMessage(WM_CLOSE);
    return 0;
}

// A running sub-dialog is asked to close first, and ShowResults then posts this dialog's own close
// once the modal run has returned. In the other mode the results window is unregistered, and gets
// a posted close if that call answers false.
BOOL BCSearchDialog::CanClose()
{
    if (m_subDialog.GetDialog()) {
        m_subDialog.RequestClose();
        return TRUE;
    }
    if (m_results && !UnregisterUserWindow(g_owner, m_results))
        m_results->PostMessage(B_MSG_CLOSE_WINDOW);
    return TRUE;
}
