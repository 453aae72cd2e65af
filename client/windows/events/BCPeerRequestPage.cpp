// The shared part of the peer request pages: the refuse menu and the
// requests that can no longer be answered.
#include "BCPeerRequestPage.h"
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCTextEntryDialog.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreState.h"
#include "MessageBoxes.h"

namespace {

// Handed to the reason entry as its limit; the longest refusal text the owner can type.
constexpr int kReasonLimit = 500;
constexpr UINT kReasonCaption = 61335;
constexpr UINT kReasonPrompt = 61336;
constexpr UINT kBusyText = 61333;
constexpr UINT kLaterText = 61334;

// Why a request cannot be answered: its text and caption.
struct Unanswerable {
    // The code arrives as the WPARAM of B_WM_TRANSFER_COMMAND; text and caption are string
    // resource ids for ShowResourceMessage.
    WPARAM code;
    UINT text, caption;
};
const Unanswerable kUnanswerable[] = {
    {104, 61288, 61289},
    {120, 61294, 61295},
    {134, 61311, 61310},
    {135, 61454, 61453},
};
// OnRequestState starts from this row, so code 105 and every code absent from the table show it.
const Unanswerable kOtherSideGone = {105, 61292, 61293};

// The outcome of an answered event as the code the page tells.
WPARAM CodeOfOutcome(int32_t outcome)
{
    // An outcome of 5, for example, becomes code 104 and so the text 61288. Zero means there is
    // nothing to report, and ReportIfAnswered then lets the page go on.
    switch (outcome) {
    case 4:
        return 134;
    case 5:
        return 104;
    case 6:
        return 105;
    case 7:
        return 120;
    case 11:
        return 135;
    default:
        return 0;
    }
}

} // namespace

BEGIN_MESSAGE_MAP(BCPeerRequestPage, BCEventPage)
    ON_MESSAGE(B_WM_TRANSFER_COMMAND, OnRequestState)
END_MESSAGE_MAP()

BCPeerRequestPage::BCPeerRequestPage(BCContact* shown, UINT templateId, UINT helpId, CWnd* viewer)
    : BCEventPage(shown, templateId, helpId, viewer)
{
}

int16_t BCPeerRequestPage::Sequence() const { return m_event ? int16_t(m_event->m_sequence) : 0; }

void BCPeerRequestPage::FinishRequest()
{
    // The buttons go off first because the viewer can stay open on this page while further events
    // wait.
    DisableButtons();
    Finished();
}

UINT BCPeerRequestPage::TrackUnderButton(CMenu* menu, int buttonId)
{
    // A missing menu or button gives 0, the same as a menu closed without a choice, so callers
    // need a single test.
    CWnd* button = GetDlgItem(buttonId);
    if (!menu || !button)
        return 0;
    RECT r{};
    button->GetWindowRect(&r);
    int x = (r.left + r.right) / 2;
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id, and TPM_NONOTIFY keeps it from
    // notifying the page as well.
    UINT flags = TPM_CENTERALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTBUTTON;
    int y = r.bottom;
    // Above the button when the menu would reach the bottom of the screen.
    int height = ::GetSystemMetrics(SM_CYMENU) * (menu->GetMenuItemCount() + 1);
    // The height counts one row more than the items. Four items of 20 pixels count as 100, so
    // below a button ending at 520 on a screen of 600 the menu moves up.
    if (y + height > ::GetSystemMetrics(SM_CYSCREEN)) {
        y = r.top;
        flags |= TPM_BOTTOMALIGN;
    }
    // The button looks pressed while the menu is open; TrackPopupMenu returns only after it has
    // closed.
    static_cast<CButton*>(button)->SetState(TRUE);
    UINT command = UINT(menu->TrackPopupMenu(flags, x, y, this));
    static_cast<CButton*>(button)->SetState(FALSE);
    return command;
}

void BCPeerRequestPage::OnRefuseButton(int buttonId)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_REFUSE_MENU))
        return;
    if (UINT command = TrackUnderButton(menu.GetSubMenu(0), buttonId))
        AnswerRefusal(command);
}

void BCPeerRequestPage::AnswerRefusal(UINT command)
{
    // Status 1 goes with every refusal except the away one, which sends 4. The text stays empty
    // unless an item fills it.
    uint32_t status = 1;
    std::string text;
    switch (command) {
    case ID_REFUSE_PLAIN:
        break;
    case ID_REFUSE_BUSY:
        text = LoadResourceText(kBusyText);
        break;
    case ID_REFUSE_LATER:
        text = LoadResourceText(kLaterText);
        break;
    case ID_REFUSE_AWAY:
        status = 4;
        if (g_owner && g_owner->m_preferences.m_awayText)
            text = g_owner->m_preferences.m_awayText;
        break;
    case ID_REFUSE_REASON: {
        BCTextEntryDialog entry(m_owner, kReasonLimit, kReasonCaption, kReasonPrompt, nullptr, -1, this);
        // Cancel, or a close that CloseIfPending reports, leaves before anything is sent, so the
        // request stays unanswered.
        if (RunSubDialog(entry) != IDOK || CloseIfPending())
            return;
        text = entry.GetText();
        break;
    }
    default:
        return;
    }
    SendAnswer(status, text.c_str());
    // The outcome has to be recorded before FinishRequest, which can close the viewer if this was
    // its last event.
    SetOutcome(1);
    FinishRequest();
}

bool BCPeerRequestPage::ReportIfAnswered(BCEvent* event)
{
    WPARAM code = event ? CodeOfOutcome(event->m_outcome) : 0;
    if (!code)
        return false;
    // Posted, not sent, so the caller returns before the message box opens and the page finishes.
    PostMessage(B_WM_TRANSFER_COMMAND, code);
    return true;
}

LRESULT BCPeerRequestPage::OnRequestState(WPARAM code, LPARAM)
{
    if (BCDialog* sub = GetSubDialog())
        sub->PostMessage(B_MSG_CLOSE_WINDOW);
    CWnd* viewer = GetParent();
    if (viewer && viewer->IsIconic())
        viewer->ShowWindow(SW_RESTORE);
    DisableButtons();
    const Unanswerable* row = &kOtherSideGone;
    for (const Unanswerable& candidate : kUnanswerable)
        if (candidate.code == code)
            row = &candidate;
    // The box runs its own message loop, in which the page can be destroyed. The copied handle can
    // still be tested afterwards without touching the object.
    HWND self = m_hWnd;
    ShowResourceMessage(row->text, row->caption, MB_ICONSTOP, viewer);
    if (::IsWindow(self))
        Finished();
    return 0;
}
