// The kick dialog: the list, the question, the count and the outcome.
#include "BCChatKickDialog.h"
#include "BCChatRoom.h"
#include "BCChatWindow.h"
#include "ChatCodes.h"
#include "ChatWindowIds.h"
#include <string>

namespace {

// Runs the requester's side of a kick vote: a double-click on a member asks for confirmation,
// starts the vote, and the outcome box is followed by the end of the dialog. Votes, departures and
// timer ticks all feed m_vote, and whichever of them finishes it leads to Finish, which m_done
// lets through once. Messages still arrive while a box is open, so m_box, m_selected and
// m_closeRequested carry what happened meanwhile to the code that waits for the box.
std::string Outcome(const char* format, const char* nick, int votesFor, int votesAgainst)
{
    char text[300];
    _snprintf(text, sizeof text, format, nick, votesFor, votesAgainst);
    // _snprintf writes no terminator when the text fills the buffer, as a long nick could make it
    // do.
    text[sizeof text - 1] = 0;
    return text;
}

} // namespace

BCChatKickDialog::BCChatKickDialog(BCChatRoom* room, BCChatWindow* window)
    : BCChatDialog(IDD_CHAT_KICK, nullptr, nullptr), m_room(room), m_window(window), m_vote(room)
{
}

BCChatKickDialog::~BCChatKickDialog() = default;

BOOL BCChatKickDialog::OnInitDialog()
{
    BCChatDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_KICK_LIST));
    for (int i = 0; i < m_room->ConnectedCount(); ++i) {
        BCChatParticipant* p = m_room->Connected(i);
        const int index = list->AddString(p->GetNick());
        // The item data identifies the member, so equal nicks in the list don't matter.
        list->SetItemData(index, p->GetUin());
    }
    SendDlgItemMessage(IDC_KICK_ANIMATION, ACM_OPENA, 0, LPARAM(MAKEINTRESOURCEA(IDR_CHAT_WAITING_AVI)));
    return TRUE;
}

void BCChatKickDialog::PostNcDestroy()
{
    // The window is told before the base call, in which this modeless dialog deletes itself.
    if (m_window && ::IsWindow(m_window->m_hWnd))
        m_window->SendMessage(B_WM_CHAT_EVENT, BC_CHAT_EV_KICK_DIALOG_GONE, 0);
    BCChatDialog::PostNcDestroy();
}

// The dialog's boxes close with it, not with a member: it watches the
// member of its question itself.
int BCChatKickDialog::RunBox(const char* text, const char* caption, int style, uint32_t key1, uint32_t key2)
{
    BCChatMessageBox box(text, caption, style, this);
    // The box lives on this function's stack, so m_box is valid only until the box returns and is
    // cleared at once.
    m_box = &box;
    const int result = m_window->RunMessageBox(box, key1, key2);
    m_box = nullptr;
    return result;
}

bool BCChatKickDialog::Confirm(uint32_t uin)
{
    BCChatParticipant* p = m_room->FindConnected(uin);
    // Also refused while a vote runs or another box is open, so there is one question at a time.
    if (!p || m_vote.IsStarted() || m_box)
        return false;
    // While the question is open, OnLeft compares this with whoever leaves and closes the box on a
    // match.
    m_selected = uin;
    char text[200];
    _snprintf(text, sizeof text, "Are you sure you want to kick\nuser %s ?", p->GetNick());
    text[sizeof text - 1] = 0;
    const int answer = RunBox(text, "Kick User?", 1, 0, 0);
    const uint32_t chosen = m_selected;
    m_selected = 0;
    // A close asked for during the box was put off until now. The dialog may be deleted by
    // DestroyWindow, so no member is used after it.
    if (m_closeRequested) {
        DestroyWindow();
        return true;
    }
    // The member is looked up again, because he may have left while the question was open.
    if (answer == IDOK && chosen && m_room->FindConnected(chosen))
        StartVote(chosen);
    return true;
}

void BCChatKickDialog::StartVote(uint32_t target)
{
    if (BCChatParticipant* p = m_room->FindConnected(target))
        m_targetNick = p->GetNick();
    m_vote.Start(target);
    // The list stays disabled from here on: a dialog runs one vote and then goes.
    GetDlgItem(IDC_KICK_LIST)->EnableWindow(FALSE);
    SendDlgItemMessage(IDC_KICK_ANIMATION, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, -1));
    SetDlgItemText(IDC_KICK_STATUS, "Sent Request,Waiting For Reply.");
    ShowCounts();
    SetTimer(TIMER_ID, TICK_MS, nullptr);
    // Start may leave the vote already finished, and then the outcome is shown without waiting for
    // an answer or a tick.
    if (m_vote.IsFinished())
        Finish();
}

