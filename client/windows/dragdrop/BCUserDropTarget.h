// The chat window's drop target: an on-line contact dropped on it is
// invited (1036 to the command window) unless he is in the chat already.
#pragma once
#include "Framework.h"

class BCUserDropTarget : public COleDropTarget {
public:
    BCUserDropTarget(CWnd* notify, void* chatRoom);

    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keys, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keys, CPoint point) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

    static int FindUserFormat(COleDataObject* data);

private:
    // The dropped UIN when the drop may be taken, else 0.
    uint32_t Acceptable(COleDataObject* data);

    CWnd* m_notify;
    void* m_chatRoom;
};
