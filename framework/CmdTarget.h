// CCmdTarget: the base of everything that has a message map (windows,
// threads, the application) and the search of those maps.
#pragma once
#include "MessageMap.h"
#include "Object.h"

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // ---- Overridables
    // Routes a command (nCode 0 for menus and accelerators) through the map;
    // TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, KivMsg* pMsg);

protected:
    // ---- Called by the framework's windows and threads
    // Finds the first entry for the message, searching derived maps first.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
    // Runs the entry found for the message, if any; TRUE when it was handled.
    BOOL DispatchToMap(KivMsg& msg, LRESULT* pResult);

    // ---- The framework's own: what DECLARE_MESSAGE_MAP declares in each class
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
