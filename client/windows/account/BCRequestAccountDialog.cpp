// The request-account dialog's steps, its connection and the server's two
// answers. Every failure ends offline with the animation stopped.
#include "BCRequestAccountDialog.h"

#include "AccountDialogIds.h"
#include "AccountHelpers.h"
#include "BusyAnimation.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCSignInDialog.h"
#include "BCTextEntryDialog.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "Departments.h"
#include "MessageBoxes.h"
#include "PendingRequests.h"
#include "PeriodicWork.h"
#include "Requests.h"
#include "ServerList.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include <commctrl.h>
#include <memory>

// Leads the user through notes, details, reason and sending, where each completed step opens the
// next button. Notes and sending share one road through the server: Connect goes online,
// OnListenerReady tests the connection, and OnConnectionTested sends whichever request m_notes
// asks for. The replies arrive in OnNotesReply and OnRequestReply, which end the wait. While
// m_busy is set, Cancel stops the wait instead of closing the dialog.
BEGIN_MESSAGE_MAP(BCRequestAccountDialog, BCDialog)
    ON_BN_CLICKED(IDC_REQUEST_NOTES, OnNotes)
    ON_BN_CLICKED(IDC_REQUEST_DETAILS, OnDetails)
    ON_BN_CLICKED(IDC_REQUEST_REASON, OnReason)
    ON_BN_CLICKED(IDC_REQUEST_SEND, OnSend)
    ON_MESSAGE(B_MSG_SESSION, OnConnectResult)
    ON_MESSAGE(B_MSG_SOCKETS, OnListenerReady)
    ON_MESSAGE(BC_MSG_SEARCH_REPLY, OnConnectionTested)
    ON_MESSAGE(BC_MSG_REGISTRATION_NOTES, OnNotesReply)
    ON_MESSAGE(BC_MSG_REGISTRATION_REPLY, OnRequestReply)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
END_MESSAGE_MAP()

namespace {

constexpr int MAX_REASON = 450;
// One runner shared by all dialogs of this class. While it is null, OnDetails takes the step as
// answered with IDOK.
BCRequestAccountDialog::DetailsRunner g_detailsRunner = nullptr;

} // namespace

void BCRequestAccountDialog::SetDetailsRunner(DetailsRunner runner) { g_detailsRunner = runner; }

BCRequestAccountDialog::BCRequestAccountDialog(BCOwner* owner, CWnd* parent)
    : BCDialog(owner, IDD_REQUEST_ACCOUNT, GetSharedImageList() ? GetIcon(38) : nullptr, nullptr, 0, parent),
      m_newOwner(owner)
{
}

// The result is never null, which Fail relies on when it looks at the first character.
const char* BCRequestAccountDialog::FailureText(int code)
{
    // The sign-in's texts, but for the refusal of a login, which a request
    // never gets.
    return code == 113 ? "" : BCSignInDialog::StatusText(code);
}

BOOL BCRequestAccountDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    OpenBusyAnimation(this, IDC_REQUEST_ANIMATION);
    EnableButtons(true);
    return TRUE;
}

void BCRequestAccountDialog::Animate(bool play) { PlayBusyAnimation(this, IDC_REQUEST_ANIMATION, play); }

void BCRequestAccountDialog::EnableButtons(bool on, bool notesOnly)
{
    // The flags record how far the user has come, and on and notesOnly only narrow that. With
    // m_detailsOpen set and the other two clear, EnableButtons(true) enables notes and details;
    // with notesOnly just notes.
    GetDlgItem(IDC_REQUEST_NOTES)->EnableWindow(on);
    GetDlgItem(IDC_REQUEST_DETAILS)->EnableWindow(on && !notesOnly && m_detailsOpen);
    GetDlgItem(IDC_REQUEST_REASON)->EnableWindow(on && !notesOnly && m_reasonOpen);
    GetDlgItem(IDC_REQUEST_SEND)->EnableWindow(on && !notesOnly && m_sendOpen);
}

void BCRequestAccountDialog::OnDetails()
{
    if (!m_newOwner)
        return;
    INT_PTR answer = g_detailsRunner ? g_detailsRunner(m_newOwner, this) : IDOK;
    if (answer != IDOK)
        return;
    m_reasonOpen = true;
    EnableButtons(true);
}

void BCRequestAccountDialog::OnReason()
{
    BCTextEntryDialog entry(nullptr, MAX_REASON, IDS_REQUEST_REASON_CAPTION, IDS_REQUEST_REASON_PROMPT, m_reason, -1,
                            this);
    // If this dialog was asked to close while the entry was open, the text is dropped and nothing
    // here is changed.
    if (RunSubDialog(entry) != IDOK || m_subDialog.IsClosePending())
        return;
    m_reason = entry.GetText();
    m_sendOpen = true;
    EnableButtons(true);
}

void BCRequestAccountDialog::Connect(bool notes)
{
    m_busy = true;
    // Remembered because the choice is needed only later, when the connection test has been
    // answered.
    m_notes = notes;
    GoOnline(this, 1, 0);
    Animate(true);
    EnableButtons(false);
}

LRESULT BCRequestAccountDialog::OnConnectResult(WPARAM code, LPARAM)
{
    OnConnectReply(this, code);
    // 114 leaves the buttons disabled, as OnListenerReady continues from there.
    if (code != 114)
        EnableButtons(true);
    return 1;
}

