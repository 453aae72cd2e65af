// The drop target of the windows that show contacts: users (reordering),
// web addresses and files dropped on a contact. The window supplies the four
// operations that say what lies under the cursor.
#pragma once
#include "Framework.h"
#include <cstdint>

class BCContact;

class BCURLDropTarget : public COleDropTarget {
public:
    BCURLDropTarget() = default;

    // Screen coordinates; results as the window decides.
    virtual int OnDropUser(CWnd* window, uint32_t uin, int32_t state, const char* name, int x, int y) = 0;
    virtual int OnDragOverUser(CWnd* window, int32_t state, int x, int y) = 0;
    virtual BCContact* TargetAt(CWnd* window, int x, int y, int mode) = 0;
    virtual void OnLeave(CWnd* window) = 0;

    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keys, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keys, CPoint point) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
    void OnDragLeave(CWnd* window) override;

    static int FindBookmarkFormat(COleDataObject* data);

protected:
    int m_bookmarkFormat = -1;
};
