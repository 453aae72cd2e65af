// Message-map search shared by windows, threads and the application.
#include "CmdTarget.h"

// Finds a message's handler by walking linked static tables from the most derived class to the
// base, then calls it. Commands arrive through OnCmdMsg, which packs id and code into a message
// and joins the same path. A handler can still decline, and the caller then sees the message as
// not handled.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry with a null pfn ends the search loop, and the null base link ends the chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {
bool HasCodeAndId(UINT nMessage)
{
    // A reflected message is its plain number plus WM_REFLECT_BASE, so both forms are matched by
    // code and id.
    UINT m = nMessage >= WM_REFLECT_BASE ? nMessage - WM_REFLECT_BASE : nMessage;
    return m == WM_COMMAND || m == WM_NOTIFY;
}
} // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    const bool keyed = HasCodeAndId(nMessage);
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->pRegistered) {
                // Registered numbers exist only at run time, hence the pointer. Zero means not
                // registered and must not match message 0.
                if (*e->pRegistered != 0 && *e->pRegistered == nMessage)
                    return e;
                continue;
            }
            if (e->nMessage != nMessage)
                continue;
            // The id range includes both ends.
            if (keyed && (e->nCode != nCode || nID < e->nID || nID > e->nLastID))
                continue;
            return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchToMap(KivMsg& msg, LRESULT* pResult)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(msg.message, msg.nCode, msg.nID);
    if (!e)
        return FALSE;
    // Set before the call so that a handler can clear it to decline; *pResult then stays
    // untouched.
    msg.handled = true;
    LRESULT r = e->pfn(this, msg);
    if (!msg.handled)
        return FALSE;
    if (pResult)
        *pResult = r;
    return TRUE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, KivMsg* pMsg)
{
    KivMsg local{WM_COMMAND, MAKEWPARAM(nID, nCode), 0, nID, (UINT)nCode, 0, nullptr};
    KivMsg& m = pMsg ? *pMsg : local;
    m.message = WM_COMMAND;
    m.nID = nID;
    m.nCode = (UINT)nCode;
    return DispatchToMap(m, nullptr);
}
