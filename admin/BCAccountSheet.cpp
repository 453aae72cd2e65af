// The user sheet's opening, its buttons, the save and its replies, and the
// registration notice's mail.
#include "BCAccountSheet.h"
#include "AdminHelpers.h"
#include "AdminMessages.h"
#include "AdminState.h"
#include "BCAccountPage.h"
#include "BCDatabaseClient.h"
#include "BCOfflineMessageRequest.h"
#include "BCTextDialog.h"
#include "BCUsedUinList.h"
#include "BCUserRecord.h"
#include "BCWinsock.h"
#include "KestrimIds.h"
#include "PipeClient.h"
#include "RegistrationNotice.h"
#include <string>

namespace {

constexpr int kDisableTextLimit = 400;
// Shared by the offline message and the message sent at once through the server.
constexpr int kMessageLimit = 450;
constexpr int kNoticeLimit = 5000;
// Used only when the settings hold no subject at all (null); a subject set to an empty string is
// kept as it is.
constexpr const char* kDefaultSubject = "Kiv Registration";

// These values index both kTabs and the page list, so the pages must be appended in this order in
// OnInitDialog. PrepareNextUser casts the page at PAGE_MAIN to the Main page type without a check.
enum { PAGE_MAIN, PAGE_BUSINESS, PAGE_HOME, PAGE_ABOUT };
const char* const kTabs[] = {"Main", "Business", "Home", "About"};

} // namespace

// Turns the way the sheet was opened into the four flags that steer it. Each row is filled by
// position, so the columns must keep the order of the BCSheetSetup fields.
BCSheetSetup SheetSetupOf(BCSheetOpener opener)
{
    //                                 existing keepOpen fetch  editable
    switch (opener) {
    case SHEET_NEW_USER:
        return {false, true, false, true};
    case SHEET_COPY_USER:
        return {false, true, true, true};
    case SHEET_USER_PROPERTIES:
    case SHEET_ONLINE_USER:
        return {true, false, true, true};
    case SHEET_ADD_REQUEST:
        return {false, false, false, true};
    case SHEET_VIEW_REQUEST:
        return {false, false, false, false};
    }
    // An opener outside the list gets the most restricted sheet: read-only, nothing fetched,
    // closed after use.
    return {false, false, false, false};
}

// Picks the setup and the UIN to fetch, then runs the other overload. A UIN of 0 means no fetch.
// With SHEET_USER_PROPERTIES, no fetchUin and a record whose uin is 1234, user 1234 is fetched; a
// given fetchUin wins over the record's own.
INT_PTR RunAccountSheet(BCSheetOpener opener, BCUserRecord*& record, CWnd* parent, bool* inserted, uint32_t fetchUin)
{
    const BCSheetSetup setup = SheetSetupOf(opener);
    return RunAccountSheet(record, setup, setup.fetch ? (fetchUin ? fetchUin : record->uin) : 0, parent, inserted);
}

// Runs the sheet modally. The record is passed by reference because a fetch makes the sheet delete
// the caller's record and adopt the fetched one.
INT_PTR RunAccountSheet(BCUserRecord*& record, const BCSheetSetup& setup, uint32_t fetchUin, CWnd* parent,
                        bool* inserted)
{
    BCAccountSheet sheet(record, setup, fetchUin, parent);
    const INT_PTR result = sheet.DoModal();
    // Must happen whatever the result: after a fetch the caller's old pointer is dangling, and the
    // caller deletes the one written here.
    record = sheet.GetRecord();
    // Reported apart from the result, because a sheet that stays open after an insert is later
    // closed with the cancel button although users were added.
    if (inserted)
        *inserted = sheet.Inserted();
    return result;
}

void OpenNewUserSheet(CWnd* parent)
{
    BCUserRecord* record = new BCUserRecord();
    RunAccountSheet(SHEET_NEW_USER, record, parent);
    // This may be a different object from the one created above, since the sheet can replace it.
    delete record;
}

