// The URL page: open the address, keep it as a bookmark, reply or ask for
// a chat. Addresses open only through the browser link's checks.
#include "BCContact.h"
#include "BCEvent.h"
#include "BCNameDialog.h"
#include "CoreLinks.h"
#include "EventDialogIds.h"
#include "EventPages.h"
#include "EventTextParts.h"
#include "MessageBoxes.h"
#include "Openers.h"
#include "TextHelpers.h"
#include <vector>

namespace {
constexpr UINT kUrlHelp = 63;
constexpr UINT kBrowserFailed = 61263;
} // namespace

BEGIN_MESSAGE_MAP(BCURLPage, BCEventPage)
    ON_BN_CLICKED(IDC_URL_GO, OnGo)
    ON_BN_CLICKED(IDC_URL_BOOKMARK, OnBookmark)
    ON_BN_CLICKED(IDC_URL_CHAT, OnRequestChat)
    ON_BN_CLICKED(IDC_URL_REPLY, OnReply)
END_MESSAGE_MAP()

BCURLPage::BCURLPage(BCContact* shown, CWnd* viewer) : BCEventPage(shown, IDD_PAGE_URL, kUrlHelp, viewer) {}

void BCURLPage::ShowEvent(BCEvent* event)
{
    BCEventPage::ShowEvent(event);
    // The result says whether the text held an address, and it alone decides if Go and Bookmark
    // can be used.
    bool address = SplitUrlText(event ? event->GetText() : nullptr, m_description, m_url);
    SetDlgItemText(IDC_URL_DESCRIPTION, m_description.c_str());
    SetDlgItemText(IDC_URL_ADDRESS, m_url.c_str());
    Enable(IDC_URL_CHAT, CanChat());
    Enable(IDC_URL_REPLY, CanReply());
    Enable(IDC_URL_GO, address);
    Enable(IDC_URL_BOOKMARK, address);
}

void BCURLPage::OnRequestChat()
{
    Enable(IDC_URL_CHAT, false);
    Enable(IDC_URL_REPLY, false);
    OpenSendChatDialog(m_owner);
    // Chat and Reply end the page at once, whereas Go and Bookmark wait for each other.
    Finished();
}

void BCURLPage::OnReply()
{
    Enable(IDC_URL_CHAT, false);
    Enable(IDC_URL_REPLY, false);
    OpenSendMessageWindow(m_owner, nullptr);
    Finished();
}

void BCURLPage::OnGo()
{
    // Only a result of 1 counts as opened. On failure Go stays enabled and no outcome is set, so
    // the owner can try again.
    if (m_url.empty() || CoreLinks().OpenUrlInBrowser(m_url.c_str()) != 1) {
        ShowResourceMessage(kBrowserFailed, 0, MB_ICONSTOP, this);
        return;
    }
    Enable(IDC_URL_GO, false);
    // Go records 3 and Bookmark 0; when both are used, the later one stands.
    SetOutcome(3);
    if (!IsEnabled(IDC_URL_BOOKMARK))
        Finished();
}

void BCURLPage::OnBookmark()
{
    // The description is trimmed before the test, so one made of blanks falls back to the address
    // as the proposed name.
    CString proposed = m_description.c_str();
    proposed.TrimLeft();
    proposed.TrimRight();
    if (proposed.IsEmpty())
        proposed = m_url.c_str();
    // Room for the whole proposal and its terminator, 5 bytes for "site"; StripInvalidFileChars
    // must not write more than that.
    std::vector<char> name(size_t(proposed.GetLength()) + 1);
    StripInvalidFileChars(proposed, name.data());
    BCNameDialog dialog(name.data(), "Add to Favorites", "Enter a valid name for this URL:", this);
    if (RunSubDialog(dialog) != IDOK || CloseIfPending())
        return;
    // A failed bookmark keeps the button enabled and the outcome unchanged, like a failed Go.
    if (!CoreLinks().AddBookmark(GetOwnerRecord(), m_url.c_str(), dialog.GetName(), false)) {
        ShowResourceMessage(kBrowserFailed, 0, MB_ICONSTOP, this);
        return;
    }
    Enable(IDC_URL_BOOKMARK, false);
    SetOutcome(0);
    if (!IsEnabled(IDC_URL_GO))
        Finished();
}

void BCURLPage::OnLeave()
{
    // An outcome set by Go or Bookmark is kept. Chat and Reply set none themselves, so a page left
    // after only those records 1, like one left untouched.
    if (m_event && m_event->m_outcome == OUTCOME_UNANSWERED)
        SetOutcome(1);
}
