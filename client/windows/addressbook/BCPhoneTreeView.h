// The address book's tree: one item per node of the core's tree, text and
// images by callback. Every change the user makes (new folder, rename,
// move by drag and drop, sort, delete) goes to the core's tree at once, so
// the two always show the same order.
#pragma once
#include "BCSubDialogSlot.h"
#include "BCURLDropTarget.h"
#include "Framework.h"
#include <map>

class BCAddressNode;
class BCContact;
class BCListItem;
class BCPhoneTreeView;

class BCPhoneDropTarget : public BCURLDropTarget {
public:
    explicit BCPhoneDropTarget(BCPhoneTreeView* tree) : m_tree(tree) {}
    int OnDropUser(CWnd* window, uint32_t uin, int32_t state, const char* name, int x, int y) override;
    int OnDragOverUser(CWnd* window, int32_t state, int x, int y) override;
    BCContact* TargetAt(CWnd*, int, int, int) override { return nullptr; }
    void OnLeave(CWnd* window) override;

private:
    BCPhoneTreeView* m_tree;
};

class BCPhoneTreeView : public CTreeView {
public:
    BCPhoneTreeView();
    ~BCPhoneTreeView() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

    // The core's messages, as the frame hands them on.
    void InsertNode(BCAddressNode* node);
    void NodeDeleted(BCAddressNode* node);
    void RedrawNode(BCAddressNode* node);
    // Every item goes (before the core frees the nodes).
    void RemoveAllItems();

    // The user's operations; each also runs from its command.
    BCAddressNode* NewFolder();
    void SortRoot();
    void DeleteSelected();
    // Moves the node under or after the target as a drop does; false when
    // refused (onto itself or below itself, or the root).
    bool MoveNode(BCAddressNode* node, BCAddressNode* target);
    // A drop: the node dragged from this tree, else a user's node by UIN.
    bool DropUser(uint32_t uin, int x, int y);
    // The item under a screen point, highlighted as the drop target.
    HTREEITEM HighlightAt(int x, int y);

    HTREEITEM ItemOf(const BCAddressNode* node) const;
    BCAddressNode* NodeOf(HTREEITEM item) const;
    BCAddressNode* GetSelectedNode() const;
    void SelectNode(BCAddressNode* node);
    BCSubDialogSlot& GetSubDialogSlot() { return m_subDialog; }
    // While an item of this tree is being dragged.
    bool IsDragging() const { return m_dragNode != nullptr; }
    // The record a node stands for: the root shows the owner's root folder.
    static BCListItem* RecordOf(const BCAddressNode* node);
    static bool IsFolder(const BCAddressNode* node);

protected:
    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    // The context menus' items are drawn by the program's menus.
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    void OnGetDispInfo(NMHDR* header, LRESULT* result);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnItemExpanded(NMHDR* header, LRESULT* result);
    void OnDeleteItem(NMHDR* header, LRESULT* result);
    void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    void OnRightClick(NMHDR* header, LRESULT* result);
    void OnNewFolder() { NewFolder(); }
    void OnSort() { SortRoot(); }
    void OnDelete() { DeleteSelected(); }
    void OnRename();
    void OnAddToContactList();
    void OnHomePage();
    void OnEmail();

    HTREEITEM InsertItemFor(BCAddressNode* node);
    void ExpandNode(BCAddressNode* node);
    // A parent that lost its last child is collapsed and marked so.
    void CollapseIfEmpty(BCAddressNode* parent);
    BCContact* SelectedUser() const;
    // After a modal child: the close that came meanwhile is carried out.
    void FinishChild();

    std::map<const BCAddressNode*, HTREEITEM> m_items;
    BCSubDialogSlot m_subDialog;
    BCPhoneDropTarget m_dropTarget;
    COleDataSource m_dragSource;
    BCAddressNode* m_dragNode = nullptr;
    HTREEITEM m_dragItem = nullptr;
};