void BCChatKickDialog::ShowCounts()
{
    SetDlgItemInt(IDC_KICK_FOR, UINT(m_vote.GetVotesFor()), FALSE);
    SetDlgItemInt(IDC_KICK_AGAINST, UINT(m_vote.GetVotesAgainst()), FALSE);
    SetDlgItemInt(IDC_KICK_LEFT, UINT(m_vote.GetPendingCount()), FALSE);
}

void BCChatKickDialog::OnVote(uint32_t voter, uint32_t target, bool inFavour)
{
    // A vote that isn't accepted changes no count, so there is nothing to redraw.
    if (!m_vote.OnVote(voter, target, inFavour))
        return;
    ShowCounts();
    if (m_vote.IsFinished())
        Finish();
}

void BCChatKickDialog::OnLeft(uint32_t uin)
{
    // Once the vote is over, the kicked member goes as soon as his notice
    // is out, even while the outcome is being sent: the dialog finishes
    // and closes after its box.
    if (m_done || m_vote.IsFinished())
        return;
    if (m_box && m_selected == uin)
        m_box->PostMessage(BC_CHAT_MSG_CLOSE);
    if (m_vote.IsStarted() && uin == m_vote.GetTarget()) {
        m_vote.OnLeft(uin); // ends the vote with nothing sent
        RequestClose();
        return;
    }
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_KICK_LIST));
    // Goes from the last entry to the first, because a deletion moves the later entries down by
    // one.
    for (int i = list->GetCount() - 1; i >= 0; --i)
        if (list->GetItemData(i) == uin)
            list->DeleteString(UINT(i));
    const bool was = m_vote.IsFinished();
    // A departing voter can be the last one awaited, so his leaving may finish the vote.
    m_vote.OnLeft(uin);
    if (!was && m_vote.IsFinished()) {
        ShowCounts();
        Finish();
    }
}

void BCChatKickDialog::Finish()
{
    if (m_done)
        return;
    // Set before the box opens: ticks and votes can still arrive while it is shown and must not
    // start a second outcome.
    m_done = true;
    KillTimer(TIMER_ID);
    SendDlgItemMessage(IDC_KICK_ANIMATION, ACM_STOP);
    const uint32_t target = m_vote.GetTarget();
    const std::string nick = m_targetNick;
    if (m_vote.WasKicked()) {
        // Sent before the box, so the removal doesn't wait for the requester to press OK.
        m_window->SendMessage(B_WM_CHAT_EVENT, BC_CHAT_EV_VOTED_OUT, LPARAM(target));
        RunBox(Outcome("User %s Kicked.      \nFor - %d\nAgainst - %d", nick.c_str(), m_vote.GetVotesFor(),
                       m_vote.GetVotesAgainst())
                   .c_str(),
               "User Was Kicked", 1, 0, 0);
    } else {
        RunBox(Outcome("User %s Not Kicked.      \nFor - %d\nAgainst - %d", nick.c_str(), m_vote.GetVotesFor(),
                       m_vote.GetVotesAgainst())
                   .c_str(),
               "User Not Kicked", 1, 0, 0);
    }
    DestroyWindow();
}

void BCChatKickDialog::RequestClose()
{
    // RunBox is still running on this object while a box is open, so destroying the dialog now
    // would pull it from under that call. The box is asked to close, and the dialog goes once it
    // has returned.
    if (m_box) {
        m_closeRequested = true;
        m_box->PostMessage(BC_CHAT_MSG_CLOSE);
        return;
    }
    DestroyWindow();
}

BOOL BCChatKickDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_KICK_LIST && HIWORD(wParam) == LBN_DBLCLK) {
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_KICK_LIST));
        const int sel = list->GetCurSel();
        // GetCurSel gives a negative value when nothing is selected.
        if (sel >= 0)
            Confirm(uint32_t(list->GetItemData(sel)));
        return TRUE;
    }
    return BCChatDialog::OnCommand(wParam, lParam);
}

LRESULT BCChatKickDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == TIMER_ID) {
            m_vote.OnTimer();
            // The vote stays finished while the outcome box is open, so m_done is tested as well.
            if (m_vote.IsFinished() && !m_done) {
                ShowCounts();
                Finish();
            }
            return 0;
        }
        break;
    case WM_CLOSE:
    // Both kinds of close go through RequestClose and not to the base class, which would destroy
    // the dialog at once even with a box open.
    case BC_CHAT_MSG_CLOSE:
        RequestClose();
        return 0;
    default:
        break;
    }
    return BCChatDialog::WindowProc(message, wParam, lParam);
}