void OpenCopyUserSheet(const BCUserRecord& selected, CWnd* parent)
{
    // The copy has no UIN; the sheet fetches the selected user's details.
    BCUserRecord* record = new BCUserRecord(selected, false);
    // The selected UIN is passed explicitly, as the copy has none for RunAccountSheet to fall back
    // on.
    RunAccountSheet(SHEET_COPY_USER, record, parent, nullptr, selected.uin);
    delete record;
}

// Edits a copy, so the selected record is untouched. On IDOK the caller owns the returned record
// and must delete it; on any other result the record is freed here and null is returned.
BCUserRecord* OpenUserPropertiesSheet(const BCUserRecord& selected, CWnd* parent, BCSheetOpener opener)
{
    BCUserRecord* record = new BCUserRecord(selected, true);
    if (RunAccountSheet(opener, record, parent) == IDOK)
        return record;
    delete record;
    return nullptr;
}

BEGIN_MESSAGE_MAP(BCAccountSheet, BCTabSheetDialog)
    ON_MESSAGE(WM_DB_UPDATE_USER, OnUpdateReply)
    ON_MESSAGE(WM_DB_INSERT_USER, OnInsertReply)
    ON_MESSAGE(WM_DB_DELETE_OFFLINE_MESSAGES, OnDeleteMessagesReply)
    ON_MESSAGE(WM_DB_STORE_OFFLINE_MESSAGE, OnStoreMessageReply)
    ON_MESSAGE(WM_DB_GET_USER_FOUND, OnUserFound)
    ON_MESSAGE(WM_DB_GET_USER_MISSING, OnUserMissing)
    ON_BN_CLICKED(IDC_SHEET_DISABLED, OnDisabledClicked)
    ON_BN_CLICKED(IDC_SHEET_SEND_NOTICE, OnSendNoticeClicked)
    ON_BN_CLICKED(IDC_SHEET_CHANGE_MESSAGE, OnChangeMessage)
    ON_BN_CLICKED(IDC_SHEET_CHANGE_NOTICE, OnChangeNotice)
    ON_BN_CLICKED(IDC_SHEET_DELETE_MESSAGES, OnDeleteMessages)
    ON_BN_CLICKED(IDC_SHEET_OFFLINE_MESSAGE, OnOfflineMessage)
    ON_BN_CLICKED(IDC_SHEET_SERVER_MESSAGE, OnServerMessage)
END_MESSAGE_MAP()

BCAccountSheet::BCAccountSheet(BCUserRecord* record, const BCSheetSetup& setup, uint32_t fetchUin, CWnd* parent)
    : BCTabSheetDialog(0, IDD_ACCOUNT_SHEET, nullptr, 0, parent), m_record(record), m_setup(setup), m_fetchUin(fetchUin)
{
    // The notice texts are taken once, when the sheet is built. Later edits change only these
    // members, so they last for this sheet and not beyond it.
    const BCAdminSettings& a = Admin().adminSettings;
    m_noticeBody = a.emailNotice ? a.emailNotice : "";
    m_noticeSubject = a.emailNoticeSubject ? a.emailNoticeSubject : kDefaultSubject;
}

// The cast is unchecked: it holds because only BCAccountPage objects are appended to the page
// list.
BCAccountPage* BCAccountSheet::GetAccountPage(int n) const { return static_cast<BCAccountPage*>(GetPage(n)); }

bool BCAccountSheet::SocketsBound() const { return IsWinsockLoaded() != 0; }

// Read again when a reply arrives, not only at OK. The box is disabled while a request runs, but a
// disabled check box keeps its state, so the answer is still the administrator's choice.
bool BCAccountSheet::MailWanted() const
{
    return SocketsBound() && IsDlgButtonChecked(IDC_SHEET_SEND_NOTICE) == BST_CHECKED;
}

void BCAccountSheet::GiveNewUserPassword()
{
    // No shared initial password: every new user gets one of its own.
    if (m_setup.existing || !m_setup.editable)
        return;
    const std::string password = MakeInitialPassword();
    // An empty result is stored as null, which the callers' tests treat as no password, so OnOK
    // tries once more.
    BCUserRecord::SetText(&m_record->password, password.empty() ? nullptr : password.c_str());
}

