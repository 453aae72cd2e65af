// The mail-check dialog: start the check, show its progress, stop it, and
// hand new mail to a viewer as the owner's mail notice.
#include "BCEvent.h"
#include "BCOwner.h"
#include "BCPrefsPage.h"
#include "BCProtocolPacket.h"
#include "ClientMessages.h"
#include "CoreState.h"
#include "Openers.h"
#include "PrefsDialogIds.h"
#include "PrefsMailCheck.h"
#include "Requests.h"
#include "SharedGdiResources.h"
#include "ZCException.h"
#include <commctrl.h>
#include <cstdio>
#include <string>

// Runs one mail check and reports how it went. Opening the dialog starts the animation and sends
// the request with the dialog as its receiver; answers come back as BC_MSG_MAIL_CHECK_RESULT
// messages, where code 147 is an interim report and other codes end the check. The final answer
// clears m_running, so the button asks for a stop only before that. When new mail is counted, the
// dialog closes and an event built here goes to the owner and then to a viewer.
BEGIN_MESSAGE_MAP(BCMailCheckDialog, BCDialog)
    ON_MESSAGE(BC_MSG_MAIL_CHECK_RESULT, OnResult)
END_MESSAGE_MAP()

namespace {
constexpr int MAIL_CHECK_ICON = 52;
constexpr int32_t MAIL_VIEWER_SUBKEY = -1000;
constexpr const char* CONNECTED = "Successfully connected to e-mail server ";
} // namespace

BCMailCheckDialog::BCMailCheckDialog(const char* server, const char* account, const char* password, CWnd* parent)
    : BCDialog(g_owner, IDD_MAIL_CHECK, GetSharedImageList() ? GetIcon(MAIL_CHECK_ICON) : nullptr, nullptr, 0, parent),
      m_server(server ? server : ""), m_account(account ? account : ""), m_password(password ? password : "")
{
}

BOOL BCMailCheckDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    OpenWaitAnimation(this, IDC_MAIL_ANIMATION);
    Animate(true);
    RequestMailCheck(m_server, m_account, m_password, this);
    return TRUE;
}

void BCMailCheckDialog::Animate(bool on) { PlayAnimation(this, IDC_MAIL_ANIMATION, on); }

LRESULT BCMailCheckDialog::OnResult(WPARAM code, LPARAM value)
{
    CString status;
    // The check is still going on at this code, so the animation and m_running stay as they are;
    // value carries the number of messages.
    if (code == 147) {
        status.Format("%s\n%d messages waiting\nDownloading headers...", CONNECTED, int(value));
        SetDlgItemText(IDC_MAIL_STATUS, status);
        return 0;
    }
    Animate(false);
    SetDlgItemText(IDOK, "OK");
    m_running = false;
    if (code == 144) {
        if (const uint32_t count = CountNewMail(); count > 0) {
            ShowMailNotice(count);
            return 0;
        }
        status.Format("%s\nNo messages waiting", CONNECTED);
    } else {
        if (code == 102)
            status = value ? "Error connecting to e-mail server.  Please check e-mail server name."
                           : "Error connecting to e-mail server.  Please check your e-mail server settings.";
        else if (value == 2 || value == 3)
            status = "Authentication failed.  Make sure your server account name and password are correct.";
        SetDlgItemText(IDC_MAIL_STATUS, status);
        // 5 equals PREFS_TAB_CHECK_EMAIL in BCPrefsTab, so the number has to follow if the tabs
        // are reordered.
        OpenOwnerPrefs(5);
    }
    SetDlgItemText(IDC_MAIL_STATUS, status);
    SetActiveWindow();
    return 0;
}

void BCMailCheckDialog::OnButton()
{
    if (m_running)
        RequestMailQuit(this);
    m_running = false;
    BCDialog::OnCancel();
}

void BCMailCheckDialog::ShowMailNotice(uint32_t count)
{
    BCDialog::OnCancel();
    if (!g_owner)
        return;
    // Built as the server would send it, then read as any incoming event.
    char text[600];
    // The byte 0xFE parts the fields, and an empty field keeps its separator. For the nick Ann and
    // 4 messages the text is Mailer, three separators, Ann, a separator, 3, a separator, 4.
    snprintf(text, sizeof text, "%s%c%c%c%s%c3%c%s", "Mailer", 0xFE, 0xFE, 0xFE, g_owner->m_nick ? g_owner->m_nick : "",
             0xFE, 0xFE, std::to_string(count).c_str());
    BCProtocolPacket packet(270, 0);
    packet.WriteInt(1);
    packet.WriteShort(int16_t(EVENT_EMAIL));
    packet.WriteString(text);
    BCEvent* event = nullptr;
    try {
        // If the constructor throws, new releases the memory itself and there is nothing to
        // delete; the dialog is closed by then and no notice appears.
        event = new BCEvent(packet, 0);
    } catch (const ZCException&) {
        return;
    }
    g_owner->AddNewEvent(event);
    BCOpenerRequest request;
    request.user = g_owner;
    request.kind = KIND_EVENT_VIEWER;
    request.templateId = 126;
    request.data = event;
    request.parent = GetParent();
    if (OpenOrActivate(g_owner, KIND_EVENT_VIEWER, MAIL_VIEWER_SUBKEY, request)) {
        // An event handed to an opened viewer must not stay pending too. The match is by pointer,
        // and the loop ends after RemoveAt because later indexes have shifted.
        for (int i = 0; i < g_pendingEvents.GetCount(); ++i)
            if (g_pendingEvents[i] == event) {
                g_pendingEvents.RemoveAt(i);
                break;
            }
        ShowRightButtonNote();
    }
}

namespace {
// Returns the text at the cursor and moves the cursor past its terminating zero, to the start of
// the next text.
const char* NextText(const char*& cursor)
{
    const char* text = cursor;
    cursor += strlen(cursor) + 1;
    return text;
}
} // namespace

CWnd* MakeMailCheckDialog(const char* texts, CWnd* parent)
{
    if (!texts)
        return nullptr;
    const char* cursor = texts;
    // texts holds three zero-terminated strings back to back, so these calls must keep the order
    // server, account, password. A block with fewer terminators would be read past its end.
    const char* server = NextText(cursor);
    const char* account = NextText(cursor);
    const char* password = NextText(cursor);
    auto* dialog = new BCMailCheckDialog(server, account, password, parent);
    if (dialog->CreateModeless(IDD_MAIL_CHECK))
        return dialog;
    delete dialog;
    return nullptr;
}
