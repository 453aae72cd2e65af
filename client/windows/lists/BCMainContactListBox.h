// The main window's contact lists ("All", "Online" and the owner's row):
// painted rows, the contact menu, the event window on a double click, the
// selection reported to the main window, and reordering by dragging a user
// within his group.
#pragma once
#include "BCContactListBox.h"
#include "BCURLDropTarget.h"
#include "ContextKey.h"

constexpr int LIST_KIND_ALL = 8;
constexpr int LIST_KIND_ONLINE = 0;
constexpr int LIST_KIND_OWNER = 6;

class BCMainContactListBox;

// The list's drop target: users reorder within their group, addresses and
// files go to the contact under the cursor.
class BCListDropTarget : public BCURLDropTarget {
public:
    explicit BCListDropTarget(BCMainContactListBox* list) : m_list(list) {}
    int OnDropUser(CWnd* window, uint32_t uin, int32_t state, const char* name, int x, int y) override;
    int OnDragOverUser(CWnd* window, int32_t state, int x, int y) override;
    BCContact* TargetAt(CWnd* window, int x, int y, int mode) override;
    void OnLeave(CWnd* window) override;

private:
    BCMainContactListBox* m_list;
};

// The dragged user's data; its delayed file list only tells that the drag
// ended outside the program.
class BCUserDataSource : public COleDataSource {
public:
    explicit BCUserDataSource(BCMainContactListBox* list) : m_list(list) {}
    BOOL OnRenderGlobalData(LPFORMATETC format, HGLOBAL* global) override;
    // 1099 to the main window with the pointer's position, once per drag.
    void PostDraggedOut();

    bool m_posted = false;

private:
    BCMainContactListBox* m_list;
};

class BCMainContactListBox : public BCContactListBox {
public:
    explicit BCMainContactListBox(int listKind);

    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    int SelectItem(BCListItem* record) override;
    int VKeyToItem(UINT key, UINT caret) override;

    // Drop target callbacks, screen coordinates.
    int DropUser(uint32_t uin, int32_t state, const char* name, int x, int y);
    int HitTestSameGroup(int32_t state, int x, int y);
    BCContact* HitTestUser(int x, int y, int dropMode);

    // The window that gets 1062, 61212 and the contact menus.
    CWnd* GetMainWindow() const;
    int GetListKind() const { return m_listKind; }
    BCListDropTarget& GetDropTarget() { return m_dropTarget; }
    int m_dragging = 0;
    uint32_t m_draggedUin = 0;

protected:
    bool SortsByNewEvents() const override;
    // The row under the screen point (LBItemFromPt), or -1.
    int RowAtScreen(int x, int y, bool autoScroll) const;
    // Selects the row, reporting a change of the selection.
    void SelectRow(int row);
    void PostSelected();

    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    // The drag of the user row: his block cached, the file list offered for
    // the owner and users on or off line.
    void DragUser(BCContact* user, CPoint down);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

    int m_listKind;
    BCContextKey m_contextKey;
    BCListDropTarget m_dropTarget{this};
    BCUserDataSource m_dataSource{this};
};