BOOL BCAccountSheet::OnInitDialog()
{
    BCTabSheetDialog::OnInitDialog();
    m_tabs.SubclassDlgItem(IDC_SHEET_TABS, this);
    // Done before the pages are built, because they are handed this record. On an existing or
    // read-only sheet the call changes nothing.
    if (!m_record->password)
        GiveNewUserPassword();

    BCAccountPage* pages[] = {
        new BCMainAccountPage(m_record, m_setup.editable, m_setup.existing, this),
        new BCBusinessAccountPage(m_record, m_setup.editable, this),
        new BCHomeAccountPage(m_record, m_setup.editable, this),
        new BCAboutAccountPage(m_record, m_setup.editable, this),
    };
    for (BCAccountPage* page : pages) {
        m_pages.Append(page);
        page->Create(page->GetTemplateId(), this);
    }
    for (int i = 0; i < 4; ++i)
        m_tabs.InsertItem(i, kTabs[i]);
    LayoutPages();

    // These three actions address a user by UIN in the database or on the server, so they need one
    // that already exists.
    const BOOL userActions = m_setup.existing && m_setup.editable;
    for (int id : {IDC_SHEET_SERVER_MESSAGE, IDC_SHEET_OFFLINE_MESSAGE, IDC_SHEET_DELETE_MESSAGES})
        GetDlgItem(id)->EnableWindow(userActions);

    if (m_setup.existing) {
        CString caption;
        caption.Format("User Info For: %s", m_record->DisplayName() ? m_record->DisplayName() : "");
        SetWindowText(caption);
    } else {
        SetWindowText("New Users");
    }

    m_busy.SubclassDlgItem(IDC_SHEET_BUSY, this);
    m_busy.Open(IDR_AVI_BUSY);

    CheckDlgButton(IDC_SHEET_BROADCAST, m_record->canbroadcast ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SHEET_MUST_CHANGE, m_record->mustchangepass ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SHEET_DISABLED, m_record->disabled ? BST_CHECKED : BST_UNCHECKED);

    // A new user's notice is on by default, an existing user's is off. Without Winsock no mail can
    // go out, so both notice controls are disabled.
    if (SocketsBound()) {
        if (!m_setup.existing)
            CheckDlgButton(IDC_SHEET_SEND_NOTICE, BST_CHECKED);
        GetDlgItem(IDC_SHEET_CHANGE_NOTICE)->EnableWindow(IsDlgButtonChecked(IDC_SHEET_SEND_NOTICE) == BST_CHECKED);
    } else {
        GetDlgItem(IDC_SHEET_SEND_NOTICE)->EnableWindow(FALSE);
        GetDlgItem(IDC_SHEET_CHANGE_NOTICE)->EnableWindow(FALSE);
    }
    GetDlgItem(IDC_SHEET_CHANGE_MESSAGE)->EnableWindow(IsDlgButtonChecked(IDC_SHEET_DISABLED) == BST_CHECKED);

    // The controls stay disabled until OnUserFound or OnUserMissing answers. The cancel button is
    // not among those EnableControls handles, so the sheet can still be closed while waiting.
    if (m_fetchUin) {
        EnableControls(FALSE);
        Busy(true);
        if (!RequestGetUser(m_fetchUin, 0, this)) {
            // No worker to ask: the sheet shows what it was opened with.
            Busy(false);
            EnableControls(TRUE);
        }
    } else if (!m_setup.editable) {
        EnableControls(FALSE);
        SetCancelText("Done");
    }
    return TRUE;
}

void BCAccountSheet::Busy(bool on)
{
    // From frame 0 to the last one, repeated until Stop: as a UINT, -1 stands for the last frame
    // and for endless replay.
    if (on)
        m_busy.Play(0, UINT(-1), UINT(-1));
    else
        m_busy.Stop();
}

