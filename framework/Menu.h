// CMenu: a menu handle that the object destroys unless it was detached.
#pragma once
#include <windows.h>

#include "HandleWrapper.h"
#include "String.h"

// Wraps menu handles, with methods that forward to the Win32 menu calls. Menus loaded or created
// here belong to the object, but Windows also destroys a window's menu along with the window and a
// submenu along with its parent. A CMenu whose handle has been given away like that must therefore
// be detached, or the menu would be destroyed twice.
class CWnd;

class CMenu : public CHandleWrapper<HMENU, &::DestroyMenu> {
    DECLARE_DYNAMIC(CMenu)
public:
    // Operations (Attach, Detach and GetSafeHandle come with the handle)
    HMENU GetSafeHmenu() const { return m_handle; }
    operator HMENU() const { return m_handle; }
    // A wrapper for a menu that someone else owns; it lives until the thread
    // next goes idle in its message loop.
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEA(nIDResource)); }
    BOOL LoadMenu(LPCSTR lpszResourceName);
    BOOL DestroyMenu() { return DestroyHandle(); }

    // With MF_POPUP, nIDNewItem is the submenu's handle, and this menu owns that submenu from then
    // on.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr)
    {
        return ::AppendMenuA(m_handle, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr)
    {
        return ::InsertMenuA(m_handle, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // Replaces the whole item, so state flags not passed again are lost, and a submenu it opened
    // is destroyed.
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr)
    {
        return ::ModifyMenuA(m_handle, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // Takes the item out but leaves its submenu alive for reuse, whereas DeleteMenu destroys it.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_handle, nPosition, nFlags); }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_handle, nPosition, nFlags); }
    // Returns the previous state, or 0xFFFFFFFF when there is no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_handle, nIDEnableItem, nEnable); }
    DWORD CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_handle, nIDCheckItem, nCheck); }
    // Clears the mark on the other items from nIDFirst to nIDLast.
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
    {
        return ::CheckMenuRadioItem(m_handle, nIDFirst, nIDLast, nIDItem, nFlags);
    }
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_handle, uItem, fByPos); }
    // The menu does not own the bitmaps: keep them alive while it uses them and delete them
    // afterwards.
    BOOL SetMenuItemBitmaps(UINT nPosition, UINT nFlags, HBITMAP hUnchecked, HBITMAP hChecked)
    {
        return ::SetMenuItemBitmaps(m_handle, nPosition, nFlags, hUnchecked, hChecked);
    }
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_handle); }
    // An item that opens a submenu has no command id and gives 0xFFFFFFFF.
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_handle, nPos); }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_handle, nID, nFlags); }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    // The caller sets cbSize and fMask first; fMask chooses which fields are filled.
    BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFOA lpMenuItemInfo, BOOL fByPos = FALSE)
    {
        return ::GetMenuItemInfoA(m_handle, uItem, fByPos, lpMenuItemInfo);
    }
    CMenu* GetSubMenu(int nPos) const;
    // The command chosen with TPM_RETURNCMD, else nonzero on success.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};
