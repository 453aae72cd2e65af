// What a drag over a contact window may drop, and the drop itself.
#include "BCURLDropTarget.h"

#include "DragFormats.h"
#include "DropFacts.h"

namespace {
// Decides whether a drag over a contact window may be dropped, and carries out the drop. The data
// is tried in a fixed order: the client's own user block, a bookmark, then files. The window says
// what lies under the cursor in screen coordinates, so points pass through ToScreen first.
// OnDragEnter looks up the bookmark format and leaves it in m_bookmarkFormat for the OnDragOver
// and OnDrop calls that follow.
POINT ToScreen(CWnd* window, CPoint point)
{
    POINT p = {point.x, point.y};
    if (window)
        ::ClientToScreen(window->m_hWnd, &p);
    return p;
}
} // namespace

int BCURLDropTarget::FindBookmarkFormat(COleDataObject* data) { return AfxFindFormatByName(data, "Netscape Bookmark"); }

DROPEFFECT BCURLDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keys, CPoint point)
{
    m_bookmarkFormat = FindBookmarkFormat(data);
    return OnDragOver(window, data, keys, point);
}

DROPEFFECT BCURLDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD, CPoint point)
{
    POINT at = ToScreen(window, point);
    bool ok = false;
    if (data->IsDataAvailable((CLIPFORMAT)GetUserDragFormat())) {
        // A user block settles the answer alone: if it can't be read, the bookmark and file
        // branches are not tried.
        BCDraggedUser user;
        ok = ReadUserData(data, user) && OnDragOverUser(window, user.state, at.x, at.y) >= 0;
    } else if (m_bookmarkFormat >= 0) {
        ok = TargetAt(window, at.x, at.y, 4) != nullptr;
    } else if (data->IsDataAvailable(CF_HDROP)) {
        // A lone .url file asks for mode 4, as a bookmark does, since it stands for an address;
        // other files ask for mode 3.
        ok = TargetAt(window, at.x, at.y, IsSingleUrlFile(ReadDroppedFiles(data)) ? 4 : 3) != nullptr;
    }
    return ok ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL BCURLDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT, CPoint point)
{
    POINT at = ToScreen(window, point);
    if (data->IsDataAvailable((CLIPFORMAT)GetUserDragFormat())) {
        BCDraggedUser user;
        // The drop succeeds only above 0, while OnDragOverUser already accepts with 0.
        return ReadUserData(data, user) && OnDropUser(window, user.uin, user.state, user.name.c_str(), at.x, at.y) > 0;
    }
    if (m_bookmarkFormat >= 0) {
        std::string address;
        BCContact* contact = TargetAt(window, at.x, at.y, 4);
        if (!contact || !ReadBookmark(data, m_bookmarkFormat, address))
            return FALSE;
        DropFacts().OpenUrlSendDialog(contact, address.c_str());
        return TRUE;
    }
    std::vector<std::string> files = ReadDroppedFiles(data);
    if (files.empty())
        return FALSE;
    BCContact* contact = TargetAt(window, at.x, at.y, IsSingleUrlFile(files) ? 4 : 3);
    if (!contact)
        return FALSE;
    DropFacts().DropFilesOnUser(contact, files);
    return TRUE;
}

void BCURLDropTarget::OnDragLeave(CWnd* window)
{
    OnLeave(window);
    COleDropTarget::OnDragLeave(window);
}