// Switches the pages and buttons around a request. Enabling is not a plain switch: notice controls
// also need Winsock, the user actions an existing user, and the two Change buttons their check
// boxes.
void BCAccountSheet::EnableControls(BOOL enable)
{
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->EnableWindow(enable);
    for (int id : {IDC_SHEET_BROADCAST, IDC_SHEET_MUST_CHANGE, IDC_SHEET_DISABLED, int(IDOK)})
        GetDlgItem(id)->EnableWindow(enable);
    const bool sockets = SocketsBound();
    for (int id : {IDC_SHEET_SEND_NOTICE, IDC_SHEET_CHANGE_NOTICE})
        GetDlgItem(id)->EnableWindow(sockets && enable);
    for (int id : {IDC_SHEET_SERVER_MESSAGE, IDC_SHEET_OFFLINE_MESSAGE, IDC_SHEET_DELETE_MESSAGES})
        GetDlgItem(id)->EnableWindow(m_setup.existing && enable);
    // Runs after the loops, since the loop above has just enabled the Change Notice button without
    // looking at its check box.
    if (enable) {
        GetDlgItem(IDC_SHEET_CHANGE_MESSAGE)->EnableWindow(IsDlgButtonChecked(IDC_SHEET_DISABLED) == BST_CHECKED);
        if (sockets)
            GetDlgItem(IDC_SHEET_CHANGE_NOTICE)->EnableWindow(IsDlgButtonChecked(IDC_SHEET_SEND_NOTICE) == BST_CHECKED);
    } else {
        GetDlgItem(IDC_SHEET_CHANGE_MESSAGE)->EnableWindow(FALSE);
    }
}

