// The shared part of the incoming-event pages.
#include "BCEventPage.h"
#include "BCContact.h"
#include "BCEvent.h"
#include "ClientMessages.h"
#include "Contacts.h"
#include "CoreState.h"
#include "BCOwner.h"

// Connects an event page to the viewer that holds it. The viewer sends an event in, OnShowMessage
// hands it to the virtual ShowEvent, and m_event then feeds the leave hook and the outcome. In the
// other direction the page posts either its finished message or a close request to its parent. The
// remaining helpers switch controls and look up or add the sender through m_owner.
BEGIN_MESSAGE_MAP(BCEventPage, BCPaneDialog)
    ON_MESSAGE(BC_MSG_CHOOSE_FILES, OnShowMessage)
END_MESSAGE_MAP()

BCEventPage::BCEventPage(BCContact* shown, UINT templateId, UINT helpId, CWnd* viewer)
    : BCPaneDialog(shown, templateId, helpId, viewer)
{
}

LRESULT BCEventPage::OnPageForward()
{
    if (m_event)
        OnLeave();
    return 0;
}

LRESULT BCEventPage::OnShowMessage(WPARAM, LPARAM event)
{
    ShowEvent(reinterpret_cast<BCEvent*>(event));
    return 0;
}

void BCEventPage::Finished()
{
    // Posted, not sent: the viewer may close on this message and destroy the page, which must not
    // happen while a handler of the page is still running.
    if (CWnd* viewer = GetParent())
        viewer->PostMessage(BC_MSG_SEARCH_REPLY);
}

void BCEventPage::FinishedUnlessClosing()
{
    if (!CloseIfPending())
        Finished();
}

bool BCEventPage::CloseIfPending()
{
    if (!IsClosePending())
        return false;
    if (CWnd* viewer = GetParent())
        viewer->PostMessage(B_MSG_CLOSE_WINDOW);
    return true;
}

void BCEventPage::Enable(int id, bool enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable ? TRUE : FALSE);
}

bool BCEventPage::IsEnabled(int id)
{
    CWnd* control = GetDlgItem(id);
    return control && control->IsWindowEnabled();
}

void BCEventPage::Show(int id, bool show)
{
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void BCEventPage::SetOutcome(int32_t outcome)
{
    if (m_event)
        m_event->m_outcome = outcome;
}

bool BCEventPage::CanReply() const { return m_owner && m_owner->GetUin() > 1000; }

bool BCEventPage::CanChat() const { return m_owner && m_owner->GetState() == LIST_STATE_ONLINE; }

bool BCEventPage::AddSenderToList(int forceRequest)
{
    if (!m_owner)
        return false;
    uint32_t uin = m_owner->GetUin();
    AddShownUserToList(m_owner, this, forceRequest, false);
    return FindContactByUin(uin) != nullptr;
}

bool BCEventPage::AddSenderToAddressBook()
{
    if (!m_owner)
        return false;
    uint32_t uin = m_owner->GetUin();
    // Looked up before the add, so that the result is true for a new entry and false for a sender
    // the book already held.
    bool known = FindAnyUserByUin(uin) != nullptr;
    AddUserToAddressBook(m_owner, this, nullptr);
    return !known && FindAnyUserByUin(uin) != nullptr;
}

bool BCEventPage::SenderIsStranger() const
{
    if (!m_owner)
        return false;
    uint32_t uin = m_owner->GetUin();
    // Without g_owner the contact list alone decides.
    return !(g_owner && g_owner->GetUin() == uin) && !FindContactByUin(uin);
}
