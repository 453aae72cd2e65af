// The user details dialog: pages under tabs, Update from the server and
// the owner's Save, with one count of the replies still expected.
#include "BCUserInfoDialog.h"

#include "BusyAnimation.h"
#include "BCContact.h"
#include "BCOwner.h"
#include "BCProtocolPacket.h"
#include "BCUserInfoPages.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreLinks.h"
#include "CoreState.h"
#include "MessageBoxes.h"
#include "PasswordVerification.h"
#include "Requests.h"
#include "SharedGdiResources.h"
#include "SignIn.h"
#include "StringUtil.h"
#include "UserDetailChecks.h"
#include "UserInfoDialogIds.h"
#include <commctrl.h>
#include <memory>

namespace {
// Posted to itself once open, to ask the owner to confirm his details.
constexpr UINT MSG_CONFIRM_DETAILS = BC_MSG_REGISTER_REPLY;
// The numbers serve as tab positions too. The first three also index m_pages, while the notes page
// has its own pointer, m_notes.
constexpr int PAGE_MAIN = 0, PAGE_HOME = 1, PAGE_WORK = 2, PAGE_NOTES = 3;

UINT HelpFor(const BCContact* user) { return user && user->GetState() == LIST_STATE_OWNER ? 50 : 40; }

HICON InfoIcon() { return GetSharedImageList() ? GetIcon(7) : nullptr; }

// Compares the record and not just the number: another record with the same UIN is not transient.
bool IsTransientUser(BCContact* user) { return user && FindTransientUser(user->GetUin()) == user; }

// Texts of a reply kept as sent: an empty one stays empty, a missing one
// stays missing.
void ReadText(BCProtocolPacket& packet, char** field)
{
    // The string read belongs to this function and is freed on return. If reading throws, the
    // field has not been touched yet.
    std::unique_ptr<char[]> text(packet.ReadNewString());
    SetDetailText(field, text.get());
}

} // namespace

// Two sets of answers arrive here. The first five, from BC_MSG_USER_DETAILS_REPLY on, answer
// Update and carry a packet that goes through TakeReply. The last five answer Save and go through
// TakeStored; BC_MSG_MAIN_INFO_REPLY belongs to these in spite of its name. Both sets count down
// m_repliesOutstanding, so an answer that arrives with the count at zero is dropped.
BEGIN_MESSAGE_MAP(BCUserInfoDialog, BCDialog)
    ON_WM_CLOSE()
    ON_MESSAGE(B_MSG_CLOSE_WINDOW, OnCloseWindowMessage)
    ON_BN_CLICKED(IDC_INFO_UPDATE, OnUpdateOrSave)
    ON_BN_CLICKED(IDC_INFO_DONE, OnDone)
    ON_BN_CLICKED(IDC_INFO_CLEAR, OnClear)
    ON_NOTIFY(TCN_SELCHANGE, IDC_INFO_TABS, OnTabChange)
    ON_MESSAGE(MSG_CONFIRM_DETAILS, OnConfirmDetails)
    ON_MESSAGE(B_MSG_REQUEST_ABORTED, OnRequestsAborted)
    ON_MESSAGE(BC_MSG_USER_DETAILS_REPLY, OnMainReply)
    ON_MESSAGE(BC_MSG_HOME_INFO_REPLY, OnHomeReply)
    ON_MESSAGE(BC_MSG_HOME_PAGE_REPLY, OnHomePageReply)
    ON_MESSAGE(BC_MSG_WORK_INFO_REPLY, OnWorkReply)
    ON_MESSAGE(BC_MSG_WORK_PAGE_REPLY, OnWorkPageReply)
    ON_MESSAGE(BC_MSG_MAIN_INFO_REPLY, OnMainStored)
    ON_MESSAGE(BC_MSG_HOME_INFO_STORED, OnHomeStored)
    ON_MESSAGE(BC_MSG_HOME_PAGE_STORED, OnHomePageStored)
    ON_MESSAGE(BC_MSG_WORK_INFO_STORED, OnWorkStored)
    ON_MESSAGE(BC_MSG_WORK_PAGE_STORED, OnWorkPageStored)