// Checks, stores and sends the record; the sheet is not closed here but by the reply handlers,
// once the database has answered.
void BCAccountSheet::OnOK()
{
    // An earlier reply may have left the button reading "Done"; a new save is again something to
    // cancel.
    SetCancelText("Cancel");
    // All pages are checked before any is stored, so a bad field on the last page leaves the
    // record as it was. The failing page has already shown its own box.
    for (int i = 0; i < GetPageCount(); ++i)
        if (!GetAccountPage(i)->Validate())
            return;
    for (int i = 0; i < GetPageCount(); ++i)
        GetAccountPage(i)->SaveUser();
    m_record->canbroadcast = IsDlgButtonChecked(IDC_SHEET_BROADCAST) == BST_CHECKED ? 1 : 0;
    m_record->mustchangepass = IsDlgButtonChecked(IDC_SHEET_MUST_CHANGE) == BST_CHECKED ? 1 : 0;
    m_record->disabled = IsDlgButtonChecked(IDC_SHEET_DISABLED) == BST_CHECKED ? 1 : 0;
    // The database holds only a digest: the notice can carry a password only when one was typed now.
    if (m_setup.existing && MailWanted() && !m_record->password) {
        MessageBoxFromStrings(IDS_NOTICE_NEEDS_PASSWORD, IDS_NOTICE, MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    Busy(true);
    // Covers a new user whose password is still null after the pages were stored; for an existing
    // user the call returns at once, and the null goes along with the update.
    if (!m_record->password)
        GiveNewUserPassword();
    EnableControls(FALSE);
    // The worker gets its own copy, as the sheet still needs m_record when the reply comes: for
    // the used UIN, the notice and the next user.
    BCUserRecord* copy = new BCUserRecord(*m_record, true);
    // Zero means no reply message will ever come, so the busy state has to be undone here.
    // Otherwise OnUpdateReply or OnInsertReply does it.
    const uint32_t sequence = m_setup.existing ? RequestUpdateUser(copy, this) : RequestInsertUser(copy, this);
    if (!sequence) {
        // No worker took the request (it has freed the copy).
        Busy(false);
        ShowErrorText(IDS_CANT_ADD_USER, 0, this);
        EnableControls(TRUE);
    }
}

// Builds the mail from the sheet's record, which still has the password as text. OnInsertReply
// takes a nonzero result as mail under way and zero as mail not started.
int BCAccountSheet::SendNotice()
{
    const std::string body = BuildRegistrationNotice(m_noticeBody, m_record->uin_text, m_record->password);
    return SendMail(m_record->email ? m_record->email : "", body.c_str(), m_noticeSubject);
}

LRESULT BCAccountSheet::OnUpdateReply(WPARAM, LPARAM code)
{
    Busy(false);
    SetCancelText("Done");
    // Any nonzero code is a failure; the controls come back so that the administrator can correct
    // the fields and press OK again.
    if (code != 0) {
        ShowErrorText(IDS_CANT_ADD_USER, 0, this);
        EnableControls(TRUE);
    } else if (MailWanted()) {
        SendNotice();
    } else {
        EndDialog(IDOK);
    }
    return 0;
}

LRESULT BCAccountSheet::OnInsertReply(WPARAM, LPARAM code)
{
    if (code != 0) {
        Busy(false);
        SetCancelText("Done");
        ShowErrorText(IDS_CANT_ADD_USER, 0, this);
        EnableControls(TRUE);
        return 0;
    }
    // Set before the mail is tried: the user exists from here on, whatever becomes of the notice.
    m_inserted = true;
    // Recorded before PrepareNextUser asks the Main page for the next free UIN.
    UsedUins().Add(m_record->uin);
    // With mail under way the animation keeps running and the controls stay disabled; OnMailSent
    // or ResetMailer finishes the job. If the mail did not start, the sheet goes on as if none was
    // wanted.
    if (MailWanted() && SendNotice())
        return 0;
    Busy(false);
    SetCancelText("Done");
    if (m_setup.keepOpen) {
        PrepareNextUser(0);
    } else {
        EndDialog(IDOK);
        return 0;
    }
    EnableControls(TRUE);
    DisableUserActions();
    return 0;
}

void BCAccountSheet::DisableUserActions()
{
    for (int id : {IDC_SHEET_SERVER_MESSAGE, IDC_SHEET_OFFLINE_MESSAGE, IDC_SHEET_DELETE_MESSAGES})
        GetDlgItem(id)->EnableWindow(FALSE);
}

// Readies a sheet that stays open for another user: a new UIN through the Main page, then a new
// password that replaces the last user's in the record.
void BCAccountSheet::PrepareNextUser(int clearNames)
{
    EnableControls(TRUE);
    DisableUserActions();
    BCMainAccountPage* main = static_cast<BCMainAccountPage*>(GetAccountPage(PAGE_MAIN));
    main->SendMessage(WM_NEXT_FREE_UIN, 0, clearNames);
    GiveNewUserPassword();
    // The new password was put only into the record; the page's fields would still show the
    // previous one, and the next save reads from the fields.
    main->ShowPassword(m_record->password);
}

void BCAccountSheet::OnMailSent()
{
    Busy(false);
    MessageBoxFromStrings(IDS_MAIL_SENT, IDS_MAIL_SENT_CAPTION, MB_OK | MB_ICONINFORMATION, this);
    SetCancelText("Done");
    if (m_setup.keepOpen)
        PrepareNextUser(1);
    else if (!m_setup.existing)
        EndDialog(IDOK);
}

// Gives up the mail but not the user: on a sheet that stays open the insert has already succeeded,
// so it moves on to the next user just as after a sent mail.
void BCAccountSheet::ResetMailer()
{
    BCTabSheetDialog::ResetMailer();
    Busy(false);
    SetCancelText("Done");
    if (m_setup.keepOpen)
        PrepareNextUser(1);
}

// Also called directly by OnDeleteMessages with code 1 when no request was taken, so both kinds of
// failure show the same box and restore the controls.
LRESULT BCAccountSheet::OnDeleteMessagesReply(WPARAM, LPARAM code)
{
    Busy(false);
    if (code != 0)
        ShowErrorText(IDS_CANT_DELETE_MESSAGES, 0, this);
    EnableControls(TRUE);
    return 0;
}

LRESULT BCAccountSheet::OnStoreMessageReply(WPARAM, LPARAM code)
{
    Busy(false);
    if (code != 0)
        ShowErrorText(IDS_CANT_ADD_MESSAGE, 0, this);
    EnableControls(TRUE);
    return 0;
}

// Takes ownership of the record carried in the message and deletes the one the sheet had.
LRESULT BCAccountSheet::OnUserFound(WPARAM, LPARAM object)
{
    Busy(false);
    delete m_record;
    m_record = reinterpret_cast<BCUserRecord*>(object);
    // A copied user fetched without a password gets a new one here; for an existing user it stays
    // null.
    if (!m_record->password)
        GiveNewUserPassword();
    // Every page still points at the deleted record until its LoadUser has run, so none may be
    // skipped.
    for (int i = 0; i < GetPageCount(); ++i)
        GetAccountPage(i)->LoadUser(m_record, TRUE);
    // The boxes are set before EnableControls, which reads the Disabled box to decide on the
    // Change Message button.
    CheckDlgButton(IDC_SHEET_BROADCAST, m_record->canbroadcast ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SHEET_MUST_CHANGE, m_record->mustchangepass ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SHEET_DISABLED, m_record->disabled ? BST_CHECKED : BST_UNCHECKED);
    EnableControls(TRUE);
    return 0;
}

// The sheet carries on with the record it was opened with.
LRESULT BCAccountSheet::OnUserMissing(WPARAM, LPARAM)
{
    Busy(false);
    EnableControls(TRUE);
    return 0;
}

void BCAccountSheet::OnDisabledClicked()
{
    GetDlgItem(IDC_SHEET_CHANGE_MESSAGE)->EnableWindow(IsDlgButtonChecked(IDC_SHEET_DISABLED) == BST_CHECKED);
}

void BCAccountSheet::OnSendNoticeClicked()
{
    GetDlgItem(IDC_SHEET_CHANGE_NOTICE)->EnableWindow(IsDlgButtonChecked(IDC_SHEET_SEND_NOTICE) == BST_CHECKED);
}

void BCAccountSheet::OnChangeMessage()
{
    // Only a null text falls back to the general message; a user's own empty text is shown as
    // empty.
    const char* text = m_record->disable_message ? m_record->disable_message : Admin().adminSettings.disableMessage;
    BCTextDialog dialog(IDS_USER_DISABLE_PROMPT, text, kDisableTextLimit, this);
    // Changes the record alone; it reaches the database with the next OK.
    if (dialog.DoModal() == IDOK)
        BCUserRecord::SetText(&m_record->disable_message, dialog.GetText());
}

void BCAccountSheet::OnChangeNotice()
{
    BCNoticeTextDialog dialog(IDS_USER_NOTICE_PROMPT, m_noticeBody, IDS_SUBJECT, m_noticeSubject, kNoticeLimit, this);
    if (dialog.DoModal() == IDOK) {
        m_noticeBody = dialog.GetBody();
        m_noticeSubject = dialog.GetSubject();
    }
}

void BCAccountSheet::OnDeleteMessages()
{
    Busy(true);
    EnableControls(FALSE);
    // If nothing was queued no reply will come, so the handler is called here with a failure code
    // to stop the animation and enable the controls.
    if (!RequestDeleteOfflineMessages(m_record->uin, this))
        OnDeleteMessagesReply(0, 1);
}

void BCAccountSheet::OnOfflineMessage()
{
    BCTextDialog dialog(IDS_USER_MESSAGE_PROMPT, m_record->disable_message ? m_record->disable_message : "",
                        kMessageLimit, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Only after the dialog is accepted, so that cancelling it leaves the sheet as it was.
    Busy(true);
    EnableControls(FALSE);
    if (!RequestStoreOfflineMessage(new BCOfflineMessageRequest(m_record->uin, dialog.GetText()), this))
        OnStoreMessageReply(0, 1);
}

void BCAccountSheet::OnServerMessage()
{
    BCTextDialog dialog(IDS_USER_MESSAGE_PROMPT, m_record->disable_message ? m_record->disable_message : "",
                        kMessageLimit, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The result is known at once, without a reply message, so neither the animation nor the
    // disabling of controls is needed.
    if (!PipeSendAdminMessage(m_record->uin, dialog.GetText(), Admin().adminSettings.adminEmail))
        MessageBoxFromStrings(IDS_CANT_SEND, IDS_NO_SERVER_SEND, MB_OK | MB_ICONSTOP, this);
}
