// The chat window's test of a dropped user and the invitation it asks for.
#include "BCUserDropTarget.h"

#include "ClientMessages.h"
#include "DragFormats.h"
#include "DropFacts.h"
#include "ListItems.h"

// Accepts a contact dragged onto a chat window and turns the drop into a posted invitation.
// Acceptable makes the whole test, and both OnDragOver and OnDrop run it afresh on the data, so no
// result is kept between calls. The drop posts the chat's port and the UIN to the notify window
// and leaves the rest to it.
BCUserDropTarget::BCUserDropTarget(CWnd* notify, void* chatRoom) : m_notify(notify), m_chatRoom(chatRoom) {}

int BCUserDropTarget::FindUserFormat(COleDataObject* data) { return AfxFindFormatByName(data, "Orvelline Kiv User"); }

uint32_t BCUserDropTarget::Acceptable(COleDataObject* data)
{
    int format = FindUserFormat(data);
    HGLOBAL block = format >= 0 ? data->GetGlobalData((CLIPFORMAT)format) : nullptr;
    if (!block)
        return 0;
    BCDraggedUser user;
    // The fields are copied into user, so the block can be freed before they are tested.
    bool ok = ReadUserBlock(block, user);
    ::GlobalFree(block);
    // 0 doubles as the refusal, so a UIN of 0 is turned down here too.
    if (!ok || user.state != LIST_STATE_ONLINE || user.uin == 0 || DropFacts().HasChatParticipant(m_chatRoom, user.uin))
        return 0;
    return user.uin;
}

DROPEFFECT BCUserDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keys, CPoint point)
{
    return OnDragOver(window, data, keys, point);
}

DROPEFFECT BCUserDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint)
{
    return Acceptable(data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL BCUserDropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint)
{
    uint32_t uin = Acceptable(data);
    if (!uin || !m_notify)
        return FALSE;
    ::PostMessageA(m_notify->m_hWnd, BC_MSG_CHAT_INVITE, (WPARAM)DropFacts().ChatPort(m_chatRoom), (LPARAM)uin);
    return TRUE;
}