END_MESSAGE_MAP()

BCUserInfoDialog::BCUserInfoDialog(int embedded, BCContact* user, CWnd* parent)
    // The embedded form sits where its host puts it: no placement of its own.
    : BCDialog(user, embedded ? IDD_USER_INFO_CHILD : IDD_USER_INFO, InfoIcon(), embedded ? nullptr : "Info",
               HelpFor(user), parent),
      m_embedded(embedded)
{
}

// Opens the owner's own details with a request to confirm them. The flag also lets Save go ahead
// without asking for the password.
BCUserInfoDialog::BCUserInfoDialog(CWnd* parent) : BCUserInfoDialog(0, g_owner, parent) { m_confirmOnOpen = 1; }

BCUserInfoDialog::BCUserInfoDialog(BCContact* user, CWnd* parent) : BCUserInfoDialog(0, user, parent)
{
    // Makes Save write straight into the given record and end the dialog, with no requests to the
    // server.
    m_newAccount = 1;
}

BCUserInfoDialog::~BCUserInfoDialog()
{
    // The pages are created with new in OnInitDialog and owned by this dialog. Deleting m_notes
    // does nothing when no notes page was made.
    for (BCUserDetailsPage* page : m_pages)
        delete page;
    delete m_notes;
}

// The embedded form is not an editor even when it shows the owner; its button stays Update.
bool BCUserInfoDialog::IsOwnEditor() const { return !m_embedded && m_owner && m_owner->GetState() == LIST_STATE_OWNER; }

