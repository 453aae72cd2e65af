// The base of the contact lists: a sorted owner-drawn list box of list
// items under headings of their list state. A heading is a row only while a
// user of its state is; button rows come last; a contact is renamed in
// place, and found from the keyboard.
#pragma once
#include "BCPtrArray.h"
#include "BCRenameEdit.h"
#include "ContactRows.h"
#include "Framework.h"

class BCContact;
class BCListItem;

constexpr UINT RENAME_EDIT_ID = 110;

class BCContactListBox : public CListBox {
public:
    explicit BCContactListBox(int32_t initialFlags);
    ~BCContactListBox() override;

    int AddItem(BCListItem* record);
    int InsertEntry(BCContactEntry* entry);
    void AddSeparator(BCListItem* separator);
    void AddExtraItem(BCListItem* item);
    void RemoveItem(BCListItem* record);
    BCContactEntry* DetachEntry(BCListItem* record);
    void MoveItem(BCListItem* record, int32_t state);
    void InsertUnderSeparator(BCListItem* contact);
    int FindItem(const BCListItem* record) const;
    int RedrawItem(const BCListItem* record);
    virtual int SelectItem(BCListItem* record);
    BCContact* GetSelectedContact() const;
    int GetSelectionScreenRect(RECT* rect) const;
    int BeginRename();
    void CancelRename();
    void Rebuild();
    void Resort();
    void SetDisplayFlag(int32_t flag);
    void ShowExtras(int hide);

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    int CompareItem(LPCOMPAREITEMSTRUCT compare) override;
    int VKeyToItem(UINT key, UINT caret) override;
    int CharToItem(UINT key, UINT caret) override;

    // The row's entry, or null.
    BCContactEntry* EntryAt(int row) const;
    bool IsUserRow(int row) const;
    int GetRenameRow() const { return m_renameRow; }
    BCRenameEdit& GetRenameEdit() { return m_renameEdit; }
    int32_t GetSortByName() const { return m_sortByName; }

protected:
    // Main lists order users with new events first under the owner's option.
    virtual bool SortsByNewEvents() const { return false; }
    virtual bool SortsByName() const { return m_sortByName != 0; }
    // The nearest user row from the caret in the direction, or -1.
    int FindUserRow(int caret, int step) const;
    // The first user row after the caret (wrapping) that passes the test.
    int SearchFrom(int caret, bool (*test)(BCContact*, UINT), UINT key) const;
    void PlaceRenameEdit();

    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnRenameKillFocus();
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

    int32_t m_initialFlags;
    int32_t m_sortByName = 0;
    BCPtrArray m_userEntries;
    BCPtrArray m_hiddenSeparators;
    BCPtrArray m_separators;
    BCPtrArray m_extras;
    BCRenameEdit m_renameEdit;
    int m_renameRow = -1;
    int32_t m_extrasShown = 1;
    uint32_t m_nextSequence = 0;

private:
    BCContactEntry* NewEntry(BCListItem* record, int32_t flags);
    void ShowSeparatorOf(int32_t state);
    void HideSeparatorIfEmpty(int32_t state);
    void AddExtrasToList();
};