LRESULT BCRequestAccountDialog::OnListenerReady(WPARAM, LPARAM)
{
    RequestConnectionTest(this);
    return 1;
}

LRESULT BCRequestAccountDialog::OnConnectionTested(WPARAM code, LPARAM)
{
    if (code != 114) {
        // The buttons stay as they are until Cancel.
        Fail(int(code));
        return 1;
    }
    // The server becomes the default only here, once the test has shown that it can be reached.
    if (BCServerEntry* server = m_newOwner ? m_newOwner->m_preferences.GetCurrentServer() : nullptr)
        SaveDefaultServer(server->m_port, server->m_host);
    if (m_notes)
        RequestRegistrationQuery(this);
    else if (m_newOwner)
        RequestRegistration(*m_newOwner, m_reason, this);
    return 1;
}

void BCRequestAccountDialog::Fail(int code)
{
    // m_busy is left alone: a caller that doesn't go on to EndWait leaves the dialog waiting, and
    // the next Cancel clears that up.
    Animate(false);
    ShowRegisterState();
    const char* text = FailureText(code);
    // Codes without a text stop the animation and go offline without showing an empty box.
    if (*text)
        ShowMessageText(text, nullptr, MB_ICONEXCLAMATION, this);
}

void BCRequestAccountDialog::EndWait()
{
    ShowRegisterState();
    m_busy = false;
    g_pendingRequests.ForgetWindow(this);
    Animate(false);
}

bool BCRequestAccountDialog::ReadNotes(BCProtocolPacket& packet, CString& note, bool& open)
{
    try {
        // The reads follow the order of the reply: note, open flag, pin header, departments,
        // details. A reply that ends early throws out of one of them and gives false.
        packet.Seek(0);
        std::unique_ptr<char[]> text(packet.ReadNewString());
        note = text ? text.get() : "";
        open = packet.ReadByte() != 0;
        // Without an owner there is nowhere to store the rest, so the note and the flag alone are
        // read.
        if (m_newOwner) {
            BCDepartmentInfo& info = m_newOwner->m_preferences.m_departmentInfo;
            ReplaceStringFromStream(&info.m_pinHeader, packet);
            info.m_departments.ReadFromPacket(packet);
            m_newOwner->m_details.ReadFromPacket(packet);
        }
        return true;
    } catch (...) {
        return false;
    }
}

LRESULT BCRequestAccountDialog::OnNotesReply(WPARAM code, LPARAM packet)
{
    // The message passes ownership of the packet, so it is taken before the code is looked at and
    // freed on each path out.
    std::unique_ptr<BCProtocolPacket> reply(reinterpret_cast<BCProtocolPacket*>(packet));
    CString note;
    bool open = false;
    if (code != 114 || !reply || !ReadNotes(*reply, note, open)) {
        // A reply cut short is a failure too.
        Fail(code != 114 ? int(code) : 106);
        EndWait();
        // Only the notes button comes back, so the notes have to be fetched again before going on.
        EnableButtons(true, true);
        return 1;
    }
    // The wait ends before the note is shown, because a message box runs its own message loop and
    // Cancel must not find the dialog still busy.
    EndWait();
    ShowMessageText(note, "Administrator's Note", MB_ICONASTERISK, this);
    if (open) {
        m_detailsOpen = true;
        EnableButtons(true);
    } else {
        // Closing all three steps leaves the notes button as the only one enabled, even if a
        // reason had been entered before.
        m_detailsOpen = m_reasonOpen = m_sendOpen = false;
        EnableButtons(true);
        ShowMessageText("Registration has been disabled.", "Registration Disabled", MB_ICONHAND, this);
    }
    return 1;
}

LRESULT BCRequestAccountDialog::OnRequestReply(WPARAM code, LPARAM packet)
{
    std::unique_ptr<BCProtocolPacket> reply(reinterpret_cast<BCProtocolPacket*>(packet));
    CString answer;
    bool read = false;
    if (code == 114 && reply) {
        try {
            reply->Seek(0);
            std::unique_ptr<char[]> text(reply->ReadNewString());
            answer = text ? text.get() : "";
            // Set only after the text was read. A missing packet, another code and a short reply
            // thus all arrive at the same failure below.
            read = true;
        } catch (...) {
        }
    }
    if (!read) {
        Fail(code != 114 ? int(code) : 106);
        EndWait();
        EnableButtons(true);
        return 1;
    }
    EndWait();
    ShowMessageText(answer, nullptr, MB_ICONASTERISK, this);
    // The buttons are not enabled again after a success, so the same request can't be sent twice.
    SetDlgItemText(IDCANCEL, "Done");
    return 1;
}

LRESULT BCRequestAccountDialog::OnRequestsAborted(WPARAM code, LPARAM)
{
    // The buttons stay disabled until Cancel.
    Fail(int(code));
    return 1;
}

void BCRequestAccountDialog::OnCancel()
{
    // The first Cancel during a wait only abandons the request and brings back the buttons reached
    // so far; a second one closes the dialog.
    if (!m_busy) {
        BCDialog::OnCancel();
        return;
    }
    m_busy = false;
    g_pendingRequests.ForgetWindow(this);
    ShowRegisterState();
    Animate(false);
    EnableButtons(true);
}