BOOL BCUserInfoDialog::OnInitDialog()
{
    BCDialog::OnInitDialog();
    // Ties m_tabs to the template's tab control, which InsertItem and AdjustRect below need.
    m_tabs.SubclassDlgItem(IDC_INFO_TABS, this);
    int32_t state = m_owner ? m_owner->GetState() : 0;
    m_pages[PAGE_MAIN] = new BCUserMainPage(m_owner, this);
    m_pages[PAGE_HOME] = new BCUserHomePage(m_owner, this);
    m_pages[PAGE_WORK] = new BCUserWorkPage(m_owner, this);
    static const UINT templates[] = {IDD_USER_MAIN, IDD_USER_HOME, IDD_USER_WORK};
    for (int i = 0; i < 3; ++i)
        m_pages[i]->Create(templates[i], this);
    // The embedded form gets notes at once, since SetUser can give it another contact later.
    // Elsewhere the contact must exist and be neither transient, the owner nor in the
    // LIST_STATE_REPLY state.
    if (m_embedded
        || (m_owner && !IsTransientUser(m_owner) && state != LIST_STATE_OWNER && state != LIST_STATE_REPLY)) {
        m_notes = new BCUserNotesPage(m_owner, this);
        m_notes->Create(IDD_USER_NOTES, this);
    }

    bool own = IsOwnEditor();
    SetDlgItemText(IDC_INFO_UPDATE, own ? "Save" : "Update");
    if (m_embedded) {
        GetDlgItem(IDC_INFO_DONE)->ShowWindow(SW_HIDE);
    } else {
        SetDlgItemText(IDC_INFO_DONE, own ? "Cancel" : "Done");
        GetDlgItem(IDC_INFO_CLEAR)->ShowWindow(own ? SW_SHOW : SW_HIDE);
    }

    static const char* const titles[] = {"Main", "Home", "Business", "My Notes"};
    int tabs = m_notes ? 4 : 3;
    // Tabs are added in page order, so the selected tab's number can go straight to ShowPage.
    for (int i = 0; i < tabs; ++i)
        m_tabs.InsertItem(i, titles[i]);
    CRect area;
    m_tabs.GetWindowRect(&area);
    // With FALSE the window rectangle shrinks to the area inside the tabs. It is still in screen
    // coordinates, while child windows are placed in client ones, hence the conversion next.
    m_tabs.AdjustRect(FALSE, &area);
    ScreenToClient(&area);
    for (int i = 0; i < tabs; ++i) {
        CWnd* page = i < 3 ? static_cast<CWnd*>(m_pages[i]) : m_notes;
        // Moving the left edge by 1 and taking 1 off the width keeps the right edge: an area from
        // 10 to 310 gives a page from 11 to 310. Placing the page behind m_tabs also puts it next
        // in keyboard order.
        page->SetWindowPos(&m_tabs, area.left + 1, area.top, area.Width() - 1, area.Height(), SWP_NOACTIVATE);
    }
    ShowPage(PAGE_MAIN);

    // The animation sits on the tab control's right edge, level with the
    // bottom of Update.
    OpenBusyAnimation(this, IDC_INFO_ANIMATION);
    CRect tabArea, update, animation;
    m_tabs.GetWindowRect(&tabArea);
    GetDlgItem(IDC_INFO_UPDATE)->GetWindowRect(&update);
    GetDlgItem(IDC_INFO_ANIMATION)->GetWindowRect(&animation);
    // The corner is worked out in screen coordinates, as the three rectangles are, and converted
    // once. The zero sizes in the move are ignored because of SWP_NOSIZE.
    CPoint corner(tabArea.right - animation.Width(), update.bottom - animation.Height());
    ScreenToClient(&corner);
    GetDlgItem(IDC_INFO_ANIMATION)->SetWindowPos(nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    // A new account keeps the caption of its template, and the embedded form needs none.
    if (!m_embedded && !m_newAccount) {
        CString caption;
        caption.Format("User Info On: %s", m_owner && m_owner->GetDisplayName() ? m_owner->GetDisplayName() : "");
        SetWindowText(caption);
    }
    // Update stays disabled in the embedded form until SetUser is given a contact.
    if (m_embedded)
        GetDlgItem(IDC_INFO_UPDATE)->EnableWindow(FALSE);
    // Posted, because a message box opened here would run before the dialog has appeared.
    if (m_confirmOnOpen)
        PostMessage(MSG_CONFIRM_DETAILS);
    return TRUE;
}

void BCUserInfoDialog::ShowPage(int index)
{
    CWnd* pages[4] = {m_pages[0], m_pages[1], m_pages[2], m_notes};
    // Refuses the -1 that GetCurSel returns without a selection, and the notes position when there
    // is no notes page.
    if (index < 0 || index > 3 || !pages[index])
        return;
    for (int i = 0; i < 4; ++i)
        if (pages[i] && i != index)
            pages[i]->ShowWindow(SW_HIDE);
    pages[index]->ShowWindow(SW_SHOW);
    m_currentPage = index;
}

void BCUserInfoDialog::OnTabChange(NMHDR*, LRESULT* result)
{
    ShowPage(m_tabs.GetCurSel());
    // Notes are saved at every tab change, whichever page was left.
    if (m_notes)
        m_notes->SaveNotes();
    *result = 0;
}

LRESULT BCUserInfoDialog::OnConfirmDetails(WPARAM, LPARAM)
{
    ShowResourceMessage(61621, 61622, MB_OK | MB_ICONINFORMATION, this);
    return 0;
}

BOOL BCUserInfoDialog::CanClose()
{
    // While the password dialog is open this one cannot end under it. The inner one is asked to
    // close and FALSE returned; Save then sees the pending close and posts it again.
    if (m_subDialog.GetDialog()) {
        m_subDialog.RequestClose();
        return FALSE;
    }
    for (BCUserDetailsPage* page : m_pages)
        if (page && !page->CanClose())
            return FALSE;
    return !m_notes || m_notes->CanClose();
}

void BCUserInfoDialog::SetOwner(BCContact* user)
{
    BCDialog::SetOwner(user);
    // The pages exist only after OnInitDialog, so a contact set earlier reaches them through their
    // constructors.
    for (BCUserDetailsPage* page : m_pages)
        if (page)
            page->SetOwner(user);
    if (m_notes)
        m_notes->SetOwner(user);
}

void BCUserInfoDialog::SetUser(BCContact* user)
{
    // The reply handlers write into m_owner, so requests for the previous contact must be dropped
    // before the change; otherwise their answers would land in the new contact's record. Clearing
    // the count also discards a reply already in the queue.
    g_pendingRequests.ForgetWindow(this);
    m_repliesOutstanding = 0;
    Animate(FALSE);
    SetOwner(user);
    GetDlgItem(IDC_INFO_UPDATE)->EnableWindow(user != nullptr);
}

void BCUserInfoDialog::Animate(BOOL on) { PlayBusyAnimation(this, IDC_INFO_ANIMATION, on); }

void BCUserInfoDialog::ShowError(int code)
{
    // More failures can arrive while an error is on show. The flag lets the first one through and
    // drops the others, so that one lost connection does not stack up several messages.
    if (m_errorShown)
        return;
    m_errorShown = 1;
    ShowConnectionError(code, this);
    m_errorShown = 0;
}

void BCUserInfoDialog::OnUpdateOrSave()
{
    if (IsOwnEditor())
        Save();
    else
        Update();
}

void BCUserInfoDialog::Update()
{
    if (!m_owner)
        return;
    // One reply each for main, home, home page, work and work page. The count is set before
    // sending, because TakeReply drops what comes while it is zero.
    m_repliesOutstanding = 5;
    Animate(TRUE);
    GetDlgItem(IDC_INFO_UPDATE)->EnableWindow(FALSE);
    if (!RequestGetUserInfo(m_owner->GetUin(), this)) {
        // Nothing went out: there is no session to answer.
        m_repliesOutstanding = 0;
        Animate(FALSE);
        GetDlgItem(IDC_INFO_UPDATE)->EnableWindow(TRUE);
        ShowError(126);
    }
}

// The common path of the five Update replies: take the packet, count it, let the handler's read
// function parse it into the record and the page, then save the record. Each good reply is saved
// by itself, so what arrived before a later failure is kept.
template <typename Read>
void BCUserInfoDialog::TakeReply(WPARAM code, LPARAM packet, Read read)
{
    // Ownership is taken before the first return, so that a dropped reply is freed too.
    std::unique_ptr<BCProtocolPacket> reply(reinterpret_cast<BCProtocolPacket*>(packet));
    if (m_repliesOutstanding <= 0)
        return;
    --m_repliesOutstanding;
    // Anything but code 114 with a packet is a failure.
    bool failed = code != 114 || !reply;
    if (!failed) {
        try {
            // Parsing starts at the beginning of the body, wherever an earlier reader left the
            // position.
            reply->Seek(0);
            read(*reply);
        } catch (...) {
            // A body cut short counts as a failed reply.
            failed = true;
            code = 112;
        }
    }
    // A failure frees the button at once, though other replies may still come. If the second of
    // five fails, the count is 3, Update is enabled and the remaining three are still taken.
    if (m_repliesOutstanding < 1 || failed) {
        Animate(FALSE);
        GetDlgItem(IDC_INFO_UPDATE)->EnableWindow(TRUE);
    }
    if (failed) {
        ShowError(int(code));
        return;
    }
    // Transient users are shown but not written to disk by this path.
    if (!IsTransientUser(m_owner))
        SaveUserRecord(m_owner, 0);
}

LRESULT BCUserInfoDialog::OnMainReply(WPARAM code, LPARAM packet)
{
    TakeReply(code, packet, [this](BCProtocolPacket& p) {
        BCContact* user = m_owner;
        // The declarators run from left to right, so the texts are read in packet order. All
        // reads, the authorization byte included, come before the first change to the record, so a
        // short body leaves it as it was.
        std::unique_ptr<char[]> nick(p.ReadNewString()), first(p.ReadNewString()), last(p.ReadNewString()),
            email(p.ReadNewString());
        uint8_t authorization = p.ReadByte();
        user->SetAuthorizationMode(authorization);
        SetDetailText(&user->m_nick, nick.get());
        SetDetailText(&user->m_firstName, first.get());
        SetDetailText(&user->m_lastName, last.get());
        SetDetailText(&user->m_email, email.get());
        // Must follow the new name texts, from which the shown name is renewed.
        user->UpdateDisplayName();
        m_pages[PAGE_MAIN]->ShowDetails();
    });
    return 0;
}

LRESULT BCUserInfoDialog::OnHomeReply(WPARAM code, LPARAM packet)
{
    TakeReply(code, packet, [this](BCProtocolPacket& p) {
        BCContact* user = m_owner;
        BCUserDetails& d = user->m_details;
        // Read whole first: a body cut short changes nothing.
        BCContact read(*user);
        BCUserDetails& r = read.m_details;
        // The order of these reads is the layout of the packet; moving one shifts every field
        // after it.
        ReadText(p, &r.m_homeStreet);
        ReadText(p, &read.m_homeCity);
        ReadText(p, &read.m_homeState);
        read.m_homeCountry = p.ReadShort();
        ReadText(p, &read.m_homePhone);
        ReadText(p, &r.m_homeFax);
        ReadText(p, &r.m_cellular);
        r.m_homeZip = p.ReadInt();
        read.m_gender = p.ReadByte();
        read.m_age = p.ReadShort();
        r.m_birthDay = p.ReadByte();
        r.m_birthMonth = p.ReadByte();
        r.m_birthYear = p.ReadShort();
        // All reads have succeeded by now. The fields are copied back one by one, and not the
        // whole contact, so that nothing but the home part of the live record is replaced.
        SetDetailText(&d.m_homeStreet, r.m_homeStreet);
        SetDetailText(&user->m_homeCity, read.m_homeCity);
        SetDetailText(&user->m_homeState, read.m_homeState);
        user->m_homeCountry = read.m_homeCountry;
        SetDetailText(&user->m_homePhone, read.m_homePhone);
        SetDetailText(&d.m_homeFax, r.m_homeFax);
        SetDetailText(&d.m_cellular, r.m_cellular);
        d.m_homeZip = r.m_homeZip;
        user->m_gender = read.m_gender;
        user->m_age = read.m_age;
        d.m_birthDay = r.m_birthDay;
        d.m_birthMonth = r.m_birthMonth;
        d.m_birthYear = r.m_birthYear;
        m_pages[PAGE_HOME]->ShowDetails();
    });
    return 0;
}

LRESULT BCUserInfoDialog::OnHomePageReply(WPARAM code, LPARAM packet)
{
    TakeReply(code, packet, [this](BCProtocolPacket& p) {
        // One text needs no working copy: if the read throws, the old page address is still in
        // place.
        ReadText(p, &m_owner->m_homePage);
        m_pages[PAGE_HOME]->ShowWebPage();
    });
    return 0;
}

LRESULT BCUserInfoDialog::OnWorkReply(WPARAM code, LPARAM packet)
{
    TakeReply(code, packet, [this](BCProtocolPacket& p) {
        // Parsed into a copy of the details and assigned back as a whole at the end. The home
        // fields in the copy pass through unchanged.
        BCUserDetails read(m_owner->m_details);
        ReadText(p, &read.m_businessStreet);
        ReadText(p, &read.m_businessCity);
        ReadText(p, &read.m_businessState);
        read.m_businessCountry = p.ReadShort();
        ReadText(p, &read.m_company);
        ReadText(p, &read.m_jobTitle);
        read.m_departmentCode = p.ReadInt();
        ReadText(p, &read.m_businessPhone);
        ReadText(p, &read.m_businessFax);
        ReadText(p, &read.m_pager);
        read.m_businessZip = p.ReadInt();
        m_owner->m_details = read;
        m_pages[PAGE_WORK]->ShowDetails();
    });
    return 0;
}

LRESULT BCUserInfoDialog::OnWorkPageReply(WPARAM code, LPARAM packet)
{
    TakeReply(code, packet, [this](BCProtocolPacket& p) {
        ReadText(p, &m_owner->m_details.m_businessWebPage);
        m_pages[PAGE_WORK]->ShowWebPage();
    });
    return 0;
}

void BCUserInfoDialog::Save()
{
    // The order is main, home, home page, work, work page; the checks and the requests below use
    // the same positions.
    bool changed[5] = {
        m_pages[PAGE_MAIN]->m_detailsChanged != 0, m_pages[PAGE_HOME]->m_detailsChanged != 0,
        m_pages[PAGE_HOME]->m_webPageChanged != 0, m_pages[PAGE_WORK]->m_detailsChanged != 0,
        m_pages[PAGE_WORK]->m_webPageChanged != 0,
    };
    // Only edited parts are checked, and all of them before anything is sent, so a refused field
    // on the last page does not leave a half-sent update.
    if ((changed[0] && !m_pages[PAGE_MAIN]->ValidateDetails()) || (changed[1] && !m_pages[PAGE_HOME]->ValidateDetails())
        || (changed[2] && !m_pages[PAGE_HOME]->ValidateWebPage())
        || (changed[3] && !m_pages[PAGE_WORK]->ValidateDetails())
        || (changed[4] && !m_pages[PAGE_WORK]->ValidateWebPage()))
        return;
    int count = 0;
    for (bool c : changed)
        count += c ? 1 : 0;

    if (m_newAccount) {
        // With nothing edited, Yes returns to the dialog and any other answer goes on to store the
        // fields as they are.
        if (count == 0 && ShowResourceMessage(61619, 61620, MB_YESNO | MB_ICONQUESTION, this) == IDYES)
            return;
        // Every page is stored, edited or not, and straight into the record the dialog was given.
        // The result 1 tells the caller that it was filled.
        for (int i = 0; i < 3; ++i)
            m_pages[i]->StoreDetails(*m_owner);
        m_pages[PAGE_HOME]->StoreWebPage(*m_owner);
        m_pages[PAGE_WORK]->StoreWebPage(*m_owner);
        EndDialog(1);
        return;
    }

    // The password is asked for from security level 20 upwards, but not when the dialog was opened
    // to confirm the details.
    if (!m_confirmOnOpen && g_owner && g_owner->m_preferences.m_securityLevel >= 20) {
        INT_PTR answer = VerifyOwnerPassword(m_subDialog, this);
        // A close request that came while the password dialog was up was refused by CanClose. It
        // is posted again now that the inner dialog has gone, and nothing is saved.
        if (m_subDialog.IsClosePending()) {
            PostMessage(B_MSG_CLOSE_WINDOW);
            return;
        }
        if (answer != IDOK)
            return;
    }
    if (count == 0)
        return;

    // One reply is expected for each edited part: new main details and a new home web page make 2.
    m_repliesOutstanding = count;
    Animate(TRUE);
    // The pages stay locked until the last reply because TakeStored reads the controls again;
    // their values must still be the ones that were sent.
    EnableEditing(FALSE);
    // What goes out is the owner's record with the pages' values.
    BCContact sent(*m_owner);
    // Unedited pages are stored as well, so the copy matches the screen. The owner's own record
    // changes only when the server has confirmed a part.
    for (int i = 0; i < 3; ++i)
        m_pages[i]->StoreDetails(sent);
    m_pages[PAGE_HOME]->StoreWebPage(sent);
    m_pages[PAGE_WORK]->StoreWebPage(sent);
    int unsent = 0;
    if (changed[0] && !RequestUpdateMainInfo(sent.m_nick, sent.m_firstName, sent.m_lastName, sent.m_email, this))
        ++unsent;
    if (changed[1] && !RequestUpdateHomeInfo(sent, this))
        ++unsent;
    // A missing page is sent as an empty text.
    if (changed[2] && !RequestUpdateHomePage(sent.m_homePage ? sent.m_homePage : "", this))
        ++unsent;
    if (changed[3] && !RequestUpdateWorkInfo(sent, this))
        ++unsent;
    if (changed[4]
        && !RequestUpdateWorkPage(sent.m_details.m_businessWebPage ? sent.m_details.m_businessWebPage : "", this))
        ++unsent;
    // One request that could not go out cancels the whole batch, including those already
    // registered. The change flags stay set, so Save can be tried again.
    if (unsent) {
        // Without a session nothing will answer.
        g_pendingRequests.ForgetWindow(this);
        m_repliesOutstanding = 0;
        Animate(FALSE);
        EnableEditing(TRUE);
        ShowError(126);
    }
}

void BCUserInfoDialog::EnableEditing(BOOL on)
{
    GetDlgItem(IDC_INFO_UPDATE)->EnableWindow(on);
    // The button is looked up on each call and skipped if the template has none.
    if (CWnd* clear = GetDlgItem(IDC_INFO_CLEAR))
        clear->EnableWindow(on);
    for (BCUserDetailsPage* page : m_pages)
        if (page)
            page->EnableWindow(on);
}

// The common path of the five Save replies. The server confirms each part by itself, and only then
// do the page's values enter the owner's record and its flag clear.
LRESULT BCUserInfoDialog::TakeStored(WPARAM code, int page, bool webPage)
{
    if (m_repliesOutstanding <= 0)
        return 0;
    // The count is settled before the code is looked at, so a failed last reply also unlocks the
    // pages. The button now reads "Done", since there is nothing left to cancel.
    if (--m_repliesOutstanding == 0) {
        Animate(FALSE);
        SetDlgItemText(IDC_INFO_DONE, "Done");
        EnableEditing(TRUE);
    }
    // A failed part keeps its change flag. If home succeeds and work fails, the next Save sends
    // only work, unless home is edited again.
    if (code != 114) {
        ShowError(int(code));
        return 0;
    }
    BCUserDetailsPage& shown = *m_pages[page];
    if (webPage) {
        shown.StoreWebPage(*m_owner);
        shown.m_webPageChanged = 0;
    } else {
        shown.StoreDetails(*m_owner);
        shown.m_detailsChanged = 0;
    }
    // Saved after each confirmed part, without waiting for the rest.
    CoreLinks().SaveOwnerPrefsGroup(14);
    return 0;
}

LRESULT BCUserInfoDialog::OnMainStored(WPARAM code, LPARAM) { return TakeStored(code, PAGE_MAIN, false); }
LRESULT BCUserInfoDialog::OnHomeStored(WPARAM code, LPARAM) { return TakeStored(code, PAGE_HOME, false); }
LRESULT BCUserInfoDialog::OnHomePageStored(WPARAM code, LPARAM) { return TakeStored(code, PAGE_HOME, true); }
LRESULT BCUserInfoDialog::OnWorkStored(WPARAM code, LPARAM) { return TakeStored(code, PAGE_WORK, false); }
LRESULT BCUserInfoDialog::OnWorkPageStored(WPARAM code, LPARAM) { return TakeStored(code, PAGE_WORK, true); }

LRESULT BCUserInfoDialog::OnRequestsAborted(WPARAM code, LPARAM)
{
    // With nothing expected, as after a contact change, an abort concerns no request of this
    // dialog and is ignored.
    if (m_repliesOutstanding <= 0)
        return 0;
    // An abort ends all expected replies together, so the count drops straight to zero and a
    // single error speaks for them all.
    m_repliesOutstanding = 0;
    if (m_errorShown)
        return 0;
    Animate(FALSE);
    EnableEditing(TRUE);
    ShowError(int(code));
    return 0;
}

void BCUserInfoDialog::OnClear() { ShowResourceMessage(61580, 61581, MB_OKCANCEL | MB_ICONEXCLAMATION, this); }

// The embedded form lives as long as its host: Enter, Esc and close
// requests never end it.
void BCUserInfoDialog::OnClose()
{
    if (!m_embedded)
        BCDialog::OnClose();
}

LRESULT BCUserInfoDialog::OnCloseWindowMessage(WPARAM wParam, LPARAM lParam)
{
    return m_embedded ? 0 : BCDialog::OnCloseWindowMessage(wParam, lParam);
}

void BCUserInfoDialog::OnCancel()
{
    if (!m_embedded)
        BCDialog::OnCancel();
}

void BCUserInfoDialog::OnOK()
{
    if (!m_embedded)
        BCDialog::OnOK();
}

void BCUserInfoDialog::OnDone()
{
    // Notes are saved before the embedded test, so the button's message stores them in that form
    // too, though it does not close.
    if (m_notes)
        m_notes->SaveNotes();
    if (m_embedded)
        return;
    // EndDialog ends only a modal dialog's loop. The modeless form takes the ordinary closing
    // route through WM_CLOSE and OnClose.
    if (m_modal)
        EndDialog(IDCANCEL);
    else
        SendMessage(WM_CLOSE);
}
